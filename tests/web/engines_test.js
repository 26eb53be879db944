// The browser build in one engine (chromium, firefox or webkit; engines.js drives each), the
// few runs that show the game works there: a whole game and its store across a reload, leaving
// for another page of the site and coming back (WebKit keeps the page in its page cache) and
// opening the game again in a new page, taps through the menu into play, a store write begun
// when the page is hidden found by the next page, the motion sensor (supplied as iOS has it
// where the engine has none), and a reload from the offline copy with the server gone.
//
// Usage: node engines_test.js SITE_DIR ENGINE
'use strict';
const { startEngine, rerunOffline, HOOK } = require('./engines');
if (rerunOffline()) return;  // ran again, off the network

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { test, before, after } = require('node:test');
const { serve } = require('./harness');

const SITE = path.resolve(process.argv[2] || '');
const ENGINE = process.argv[3] || 'chromium';
const HERE = __dirname;
const DT = '0.0166666675';
const SIZE = '270x480';  // small: Firefox and WebKit draw on the CPU here

// What a page opened with these in its #fragment gets: "bare", none of a phone's extras (no wake
// lock, service worker, screen orientation or motion sensor); "wake-refused-once", a wake lock
// refused the first time, as Safari does before a tap; "ios-motion", a motion sensor as iOS has
// it (DeviceMotionEvent with requestPermission, asked from a tap) where the engine has none.
const EXTRAS = '<script>(function () {' +
  'var want = location.hash.slice(1).split(",");' +
  'if (want.indexOf("bare") >= 0) { delete Navigator.prototype.wakeLock; delete Navigator.prototype.serviceWorker;' +
  '  delete Screen.prototype.orientation; delete window.DeviceMotionEvent; }' +
  'if (want.indexOf("wake-refused-once") >= 0 && window.WakeLock) { var request = WakeLock.prototype.request, n = 0;' +
  '  WakeLock.prototype.request = function () { if (n++ === 0) return Promise.reject(new DOMException("not before a tap", "NotAllowedError"));' +
  '    return request.apply(this, arguments); }; }' +
  'if (want.indexOf("ios-motion") < 0 || window.DeviceMotionEvent) return;' +
  'function DeviceMotionEvent(type, init) { var e = new Event(type, init);' +
  '  e.rotationRate = init && init.rotationRate || null; e.interval = init && init.interval || 16; return e; }' +
  'DeviceMotionEvent.requestPermission = function () { window.__motionAsked = true; return Promise.resolve("granted"); };' +
  'window.DeviceMotionEvent = DeviceMotionEvent;' +
  '})();</script>';

// Says where the page asks the audio context to start: inside which event's handler, if any.
const AUDIO = '<script>(function () {' +
  'var C = window.AudioContext || window.webkitAudioContext; if (!C) return;' +
  'var resume = C.prototype.resume;' +
  'C.prototype.resume = function () { var e = window.event;' +
  '  console.log("[audio] resume asked " + (e ? "in " + e.type + (e.isTrusted ? "" : " (synthetic)") : "outside any event") +' +
  '              " while " + this.state);' +
  '  return resume.apply(this, arguments); };' +
  '})();</script>';

let server, base, engine;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const url = (query, at = base) => at + '?' + new URLSearchParams(query).toString();

before(async () => {
  assert.ok(fs.existsSync(path.join(SITE, 'tiltball.wasm')), `no browser build in ${SITE}`);
  server = await serve({ '/tests/web/': HERE + path.sep, '/': SITE + path.sep }, new Set(), { head: HOOK + EXTRAS + AUDIO });
  base = `http://127.0.0.1:${server.address().port}/`;
  const t0 = Date.now();
  engine = await startEngine(ENGINE);
  console.log(`# engine: ${engine.version} (started in ${((Date.now() - t0) / 1000).toFixed(1)} s` +
              `${process.env.TILT_OWN_NETWORK === '1' ? ', in a network of its own' : ''})`);
});

after(async () => {
  if (engine) await engine.close();
  if (server) { server.closeAllConnections(); server.close(); }
});

