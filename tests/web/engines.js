// One way to drive each browser engine the game is played in, for the tests that run on all
// of them: Debian's chromium (headless, over the DevTools protocol), firefox-esr (over WebDriver
// BiDi, on an X display of its own) and WebKitGTK (WebKitWebDriver and its MiniBrowser over
// plain HTTP WebDriver, on an X display, with its page cache on).
//
// startEngine(name) gives { name, version, tab(url), close() }; a tab has goto(url),
// evaluate(fn, ...args), lines and waitFor(re, ms, from) over its console lines, tap(x, y) (CSS
// pixels of the viewport, as a finger where the engine offers touch, else as a mouse), hide()
// and show() (the player switching away and back), back(), close().
//
// The browsers are kept off the network: Firefox's prefs stop its calls home, and where the system
// lets it the whole test runs in a network namespace with only loopback (rerunOffline).
//
// WebKit gives no console over WebDriver: the pages the tests serve start with a hook that
// keeps the lines (HOOK, put in by the test server), and the tab reads them off.
'use strict';
const { spawn, spawnSync, execFileSync } = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');
const puppeteer = require('puppeteer-core');
const { launch: launchChromium } = require('./harness');

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The X servers and drivers started here end with this process, however it ends.
const children = new Set();
function own(proc) {
  children.add(proc);
  proc.on('exit', () => children.delete(proc));
  return proc;
}
process.on('exit', () => { for (const p of children) p.kill('SIGKILL'); });
for (const [signal, code] of [['SIGINT', 130], ['SIGTERM', 143]]) process.on(signal, () => process.exit(code));

// Keeps what the page writes to its console, and its uncaught errors, for a driver to read.
const HOOK = '<script>(function () {' +
  'var kept = window.__tiltConsole = [];' +
  '["log", "info", "warn", "error"].forEach(function (k) { var f = console[k];' +
  '  console[k] = function () { kept.push(Array.prototype.map.call(arguments, String).join(" "));' +
  '    return f.apply(console, arguments); }; });' +
  'window.addEventListener("error", function (e) { kept.push("[pageerror] " + e.message); });' +
  '})();</script>';

function onPath(name) {
  try { return execFileSync('sh', ['-c', `command -v ${name}`]).toString().trim(); } catch (e) { return null; }
}

function freePort() {
  return new Promise((resolve, reject) => {
    const s = net.createServer();
    s.once('error', reject);
    s.listen(0, '127.0.0.1', () => { const { port } = s.address(); s.close(() => resolve(port)); });
  });
}

// An X server of the test's own (Firefox and WebKit draw WebGL 2 on one), on the first free
// display number from 90.
async function startXvfb() {
  const xvfb = onPath('Xvfb');
  if (!xvfb) throw new Error('Xvfb is not on PATH (./run installs Debian\'s xvfb)');
  for (let n = 90 + (process.pid % 50); n < 400; n++) {
    if (fs.existsSync(`/tmp/.X${n}-lock`) || fs.existsSync(`/tmp/.X11-unix/X${n}`)) continue;
    const proc = own(spawn(xvfb, [`:${n}`, '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'], { stdio: 'ignore' }));
    const ok = await new Promise((resolve) => {
      let tries = 0;
      const t = setInterval(() => {
        if (fs.existsSync(`/tmp/.X11-unix/X${n}`)) { clearInterval(t); resolve(true); }
        else if (proc.exitCode !== null || ++tries > 100) { clearInterval(t); resolve(false); }
      }, 50);
    });
    if (ok) return { display: `:${n}`, stop: () => { proc.kill(); } };
    proc.kill();
  }
  throw new Error('no free X display for Xvfb');
}

