// The browser build as a phone: headless chromium emulating a 390x844 screen at device pixel
// ratio 3 with touch, a phone's user agent and the safe-area insets of a notch (47 px) and a
// home bar (34 px). Taps go through the touch screen, tilting through devicemotion events, and
// the page is hidden and shown as when the player switches apps; the game's own layout report
// shows where its widgets are, and a reload with the server gone starts from the offline copy.
//
// Usage: node phone_test.js SITE_DIR
'use strict';
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { test, before, after } = require('node:test');
const { serve, launch, openPage } = require('./harness');

const SITE = path.resolve(process.argv[2] || '');
const HERE = __dirname;
const UA = 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) ' +
           'Chrome/126.0.0.0 Mobile Safari/537.36';
const INSETS = { top: 47, bottom: 34, left: 0, right: 0 };  // CSS pixels
const PIXEL_CAP = 2;  // the canvas follows devicePixelRatio up to this

let server, base, browser, closeBrowser;

before(async () => {
  assert.ok(fs.existsSync(path.join(SITE, 'tiltball.wasm')), `no browser build in ${SITE}`);
  server = await serve({ '/tests/web/': HERE + path.sep, '/': SITE + path.sep });
  base = `http://127.0.0.1:${server.address().port}/`;
  ({ browser, close: closeBrowser } = await launch());
});

after(async () => {
  if (closeBrowser) await closeBrowser();
  if (server) { server.closeAllConnections(); server.close(); }
});

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// A tab that is a phone, on the game with `query`, once the game runs.
async function openPhone(context, query, at = base) {
  const opened = await openPage(context, at + '?' + new URLSearchParams(query).toString(), {
    width: 390, height: 844, viewport: { deviceScaleFactor: 3, isMobile: true, hasTouch: true },
    before: async (page) => {
      await page.setUserAgent(UA);
      const cdp = await page.createCDPSession();
      await cdp.send('Emulation.setSafeAreaInsetsOverride', { insets: INSETS });
    },
  });
  await opened.page.waitForFunction(() => window.Module && window.Module.calledRun, { timeout: 120000 });
  return opened;
}

// The game's "state" lines now, as a map.
async function state({ page, lines, waitFor }) {
  const from = lines.length;
  await page.evaluate(() => window.Module._tilt_web_print_state());
  await waitFor(/^\[state\] time_scale=/, 10000, from);
  const out = new Map();
  for (const l of lines.slice(from)) {
    if (!l.startsWith('[state] ')) continue;
    const eq = l.indexOf('=');
    out.set(l.slice(8, eq), l.slice(eq + 1));
  }
  return out;
}

// The game's "layout" report now: the safe area and each widget's kind and rectangle (pixels of
// the canvas), with the canvas's place on the page to turn them into taps.
async function layout({ page, lines, waitFor }) {
  const from = lines.length;
  await page.evaluate(() => { window.Module._tilt_web_print_layout(); console.log('[layout] end'); });
  await waitFor(/^\[layout\] end$/, 10000, from);
  const boxes = new Map();
  let safe = null, screen = null;
  for (const l of lines.slice(from)) {
    const m = /^\[layout\] ([^=]+)=(?:(\w+) )?([-\d.]+),([-\d.]+),([-\d.]+),([-\d.]+)$/.exec(l);
    if (!m) continue;
    const box = { kind: m[2], x: +m[3], y: +m[4], w: +m[5], h: +m[6] };
    if (m[1] === 'safe_area') safe = box;
    else if (m[1] === 'screen') screen = box;
    else boxes.set(m[1], box);
  }
  const canvas = await page.evaluate(() => {
    const c = document.getElementById('canvas'), r = c.getBoundingClientRect();
    return { left: r.left, top: r.top, cssWidth: r.width, cssHeight: r.height, width: c.width, height: c.height };
  });
  return { safe, screen, boxes, canvas };
}

// A finger's tap on the middle of the named widget.
async function tap(opened, name) {
  const l = await layout(opened);
  const b = l.boxes.get(name);
  assert.ok(b, `no ${name} on screen; shown: ${[...l.boxes.keys()].join(' ')}`);
  const k = l.canvas.cssWidth / l.canvas.width;
  await opened.page.touchscreen.tap(l.canvas.left + (b.x + b.w / 2) * k, l.canvas.top + (b.y + b.h / 2) * k);
}

