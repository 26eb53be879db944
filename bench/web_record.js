// Records a game with the browser build under node (no page, no drawing) and prints its
// "[record] BASE64" line: a browser replay for the benchmarks to play back.
//   node bench/web_record.js SITE SCRIPT SEED       a scripted game
//   node bench/web_record.js SITE --autopilot SEED FRAMES
//       the built-in player (as good as the desktop benchmarks' one) for FRAMES frames; the last
//       game it finished. The frames come at the pace of a screen (60 a second) here.
'use strict';
const fs = require('fs');
const path = require('path');
const vm = require('vm');
const [site, scriptFile, seed, frames] = process.argv.slice(2);
const autopilot = scriptFile === '--autopilot';
const script = autopilot ? '' : fs.readFileSync(scriptFile, 'utf8');
const data = fs.readFileSync(path.join(site, 'tiltball.data'));
const play = autopilot ? ['--demo', '/demo', '--autopilot-skill', '0.5', '--frames', frames || '4000']
                       : ['--input-script', '/input/s.txt'];
globalThis.Module = {
  arguments: ['--headless', '--no-render', '--seed', seed || '1', '--dt', '0.0166666675', ...play, '--record', '-'],
  wasmBinary: fs.readFileSync(path.join(site, 'tiltball.wasm')),
  getPreloadedPackage: () => data.buffer.slice(data.byteOffset, data.byteOffset + data.byteLength),
  print: (t) => { if (t.startsWith('[record] ')) process.stdout.write(t + '\n'); },
  printErr: () => {},
  preRun: [() => { Module.FS.mkdirTree('/input'); Module.FS.writeFile('/input/s.txt', script); }],
  onGameExit: (s) => process.exit(s),
};
globalThis.require = require;
globalThis.__dirname = site;
console.log = () => {};
vm.runInThisContext(fs.readFileSync(path.join(site, 'tiltball.js'), 'utf8'));
