// Runs the browser build in Debian's headless chromium for the web tests and benchmarks: a
// static server for the site on 127.0.0.1 (a free port), the browser with WebGL 2 on
// SwiftShader and a fresh profile, and a page whose console lines are collected.
'use strict';
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const { execFileSync } = require('child_process');
const puppeteer = require('puppeteer-core');

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.png': 'image/png', '.txt': 'text/plain; charset=utf-8',
  '.webmanifest': 'application/manifest+json',
};

// Serves `roots` (URL prefix -> folder) on 127.0.0.1 on a port the system picks. `fail` is a
// set of file names answered with 503, to test the page's failed-download message; `head` is
// HTML put first into every page served (a driver's console hook).
function serve(roots, fail = new Set(), { head = '' } = {}) {
  const server = http.createServer((req, res) => {
    const url = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    const name = path.basename(url);
    if (fail.has(name)) { res.writeHead(503); res.end('unavailable'); return; }
    for (const [prefix, dir] of Object.entries(roots)) {
      if (!url.startsWith(prefix)) continue;
      const file = path.join(dir, path.normalize(url.slice(prefix.length) || 'index.html'));
      if (!file.startsWith(dir)) break;
      fs.readFile(file.endsWith(path.sep) ? path.join(file, 'index.html') : file, (err, data) => {
        if (err) { res.writeHead(404); res.end('not found'); return; }
        if (head && file.endsWith('.html')) {
          const text = data.toString(), at = text.search(/<head[^>]*>/i);  // after it, so no quirks mode
          const i = at >= 0 ? text.indexOf('>', at) + 1 : 0;
          data = Buffer.from(text.slice(0, i) + head + text.slice(i));
        }
        res.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
                             'Content-Length': data.length, 'Cache-Control': 'no-store' });
        res.end(data);
      });
      return;
    }
    res.writeHead(404); res.end('not found');
  });
  server.keepAliveTimeout = 1000;
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

function chromiumPath() {
  for (const name of ['chromium', 'chromium-browser']) {
    try { return execFileSync('sh', ['-c', `command -v ${name}`]).toString().trim(); } catch (e) { /* next */ }
  }
  throw new Error('chromium is not on PATH (./run installs Debian\'s chromium)');
}

async function launch() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tiltball-chromium-'));
  const args = ['--headless=new', '--use-gl=angle', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
                '--disable-background-networking', '--disable-component-update', '--disable-sync',
                '--no-first-run', '--disable-quic', '--mute-audio', '--autoplay-policy=no-user-gesture-required',
                `--user-data-dir=${profile}`];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: chromiumPath(), headless: true, args,
                                           userDataDir: profile, protocolTimeout: 120000 });
  const close = async () => {
    await browser.close().catch(() => {});
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return { browser, close };
}

// A page whose console lines gather in `lines`; waitFor(re) resolves with the first line
// (from `from` on) that matches. `viewport` adds to the size (deviceScaleFactor, isMobile,
// hasTouch: a phone); `before(page)` runs before the page loads (user agent, emulation).
async function openPage(browser, url, { width = 540, height = 960, viewport = {}, before = null } = {}) {
  const page = await browser.newPage();
  await page.setViewport({ width, height, ...viewport });
  if (before) await before(page);
  const lines = [];
  const waiters = [];
  page.on('console', (msg) => {
    const text = msg.text();
    lines.push(text);
    for (const w of waiters.slice()) {
      if (w.re.test(text)) { waiters.splice(waiters.indexOf(w), 1); clearTimeout(w.timer); w.resolve(text); }
    }
  });
  page.on('pageerror', (err) => lines.push('[pageerror] ' + err.message));
  const waitFor = (re, timeoutMs = 60000, from = 0) => {
    const seen = lines.slice(from).find((l) => re.test(l));
    if (seen) return Promise.resolve(seen);
    return new Promise((resolve, reject) => {
      const w = { re, resolve: (line) => { clearTimeout(w.timer); resolve(line); } };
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
  await page.goto(url, { waitUntil: 'load' });
  return { page, lines, waitFor };
}

module.exports = { serve, launch, openPage };
