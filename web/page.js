// Starts the game in the page: checks for WebGL 2, downloads the game's code and the first
// screen's files (with a retry on failure, the progress in bytes), turns the query string into
// the game's command line, and shows why when the game cannot start. Once the menu is drawn it
// fetches the rest of the assets (later.json names them and the file that holds them) and
// writes each where the game looks for it as soon as its bytes are in; what needs one waits
// until it is there. The game's own glue is WebLibrary.js, linked into tiltball.js.
//
// Query string: every NAME=VALUE is the flag --NAME VALUE (a repeated name repeats the flag);
// the switches (autopilot, dump-prefs, headless, no-render, help, version) take 1 or 0;
// script=URL loads an input script from a URL relative to the page; record=1 prints the last
// finished game's replay at the end ("[record] BASE64", before "[exit]").
// tiltballSaveReplay() hands the last finished game's replay out as a file (tiltball.tbrp).
'use strict';
(function () {
  var SWITCHES = ['autopilot', 'dump-prefs', 'headless', 'no-render', 'help', 'version'];
  var FILES = ['tiltball.wasm', 'tiltball.data'];
  var SCRIPT_PATH = '/input/script.txt';
  var ASSET_ROOT = '/assets/';
  // The rest of the assets is a few megabytes: a list saying more is not believed.
  var LATER_MAX_BYTES = 64 * 1024 * 1024;
  // Resolves once every file of the game is on the page (phone.js then keeps them offline).
  var allLoaded;
  window.tiltballLoaded = new Promise(function (resolve) { allLoaded = resolve; });

  var canvas = document.getElementById('canvas');
  var box = document.getElementById('message');
  var bar = document.querySelector('#progress div');
  var stderrTail = [];

  // The message box; `retry` puts a button under it (labelled `label`, "Try again" by default).
  function show(title, text, detail, retry, label) {
    box.hidden = false;
    document.getElementById('message-title').textContent = title;
    document.getElementById('message-text').textContent = text;
    document.getElementById('message-detail').textContent = detail || '';
    document.getElementById('progress').hidden = !!(retry || detail);
    var button = document.getElementById('message-button');
    button.hidden = !retry;
    button.textContent = label || 'Try again';
    button.onclick = retry ? function () { button.hidden = true; retry(); } : null;
  }

  // The game has ended by itself (its quit button): a page cannot close itself, so it says that
  // the game is closed, whether the store is safe in the browser, and offers a new game. The
  // last frame is hidden, so nothing looks frozen.
  function closed(saved) {
    canvas.style.visibility = 'hidden';
    var note = document.getElementById('tilt-note');
    if (note) note.hidden = true;
    show('Tiltball is closed',
         saved ? 'Your scores, looks and settings are saved on this device.'
               : 'This browser did not let the game keep your scores and settings.',
         '', function () { location.reload(); }, 'Play again');
    document.getElementById('message-button').focus();
  }

  // The last finished game's replay as a file download; false when no game was finished yet.
  window.tiltballSaveReplay = function () {
    var bytes = window.Module && Module.tiltballLastReplay ? Module.tiltballLastReplay() : null;
    if (!bytes) return false;
    var link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    link.download = 'tiltball.tbrp';
    document.body.appendChild(link);
    link.click();
    link.remove();
    return true;
  };

  function hasWebGL2() {
    try {
      return !!(window.WebGL2RenderingContext && document.createElement('canvas').getContext('webgl2'));
    } catch (e) {
      return false;
    }
  }

  // The command line from the query string; `script` stays a URL for now.
  function commandLine(query) {
    var args = [], scriptUrl = null;
    query.forEach(function (value, name) {
      if (name === 'script') { scriptUrl = value; return; }
      // record=1: the last finished game's replay is printed as "[record] BASE64" at the end.
      if (name === 'record') {
        if (value === '' || value === '1' || value === 'true') args.push('--record', '-');
        return;
      }
      if (SWITCHES.indexOf(name) >= 0) {
        if (value === '' || value === '1' || value === 'true') args.push('--' + name);
        else if (value !== '0' && value !== 'false') args.push('--' + name + '=' + value);  // the game says why
        return;
      }
      args.push('--' + name, value);
    });
    if (scriptUrl !== null) args.push('--input-script', SCRIPT_PATH);
    return { args: args, scriptUrl: scriptUrl };
  }

  // `early`: the answer to a request the page's head already made for `url`, if any; `size`: the
  // bytes the file has, when the page knows (a compressed answer's Content-Length counts what
  // came over the network, not the bytes the body gives).
  function download(url, onProgress, early, size) {
    return (early || fetch(url, { credentials: 'same-origin' })).then(function (response) {
      if (!response.ok) throw new Error(url + ': HTTP ' + response.status + ' ' + response.statusText);
      var coding = (response.headers.get('Content-Encoding') || 'identity').toLowerCase();
      var total = size || (coding === 'identity' ? Number(response.headers.get('Content-Length')) || 0 : 0);
      if (!response.body || !total) return response.arrayBuffer();
      var parts = [], got = 0;
      return eachPiece(response, function (piece) {
        parts.push(piece);
        got += piece.length;
        onProgress(Math.min(got, total), total);
      }).then(function () {
        var all = new Uint8Array(got), at = 0;
        parts.forEach(function (p) { all.set(p, at); at += p.length; });
        return all.buffer;
      });
    }, function (e) {
      throw new Error(url + ': ' + (e.message || e));
    });
  }

  var loaded = {}, scriptText = null, compiled = null;

  function megabytes(n) { return (n / 1e6).toFixed(1); }

  function fetchAll(cmd) {
    // Each file's [bytes in, bytes in all]; the total is known from the start where the build
    // wrote the sizes in.
    var known = window.tiltballSizes || {}, sizes = {};
    FILES.forEach(function (f) { if (!loaded[f] && known[f] > 0) sizes[f] = [0, known[f]]; });
    function progress(name) {
      return function (got, total) {
        sizes[name] = [got, total];
        var g = 0, t = 0;
        Object.keys(sizes).forEach(function (k) { g += sizes[k][0]; t += sizes[k][1]; });
        bar.style.width = (t ? Math.round(100 * g / t) : 0) + '%';
        document.getElementById('message-text').textContent =
          'Loading… ' + megabytes(g) + ' of ' + megabytes(t) + ' MB';
      };
    }
    show('Tiltball', 'Loading…');
    var early = window.tiltballEarly || {};
    window.tiltballEarly = {};  // taken up once: a retry asks again
    var jobs = FILES.filter(function (f) { return !loaded[f]; }).map(function (f) {
      return download(f, progress(f), early[f], known[f]).then(function (data) {
        loaded[f] = data;
        // The code compiles while the rest downloads.
        if (f === 'tiltball.wasm' && !compiled && window.WebAssembly && WebAssembly.compile) {
          compiled = WebAssembly.compile(data);
          compiled.catch(function () {});  // reported by the game's own load when it fails
        }
      });
    });
    if (cmd.scriptUrl !== null && scriptText === null) {
      jobs.push(fetch(cmd.scriptUrl).then(function (r) {
        if (!r.ok) throw new Error('input script ' + cmd.scriptUrl + ': HTTP ' + r.status);
        return r.text();
      }).then(function (text) { scriptText = text; }));
    }
    return Promise.all(jobs);
  }

  // later.json, asked for with the first screen's files (it is small), so the rest can start
  // the moment the menu is drawn.
  var laterList = null;
  function fetchLaterList() {
    laterList = fetch('later.json', { credentials: 'same-origin', cache: 'no-cache' }).then(function (r) {
      if (!r.ok) throw new Error('later.json: HTTP ' + r.status);
      return r.json();
    }).then(function (list) {
      if (!list || typeof list.bundle !== 'string' || !/^later\.[0-9a-f]{16}\.bin$/.test(list.bundle) ||
          !Array.isArray(list.files) || !(list.bytes >= 0 && list.bytes <= LATER_MAX_BYTES)) {
        throw new Error('later.json is not a list of files');
      }
      return list;
    });
    laterList.catch(function () {});  // said when the rest is fetched
  }

  // The entries of later.json that name a file inside the bundle, by where they end in it.
  function laterEntries(list) {
    var entries = [];
    list.files.forEach(function (entry) {
      var rel = String(entry && entry[0]), at = Number(entry && entry[1]), size = Number(entry && entry[2]);
      if (!/^[A-Za-z0-9_]+(\/[A-Za-z0-9_.-]+)*$/.test(rel) || rel.indexOf('..') >= 0 ||
          !(Number.isInteger(at) && Number.isInteger(size) && at >= 0 && size >= 0 && at + size <= list.bytes)) {
        console.log('Assets: skipped a bad entry in later.json');
        return;
      }
      entries.push({ path: ASSET_ROOT + rel, at: at, end: at + size });
    });
    return entries.sort(function (a, b) { return a.end - b.end; });
  }

  // Hands each piece of a response's body to onPiece as it arrives (the whole body at once where
  // the browser cannot stream it); resolves once the body has ended.
  function eachPiece(response, onPiece) {
    if (!response.body || !response.body.getReader) {
      return response.arrayBuffer().then(function (all) { onPiece(new Uint8Array(all)); });
    }
    var reader = response.body.getReader();
    function pump() {
      return reader.read().then(function (step) {
        if (step.done) return;
        onPiece(step.value);
        return pump();
      });
    }
    return pump();
  }

  // Downloads `url`, which is to be `size` bytes, into one buffer; onBytes(bytes, got) hears
  // each piece as it arrives. A body longer or shorter than `size` is an error.
  function downloadInto(url, size, onBytes) {
    return fetch(url, { credentials: 'same-origin' }).then(function (response) {
      if (!response.ok) throw new Error(url + ': HTTP ' + response.status + ' ' + response.statusText);
      var bytes = new Uint8Array(size), got = 0;
      function add(piece) {
        if (got + piece.length > size) throw new Error(url + ': more than the ' + size + ' bytes later.json says');
        bytes.set(piece, got);
        got += piece.length;
        onBytes(bytes, got);
      }
      function done() {
        if (got !== size) throw new Error(url + ': ' + got + ' bytes, not the ' + size + ' later.json says');
        return bytes;
      }
      return eachPiece(response, add).then(done);
    }, function (e) {
      throw new Error(url + ': ' + (e.message || e));
    });
  }

  // The rest of the assets, after the first frame: one download, each file written into the
  // game's files once its bytes are in (the bundle holds them in the order they are likely to be
  // wanted); a failed one is tried again a few times, then left (the game keeps waiting for
  // what it needs, and the next visit fetches it).
  var written = {};
  function fetchLater(attempt) {
    attempt = attempt || 0;
    if (!laterList || attempt > 0) fetchLaterList();
    laterList.then(function (list) {
      var entries = laterEntries(list), next = 0;
      function writeArrived(bytes, got) {
        for (; next < entries.length && entries[next].end <= got; ++next) {
          var e = entries[next];
          if (written[e.path]) continue;
          Module.FS.mkdirTree(e.path.slice(0, e.path.lastIndexOf('/')));
          // Written under another name and renamed, so the game never reads half a file.
          Module.FS.writeFile(e.path + '.part', bytes.subarray(e.at, e.end));
          Module.FS.rename(e.path + '.part', e.path);
          written[e.path] = true;
        }
      }
      return downloadInto(list.bundle, list.bytes, writeArrived).then(function (bytes) {
        writeArrived(bytes, bytes.length);
        console.log('Assets: the rest arrived (' + megabytes(bytes.length) + ' MB)');
        allLoaded();
      });
    }).catch(function (e) {
      console.log('Assets: ' + (e.message || e) + (attempt < 4 ? '; trying again' : '; giving up for now'));
      if (attempt < 4) setTimeout(function () { fetchLater(attempt + 1); }, 2000 * (attempt + 1));
    });
  }

  function startGame(cmd) {
    window.Module = {
      canvas: canvas,
      arguments: cmd.args,
      fixedCanvasSize: false,
      wasmBinary: loaded['tiltball.wasm'],
      // The module compiled during the downloads; without one the game compiles it itself.
      instantiateWasm: compiled ? function (imports, done) {
        compiled.then(function (module) {
          return WebAssembly.instantiate(module, imports).then(function (instance) { done(instance, module); });
        }).catch(function (e) {
          show('Tiltball could not start', 'The game\'s code did not load in this browser.', String(e));
        });
        return {};
      } : undefined,
      getPreloadedPackage: function (name) { return loaded[name.replace(/^.*\//, '')] || null; },
      print: function (text) { console.log(text); },
      printErr: function (text) {
        console.log(text);
        stderrTail.push(text);
        if (stderrTail.length > 20) stderrTail.shift();
      },
      preRun: [function () {
        if (scriptText !== null) {
          Module.FS.mkdirTree('/input');
          Module.FS.writeFile(SCRIPT_PATH, scriptText);
        }
      }],
      onRuntimeInitialized: function () { box.hidden = true; canvas.focus(); },
      onFirstFrame: function () { fetchLater(0); },
      // Called once the store is back in IndexedDB (`saved`) or could not be put there.
      onGameExit: function (status, saved) {
        if (status !== 0) show('Tiltball could not start', 'The game stopped with status ' + status + '.', stderrTail.join('\n'));
        else closed(saved);
      },
      onAbort: function (what) {
        show('Tiltball stopped', 'Something went wrong inside the game.', String(what) + '\n' + stderrTail.join('\n'));
      },
    };
    var size = /^(\d+)x(\d+)$/.exec(new URLSearchParams(location.search).get('size') || '');
    if (size) {
      // A fixed size (tests): the drawing buffer keeps it, the page scales it to fit.
      Module.fixedCanvasSize = true;
      canvas.width = Number(size[1]);
      canvas.height = Number(size[2]);
      canvas.style.height = 'min(100vh, calc(100vw * ' + size[2] + ' / ' + size[1] + '))';
      canvas.style.width = 'auto';
      canvas.style.aspectRatio = size[1] + ' / ' + size[2];
    }
    var tag = document.createElement('script');
    tag.src = 'tiltball.js';
    tag.onerror = function () {
      tag.remove();
      show('Tiltball could not be loaded', 'The game\'s script did not download.', 'tiltball.js', function () { startGame(cmd); });
    };
    document.body.appendChild(tag);
  }

  // The downloads start at once; the WebGL check (which can take a while where the browser
  // draws on the CPU) and the code's compilation run while they go on.
  function run() {
    var cmd = commandLine(new URLSearchParams(location.search));
    var downloads = fetchAll(cmd);
    if (!laterList) fetchLaterList();
    if (!hasWebGL2()) {
      show('Tiltball needs WebGL 2', 'This browser cannot draw the game: it has no WebGL 2. ' +
           'Try a current Chrome, Firefox, Safari or Edge, and check that hardware acceleration is on.');
      return;
    }
    downloads.then(function () { startGame(cmd); }, function (e) {
      show('Tiltball could not be loaded', 'A download failed. Check the connection and try again.', e.message, run);
    });
  }

  run();
})();
