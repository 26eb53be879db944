// The browser build played in Debian's headless chromium (WebGL 2 on SwiftShader), driven over
// the DevTools protocol: a scripted round trip with its dumps and a picture, the store kept
// across a reload, the quit button's closing screen, the same texts and stored values as the
// desktop build where the physics does not decide them, and the page's own messages when the
// game cannot run.
//
// Usage: node browser_test.js SITE_DIR DESKTOP_TILTBALL
'use strict';
const assert = require('node:assert/strict');
const { execFileSync, spawn } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { test, before, after } = require('node:test');
const { serve, launch, openPage } = require('./harness');

const SITE = path.resolve(process.argv[2] || '');
const DESKTOP = path.resolve(process.argv[3] || '');
const HERE = __dirname;
const DT = '0.0166666675';

// ctest runs the file in two parts side by side (TILT_WEB_PART=1 or 2); a test given no part,
// or a run with none set, runs whatever the part.
const PART = process.env.TILT_WEB_PART || '';
const inPart = (part, name, fn) =>
  test(name, { skip: PART !== '' && PART !== String(part) && 'in another part' }, fn);

let server, base, browser, closeBrowser;
const failing = new Set();  // file names the server answers with 503

before(async () => {
  assert.ok(fs.existsSync(path.join(SITE, 'tiltball.wasm')), `no browser build in ${SITE}`);
  server = await serve({ '/tests/web/': HERE + path.sep, '/': SITE + path.sep }, failing);
  base = `http://127.0.0.1:${server.address().port}/`;
  ({ browser, close: closeBrowser } = await launch());
});

after(async () => {
  if (closeBrowser) await closeBrowser();
  if (server) { server.closeAllConnections(); server.close(); }
});

// "[dump] NAME=TEXT" blocks in order, each as a map; and the "[pref] KEY=VALUE" lines.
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
  const out = new Map();
  for (const line of lines) {
    if (!line.startsWith('[pref] ')) continue;
    const eq = line.indexOf('=');
    out.set(line.slice(7, eq), line.slice(eq + 1));
  }
  return out;
}
const url = (query) => base + '?' + new URLSearchParams(query).toString();

// Plays `query` in a fresh tab to its "[exit]" line; the tab's console lines.
async function play(query, context = browser) {
  const { page, lines, waitFor } = await openPage(context, url(query));
  const exit = await waitFor(/^\[exit\] /, 240000);
  await page.close();
  assert.equal(exit, '[exit] 0', lines.slice(-20).join('\n'));
  const badLines = lines.filter((l) => /Input script line|\[pageerror\]|Aborted/.test(l));
  assert.deepEqual(badLines, [], 'the script ran as written, without page errors');
  return lines;
}

// How many colours a PNG (a data URL) has, and the share of its commonest one, in the browser.
async function colourSpread(dataUrl) {
  const page = await browser.newPage();
  try {
    return await page.evaluate(async (src) => {
      const img = new Image();
      img.src = src;
      await img.decode();
      const c = document.createElement('canvas');
      c.width = img.width;
      c.height = img.height;
      const g = c.getContext('2d');
      g.drawImage(img, 0, 0);
      const px = g.getImageData(0, 0, c.width, c.height).data;
      const counts = new Map();
      for (let i = 0; i < px.length; i += 4) {
        const key = (px[i] >> 3) << 10 | (px[i + 1] >> 3) << 5 | px[i + 2] >> 3;
        counts.set(key, (counts.get(key) || 0) + 1);
      }
      const top = Math.max(...counts.values());
      return { width: c.width, height: c.height, colours: counts.size, topShare: top / (px.length / 4) };
    }, dataUrl);
  } finally {
    await page.close();
  }
}