// Every button, label and picture inside the safe area; backgrounds cover the screen.
function assertInsideSafeArea(l, where) {
  let inside = 0;
  for (const [name, b] of l.boxes) {
    if (b.kind === 'background') continue;
    inside++;
    assert.ok(b.x >= l.safe.x - 0.5 && b.y >= l.safe.y - 0.5 && b.x + b.w <= l.safe.x + l.safe.w + 0.5 &&
              b.y + b.h <= l.safe.y + l.safe.h + 0.5,
              `${where}: ${name} (${b.kind}) at ${b.x},${b.y} ${b.w}x${b.h} is outside the safe area ` +
              `${l.safe.x},${l.safe.y} ${l.safe.w}x${l.safe.h}`);
  }
  assert.ok(inside > 3, `${where}: widgets on screen`);
}

async function until(what, check, timeoutMs) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(150);
  }
}

// The page goes to the background and comes back, as the browser reports it when the player
// switches apps (this headless browser has no app switcher to press): a visibilitychange, no
// pagehide (that comes only when the page itself is left).
async function setHidden(page, hidden) {
  await page.evaluate((h) => {
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (h ? 'hidden' : 'visible') });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
}

test('as a phone: taps through the menu, a power-up by touch, all inside the safe area; hidden pauses and stores',
     async () => {
  const context = await browser.createBrowserContext();  // a fresh store
  try {
    // The built-in player only steers (keeps the ball up); every tap is ours.
    const phone = await openPhone(context, { seed: '4', autopilot: '1' });
    const { page, lines } = phone;
    const menu = await until('the menu', async () => {
      const l = await layout(phone);
      return l.boxes.has('TapToPlayButton') && l;
    }, 30000);
    // Sharp, within the cap: 390x844 CSS pixels at 3x draw at 2x.
    assert.equal(menu.canvas.width, 390 * PIXEL_CAP);
    assert.equal(menu.canvas.height, 844 * PIXEL_CAP);
    assert.deepEqual([menu.safe.x, menu.safe.y, menu.safe.w, menu.safe.h],
                     [0, INSETS.top * PIXEL_CAP, 390 * PIXEL_CAP, (844 - INSETS.top - INSETS.bottom) * PIXEL_CAP]);
    assertInsideSafeArea(menu, 'menu');
    assert.ok([...menu.boxes.values()].some((b) => b.kind === 'background' && b.y <= 0 && b.h >= menu.screen.h),
              'a background runs under the notch');

    await tap(phone, 'SettingsButton');
    const settings = await until('the settings', async () => {
      const l = await layout(phone);
      return l.boxes.has('SettingsCard') && l;
    }, 10000);
    assertInsideSafeArea(settings, 'settings');
    // This emulated phone has no motion sensor: once asked (on the first tap, where the browser
    // wants permission) the menu says once how the board tilts.
    const note = await page.waitForSelector('#tilt-note:not([hidden])', { timeout: 10000 });
    assert.match(await note.evaluate((n) => n.textContent), /arrow keys/);
    assert.equal(lines.filter((l) => l.startsWith('Motion sensor: none')).length, 1);
    await tap(phone, 'SettingsCloseButton');
    await until('the menu again', async () => !(await layout(phone)).boxes.has('SettingsCard'), 10000);

    await tap(phone, 'TapToPlayButton');
    const play = await until('play', async () => {
      const l = await layout(phone);
      return l.boxes.has('ScoreText') && l.boxes.has('PauseButton') && l;
    }, 10000);
    assertInsideSafeArea(play, 'play');
    // The screen is kept on in play (a headless browser may refuse; the request is what the game makes).
    const lock = await phone.waitFor(/^Wake lock: (held|refused)/, 10000);

    // A finger anywhere collects the power-ups on their way (one comes 7 to 15 s into play).
    const spot = { x: play.canvas.left + play.canvas.cssWidth / 2, y: play.canvas.top + play.canvas.cssHeight * 0.38 };
    const collected = await until('a power-up collected by a tap', async () => {
      await page.touchscreen.tap(spot.x, spot.y);
      const s = await state(phone);
      assert.equal(s.get('scene'), 'Game');
      return s.get('powerups') !== 'none' && s.get('powerups');
    }, 90000);
    assert.ok(collected, 'a power-up is working');

    // Hidden in play: paused as by the pause button, the store written to IndexedDB at once.
    assert.equal((await state(phone)).get('time_scale'), '1');
    await setHidden(page, true);
    assert.equal((await state(phone)).get('time_scale'), '0');
    // Every file of the store in memory is in IndexedDB as it is now.
    const written = await until('the store in IndexedDB', () => page.evaluate(() => new Promise((resolve) => {
      const FS = window.Module.FS;
      const mine = new Map(FS.readdir('/data').filter((n) => FS.isFile(FS.stat('/data/' + n).mode))
        .map((n) => ['/data/' + n, FS.readFile('/data/' + n)]));
      const open = indexedDB.open('/data');
      open.onerror = () => resolve(false);
      open.onsuccess = () => {
        const store = open.result.transaction('FILE_DATA').objectStore('FILE_DATA');
        const all = store.getAll(), keys = store.getAllKeys();
        keys.onsuccess = () => all.onsuccess = null;
        store.transaction.oncomplete = () => {
          const kept = new Map(keys.result.map((k, i) => [k, all.result[i].contents]));
          const same = mine.size > 0 && [...mine].every(([name, bytes]) => {
            const k = kept.get(name);
            return k && k.length === bytes.length && k.every((v, i) => v === bytes[i]);
          });
          resolve(same && mine.size);
        };
      };
    })), 5000);
    assert.ok(written);
    let released = 0;
    if (lock === 'Wake lock: held') {
      await phone.waitFor(/^Wake lock: released$/, 5000);
      released = lines.length;
    }
    // Shown again: still paused until the player presses the pause button.
    await setHidden(page, false);
    await sleep(1000);
    const back = await layout(phone);
    assert.ok(back.boxes.has('PausedText'), 'the paused banner shows');
    assert.equal((await state(phone)).get('time_scale'), '0');
    await tap(phone, 'PauseButton');
    await until('play resumed', async () => (await state(phone)).get('time_scale') === '1', 5000);
    if (released) await phone.waitFor(/^Wake lock: held$/, 5000, released);  // taken again
    assert.ok(!lines.some((l) => /\[pageerror\]|Aborted/.test(l)), lines.filter((l) => /pageerror|Abort/.test(l)).join('\n'));

    // What was stored is there for the next visit: the power-up count among it.
    await page.close();
    const next = await openPage(context, base + '?frames=2&dump-prefs=1', { width: 390, height: 844 });
    const exit = await next.waitFor(/^\[exit\] /, 120000);
    assert.equal(exit, '[exit] 0');
    const store = next.lines.filter((l) => l.startsWith('[pref] ') || /Preference store/.test(l));
    assert.ok(!store.some((l) => /could not be opened|moved aside/.test(l)), store.join('\n'));
    // The six kinds that count presses (the three hindering ones never add).
    if (/Plus500|DoubleScorer|HeavyBall|NightTime|NoWind|PlatformWidener/.test(collected)) {
      const count = store.find((l) => l.startsWith('[pref] GameHelperCount='));
      assert.ok(count && Number(count.split('=')[1]) >= 1, store.join('\n'));
    }
    await next.page.close();
  } finally {
    await context.close();
  }
});