// Console lines and waits on them, for any engine.
function consoleLines() {
  const lines = [];
  const waiters = [];
  const push = (text) => {
    lines.push(text);
    for (const w of waiters.slice()) {
      if (w.re.test(text)) { waiters.splice(waiters.indexOf(w), 1); clearTimeout(w.timer); w.resolve(text); }
    }
  };
  const waitFor = (re, timeoutMs = 60000, from = 0) => {
    const seen = lines.slice(from).find((l) => re.test(l));
    if (seen) return Promise.resolve(seen);
    return new Promise((resolve, reject) => {
      const w = { re, resolve };
      waiters.push(w);
      w.timer = setTimeout(() => {
        const i = waiters.indexOf(w);
        if (i < 0) return;
        waiters.splice(i, 1);
        reject(new Error(`no console line like ${re} within ${timeoutMs} ms; last lines:\n` +
                         lines.slice(-15).map((l) => l.slice(0, 300)).join('\n')));
      }, timeoutMs);
    });
  };
  return { lines, push, waitFor };
}

// ---- Chromium and Firefox: puppeteer ------------------------------------------------------

function puppeteerTab(browser, page, touch) {
  const { lines, push, waitFor } = consoleLines();
  page.on('console', (msg) => push(msg.text()));
  page.on('pageerror', (err) => push('[pageerror] ' + (err && err.message || err)));
  let other = null;
  return {
    lines, waitFor,
    // From a page that was back from the back/forward cache no load event may be reported (Firefox
    // over BiDi): later pages are opened from the page itself, and the caller waits on them.
    goto: async (url) => {
      if (page.url() === 'about:blank') await page.goto(url, { waitUntil: 'load' });
      else {
        await page.evaluate((u) => { window.__tiltLeaving = true; setTimeout(() => { location.href = u; }, 0); }, url);
        for (let i = 0; ; i++) {  // until the new page has loaded
          const there = await page.evaluate(() => !window.__tiltLeaving && document.readyState === 'complete')
            .catch(() => false);
          if (there) break;
          if (i > 600) throw new Error(`${url} did not load within a minute`);
          await sleep(100);
        }
      }
    },
    evaluate: (fn, ...args) => page.evaluate(fn, ...args),
    tap: (x, y) => touch(page, x, y),
    // Another tab in front hides this one, as switching apps does.
    hide: async () => { other = await browser.newPage(); await other.bringToFront(); },
    show: async () => { await page.bringToFront(); if (other) await other.close(); other = null; },
    // A page back from the back/forward cache fires no load event: the caller waits on the page.
    back: async () => { await page.evaluate(() => { setTimeout(() => history.back(), 0); }); },
    close: () => page.close(),
  };
}