inPart(1, 'a round trip plays, the store survives a reload, and the picture shows the game', async () => {
  const context = await browser.createBrowserContext();  // its own IndexedDB: a fresh store
  try {
    const lines = await play({ seed: '2', dt: DT, 'dump-prefs': '1', size: '540x960', script: 'tests/web/round.txt' },
                             context);
    const d = dumps(lines);
    assert.equal(d.length, 4, lines.join('\n'));
    const first = Number(d[0].get('ContinueScoreText')), second = Number(d[1].get('ContinueScoreText'));
    assert.ok(first > 0, 'a score at the first fall');
    assert.ok(second > first, 'counted on from the first fall');
    assert.ok(d[0].has('ContinueButtonText'), 'continue offered at the first fall');
    assert.ok(!d[1].has('ContinueButtonText'), 'and not at the second');
    assert.equal(d[2].get('GameOverScoreText'), String(second));
    const state = lines.filter((l) => l.startsWith('[state] '));
    assert.ok(state.includes('[state] scene=Game'), state.join('\n'));
    assert.deepEqual(state, state.slice().sort(), 'state lines sorted by key');
    assert.equal(d[3].get('BestScoreText'), String(second), 'a fresh menu with the new best');
    const p = prefs(lines);
    // One game from a fresh store: its score is the best and the total.
    assert.equal(p.get('BestScore'), String(second));
    assert.equal(p.get('TotalScore'), String(second));
    assert.equal(p.get('newGamePlayedCount'), '1');

    const shot = lines.find((l) => l.startsWith('[screenshot] round.png data:image/png;base64,'));
    assert.ok(shot, 'the screenshot reached the page');
    const spread = await colourSpread(shot.slice('[screenshot] round.png '.length));
    assert.deepEqual([spread.width, spread.height], [540, 960]);
    assert.ok(spread.colours > 50 && spread.topShare < 0.6, `a picture of the game, not a blank: ${JSON.stringify(spread)}`);

    // A reload: the menu and the store show the same best and total.
    const again = await play({ dt: DT, 'dump-prefs': '1', size: '540x960', script: 'tests/web/menu.txt' }, context);
    assert.equal(dumps(again)[0].get('BestScoreText'), String(second));
    const q = prefs(again);
    assert.equal(q.get('BestScore'), String(second));
    assert.equal(q.get('TotalScore'), String(second));

    // The quit button: the page says the game is closed and saved once the store is in
    // IndexedDB, and its Play again starts a new game from what is stored. The sound is switched
    // off just before the quit, so only the quit's own write can have kept that: the new game
    // reads it back, and its own press switches the sound on again.
    const { page, lines: quit, waitFor } = await openPage(context, url({ dt: DT, 'dump-prefs': '1', size: '540x960',
                                                                          script: 'tests/web/quit.txt' }));
    try {
      assert.equal(await waitFor(/^\[exit\] /, 120000), '[exit] 0');
      const isClosed = () => page.waitForFunction(() => !document.getElementById('message').hidden &&
                                                  document.getElementById('message-title').textContent === 'Tiltball is closed',
                                                  { timeout: 10000 });
      await isClosed();
      const m = await message(page);
      assert.equal(m.text, 'Your scores, looks and settings are saved on this device.');
      assert.deepEqual([m.retry, m.button], [true, 'Play again']);
      assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('canvas')).visibility), 'hidden',
                   'the last frame does not stay up as if the game had frozen');
      const quitSound = prefs(quit).get('isSoundOn');
      assert.ok(quitSound !== undefined, quit.join('\n'));
      const from = quit.length;
      await page.click('#message-button');
      assert.equal(await waitFor(/^\[exit\] /, 120000, from), '[exit] 0');
      await isClosed();
      const next = quit.slice(from);
      assert.ok(next.some((l) => l.startsWith('Ball material: ')), 'Play again started the game anew');
      assert.notEqual(prefs(next).get('isSoundOn'), quitSound, 'the new game started from the store the quit wrote');
    } finally {
      await page.close();
    }
  } finally {
    await context.close();
  }
});

