// Benchmarks of the browser build (./run bench runs it after the native benchmarks):
//  - the size of every file of the site, raw and as web/serve.py serves it (compressed where a
//    browser that asks for brotli or gzip gets it compressed), and the whole site as served;
//  - the bytes the page downloaded before the first frame of the menu, and the time from the
//    start of the navigation to that frame in headless chromium (a fresh profile each time, the
//    cache off, the site served by web/serve.py on 127.0.0.1; median of 3 loads), over an
//    emulated phone link (9 Mbit/s down, 150 ms latency) and with no limit;
//  - main-thread time per frame in busy play at 540x960 and 1080x1920 (the built-in player, a
//    high level with weather)
//    in the browser, from the DevTools protocol's task time, with the CPU time of all the
//    browser's processes per frame (its GPU process draws, on SwiftShader) and the wall time
//    per frame, against the desktop build's process CPU per frame for the same run in a window
//    under Xvfb.
//
// Usage: node web_bench.js SITE_DIR DESKTOP_TILTBALL [SERVER_SCRIPT]
//   (TILT_WEB_BENCH=load: only the sizes and the loads, not the frame times)
//   (SERVER_SCRIPT: another serve.py to measure against, web/serve.py by default)
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawn, spawnSync } = require('child_process');
const http = require('http');
const net = require('net');
const { serve, launch, openPage } = require(path.join(__dirname, '..', 'tests', 'web', 'harness'));

const SITE = path.resolve(process.argv[2] || '');
const DESKTOP = path.resolve(process.argv[3] || '');
const SERVER = path.resolve(process.argv[4] || path.join(__dirname, '..', 'web', 'serve.py'));
// The emulated phone link.
const LINK = { offline: false, latency: 150, downloadThroughput: 9e6 / 8, uploadThroughput: 2e6 / 8 };
const FRAMES = 1200;
const BUSY = { seed: '3', dt: '0.0166666675', autopilot: '1', frames: String(FRAMES),
               'pref-int': 'TotalScore=60000', script: 'bench/web_busy.txt' };
// Busy play is timed at these sizes (a phone's canvas at device-pixel ratio 1 and 2).
const SIZES = ['540x960', '1080x1920'];

const mb = (n) => (n / 1e6).toFixed(2) + ' MB';
const median = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// Bytes of the answer to a GET of `url` as a browser asking for brotli or gzip receives them.
function servedBytes(url) {
  return new Promise((resolve, reject) => {
    http.get(url, { headers: { 'Accept-Encoding': 'br, gzip' } }, (res) => {
      let n = 0;
      res.on('data', (d) => { n += d.length; });
      res.on('end', () => (res.statusCode === 200 ? resolve(n) : reject(new Error(`${url}: HTTP ${res.statusCode}`))));
    }).on('error', reject);
  });
}

async function sizes(base) {
  let raw = 0, served = 0;
  console.log('Download size (raw, as served):');
  const files = fs.readdirSync(SITE, { recursive: true })
    .filter((f) => fs.statSync(path.join(SITE, f)).isFile()).sort();
  for (const f of files) {
    const size = fs.statSync(path.join(SITE, f)).size;
    const sent = await servedBytes(base + f.split(path.sep).join('/'));
    raw += size;
    served += sent;
    console.log(`  ${f.padEnd(28)} ${mb(size).padStart(10)} ${mb(sent).padStart(10)}`);
  }
  console.log(`  ${'all'.padEnd(28)} ${mb(raw).padStart(10)} ${mb(served).padStart(10)}`);
  console.log(`Whole site as served: ${mb(served)}`);
}

// web/serve.py on a free port; resolves with its base URL and a stop function.
async function startServer() {
  const port = await new Promise((resolve) => {
    const s = net.createServer().listen(0, '127.0.0.1', () => { const p = s.address().port; s.close(() => resolve(p)); });
  });
  const child = spawn('/usr/bin/python3', [SERVER, SITE, String(port)],
                      { stdio: ['ignore', 'pipe', 'inherit'], env: { ...process.env, TILT_SERVE_QUIET: '1' } });
  await new Promise((resolve, reject) => {
    child.on('exit', (code) => reject(new Error(`${SERVER} stopped (${code})`)));
    child.stdout.once('data', resolve);
  });
  child.stdout.resume();
  return { base: `http://127.0.0.1:${port}/`, stop: () => child.kill() };
}

// One load of the menu: ms from the navigation's start to the first frame, and the bytes
// received (bodies as sent, compressed or not) of everything that had arrived by then.
async function loadOnce(url, link) {
  const { browser, close } = await launch();
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 540, height: 960 });
    const cdp = await page.createCDPSession();
    await cdp.send('Network.enable');
    await cdp.send('Network.setCacheDisabled', { cacheDisabled: true });
    if (link) await cdp.send('Network.emulateNetworkConditions', link);
    let exited;
    const done = new Promise((resolve) => { exited = resolve; });
    page.on('console', (m) => { if (m.text().startsWith('[exit] ')) exited(); });
    await page.goto(url);
    await page.waitForFunction(() => performance.getEntriesByName('tiltball-first-frame').length > 0,
                               { timeout: 120000, polling: 50 });
    const got = await page.evaluate(() => {
      const at = performance.getEntriesByName('tiltball-first-frame')[0].startTime;
      const entries = [...performance.getEntriesByType('navigation'), ...performance.getEntriesByType('resource')]
        .filter((e) => e.responseEnd <= at);
      return { at, bytes: entries.reduce((sum, e) => sum + (e.encodedBodySize || 0), 0) };
    });
    await Promise.race([done, new Promise((resolve) => setTimeout(resolve, 60000))]);
    return got;
  } finally {
    await close();
  }
}

