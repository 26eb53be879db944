#!/usr/bin/env node
// Plays a replay recorded by the browser build back with the same tiltball.wasm, outside any
// browser: no page, no drawing, no sound, no saved data. Prints what the desktop's
// `tiltball --headless --no-render --replay FILE` prints ("[replay] ..." lines) and exits with
// its status: 0 every checkpoint matched, 3 diverged, 2 not a replay of this build.
//   node web/replay.js FILE [SITE]   SITE: the built site folder (default build/web/site)
//   node web/replay.js --build-id [SITE]   the build id of that site's tiltball.wasm
'use strict';
const fs = require('fs');
const path = require('path');
const vm = require('vm');

const [file, siteArg] = process.argv.slice(2);
if (!file) {
  process.stderr.write('usage: node web/replay.js FILE [SITE] | --build-id [SITE]\n');
  process.exit(2);
}
const site = path.resolve(siteArg || path.join(__dirname, '..', 'build', 'web', 'site'));

// The build id is compiled into the module as one string ("web-" and 16 hex digits, ended by a
// zero byte), which a leaderboard service registers this program under.
if (file === '--build-id') {
  let ids = [];
  try {
    const text = fs.readFileSync(path.join(site, 'tiltball.wasm')).toString('latin1');
    ids = [...new Set(text.match(/web-[0-9a-f]{16}(?=\0)/g) || [])];
  } catch (e) {
    process.stderr.write('web/replay.js: no built site in ' + site + ' (./run web --build-only makes it)\n');
    process.exit(1);
  }
  if (ids.length !== 1) {
    process.stderr.write('web/replay.js: ' + (ids.length ? 'more than one' : 'no') + ' build id in ' + site + '/tiltball.wasm\n');
    process.exit(1);
  }
  process.stdout.write(ids[0] + '\n');
  process.exit(0);
}
const MAX_BYTES = 4 * 1024 * 1024;  // the game refuses more; no need to read more of it

let replay;
try {
  const fd = fs.openSync(file, 'r');
  const buffer = Buffer.alloc(MAX_BYTES + 1);
  const n = fs.readSync(fd, buffer, 0, buffer.length, 0);
  fs.closeSync(fd);
  replay = buffer.subarray(0, n);
} catch (e) {
  process.stderr.write('[replay] error: cannot open \'' + file + '\'\n');
  process.exit(2);
}

// How V8 compiles the game: at first every function with its quick baseline compiler, then the
// ones that run hot again with its optimising one, on threads of their own. For a game of a
// minute or two that second compilation costs more CPU than it saves (without it a minute-long
// game's playback takes less than half the CPU), so short games stay on the baseline code;
// long ones are worth it. Either runs the same WebAssembly and computes the same game.
const TIER_UP_AFTER_MS = 2 * 60 * 1000;
if (replay.length >= 15 && replay.toString('latin1', 0, 4) === 'TBRP' && replay.length >= 15 + replay[6]) {
  const durationMs = replay.readUInt32LE(7 + replay[6] + 4);
  if (durationMs <= TIER_UP_AFTER_MS) require('v8').setFlagsFromString('--liftoff-only');
}

let wasm, data;
try {
  wasm = fs.readFileSync(path.join(site, 'tiltball.wasm'));
  data = fs.readFileSync(path.join(site, 'tiltball.data'));
} catch (e) {
  process.stderr.write('web/replay.js: no built site in ' + site + ' (./run web --build-only makes it)\n');
  process.exit(1);
}

const REPLAY_PATH = '/input/replay.tbrp';
const toArrayBuffer = (b) => b.buffer.slice(b.byteOffset, b.byteOffset + b.byteLength);
globalThis.Module = {
  arguments: ['--headless', '--no-render', '--replay', REPLAY_PATH],
  wasmBinary: wasm,
  getPreloadedPackage: (name) => (name.replace(/^.*\//, '') === 'tiltball.data' ? toArrayBuffer(data) : null),
  print: (text) => process.stdout.write(text + '\n'),
  printErr: (text) => {
    // The game's own log stays quiet; its replay lines go out as the desktop prints them.
    if (text.startsWith('[replay]')) process.stderr.write(text + '\n');
  },
  preRun: [() => {
    Module.FS.mkdirTree('/input');
    Module.FS.writeFile(REPLAY_PATH, new Uint8Array(replay));
  }],
  onGameExit: (status) => process.exit(status),
  onAbort: (what) => {
    process.stderr.write('[replay] error: the game stopped (' + what + ')\n');
    process.exit(2);
  },
};
// The game's script runs as the page runs it: at the top level, with the Module above.
globalThis.require = require;
globalThis.__dirname = site;
globalThis.__filename = path.join(site, 'tiltball.js');
// The store's folder falls back to memory without IndexedDB; the console's lines go to stdout.
console.log = (...args) => {
  const line = args.join(' ');
  if (line.startsWith('[exit]')) return;  // the status is the exit status
  if (line.startsWith('[replay]')) process.stdout.write(line + '\n');
};
vm.runInThisContext(fs.readFileSync(path.join(site, 'tiltball.js'), 'utf8'), { filename: 'tiltball.js' });