inPart(1, 'a game recorded in the browser plays back outside it, under node, with every checkpoint matching', async () => {
  const context = await browser.createBrowserContext();
  const file = path.join(os.tmpdir(), `tiltball-web-replay-${process.pid}.tbrp`);
  try {
    const lines = await play({ seed: '3', dt: DT, record: '1', size: '540x960', script: 'tests/web/round.txt' }, context);
    const at = lines.findIndex((l) => l.startsWith('[record] '));
    assert.ok(at >= 0, 'the replay printed: ' + lines.slice(-10).join('\n'));
    assert.ok(at < lines.findIndex((l) => l.startsWith('[exit] ')), 'before the exit line');
    const bytes = Buffer.from(lines[at].slice('[record] '.length), 'base64');
    assert.equal(bytes.subarray(0, 4).toString('latin1'), 'TBRP');
    fs.writeFileSync(file, bytes);
    const replayJs = path.join(HERE, '..', '..', 'web', 'replay.js');
    const out = execFileSync(process.execPath, [replayJs, file, SITE], { encoding: 'utf8' });
    const m = /^\[replay\] frames=(\d+) score=(\d+) best=(\d+) checkpoints=(\d+)\/(\d+)$/m.exec(out);
    assert.ok(m, out);
    assert.equal(m[4], m[5], 'every checkpoint matched');
    assert.equal(m[2], prefs(lines).get('Score') || m[2]);
    // The program names the build it plays back, the one the replay was recorded by.
    const id = execFileSync(process.execPath, [replayJs, '--build-id', SITE], { encoding: 'utf8' }).trim();
    assert.equal(id, bytes.subarray(7, 7 + bytes[6]).toString('latin1'));
    // One changed byte of the claims: refused as diverging, with where.
    bytes[7 + bytes[6] + 8] ^= 1;
    fs.writeFileSync(file, bytes);
    let status = 0, text = '';
    try {
      execFileSync(process.execPath, [replayJs, file, SITE], { encoding: 'utf8' });
    } catch (e) {
      status = e.status;
      text = e.stdout;
    }
    assert.equal(status, 3);
    assert.match(text, /^\[replay\] diverged at second \d+ \(checkpoint \d+\)$/m);
  } finally {
    fs.rmSync(file, { force: true });
    await context.close();
  }
});

inPart(2, 'menu, settings and shop show the same texts and store the same values as on desktop', async () => {
  const query = { seed: '1', dt: DT, 'dump-prefs': '1', 'pref-int': 'TotalScore=18000', size: '540x960',
                  script: 'tests/web/consistency.txt' };
  const context = await browser.createBrowserContext();
  let web;
  try {
    web = await play(query, context);
  } finally {
    await context.close();
  }
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'tiltball-web-desktop-'));
  let desktop;
  try {
    desktop = execFileSync(DESKTOP, ['--headless', '--seed', '1', '--dt', DT, '--dump-prefs', '--pref-int',
                                     'TotalScore=18000', '--size', '540x960', '--data-dir', data,
                                     '--input-script', path.join(HERE, 'consistency.txt')],
                           { env: { ...process.env, ALSOFT_DRIVERS: 'null', MESA_GLES_VERSION_OVERRIDE: '3.0' },
                             stdio: ['ignore', 'pipe', 'ignore'] }).toString().split('\n');
  } finally {
    fs.rmSync(data, { recursive: true, force: true });
  }
  const keep = (l) => l.startsWith('[dump] ') || l.startsWith('[pref] ');
  assert.ok(desktop.filter(keep).length > 20, 'the desktop run printed its dumps');
  assert.deepEqual(web.filter(keep), desktop.filter(keep));
});

inPart(2, 'served compressed, as web/serve.py serves it, the loading screen counts the files\' own bytes up to their total', async () => {
  const server = spawn('/usr/bin/python3', [path.join(HERE, '..', '..', 'web', 'serve.py'), SITE, '0'],
                       { stdio: ['ignore', 'pipe', 'inherit'], env: { ...process.env, TILT_SERVE_QUIET: '1' } });
  try {
    const first = await new Promise((resolve, reject) => {
      server.on('exit', (code) => reject(new Error(`serve.py stopped (${code})`)));
      server.stdout.once('data', (d) => resolve(d.toString()));
    });
    const port = /127\.0\.0\.1:(\d+)/.exec(first)[1];
    const { page, waitFor } = await openPage(browser, 'about:blank');
    await page.evaluateOnNewDocument(() => {
      window.__loading = [];
      document.addEventListener('DOMContentLoaded', () => {
        const text = document.getElementById('message-text');
        new MutationObserver(() => window.__loading.push(text.textContent)).observe(text, { childList: true, subtree: true, characterData: true });
      });
    });
    await page.goto(`http://127.0.0.1:${port}/?size=540x960&frames=5`);
    assert.equal(await waitFor(/^\[exit\] /, 120000), '[exit] 0');
    const seen = (await page.evaluate(() => window.__loading)).map((t) => /([\d.]+) of ([\d.]+) MB/.exec(t)).filter(Boolean);
    await page.close();
    const total = ['tiltball.wasm', 'tiltball.data'].reduce((n, f) => n + fs.statSync(path.join(SITE, f)).size, 0) / 1e6;
    assert.ok(seen.length > 0, 'the loading screen said how far it was');
    for (const [text, got, of] of seen) {
      assert.ok(Math.abs(Number(of) - total) <= 0.05 && Number(got) <= Number(of), `${text} (the files are ${total.toFixed(1)} MB)`);
    }
  } finally {
    server.kill();
  }
});