async function firstFrame(base) {
  const url = base + '?size=540x960&frames=30';
  for (const [label, link] of [['over a 9 Mbit/s, 150 ms link', LINK], ['with no limit on the link', null]]) {
    const runs = [];
    for (let i = 0; i < 3; ++i) runs.push(await loadOnce(url, link));
    const times = runs.map((r) => r.at);
    console.log(`Navigation to the first menu frame ${label}, cache off: median ${median(times).toFixed(0)} ms ` +
                `(of ${times.map((t) => t.toFixed(0)).join(', ')})`);
    if (link) console.log(`Bytes downloaded before the first menu frame: ${mb(median(runs.map((r) => r.bytes)))}`);
  }
}

async function browserFrames(base, size) {
  const [width, height] = size.split('x').map(Number);
  const { browser, close } = await launch();
  try {
    const page = await browser.newPage();
    await page.setViewport({ width, height });
    const cdp = await page.createCDPSession();
    await cdp.send('Performance.enable');
    let exited;
    const done = new Promise((resolve) => { exited = resolve; });
    let started = null;
    let heap = '';
    page.on('console', (m) => {
      if (m.text().startsWith('[memory] ')) heap = m.text().replace(/^.*=/, '');
      if (m.text().startsWith('[exit] ')) exited();
    });
    const metrics = async () => Object.fromEntries((await cdp.send('Performance.getMetrics')).metrics
      .map((x) => [x.name, x.value]));
    await page.goto(base + '?' + new URLSearchParams({ ...BUSY, size }).toString());
    await page.waitForFunction(() => performance.getEntriesByName('tiltball-first-frame').length > 0);
    started = await metrics();
    const pid = browser.process().pid;
    const cpu0 = treeCpuMs(pid), wall0 = Date.now();
    await done;
    const cpu1 = treeCpuMs(pid), wall1 = Date.now();
    const ended = await metrics();
    const task = (ended.TaskDuration - started.TaskDuration) * 1000 / FRAMES;
    const script = (ended.ScriptDuration - started.ScriptDuration) * 1000 / FRAMES;
    console.log(`Browser, busy play at ${size}: ${task.toFixed(2)} ms of main-thread tasks per frame ` +
                `(${script.toFixed(2)} ms of it in the game's code), ` +
                `${((cpu1 - cpu0) / FRAMES).toFixed(2)} ms of CPU in all the browser's processes, ` +
                `${((wall1 - wall0) / FRAMES).toFixed(2)} ms of wall time, ${FRAMES} frames; ` +
                `the game's memory reached ${heap ? (Number(heap) / 1048576).toFixed(1) + ' MiB' : '(not said)'}`);
  } finally {
    await close();
  }
}

// CPU time (user and system) of process `root` and all its descendants, in ms, from /proc.
function treeCpuMs(root) {
  const stats = [];
  for (const name of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const text = fs.readFileSync(`/proc/${name}/stat`, 'utf8');
      const f = text.slice(text.lastIndexOf(')') + 2).split(' ');  // from the state field on
      stats.push({ pid: Number(name), ppid: Number(f[1]), cpu: Number(f[11]) + Number(f[12]) });
    } catch (e) { /* gone meanwhile */ }
  }
  const inTree = new Set([root]);
  for (let grew = true; grew;) {
    grew = false;
    for (const s of stats) if (!inTree.has(s.pid) && inTree.has(s.ppid)) { inTree.add(s.pid); grew = true; }
  }
  const tick = 1000 / 100;  // USER_HZ
  return stats.filter((s) => inTree.has(s.pid)).reduce((sum, s) => sum + s.cpu * tick, 0);
}

function desktopFrames(size) {
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'tiltball-bench-'));
  try {
    const args = ['--seed', BUSY.seed, '--dt', BUSY.dt, '--autopilot', '--frames', String(FRAMES), '--size', size,
                  '--pref-int', 'TotalScore=60000', '--data-dir', data,
                  '--input-script', path.join(__dirname, 'web_busy.txt')];
    const run = (prefix, extra) => {
      const r = spawnSync('/usr/bin/time', ['-f', '%U %S', ...prefix, DESKTOP, ...args, ...extra],
                          { env: { ...process.env, ALSOFT_DRIVERS: 'null' }, stdio: ['ignore', 'ignore', 'pipe'] });
      if (r.status !== 0) throw new Error(`the desktop run failed: ${r.stderr.toString().slice(-500)}`);
      const out = r.stderr.toString().trim().split('\n').pop().split(' ').map(Number);
      return (out[0] + out[1]) * 1000 / FRAMES;
    };
    const windowed = run(['xvfb-run', '-a', '-s', '-screen 0 1440x2560x24'], []);
    const logic = run([], ['--no-render']);
    console.log(`Desktop, busy play at ${size}: ${windowed.toFixed(2)} ms of CPU per frame in a window under Xvfb ` +
                `(Mesa llvmpipe draws on the CPU), ${logic.toFixed(2)} ms without drawing`);
  } finally {
    fs.rmSync(data, { recursive: true, force: true });
  }
}

(async () => {
  if (!fs.existsSync(path.join(SITE, 'tiltball.wasm'))) throw new Error(`no browser build in ${SITE}`);
  const site = await startServer();
  try {
    await sizes(site.base);
    await firstFrame(site.base);
  } finally {
    site.stop();
  }
  if (process.env.TILT_WEB_BENCH === 'load') return;
  const server = await serve({ '/bench/': __dirname + path.sep, '/': SITE + path.sep });
  const base = `http://127.0.0.1:${server.address().port}/`;
  try {
    for (const size of SIZES) await browserFrames(base, size);
  } finally {
    server.closeAllConnections();
    server.close();
  }
  for (const size of SIZES) desktopFrames(size);
})().catch((e) => { console.error(e); process.exit(1); });