async function chromium() {
  const { browser, close } = await launchChromium();
  const version = (await browser.version()).replace(/^\w+\//, 'Chromium ');
  return {
    name: 'chromium', version,
    tab: async (url) => {
      const page = await browser.newPage();
      await page.setViewport({ width: 480, height: 860, hasTouch: true });
      const tab = puppeteerTab(browser, page, (p, x, y) => p.touchscreen.tap(x, y));
      await tab.goto(url);
      return tab;
    },
    close,
  };
}

async function firefox() {
  const exe = onPath('firefox-esr') || onPath('firefox');
  if (!exe) throw new Error('firefox-esr is not on PATH (./run installs Debian\'s firefox-esr)');
  const x = await startXvfb();
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tiltball-firefox-'));
  let browser;
  try {
    browser = await puppeteer.launch({
      browser: 'firefox', executablePath: exe, headless: false, userDataDir: profile, protocolTimeout: 120000,
      env: { ...process.env, DISPLAY: x.display, MOZ_CRASHREPORTER_DISABLE: '1' },
      extraPrefsFirefox: {
        'webgl.force-enabled': true,            // Mesa's software GL is on Firefox's block list
        'dom.w3c_touch_events.enabled': 1,      // a touch screen, as a phone's
        'media.autoplay.default': 1,            // sound waits for the player's first tap, as on a phone
        // Nothing calls home: no updates, telemetry, studies, safe-browsing lists or captive-portal checks.
        'app.update.enabled': false, 'app.normandy.enabled': false, 'toolkit.telemetry.enabled': false,
        'datareporting.policy.dataSubmissionEnabled': false, 'browser.safebrowsing.malware.enabled': false,
        'browser.safebrowsing.phishing.enabled': false, 'network.captive-portal-service.enabled': false,
        'network.connectivity-service.enabled': false, 'extensions.getAddons.cache.enabled': false,
        'browser.region.network.url': '', 'browser.search.geoip.url': '', 'network.dns.disablePrefetch': true,
        'network.prefetch-next': false, 'browser.aboutHomeSnippets.updateUrl': '',
      },
    });
  } catch (e) {
    x.stop();
    fs.rmSync(profile, { recursive: true, force: true });
    throw e;
  }
  const version = (await browser.version()).replace('firefox/', 'Firefox ');
  // A finger: the touch source's move, press and lift in one WebDriver BiDi call.
  const touch = (page, px, py) => page.mainFrame().browsingContext.performActions([{
    type: 'pointer', id: 'finger', parameters: { pointerType: 'touch' },
    actions: [{ type: 'pointerMove', x: Math.round(px), y: Math.round(py) }, { type: 'pointerDown', button: 0 },
              { type: 'pause', duration: 30 }, { type: 'pointerUp', button: 0 }],
  }]);
  return {
    name: 'firefox', version,
    tab: async (url) => {
      const page = await browser.newPage();
      await page.setViewport({ width: 480, height: 860 });
      const tab = puppeteerTab(browser, page, touch);
      await tab.goto(url);
      return tab;
    },
    close: async () => {
      await browser.close().catch(() => {});
      x.stop();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

// ---- WebKit: plain HTTP WebDriver -----------------------------------------------------------

function request(port, method, url, body, timeoutMs) {
  return new Promise((resolve, reject) => {
    const data = body === undefined ? null : Buffer.from(JSON.stringify(body));
    const req = http.request({ host: '127.0.0.1', port, method, path: url, timeout: timeoutMs,
                               headers: data ? { 'Content-Type': 'application/json', 'Content-Length': data.length } : {} },
    (res) => {
      const parts = [];
      res.on('data', (c) => parts.push(c));
      res.on('end', () => {
        let json;
        try { json = JSON.parse(Buffer.concat(parts).toString() || '{}'); } catch (e) {
          reject(new Error(`WebDriver ${method} ${url}: not JSON (HTTP ${res.statusCode})`));
          return;
        }
        if (res.statusCode >= 400 || (json.value && json.value.error)) {
          reject(new Error(`WebDriver ${method} ${url}: ${json.value && json.value.error}: ${json.value && json.value.message}`));
        } else {
          resolve(json.value);
        }
      });
    });
    req.on('timeout', () => req.destroy(new Error(`WebDriver ${method} ${url}: no answer within ${timeoutMs} ms`)));
    req.on('error', reject);
    if (data) req.write(data);
    req.end();
  });
}

async function webkit() {
  const driver = onPath('WebKitWebDriver');
  if (!driver) throw new Error('WebKitWebDriver is not on PATH (./run installs Debian\'s webkit2gtk-driver)');
  const mini = ['/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser', '/usr/lib/aarch64-linux-gnu/webkit2gtk-4.1/MiniBrowser']
    .find((f) => fs.existsSync(f));
  if (!mini) throw new Error('no MiniBrowser (Debian\'s webkit2gtk-driver brings it)');
  const x = await startXvfb();
  const port = await freePort();
  const proc = own(spawn(driver, [`--port=${port}`], { stdio: 'ignore', env: { ...process.env, DISPLAY: x.display } }));
  const stop = () => { proc.kill(); x.stop(); };
  let session;
  try {
    for (let i = 0; ; i++) {
      try { await request(port, 'GET', '/status', undefined, 2000); break; } catch (e) {
        if (i > 100 || proc.exitCode !== null) throw new Error('WebKitWebDriver did not start: ' + e.message);
        await sleep(100);
      }
    }
    session = await request(port, 'POST', '/session', { capabilities: { alwaysMatch: {
      browserName: 'MiniBrowser',
      'webkitgtk:browserOptions': { binary: mini, args: ['--automation', '--enable-page-cache=true', '--enable-webgl=true',
                                                         '--enable-webaudio=true'] },
    } } }, 60000);
  } catch (e) {
    stop();
    throw e;
  }
  const id = session.sessionId;
  const wd = (method, what, body, ms = 120000) => request(port, method, `/session/${id}${what}`, body, ms);
  await wd('POST', '/window/rect', { x: 0, y: 0, width: 480, height: 860 });
  const version = `WebKitGTK ${session.capabilities.browserVersion}`;

  const evaluate = async (fn, ...args) => {
    const script = 'var done = arguments[arguments.length - 1];' +
      `Promise.resolve().then(function () { return (${fn.toString()}).apply(null, ${JSON.stringify(args)}); })` +
      '.then(function (v) { done({ ok: v === undefined ? null : v }); }, function (e) { done({ err: String(e && e.stack || e) }); });';
    const r = await wd('POST', '/execute/async', { script, args: [] });
    if (r && r.err) throw new Error(r.err);
    return r && r.ok;
  };
  let open = null;
  return {
    name: 'webkit', version,
    tab: async (url) => {
      if (open) throw new Error('one WebKit tab at a time');
      const { lines, push, waitFor: waitLine } = consoleLines();
      // The lines are read off the page while a test waits on one.
      let reading = 0;
      const read = async () => {
        const got = await wd('POST', '/execute/sync', { script: 'return (window.__tiltConsole || []).splice(0);', args: [] }, 30000)
          .catch(() => []);
        for (const l of got || []) push(l);
      };
      const waitFor = async (re, timeoutMs = 60000, from = 0) => {
        const end = Date.now() + timeoutMs;
        reading++;
        try {
          for (;;) {
            await read();
            const seen = lines.slice(from).find((l) => re.test(l));
            if (seen) return seen;
            if (Date.now() > end) return await waitLine(re, 0, from);
            await sleep(150);
          }
        } finally { reading--; }
      };
      const tab = {
        lines, waitFor,
        goto: async (u) => { await read(); await wd('POST', '/url', { url: new URL(u, url).href }); },
        evaluate: async (fn, ...args) => { const v = await evaluate(fn, ...args); await read(); return v; },
        // WebKitGTK's WebDriver taps as a mouse does (it has no touch screen to drive).
        tap: (px, py) => wd('POST', '/actions', { actions: [{
          type: 'pointer', id: 'finger', parameters: { pointerType: 'mouse' },
          actions: [{ type: 'pointerMove', x: Math.round(px), y: Math.round(py), duration: 0 },
                    { type: 'pointerDown', button: 0 }, { type: 'pause', duration: 30 }, { type: 'pointerUp', button: 0 }],
        }] }),
        // A minimized window is a hidden page, as an app in the background.
        hide: async () => { await read(); await wd('POST', '/window/minimize', {}); },
        show: async () => { await wd('POST', '/window/rect', { x: 0, y: 0, width: 480, height: 860 }); },
        back: async () => { await read(); await wd('POST', '/back', {}); },
        close: async () => { await read(); await wd('POST', '/url', { url: 'about:blank' }).catch(() => {}); open = null; },
      };
      open = tab;
      await wd('POST', '/url', { url });
      return tab;
    },
    close: async () => {
      await wd('DELETE', '', undefined, 20000).catch(() => {});
      stop();
    },
  };
}

// Runs this script again in a network namespace of its own with only loopback up, where the
// system lets it (root): the browsers reach the test's servers and nothing else. True when it
// did; the caller then exits with `process.exitCode` and runs nothing itself.
function rerunOffline() {
  if (process.env.TILT_OWN_NETWORK === '1' || !(process.getuid && process.getuid() === 0)) return false;
  const unshare = onPath('unshare');
  if (!unshare || !onPath('ip')) return false;
  const probe = spawnSync(unshare, ['--net', 'ip', 'link', 'set', 'lo', 'up'], { stdio: 'ignore' });
  if (probe.status !== 0) return false;
  const run = spawnSync(unshare, ['--net', 'sh', '-c', 'ip link set lo up && exec "$0" "$@"', process.execPath,
                                  ...process.argv.slice(1)],
                        { stdio: 'inherit', env: { ...process.env, TILT_OWN_NETWORK: '1' } });
  process.exitCode = run.status === null ? 1 : run.status;
  return true;
}

const ENGINES = { chromium, firefox, webkit };

async function startEngine(name) {
  const start = ENGINES[name];
  if (!start) throw new Error(`no engine called ${name}: one of ${Object.keys(ENGINES).join(', ')}`);
  return start();
}

module.exports = { startEngine, rerunOffline, HOOK };
