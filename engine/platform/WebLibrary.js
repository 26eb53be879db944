// The browser build's glue between the game (WebPlatform.cpp) and the page: the store's folder
// on IndexedDB, screenshots handed to the page, the canvas's size, sound unlocking and the last
// console line. Linked with --js-library.
//
// The page may set on Module before the game's script loads:
//   Module.fixedCanvasSize = true   the canvas keeps the size the page gave it (tests' --size)
//   Module.onScreenshot(name, pngBytes), Module.onGameExit(status, saved): the game ended with
//   `status`, its store written back to IndexedDB first (saved false: it could not be)
mergeInto(LibraryManager.library, {
  // The store's folder lives in memory (MEMFS) and is kept in IndexedDB, one record a file in
  // the layout earlier builds wrote (database "/data", version 21, store "FILE_DATA" keyed by
  // path, a "timestamp" index), so a player's saves carry over.
  //
  // When it is written: soon after the game commits a change (batched, at most about three
  // times a second), at once when the page is hidden (visibilitychange, which the game hears
  // first: it pauses and saves, then asks for the write), and when the game ends. Never once the
  // page has been put away (pagehide, freeze): a browser that keeps the page in its
  // back/forward cache would keep the transaction open with it, and the next page of this site
  // would wait on it for ever. A write under way then is called off (IndexedDB keeps the last
  // whole one) and done again if the page comes back. A store that does not open in a few
  // seconds is handled as one that is refused: the game plays on a store in memory.
  $TiltStore__deps: ['$FS', '$MEMFS', '$ENV'],
  $TiltStore__postset: 'addOnPreRun(function() { TiltStore.mount(); });',
  $TiltStore: {
    dir: '/data',
    DB_VERSION: 21,
    STORE: 'FILE_DATA',
    openTimeoutMs: 4000,
    persistent: false,   // false while IndexedDB refuses us: the store lives in memory only
    db: null,            // the open database, while the page is shown
    known: {},           // path -> mtime (ms) of each record IndexedDB holds, as far as we know
    again: {},           // paths written in the millisecond they changed: written again next time
    skipped: {},         // path -> timestamp of records left out at the start (kept as they are)
    dirty: false,        // changed since the last write-back began
    busy: false,         // a write-back is running
    tx: null,            // its transaction
    away: false,         // the page is put away (back/forward cache, frozen): nothing starts
    turns: 0,            // counts the page's goings away, so a check made on a return is its own
    timer: null,
    lastSync: 0,
    minGapMs: 300,       // write back at most about three times a second
    waiting: [],         // called when the write-back that covers everything so far ends,
                         // with whether it is in IndexedDB

    say: function(text) { console.log('Storage: ' + text); },

    openDB: function(then) {
      if (TiltStore.db) { then(null, TiltStore.db); return; }
      var req;
      try {
        if (typeof indexedDB === 'undefined' || !indexedDB) throw new Error('no indexedDB');
        req = indexedDB.open(TiltStore.dir, TiltStore.DB_VERSION);
      } catch (e) {
        then(e);
        return;
      }
      req.onupgradeneeded = function() {
        var db = req.result, tx = req.transaction;
        var store = db.objectStoreNames.contains(TiltStore.STORE) ? tx.objectStore(TiltStore.STORE)
                                                                  : db.createObjectStore(TiltStore.STORE);
        if (!store.indexNames.contains('timestamp')) store.createIndex('timestamp', 'timestamp', { unique: false });
      };
      req.onsuccess = function() {
        var db = req.result;
        // Another page upgrading the database: let it.
        db.onversionchange = function() { db.close(); if (TiltStore.db === db) TiltStore.db = null; };
        then(null, db);
      };
      req.onerror = function(e) {
        e.preventDefault();
        then(req.error || new Error('the database did not open'));
      };
    },

    // Before main: the folder is mounted and last session's files are read in.
    mount: function() {
      // No made-up user name for the local leaderboards: the game picks its own default.
      ENV['USER'] = undefined;
      FS.mkdirTree(TiltStore.dir);
      FS.mount(MEMFS, {}, TiltStore.dir);
      addRunDependency('tilt-store');
      var settled = false;
      var done = function(err) {
        if (settled) return;
        settled = true;
        clearTimeout(timer);
        if (err) {
          TiltStore.say('IndexedDB is not available (' + (err.message || err) +
                        '); the game plays on a store in memory and nothing is kept');
        }
        TiltStore.persistent = !err;
        removeRunDependency('tilt-store');
      };
      var timer = setTimeout(function() {
        done(new Error('it did not answer within ' + TiltStore.openTimeoutMs / 1000 + ' s'));
      }, TiltStore.openTimeoutMs);
      TiltStore.listen();
      TiltStore.openDB(function(err, db) {
        if (err) { done(err); return; }
        if (settled) { db.close(); return; }  // too late: this page plays on memory
        try {
          var tx = db.transaction(TiltStore.STORE, 'readonly'), records = [];
          tx.objectStore(TiltStore.STORE).openCursor().onsuccess = function(e) {
            var cursor = e.target.result;
            if (!cursor) return;
            records.push([String(cursor.key), cursor.value]);
            cursor.continue();
          };
          tx.oncomplete = function() {
            if (settled) { db.close(); return; }
            TiltStore.db = db;
            TiltStore.load(records);
            done(null);
          };
          tx.onerror = function(e) { e.preventDefault(); db.close(); done(tx.error || new Error('the store could not be read')); };
        } catch (e) {
          db.close();
          done(e);
        }
      });
    },

    // The records into the folder, directories first; a record that is not a file or a
    // directory of the folder is left out, and said so.
    load: function(records) {
      records.sort(function(a, b) { return a[0] < b[0] ? -1 : a[0] > b[0] ? 1 : 0; });
      records.forEach(function(r) {
        var path = r[0], entry = r[1];
        try {
          if (path.indexOf(TiltStore.dir + '/') !== 0 || !entry || typeof entry.mode !== 'number')
            throw new Error('not a file of the store');
          var when = entry.timestamp instanceof Date ? entry.timestamp.getTime() : Number(entry.timestamp);
          if (!isFinite(when)) throw new Error('no time');
          if (FS.isDir(entry.mode)) {
            FS.mkdirTree(path);
          } else if (FS.isFile(entry.mode) && ArrayBuffer.isView(entry.contents)) {
            FS.writeFile(path, new Uint8Array(entry.contents.buffer, entry.contents.byteOffset, entry.contents.byteLength));
          } else {
            throw new Error('neither a file nor a folder');
          }
          FS.utime(path, when, when);
          TiltStore.known[path] = when;
        } catch (e) {
          TiltStore.skipped[path] = entry && entry.timestamp instanceof Date ? entry.timestamp.getTime() : NaN;
          TiltStore.say('the record ' + JSON.stringify(path).slice(0, 200) + ' was left out (' + (e.message || e) + ')');
        }
      });
    },

    // The folder's files and directories now: path -> {mtime, mode}.
    local: function() {
      var out = {}, check = [TiltStore.dir];
      while (check.length) {
        var dir = check.pop();
        FS.readdir(dir).forEach(function(name) {
          if (name === '.' || name === '..') return;
          var path = dir + '/' + name, stat = FS.stat(path);
          if (FS.isDir(stat.mode)) check.push(path);
          else if (!FS.isFile(stat.mode)) return;
          out[path] = { mtime: stat.mtime.getTime(), mode: stat.mode };
        });
      }
      return out;
    },

    // The page's life cycle. Hidden, the game pauses and writes its store back itself
    // (tilt_web_visibility); put away, nothing more starts and what runs is called off, before
    // the game is paused (pagehide and freeze may come without a visibilitychange).
    listen: function() {
      if (typeof window === 'undefined') return;
      var game = function(hidden) {
        if (Module.calledRun && Module['_tilt_web_visibility']) Module['_tilt_web_visibility'](hidden);
      };
      var putAway = function() {
        TiltStore.away = true;
        TiltStore.turns++;
        if (TiltStore.timer !== null) { clearTimeout(TiltStore.timer); TiltStore.timer = null; }
        if (TiltStore.tx) {
          TiltStore.dirty = true;
          try { TiltStore.tx.abort(); } catch (e) { /* it had just ended */ }
        }
        if (TiltStore.db) { TiltStore.db.close(); TiltStore.db = null; }
        game(1);
      };
      var back = function() {
        if (!TiltStore.away) return;
        // Still away until the check is done: nothing of this page's is written before it.
        var turn = TiltStore.turns;
        TiltStore.changedElsewhere(function(elsewhere) {
          if (turn !== TiltStore.turns || !TiltStore.away) return;  // gone again, or checked already
          if (elsewhere) {
            // Its own copy is older than what another page stored since: written back, it
            // would undo that. The page starts again with the store as it is now.
            TiltStore.persistent = false;
            TiltStore.say('another page of the game changed the store while this one was away; it starts again with it');
            location.reload();
            return;
          }
          TiltStore.away = false;
          if (!document.hidden) game(0);  // still paused: the player resumes
          if (TiltStore.dirty || TiltStore.waiting.length) TiltStore.syncNow(null);
        });
      };
      window.addEventListener('pagehide', function(e) {
        if (e.persisted) { putAway(); return; }
        // Closed for good: what runs may still finish, nothing new starts.
        TiltStore.away = true;
        game(1);
      });
      window.addEventListener('pageshow', function(e) { if (e.persisted) back(); });
      document.addEventListener('freeze', putAway);
      document.addEventListener('resume', back);
    },

    // Whether IndexedDB holds records other than the ones this page read or wrote last.
    changedElsewhere: function(then) {
      if (!TiltStore.persistent) { then(false); return; }
      var turn = TiltStore.turns;
      TiltStore.openDB(function(err, db) {
        if (err) { then(false); return; }
        if (turn !== TiltStore.turns) { db.close(); return; }  // put away again meanwhile
        TiltStore.db = db;
        try {
          // Kept as the write under way, so going away again calls it off too.
          var tx = TiltStore.tx = db.transaction(TiltStore.STORE, 'readonly'), seen = {}, other = false;
          tx.objectStore(TiltStore.STORE).index('timestamp').openKeyCursor().onsuccess = function(e) {
            var cursor = e.target.result;
            if (!cursor) return;
            var path = String(cursor.primaryKey), when = cursor.key instanceof Date ? cursor.key.getTime() : NaN;
            seen[path] = true;
            if (TiltStore.known[path] !== when && !(path in TiltStore.skipped && TiltStore.skipped[path] === when)) other = true;
            cursor.continue();
          };
          tx.oncomplete = function() {
            if (TiltStore.tx === tx) TiltStore.tx = null;
            Object.keys(TiltStore.known).forEach(function(path) { if (!seen[path]) other = true; });
            then(other);
          };
          tx.onerror = function(e) { e.preventDefault(); };
          tx.onabort = function() { if (TiltStore.tx === tx) TiltStore.tx = null; then(false); };
        } catch (e) {
          then(false);
        }
      });
    },

    // A frame committed changes: write back soon, batched.
    changed: function() {
      TiltStore.dirty = true;
      if (TiltStore.timer !== null || TiltStore.busy || TiltStore.away) return;
      var wait = Math.max(0, TiltStore.lastSync + TiltStore.minGapMs - Date.now());
      TiltStore.timer = setTimeout(function() { TiltStore.timer = null; TiltStore.sync(); }, wait);
    },

    // Write back now (page hidden, game over); `then(saved)` runs once it is in IndexedDB
    // (saved true) or could not be put there (false: IndexedDB refused us, or the write failed).
    syncNow: function(then) {
      if (then) TiltStore.waiting.push(then);
      TiltStore.dirty = true;
      if (TiltStore.timer !== null) { clearTimeout(TiltStore.timer); TiltStore.timer = null; }
      if (!TiltStore.busy) TiltStore.sync();
    },

    sync: function() {
      if (!TiltStore.persistent) {
        TiltStore.dirty = false;
        TiltStore.finish(TiltStore.takeWaiting(), false);
        return;
      }
      if (TiltStore.away) return;  // done when the page comes back
      TiltStore.busy = true;
      TiltStore.dirty = false;
      TiltStore.lastSync = Date.now();
      var waiting = TiltStore.takeWaiting();
      var ended = function(err, aborted) {
        TiltStore.busy = false;
        TiltStore.tx = null;
        if (aborted) {
          TiltStore.dirty = true;
          TiltStore.waiting = waiting.concat(TiltStore.waiting);
          return;
        }
        if (err) TiltStore.say('the store could not be written to IndexedDB (' + (err.message || err) + ')');
        TiltStore.finish(waiting, !err);
        if (TiltStore.waiting.length) TiltStore.sync();
        else if (TiltStore.dirty) TiltStore.changed();
      };
      TiltStore.openDB(function(err, db) {
        if (err) { ended(err); return; }
        if (TiltStore.away) { db.close(); ended(null, true); return; }
        TiltStore.db = db;
        TiltStore.write(db, ended);
      });
    },

    // One transaction: the files changed since the last write, the records of files gone.
    write: function(db, ended) {
      var now = Date.now(), local, puts = [], drops = [];
      try {
        local = TiltStore.local();
      } catch (e) {
        ended(e);
        return;
      }
      Object.keys(local).forEach(function(path) {
        if (TiltStore.known[path] !== local[path].mtime || TiltStore.again[path]) puts.push(path);
      });
      Object.keys(TiltStore.known).forEach(function(path) { if (!local[path]) drops.push(path); });
      if (!puts.length && !drops.length) { ended(null); return; }
      var tx;
      try {
        tx = db.transaction(TiltStore.STORE, 'readwrite');
        var store = tx.objectStore(TiltStore.STORE);
        puts.sort().forEach(function(path) {
          var l = local[path], entry = { timestamp: new Date(l.mtime), mode: l.mode };
          if (FS.isFile(l.mode)) entry.contents = MEMFS.getFileDataAsTypedArray(FS.lookupPath(path).node);
          store.put(entry, path);  // the bytes are copied here, as they are now
        });
        drops.forEach(function(path) { store.delete(path); });
      } catch (e) {
        if (tx) try { tx.abort(); } catch (e2) { /* ended already */ }
        ended(e);
        return;
      }
      TiltStore.tx = tx;
      tx.oncomplete = function() {
        puts.forEach(function(path) {
          TiltStore.known[path] = local[path].mtime;
          // A file changed in this same millisecond may change again with the same time.
          if (local[path].mtime >= now) TiltStore.again[path] = true;
          else delete TiltStore.again[path];
        });
        drops.forEach(function(path) { delete TiltStore.known[path]; delete TiltStore.again[path]; });
        ended(null);
      };
      tx.onerror = function(e) { e.preventDefault(); };
      tx.onabort = function() {
        // Called off as the page was put away, or failed (quota, say): nothing of it is kept.
        ended(TiltStore.away ? null : (tx.error || new Error('the write was called off')), TiltStore.away);
      };
    },

    takeWaiting: function() {
      var waiting = TiltStore.waiting;
      TiltStore.waiting = [];
      return waiting;
    },

    finish: function(waiting, saved) { waiting.forEach(function(f) { f(saved); }); },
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

  // The game ended: the store goes back to IndexedDB first, then the last line and the page's
  // handler, which may then tell the player the game is closed and saved. Before it, the
  // size the game's memory reached (it only ever grows, so its size now is its largest).
  tilt_exit__deps: ['$TiltStore'],
  tilt_exit: function(status) {
    console.log('[memory] wasm_heap_bytes=' + HEAP8.length);
    TiltStore.syncNow(function(saved) {
      console.log('[exit] ' + status);
      if (Module.onGameExit) Module.onGameExit(status, saved);
    });
  },

  // The page's way to the last finished game's replay: Module.tiltballLastReplay() gives its
  // bytes, or null when no game was finished.
  tilt_web_replay_glue__postset:
      'Module["tiltballLastReplay"] = function() {' +
      '  var text = UTF8ToString(_tilt_web_last_replay());' +
      '  if (!text) return null;' +
      '  var raw = atob(text), bytes = new Uint8Array(raw.length);' +
      '  for (var i = 0; i < raw.length; ++i) bytes[i] = raw.charCodeAt(i);' +
      '  return bytes;' +
      '};',
  tilt_web_replay_glue: function() {},

  // The first frame is drawn: a mark on the page's timeline (load-time measurements use it).
  tilt_first_frame: function() {
    if (typeof performance !== 'undefined' && performance.mark) performance.mark('tiltball-first-frame');
    if (Module.onFirstFrame) Module.onFirstFrame();
  },

  // Sound: the browser may hold the audio context back until the player's first touch, click
  // or key (Safari does, and wants it resumed inside that event's own handler, not later in a
  // frame). The game plays on silently until then and says so once.
  $TiltSound__deps: ['$AL'],
  $TiltSound: {
    hooked: false,
    byPage: false,     // suspended by the page itself while it is hidden
    said: '',

    ctx: function() { return AL.currentCtx && AL.currentCtx.audioCtx || null; },
    say: function(text) {
      if (TiltSound.said === text) return;
      TiltSound.said = text;
      console.log('Sound: ' + text);
    },

    unlock: function() {
      var ctx = TiltSound.ctx();
      if (!ctx || ctx.state === 'running' || ctx.state === 'closed' || TiltSound.byPage) return;
      var p;
      try { p = ctx.resume(); } catch (e) { return; }
      if (p && p.then) {
        p.then(function() { if (ctx.state === 'running' && TiltSound.said) TiltSound.say('on'); }, function() {});
      }
    },

    // Each frame: the listeners once there is a page, and the one line if the sound is held back.
    follow: function() {
      if (!TiltSound.hooked && typeof window !== 'undefined') {
        TiltSound.hooked = true;
        // pointerup and touchend are what a touch screen's tap lets start sound with; pointerdown
        // and mousedown a mouse's, keydown a key's.
        ['pointerdown', 'pointerup', 'touchend', 'mousedown', 'click', 'keydown'].forEach(function(type) {
          window.addEventListener(type, TiltSound.unlock, true);
        });
      }
      var ctx = TiltSound.ctx();
      if (ctx && ctx.state !== 'running' && ctx.state !== 'closed' && !TiltSound.byPage && !TiltSound.said) {
        TiltSound.say('off until the first tap or key (this browser holds it back until then)');
      }
    },

    // The page hidden (suspend) or shown again.
    pause: function(suspend) {
      TiltSound.byPage = !!suspend;
      var ctx = TiltSound.ctx();
      if (!ctx) return;
      var done;
      try { done = suspend ? ctx.suspend() : ctx.resume(); } catch (e) { return; }
      if (done && done.catch) done.catch(function() {});
    },
  },

  // The canvas's drawing buffer follows its size on the page (times the pixel ratio), unless
  // the page fixed it. Sound starts with the player's first touch or key, as browsers ask.
  tilt_fit_canvas__deps: ['$TiltSound'],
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
    TiltSound.follow();
  },
});
