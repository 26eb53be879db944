// Benchmarks of the browser build (./run bench runs it after the native benchmarks):
//  - download size of each file the page loads, raw and gzip (level 6, what web servers use);
//  - time from the start of the page load to the first frame of the menu in headless chromium
//    (a fresh profile each time, files served from 127.0.0.1; median of a few loads);
//  - main-thread time per frame in busy play at 540x960 and 1080x1920 (the built-in player, a
//    high level with weather)
//    in the browser, from the DevTools protocol's task time, with the CPU time of all the
//    browser's processes per frame (its GPU process draws, on SwiftShader) and the wall time
//    per frame, against the desktop build's process CPU per frame for the same run in a window
//    under Xvfb.
//
// Usage: node web_bench.js SITE_DIR DESKTOP_TILTBALL
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const { spawnSync } = require('child_process');
const { serve, launch, openPage } = require(path.join(__dirname, '..', 'tests', 'web', 'harness'));

const SITE = path.resolve(process.argv[2] || '');
const DESKTOP = path.resolve(process.argv[3] || '');
const FRAMES = 1200;
const BUSY = { seed: '3', dt: '0.0166666675', autopilot: '1', frames: String(FRAMES),
               'pref-int': 'TotalScore=60000', script: 'bench/web_busy.txt' };
// Busy play is timed at these sizes (a phone's canvas at device-pixel ratio 1 and 2).
const SIZES = ['540x960', '1080x1920'];

const mb = (n) => (n / 1e6).toFixed(2) + ' MB';
const median = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];

function sizes() {
  let raw = 0, gz = 0;
  console.log('Download size (raw, gzip -6):');
  const files = fs.readdirSync(SITE, { recursive: true })
    .filter((f) => fs.statSync(path.join(SITE, f)).isFile()).sort();
  for (const f of files) {
    const data = fs.readFileSync(path.join(SITE, f));
    const z = zlib.gzipSync(data, { level: 6 }).length;
    raw += data.length;
    gz += z;
    console.log(`  ${f.padEnd(16)} ${mb(data.length).padStart(10)} ${mb(z).padStart(10)}`);
  }
  console.log(`  ${'all'.padEnd(16)} ${mb(raw).padStart(10)} ${mb(gz).padStart(10)}`);
}

async function firstFrame(base) {
  const times = [];
  for (let i = 0; i < 5; ++i) {
    const { browser, close } = await launch();
    try {
      const { page, waitFor } = await openPage(browser, base + '?size=540x960&frames=30');
      await waitFor(/^\[exit\] /, 60000);
      times.push(await page.evaluate(() => performance.getEntriesByName('tiltball-first-frame')[0].startTime));
    } finally {
      await close();
    }
  }
  console.log(`Page load to the first menu frame: median ${median(times).toFixed(0)} ms ` +
              `(of ${times.map((t) => t.toFixed(0)).join(', ')})`);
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
    page.on('console', (m) => { if (m.text().startsWith('[exit] ')) exited(); });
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
                `${((wall1 - wall0) / FRAMES).toFixed(2)} ms of wall time, ${FRAMES} frames`);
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
  sizes();
  const server = await serve({ '/bench/': __dirname + path.sep, '/': SITE + path.sep });
  const base = `http://127.0.0.1:${server.address().port}/`;
  try {
    await firstFrame(base);
    for (const size of SIZES) await browserFrames(base, size);
  } finally {
    server.closeAllConnections();
    server.close();
  }
  for (const size of SIZES) desktopFrames(size);
})().catch((e) => { console.error(e); process.exit(1); });