function dumps(lines) {
  const out = [];
  let inDump = false;
  for (const line of lines) {
    const isDump = line.startsWith('[dump] ');
    if (isDump && !inDump) out.push(new Map());
    if (isDump) {
      const eq = line.indexOf('=');
      out[out.length - 1].set(line.slice(7, eq), line.slice(eq + 1));
    }
    inDump = isDump;
  }
  return out;
}
function prefs(lines) {
  return new Map(lines.filter((l) => l.startsWith('[pref] ')).map((l) => {
    const eq = l.indexOf('=');
    return [l.slice(7, eq), l.slice(eq + 1)];
  }));
}
// Firefox reports a request of the site's cut short when a page is left before its answer came
// (the rest's download, the browser's own favicon) as an error of the page being left; that is
// no fault (the page's next load asks again, and each case checks that the game loads).
const cutShort = /^\[pageerror\] Failed to load ‘http:\/\/127\.0\.0\.1:\d+\/[^’]*’\. A ServiceWorker intercepted the request and encountered an unexpected error\.$/;
const bad = (lines) => lines.filter((l) => !cutShort.test(l) &&
  /\[pageerror\]|Aborted|Input script line|could not be (loaded|opened)|not available \(it did not answer/.test(l));

// The game's lines from `from` on until its "[exit]" line, which must say 0.
async function toExit(tab, from = 0, ms = 300000) {
  const exit = await tab.waitFor(/^\[exit\] /, ms, from);
  assert.equal(exit, '[exit] 0', tab.lines.slice(-20).join('\n'));
  const lines = tab.lines.slice(from);
  assert.deepEqual(bad(lines), []);
  return lines;
}

async function running(tab, ms = 120000) {
  const end = Date.now() + ms;
  while (!(await tab.evaluate(() => !!(window.Module && window.Module.calledRun)).catch(() => false))) {
    if (Date.now() > end) throw new Error('the game did not start; last lines:\n' + tab.lines.slice(-15).join('\n'));
    await sleep(200);
  }
}

async function until(what, check, ms) {
  const end = Date.now() + ms;
  for (;;) {
    let value, error = null;
    try { value = await check(); } catch (e) { error = e; }  // a page on its way to the next one
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}` + (error ? `: ${error.message}` : ''));
    await sleep(150);
  }
}

async function state(tab) {
  const from = tab.lines.length;
  await tab.evaluate(() => window.Module._tilt_web_print_state());
  await tab.waitFor(/^\[state\] time_scale=/, 10000, from);
  return new Map(tab.lines.slice(from).filter((l) => l.startsWith('[state] ')).map((l) => {
    const eq = l.indexOf('=');
    return [l.slice(8, eq), l.slice(eq + 1)];
  }));
}

// Each widget's rectangle in the viewport's CSS pixels.
async function widgets(tab) {
  const from = tab.lines.length;
  const canvas = await tab.evaluate(() => {
    window.Module._tilt_web_print_layout();
    console.log('[layout] end');
    const c = document.getElementById('canvas'), r = c.getBoundingClientRect();
    return { left: r.left, top: r.top, k: r.width / c.width };
  });
  await tab.waitFor(/^\[layout\] end$/, 10000, from);
  const boxes = new Map();
  for (const l of tab.lines.slice(from)) {
    const m = /^\[layout\] ([^=]+)=(\w+) ([-\d.]+),([-\d.]+),([-\d.]+),([-\d.]+)$/.exec(l);
    if (m) boxes.set(m[1], { x: canvas.left + (+m[3] + +m[5] / 2) * canvas.k, y: canvas.top + (+m[4] + +m[6] / 2) * canvas.k });
  }
  return boxes;
}
async function tap(tab, name) {
  const at = await until(`${name} on screen`, async () => (await widgets(tab)).get(name), 20000);
  await tab.tap(at.x, at.y);
}
const shows = async (tab, name) => (await widgets(tab)).has(name);

// Every file of the store in memory, as it is now, is in IndexedDB.
const storeOnDisk = (tab) => tab.evaluate(() => new Promise((resolve) => {
  const FS = window.Module.FS;
  const mine = new Map(FS.readdir('/data').filter((n) => FS.isFile(FS.stat('/data/' + n).mode))
    .map((n) => ['/data/' + n, FS.readFile('/data/' + n)]));
  const open = indexedDB.open('/data');
  open.onerror = () => resolve(false);
  open.onsuccess = () => {
    const db = open.result, store = db.transaction('FILE_DATA').objectStore('FILE_DATA');
    const all = store.getAll(), keys = store.getAllKeys();
    store.transaction.oncomplete = () => {
      db.close();
      const kept = new Map(keys.result.map((k, i) => [k, all.result[i].contents]));
      resolve(mine.size > 0 && [...mine].every(([name, bytes]) => {
        const k = kept.get(name);
        return !!k && k.length === bytes.length && k.every((v, i) => v === bytes[i]);
      }));
    };
  };
}));

// The stored values a fresh page of the game reads: its "[pref]" lines.
async function storedPrefs(tab) {
  const from = tab.lines.length;
  await tab.goto(url({ frames: '2', 'dump-prefs': '1', size: SIZE }));
  return prefs(await toExit(tab, from, 120000));
}

let best = null;  // the best score of the first game, for the tests after it

test(`${ENGINE}: a whole game from a fresh store, its best and total kept across a reload`, async () => {
  const tab = await engine.tab(url({ seed: '2', dt: DT, 'dump-prefs': '1', size: SIZE, script: 'tests/web/round.txt' }));
  try {
    const lines = await toExit(tab);
    const d = dumps(lines);
    assert.equal(d.length, 4, lines.join('\n'));
    const first = Number(d[0].get('ContinueScoreText')), second = Number(d[1].get('ContinueScoreText'));
    assert.ok(first > 0 && second > first, `scores ${first}, ${second}`);
    assert.equal(d[3].get('BestScoreText'), String(second));
    assert.equal(prefs(lines).get('BestScore'), String(second));
    assert.equal(prefs(lines).get('TotalScore'), String(second));
    best = second;
    const from = tab.lines.length;
    await tab.goto(url({ dt: DT, 'dump-prefs': '1', size: SIZE, script: 'tests/web/menu.txt' }));
    const again = await toExit(tab, from, 120000);
    assert.equal(dumps(again)[0].get('BestScoreText'), String(second));
    assert.equal(prefs(again).get('BestScore'), String(second));
    assert.equal(prefs(again).get('TotalScore'), String(second));
    // That run ended with the quit button: the page says the game is closed and saved, and
    // offers a new game.
    const closed = await until('the closing screen', () => tab.evaluate(() => {
      const box = document.getElementById('message'), button = document.getElementById('message-button');
      return !box.hidden && !button.hidden &&
             [document.getElementById('message-title').textContent, document.getElementById('message-text').textContent,
              button.textContent];
    }), 10000);
    assert.deepEqual(closed, ['Tiltball is closed', 'Your scores, looks and settings are saved on this device.',
                              'Play again']);
  } finally {
    await tab.close();
  }
});

test(`${ENGINE}: left for another page of the site and come back, then opened in a new page: it loads, its store kept`,
     async () => {
  assert.ok(best !== null, 'the whole game ran first');
  const tab = await engine.tab(url({ seed: '3', size: SIZE }));
  try {
    await running(tab);
    await tap(tab, 'TapToPlayButton');
    await until('play', () => shows(tab, 'PauseButton'), 20000);
    await tab.evaluate(() => { window.__stayed = true; });
    await tab.goto(base + 'tests/web/away.html');
    await until('the other page', () => tab.evaluate(() => document.title === 'Elsewhere on the site'), 30000);
    await tab.back();
    await until('the game again', () => tab.evaluate(() => !!document.getElementById('canvas')), 30000);
    const kept = await tab.evaluate(() => window.__stayed === true);
    if (ENGINE === 'webkit') assert.ok(kept, 'WebKit kept the page in its page cache');
    await running(tab);
    if (kept) {
      // Back from the cache: the same game, paused, where it was.
      const s = await until('the paused game', async () => {
        const now = await state(tab);
        return now.get('scene') === 'Game' && now;
      }, 20000);
      assert.equal(s.get('time_scale'), '0', 'paused on its return');
      await tap(tab, 'PauseButton');
      await until('play resumed', async () => (await state(tab)).get('time_scale') === '1', 10000);
    }
    console.log(`# ${engine.version}: back from another page ${kept ? 'from the page cache' : 'as a new load'}`);

    // The game opened again in a new page while this one may still be kept: it loads, with the
    // first game's best and total; it stores a total of its own.
    const total = best + 1000;
    let from = tab.lines.length;
    await tab.goto(url({ frames: '2', 'dump-prefs': '1', size: SIZE, 'pref-int': `TotalScore=${total}` }));
    const p = prefs(await toExit(tab, from, 120000));
    assert.equal(p.get('BestScore'), String(best));
    assert.equal(p.get('TotalScore'), String(total));
    // Back to the game left in play: it must not write its older store over that one.
    await tab.evaluate(() => { window.__second = true; });
    from = tab.lines.length;
    await tab.back();
    await until('the game again', () => tab.evaluate(() => !window.__second && !!document.getElementById('canvas')), 30000);
    await running(tab);
    await sleep(1500);  // a page that starts again does so at once
    await running(tab);
    const left = await until('the game or its menu', async () => {
      const w = await widgets(tab);
      return (w.has('PauseButton') && 'game') || (w.has('TapToPlayButton') && 'menu');
    }, 30000);
    console.log(`# ${engine.version}: back to the game left in play: ${left === 'game' ? 'the same game' : 'started again'} ` +
                `(${tab.lines.slice(from).filter((l) => l.startsWith('Storage: ')).join('; ') || 'nothing said'})`);
    if (left === 'game') {
      await tap(tab, 'PauseButton');  // play on a little, as the player would
      await sleep(1500);
    }
    assert.equal((await storedPrefs(tab)).get('TotalScore'), String(total), tab.lines.slice(from).join('\n'));
    assert.deepEqual(bad(tab.lines), []);
  } finally {
    await tab.close();
  }
});

