// The browser build's glue between the game (WebPlatform.cpp) and the page: the store's folder
// on IndexedDB, screenshots handed to the page, the canvas's size, sound unlocking and the last
// console line. Linked with --js-library.
//
// The page may set on Module before the game's script loads:
//   Module.fixedCanvasSize = true   the canvas keeps the size the page gave it (tests' --size)
//   Module.onScreenshot(name, pngBytes), Module.onGameExit(status)
mergeInto(LibraryManager.library, {
  $TiltStore__deps: ['$FS', '$IDBFS', '$ENV'],
  $TiltStore__postset: 'addOnPreRun(function() { TiltStore.mount(); });',
  $TiltStore: {
    dir: '/data',
    persistent: false,   // false while IndexedDB refuses us: the store lives in memory only
    dirty: false,        // changed since the last write-back began
    busy: false,         // a write-back is running
    timer: null,
    lastSync: 0,
    minGapMs: 300,       // write back at most about three times a second
    waiting: [],         // called when the write-back that covers everything so far ends

    // Before main: the folder is mounted and last session's files are read in.
    mount: function() {
      // No made-up user name for the local leaderboards: the game picks its own default.
      ENV['USER'] = undefined;
      FS.mkdirTree(TiltStore.dir);
      addRunDependency('tilt-store');
      var done = function(err) {
        if (err) {
          console.log('Storage: IndexedDB is not available (' + (err.message || err) +
                      '); the game plays on a store in memory and nothing is kept');
        }
        TiltStore.persistent = !err;
        removeRunDependency('tilt-store');
      };
      try {
        if (typeof indexedDB === 'undefined' || !indexedDB) throw new Error('no indexedDB');
        FS.mount(IDBFS, {}, TiltStore.dir);
        FS.syncfs(true, done);
      } catch (e) {
        done(e);
      }
    },

    // A frame committed changes: write back soon, batched.
    changed: function() {
      TiltStore.dirty = true;
      if (TiltStore.timer !== null || TiltStore.busy) return;
      var wait = Math.max(0, TiltStore.lastSync + TiltStore.minGapMs - Date.now());
      TiltStore.timer = setTimeout(function() { TiltStore.timer = null; TiltStore.sync(); }, wait);
    },

    // Write back now (page hidden, game over); `then` runs once it is in IndexedDB.
    syncNow: function(then) {
      if (then) TiltStore.waiting.push(then);
      TiltStore.dirty = true;
      if (TiltStore.timer !== null) { clearTimeout(TiltStore.timer); TiltStore.timer = null; }
      if (!TiltStore.busy) TiltStore.sync();
    },

    sync: function() {
      if (!TiltStore.persistent) {
        TiltStore.dirty = false;
        TiltStore.finish();
        return;
      }
      TiltStore.busy = true;
      TiltStore.dirty = false;
      TiltStore.lastSync = Date.now();
      var waiting = TiltStore.waiting;
      TiltStore.waiting = [];
      FS.syncfs(false, function(err) {
        TiltStore.busy = false;
        if (err) console.log('Storage: the store could not be written to IndexedDB (' + (err.message || err) + ')');
        waiting.forEach(function(f) { f(); });
        if (TiltStore.waiting.length) TiltStore.sync();
        else if (TiltStore.dirty) TiltStore.changed();
      });
    },

    finish: function() {
      var waiting = TiltStore.waiting;
      TiltStore.waiting = [];
      waiting.forEach(function(f) { f(); });
    },
  },

  tilt_store_changed__deps: ['$TiltStore'],
  tilt_store_changed: function() { TiltStore.changed(); },

  tilt_store_sync_now__deps: ['$TiltStore'],
  tilt_store_sync_now: function() { TiltStore.syncNow(null); },

  // The PNG the game just wrote: to the page's handler, and as a console line
  // "[screenshot] NAME data:image/png;base64,..." a test can collect.
  tilt_screenshot_saved: function(pathPtr) {
    var path = UTF8ToString(pathPtr);
    var bytes;
    try {
      bytes = FS.readFile(path);
    } catch (e) {
      console.log('Screenshot \'' + path + '\' could not be read back');
      return;
    }
    var name = path.replace(/^.*\//, '');
    if (Module.onScreenshot) Module.onScreenshot(name, bytes);
    var binary = '';
    for (var i = 0; i < bytes.length; i += 0x8000) {
      binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    console.log('[screenshot] ' + name + ' data:image/png;base64,' + btoa(binary));
  },

  // The game ended: the store goes back to IndexedDB first, then the last line. Before it, the
  // size the game's memory reached (it only ever grows, so its size now is its largest).
  tilt_exit__deps: ['$TiltStore'],
  tilt_exit: function(status) {
    console.log('[memory] wasm_heap_bytes=' + HEAP8.length);
    TiltStore.syncNow(function() {
      console.log('[exit] ' + status);
      if (Module.onGameExit) Module.onGameExit(status);
    });
  },

  // The first frame is drawn: a mark on the page's timeline (load-time measurements use it).
  tilt_first_frame: function() {
    if (typeof performance !== 'undefined' && performance.mark) performance.mark('tiltball-first-frame');
    if (Module.onFirstFrame) Module.onFirstFrame();
  },

  // The canvas's drawing buffer follows its size on the page (times the pixel ratio), unless
  // the page fixed it. Sound starts with the player's first touch or key, as browsers ask.
  tilt_fit_canvas__deps: ['$AL'],
  tilt_fit_canvas: function() {
    var canvas = Module.canvas;
    if (!canvas) return;
    if (!Module.fixedCanvasSize) {
      // Sharp on a phone's dense screen, capped so the fill stays within what its GPU draws
      // in a frame (Module.maxPixelRatio, default 2).
      var ratio = Math.min(window.devicePixelRatio || 1, Module.maxPixelRatio || 2);
      var w = Math.max(1, Math.round(canvas.clientWidth * ratio));
      var h = Math.max(1, Math.round(canvas.clientHeight * ratio));
      if (canvas.width !== w || canvas.height !== h) { canvas.width = w; canvas.height = h; }
    }
    if (!Module.tiltSoundUnlock) {
      Module.tiltSoundUnlock = function() {
        var ctx = AL.currentCtx;
        if (ctx && ctx.audioCtx && ctx.audioCtx.state === 'suspended') ctx.audioCtx.resume();
      };
      ['pointerdown', 'keydown', 'touchend'].forEach(function(type) {
        window.addEventListener(type, Module.tiltSoundUnlock, true);
      });
    }
  },
});
