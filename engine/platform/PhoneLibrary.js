// The browser build's glue for what a phone adds to the page: the safe-area insets of a notch or
// rounded corners over the canvas, the sound stopped while the page is hidden, and the screen
// kept on while a game runs (Screen Wake Lock, asked again when play resumes and at the next tap
// after a refusal). Linked with --js-library beside WebLibrary.js; the page's own
// phone handling (motion sensor, safe area, life cycle, offline files) is web/phone.js.
mergeInto(LibraryManager.library, {
  $TiltWakeLock: {
    wanted: false,
    sentinel: null,    // the lock while held
    asking: false,     // a request is on its way
    said: '',          // the last state written to the console, to say each change once
    hooked: false,     // asked again from the player's taps and keys after a refusal

    say: function(text) {
      if (TiltWakeLock.said === text) return;
      TiltWakeLock.said = text;
      console.log('Wake lock: ' + text);
    },

    set: function(wanted) {
      TiltWakeLock.wanted = wanted;
      if (wanted) TiltWakeLock.take();
      else TiltWakeLock.release();
    },

    take: function() {
      if (TiltWakeLock.sentinel || TiltWakeLock.asking) return;
      if (typeof navigator === 'undefined' || !navigator.wakeLock || !navigator.wakeLock.request) {
        TiltWakeLock.say('not offered by this browser; the screen may dim during play');
        return;
      }
      TiltWakeLock.asking = true;
      navigator.wakeLock.request('screen').then(function(sentinel) {
        TiltWakeLock.asking = false;
        if (!TiltWakeLock.wanted) { sentinel.release().catch(function() {}); return; }
        TiltWakeLock.sentinel = sentinel;
        TiltWakeLock.say('held');
        // The browser lets go by itself when the page is hidden; the game pauses then, and the
        // lock is taken again when play resumes.
        sentinel.addEventListener('release', function() {
          if (TiltWakeLock.sentinel === sentinel) TiltWakeLock.sentinel = null;
          TiltWakeLock.say('released');
        });
      }, function(err) {
        TiltWakeLock.asking = false;
        TiltWakeLock.say('refused (' + (err && err.name || err) + ')');
        TiltWakeLock.askOnGesture();
      });
    },

    // A browser that wants a tap before it keeps the screen on (Safari) is asked again inside
    // the player's next tap or key while a game runs, until it says yes.
    askOnGesture: function() {
      if (TiltWakeLock.hooked) return;
      TiltWakeLock.hooked = true;
      var again = function() {
        if (TiltWakeLock.wanted && !TiltWakeLock.sentinel && !TiltWakeLock.asking &&
            document.visibilityState !== 'hidden') TiltWakeLock.take();
      };
      ['pointerup', 'touchend', 'click', 'keydown'].forEach(function(type) {
        window.addEventListener(type, again, true);
      });
    },

    release: function() {
      var sentinel = TiltWakeLock.sentinel;
      TiltWakeLock.sentinel = null;
      if (sentinel) sentinel.release().catch(function() {});
      if (sentinel || TiltWakeLock.said === 'held') TiltWakeLock.say('released');
    },
  },

  // CSS gives the insets (env(safe-area-inset-*), with viewport-fit=cover); read off a hidden
  // element each frame, so a rotation or a resize refits the game's layout at once.
  $TiltSafeArea: {
    probe: null,
    read: function() {
      var canvas = Module.canvas;
      if (typeof document === 'undefined' || !canvas) return [0, 0, 0, 0];
      var probe = TiltSafeArea.probe;
      if (!probe) {
        probe = TiltSafeArea.probe = document.createElement('div');
        probe.style.cssText = 'position:fixed;left:0;top:0;width:0;height:0;visibility:hidden;pointer-events:none;' +
          'padding:env(safe-area-inset-top,0px) env(safe-area-inset-right,0px) ' +
          'env(safe-area-inset-bottom,0px) env(safe-area-inset-left,0px)';
        document.body.appendChild(probe);
      }
      var cs = getComputedStyle(probe);
      var t = parseFloat(cs.paddingTop) || 0, r = parseFloat(cs.paddingRight) || 0;
      var b = parseFloat(cs.paddingBottom) || 0, l = parseFloat(cs.paddingLeft) || 0;
      var vw = document.documentElement.clientWidth, vh = document.documentElement.clientHeight;
      var c = canvas.getBoundingClientRect();
      // Only as far as they reach over the canvas (a letterboxed canvas may clear them).
      return [Math.max(0, l - c.left), Math.max(0, t - c.top), Math.max(0, c.right - (vw - r)),
              Math.max(0, c.bottom - (vh - b))];
    },
  },

  tilt_safe_area_insets__deps: ['$TiltSafeArea'],
  tilt_safe_area_insets: function(out) {
    var v = TiltSafeArea.read();
    for (var i = 0; i < 4; i++) HEAPF32[(out >> 2) + i] = isFinite(v[i]) ? v[i] : 0;
  },

  // The page's sound stops while it is hidden (the game's voices pause too) and starts again
  // when it is shown; a browser that wants a tap for that gets it from the first touch or key.
  tilt_audio_suspend__deps: ['$TiltSound'],
  tilt_audio_suspend: function(suspend) { TiltSound.pause(suspend); },

  tilt_wake_lock__deps: ['$TiltWakeLock'],
  tilt_wake_lock: function(wanted) { TiltWakeLock.set(!!wanted); },
});