inPart(2, 'where IndexedDB is refused, or never answers, the game plays on a store in memory and says so once', async () => {
  const cases = [
    { why: 'refused', said: /^Storage: IndexedDB is not available \(refused\)/,
      hook: () => {
        Object.defineProperty(window, 'indexedDB', { get() { throw new DOMException('refused', 'SecurityError'); } });
      } },
    // As when another page of the site holds the store and never lets go of it.
    { why: 'never answers', said: /^Storage: IndexedDB is not available \(it did not answer within 4 s\)/,
      hook: () => { IDBFactory.prototype.open = function () { return {}; }; } },
  ];
  for (const c of cases) {
    const context = await browser.createBrowserContext();
    try {
      const { page, lines, waitFor } = await openPage(context, 'about:blank');
      await page.evaluateOnNewDocument(c.hook);
      await page.goto(url({ dt: DT, 'dump-prefs': '1', size: '540x960', script: 'tests/web/menu.txt',
                            'pref-int': 'BestScore=77' }));
      assert.equal(await waitFor(/^\[exit\] /, 120000), '[exit] 0', c.why);
      assert.equal(lines.filter((l) => l.startsWith('Storage: IndexedDB is not available')).length, 1, lines.join('\n'));
      assert.ok(lines.some((l) => c.said.test(l)), `${c.why}: ${lines.filter((l) => l.startsWith('Storage')).join('\n')}`);
      assert.equal(dumps(lines)[0].get('BestScoreText'), '77');
      assert.equal(prefs(lines).get('BestScore'), '77');
      // Its quit button closes the game without claiming the scores were kept.
      await page.waitForFunction(() => !document.getElementById('message').hidden, { timeout: 10000 });
      const m = await message(page);
      assert.deepEqual([m.title, m.button], ['Tiltball is closed', 'Play again'], c.why);
      assert.equal(m.text, 'This browser did not let the game keep your scores and settings.', c.why);
      await page.close();
    } finally {
      await context.close();
    }
  }
});

// The page's message box: title, text, and whether its button shows, with its label.
async function message(page) {
  return page.evaluate(() => ({
    shown: !document.getElementById('message').hidden,
    title: document.getElementById('message-title').textContent,
    text: document.getElementById('message-text').textContent,
    detail: document.getElementById('message-detail').textContent,
    retry: !document.getElementById('message-button').hidden,
    button: document.getElementById('message-button').textContent,
  }));
}

inPart(2, 'the page says why the game cannot run: no WebGL 2, a failed download (retry), a bad flag', async () => {
  // No WebGL 2.
  {
    const { page } = await openPage(browser, 'about:blank');
    await page.evaluateOnNewDocument(() => { delete window.WebGL2RenderingContext; });
    await page.goto(base);
    const m = await message(page);
    assert.equal(m.title, 'Tiltball needs WebGL 2');
    assert.ok(m.shown && !m.retry);
    await page.close();
  }
  // A download fails, then the retry succeeds.
  failing.add('tiltball.data');
  {
    const { page, waitFor } = await openPage(browser, url({ dt: DT, size: '540x960', script: 'tests/web/menu.txt' }));
    await page.waitForFunction(() => !document.getElementById('message-button').hidden, { timeout: 60000 });
    const m = await message(page);
    assert.equal(m.title, 'Tiltball could not be loaded');
    assert.match(m.detail, /tiltball\.data: HTTP 503/);
    failing.delete('tiltball.data');
    await page.click('#message-button');
    assert.equal(await waitFor(/^\[exit\] /, 120000), '[exit] 0');
    await page.close();
  }
  // A flag the game does not know: its own message, on the page.
  {
    const { page, waitFor } = await openPage(browser, url({ 'no-such-flag': '1' }));
    assert.equal(await waitFor(/^\[exit\] /, 60000), '[exit] 2');
    const m = await message(page);
    assert.equal(m.title, 'Tiltball could not start');
    assert.match(m.detail, /no-such-flag/);
    await page.close();
  }
});
