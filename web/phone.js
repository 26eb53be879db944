// What the page does for a phone: the motion sensor's rotation rates become the game's gyroscope
// (asking for permission on the first tap where the browser wants that), the long-press menu and
// pinch zoom stay off the canvas, and a service worker keeps the game's files for play without a
// network.
//
// The game's entry points (WebPlatform.cpp) are called only once it runs; page.js starts it.
'use strict';
(function () {
  var DEG = Math.PI / 180;
  var SENSOR_WAIT_MS = 1500;  // a phone with a gyroscope reports within a few frames

  var canvas = document.getElementById('canvas');

  function running() { return !!(window.Module && window.Module.calledRun); }
  function call(name, args) {
    var M = window.Module;
    if (running() && typeof M['_' + name] === 'function') M['_' + name].apply(null, args || []);
  }
  var isTouch = (navigator.maxTouchPoints || 0) > 0 ||
                (window.matchMedia && window.matchMedia('(pointer: coarse)').matches);

  // ---- Tilt by the motion sensor ---------------------------------------------------------
  // rotationRate is in degrees per second about the device's own axes (alpha about z, out of
  // the screen; beta about x, to the right; gamma about y, to the top). The game wants radians
  // per second in the screen's frame: on a turned screen the device's x and y turn with it.
  var motion = { listening: false, seen: false, asked: false, said: false };

  function screenAngle() {
    if (screen.orientation && typeof screen.orientation.angle === 'number') return screen.orientation.angle;
    if (typeof window.orientation === 'number') return window.orientation;
    return 0;
  }

  function onMotion(e) {
    var r = e.rotationRate;
    if (!r || (r.alpha == null && r.beta == null && r.gamma == null)) return;
    var x = (r.beta || 0) * DEG, y = (r.gamma || 0) * DEG, z = (r.alpha || 0) * DEG;
    if (!isFinite(x) || !isFinite(y) || !isFinite(z)) return;
    if (!motion.seen) {
      motion.seen = true;
      console.log('Motion sensor: on, the board tilts with the phone');
    }
    var a = screenAngle() * DEG, c = Math.cos(a), s = Math.sin(a);
    call('tilt_web_gyro', [c * x - s * y, s * x + c * y, z]);
  }

  function listen() {
    if (motion.listening) return;
    motion.listening = true;
    window.addEventListener('devicemotion', onMotion);
    setTimeout(function () {
      if (!motion.seen) tellHowToTilt('none');
    }, SENSOR_WAIT_MS);
  }

  // Said once, on the menu the game opens with: how the board tilts here.
  function tellHowToTilt(why) {
    if (motion.said || motion.seen) return;
    motion.said = true;
    var text = why === 'refused'
      ? 'Motion access is off, so the board does not follow the phone. Allow motion for this site ' +
        'in the browser\'s settings and reload; a keyboard\'s arrow keys tilt it too.'
      : 'This device reports no motion sensor: tilt the board with a keyboard\'s arrow keys.';
    console.log('Motion sensor: ' + (why === 'refused' ? 'access refused' : 'none') + '; the arrow keys tilt the board');
    if (!isTouch) return;  // a desktop player has the keys in front of them
    var show = function () {
      if (!running()) { setTimeout(show, 250); return; }
      var note = document.getElementById('tilt-note');
      note.textContent = text;
      note.hidden = false;
      setTimeout(function () { note.hidden = true; }, 8000);
    };
    show();
  }

  if (!window.DeviceMotionEvent) {
    tellHowToTilt('none');
  } else if (typeof DeviceMotionEvent.requestPermission === 'function') {
    // Safari asks the player, and only from a tap.
    var ask = function () {
      if (motion.asked) return;
      motion.asked = true;
      DeviceMotionEvent.requestPermission().then(function (state) {
        if (state === 'granted') listen();
        else tellHowToTilt('refused');
      }, function () { tellHowToTilt('refused'); });
    };
    window.addEventListener('touchend', ask, true);
    window.addEventListener('click', ask, true);
  } else {
    listen();
  }

  // ---- Life cycle ----------------------------------------------------------------------------
  // visibilitychange reaches the game directly; pagehide, freeze and a return from the
  // back/forward cache (pageshow) go through the store first (WebLibrary.js), which must stop
  // its writes before the game pauses.

  // ---- Touch: no long-press menu, double-tap or pinch zoom on the game ---------------------
  canvas.addEventListener('contextmenu', function (e) { e.preventDefault(); });
  ['gesturestart', 'gesturechange', 'dblclick'].forEach(function (type) {
    document.addEventListener(type, function (e) { e.preventDefault(); }, { passive: false });
  });

  // ---- Offline play ----------------------------------------------------------------------------
  if ('serviceWorker' in navigator && window.isSecureContext) {
    // Registered once the whole game has arrived, so keeping it offline takes nothing from the
    // first screen's downloads (and finds the files in the browser's cache).
    (window.tiltballLoaded || Promise.resolve()).then(function () {
      return navigator.serviceWorker.register('sw.js', { updateViaCache: 'none' });
    }).then(function () {
      return navigator.serviceWorker.ready;
    }).then(function () {
      console.log('Offline play: the game\'s files are kept on this device');
    }, function (err) {
      console.log('Offline play: not available (' + (err && err.message || err) + ')');
    });
  } else {
    console.log('Offline play: not available (' + (window.isSecureContext ? 'this browser keeps no service worker'
                                                                          : 'the page is not served securely') + ')');
  }
})();