test('as a phone: the motion sensor tilts the board one way, then the other when the rate turns', async () => {
  const context = await browser.createBrowserContext();
  try {
    const phone = await openPhone(context, { seed: '6' });
    await until('the menu', async () => (await layout(phone)).boxes.has('TapToPlayButton'), 30000);
    await tap(phone, 'TapToPlayButton');
    await until('play', async () => (await layout(phone)).boxes.has('PauseButton'), 10000);
    await sleep(1500);  // the ball lands
    // Degrees per second about the screen's axis (alpha), as a phone turned like a wheel sends
    // and then holds still, with the board's turn printed between the turns: all in the page,
    // so a busy machine's delay between calls cannot leave the board tilted (far enough, the
    // ball rolls off, the game ends and the board stops turning).
    const from = phone.lines.length;
    await phone.page.evaluate(async () => {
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
    const turns = async () => phone.lines.slice(from).filter((l) => l.startsWith('[state] board_rotation='))
      .map((l) => ((Number(l.split('=')[1].split(',')[2]) + 540) % 360) - 180);
    await until('three states', async () => (await turns()).length === 3, 10000);
    const [start, one, other] = await turns();
    assert.ok(one > start + 2, `turned one way: ${start} -> ${one}`);
    assert.ok(other < one - 2, `then the other: ${one} -> ${other}`);
    assert.ok(phone.lines.includes('Motion sensor: on, the board tilts with the phone'));
    await phone.page.close();
  } finally {
    await context.close();
  }
});

test('on the desktop, safe-area in the URL sets test insets and the interface moves inside them', async () => {
  const context = await browser.createBrowserContext();
  try {
    const opened = await openPage(context, base + '?' + new URLSearchParams({ size: '540x960', 'safe-area': '30,100,20,60' }));
    await opened.page.waitForFunction(() => window.Module && window.Module.calledRun, { timeout: 120000 });
    const l = await until('the menu', async () => {
      const m = await layout(opened);
      return m.boxes.has('TapToPlayButton') && m;
    }, 30000);
    assert.deepEqual([l.safe.x, l.safe.y, l.safe.w, l.safe.h], [30, 100, 490, 800]);
    assertInsideSafeArea(l, 'desktop menu');
    await opened.page.close();
  } finally {
    await context.close();
  }
});

test('with the network cut after the first load, a reload starts from the offline copy', async () => {
  // A server of its own, to cut.
  const own = await serve({ '/': SITE + path.sep });
  const at = `http://127.0.0.1:${own.address().port}/`;
  const context = await browser.createBrowserContext();
  try {
    const phone = await openPhone(context, { seed: '1' }, at);
    await phone.waitFor(/^Offline play: the game's files are kept on this device$/, 60000);
    const version = /var VERSION = '([0-9a-f]{16})'/.exec(fs.readFileSync(path.join(SITE, 'sw.js'), 'utf8'));
    assert.ok(version, 'the offline copy is named after the build');
    assert.deepEqual(await phone.page.evaluate(() => caches.keys()), ['tiltball-' + version[1]]);
    own.closeAllConnections();
    await new Promise((resolve) => own.close(resolve));
    const from = phone.lines.length;
    await phone.page.reload({ waitUntil: 'load' });
    await phone.page.waitForFunction(() => window.Module && window.Module.calledRun, { timeout: 60000 });
    await sleep(500);
    const s = await state(phone);
    assert.equal(s.get('scene'), 'Game');
    assert.ok(!phone.lines.slice(from).some((l) => /could not be loaded|\[pageerror\]/.test(l)),
              phone.lines.slice(from).join('\n'));
    await phone.page.close();
  } finally {
    await context.close();
    own.closeAllConnections();
  }
});

test('a new build replaces the offline copy on the next visit', async () => {
  const copy = fs.mkdtempSync(path.join(os.tmpdir(), 'tiltball-site-'));
  const context = await browser.createBrowserContext();
  const own = await serve({ '/': copy + path.sep });
  try {
    fs.cpSync(SITE, copy, { recursive: true });
    const at = `http://127.0.0.1:${own.address().port}/`;
    const phone = await openPhone(context, {}, at);
    await phone.waitFor(/^Offline play: the game's files are kept on this device$/, 60000);
    const swFile = path.join(copy, 'sw.js');
    const old = /var VERSION = '([0-9a-f]+)'/.exec(fs.readFileSync(swFile, 'utf8'))[1];
    fs.writeFileSync(swFile, fs.readFileSync(swFile, 'utf8').replace(old, 'feedfacefeedface'));
    await phone.page.reload({ waitUntil: 'load' });
    await until('the new copy alone', async () => {
      // The browser looks for a new worker on each visit; asking again keeps the test from
      // waiting on its timing.
      const keys = await phone.page.evaluate(async () => {
        const reg = await navigator.serviceWorker.getRegistration();
        if (reg) await reg.update().catch(() => {});
        return caches.keys();
      });
      return keys.length === 1 && keys[0] === 'tiltball-feedfacefeedface';
    }, 30000);
    await phone.page.close();
  } finally {
    await context.close();
    own.closeAllConnections();
    own.close();
    fs.rmSync(copy, { recursive: true, force: true });
  }
});