test(`${ENGINE}: taps through the menu into play; a change stored as the page is hidden is there in the next page`,
     async () => {
  const tab = await engine.tab(url({ seed: '4', autopilot: '1', size: SIZE }));
  try {
    await running(tab);
    await tap(tab, 'SettingsButton');
    await until('the settings', () => shows(tab, 'SettingsCard'), 20000);
    await tap(tab, 'SpaceToggle');
    await tap(tab, 'SettingsCloseButton');
    await until('the menu again', async () => !(await shows(tab, 'SettingsCard')), 20000);
    await tap(tab, 'TapToPlayButton');
    await until('play', () => shows(tab, 'PauseButton'), 20000);
    const lock = await tab.waitFor(/^Wake lock: (held|refused|not offered)/, 20000);
    // Where the browser held the sound back, the first tap asked for it inside its own handler.
    await tab.waitFor(/^Sound: on$/, 3000).catch(() => {});
    const sound = tab.lines.filter((l) => l.startsWith('Sound: '));
    const asked = tab.lines.filter((l) => l.startsWith('[audio] resume asked ') && / while suspended$/.test(l));
    console.log(`# ${engine.version}: ${lock}; ${sound.join('; ') || 'Sound: on from the start'}; ${asked[0] || ''}`);
    if (sound.length) {
      assert.match(asked[0] || '', /^\[audio\] resume asked in (pointerdown|pointerup|touchend|mousedown|click|keydown) while/,
                   tab.lines.filter((l) => /audio|Sound/.test(l)).join('\n'));
    }

    await tab.hide();
    const paused = await until('paused when hidden', async () => (await state(tab)).get('time_scale') === '0', 10000);
    assert.ok(paused);
    assert.ok(await until('the store in IndexedDB', () => storeOnDisk(tab), 10000));
    await tab.show();
    const p = await storedPrefs(tab);
    assert.equal(p.get('backgrounds'), 'space_background', [...p].join('\n'));
    assert.deepEqual(bad(tab.lines), []);
  } finally {
    await tab.close();
  }
});

test(`${ENGINE}: the motion sensor tilts the board one way, then the other; a refused wake lock is asked again at a tap`,
     async () => {
  const tab = await engine.tab(url({ seed: '6', size: SIZE }) + '#ios-motion,wake-refused-once');
  try {
    await running(tab);
    const from0 = tab.lines.length;
    await tap(tab, 'TapToPlayButton');  // where the browser asks for motion, this tap does
    await until('play', () => shows(tab, 'PauseButton'), 20000);
    // Refused as play starts; asked again inside a tap's own events (that one's late click, or the next).
    const refused = await tab.waitFor(/^Wake lock: refused \(NotAllowedError\)$/, 10000, from0);
    const afterRefusal = tab.lines.indexOf(refused, from0) + 1;
    if (!(await tab.waitFor(/^Wake lock: held$/, 1000, afterRefusal).catch(() => null))) {
      const score = (await widgets(tab)).get('ScoreText');
      await tab.tap(score.x, score.y);
      await tab.waitFor(/^Wake lock: held$/, 10000, afterRefusal);
    }
    await tab.waitFor(/^Motion sensor: on/, 0).catch(() => {});
    await sleep(1500);  // the ball lands
    const from = tab.lines.length;
    await tab.evaluate(async () => {
      const hold = (rate, ms) => new Promise((resolve) => {
        const end = performance.now() + ms;
        const send = () => {
          window.dispatchEvent(new DeviceMotionEvent('devicemotion',
            { rotationRate: { alpha: rate, beta: 0, gamma: 0 }, interval: 16 }));
          if (performance.now() < end) setTimeout(send, 16);
          else resolve();
        };
        send();
      });
      await hold(0, 200);
      window.Module._tilt_web_print_state();
      await hold(20, 400);
      await hold(0, 100);
      window.Module._tilt_web_print_state();
      await hold(-20, 800);
      await hold(0, 100);
      window.Module._tilt_web_print_state();
    });
    const turns = () => tab.lines.slice(from).filter((l) => l.startsWith('[state] board_rotation='))
      .map((l) => ((Number(l.split('=')[1].split(',')[2]) + 540) % 360) - 180);
    await until('three states', async () => { await tab.waitFor(/^\[state\] /, 1000, from).catch(() => {}); return turns().length === 3; }, 10000);
    const [start, one, other] = turns();
    assert.ok(one > start + 2, `turned one way: ${start} -> ${one}`);
    assert.ok(other < one - 2, `then the other: ${one} -> ${other}`);
    assert.ok(tab.lines.includes('Motion sensor: on, the board tilts with the phone'));
  } finally {
    await tab.close();
  }
});

test(`${ENGINE}: with none of a phone's extras the game plays and says once what it cannot do`, async () => {
  const tab = await engine.tab(url({ seed: '5', size: SIZE }) + '#bare');
  try {
    await running(tab);
    await tap(tab, 'TapToPlayButton');
    await until('play', () => shows(tab, 'PauseButton'), 20000);
    await sleep(2000);  // the motion sensor's wait
    const s = await state(tab);
    assert.deepEqual([s.get('scene'), s.get('time_scale')], ['Game', '1']);
    const once = (re) => tab.lines.filter((l) => re.test(l)).length;
    assert.equal(once(/^Motion sensor: none; the arrow keys tilt the board$/), 1, tab.lines.join('\n'));
    assert.equal(once(/^Wake lock: not offered by this browser/), 1, tab.lines.join('\n'));
    assert.equal(once(/^Offline play: not available \(this browser keeps no service worker\)$/), 1, tab.lines.join('\n'));
    assert.ok(once(/^Sound: off until/) <= 1);
    assert.deepEqual(bad(tab.lines), []);
  } finally {
    await tab.close();
  }
});

test(`${ENGINE}: with the server gone after the first load, a reload starts from the offline copy`, async () => {
  const own = await serve({ '/': SITE + path.sep }, new Set(), { head: HOOK });
  const at = `http://127.0.0.1:${own.address().port}/`;
  const tab = await engine.tab(url({ seed: '1', size: SIZE }, at));
  try {
    await tab.waitFor(/^Offline play: /, 60000);
    const said = tab.lines.find((l) => l.startsWith('Offline play: '));
    assert.equal(said, 'Offline play: the game\'s files are kept on this device');
    own.closeAllConnections();
    await new Promise((resolve) => own.close(resolve));
    const from = tab.lines.length;
    await tab.goto(url({ seed: '1', size: SIZE }, at));
    await running(tab, 60000);
    await sleep(500);
    assert.equal((await state(tab)).get('scene'), 'Game');
    assert.deepEqual(bad(tab.lines.slice(from)), []);
  } finally {
    await tab.close();
    own.closeAllConnections();
  }
});
