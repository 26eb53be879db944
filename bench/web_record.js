// Records a scripted game with the browser build under node (no page, no drawing) and prints
// its "[record] BASE64" line: a browser replay for bench/replay_speed.sh to play back.
//   node bench/web_record.js SITE SCRIPT SEED
'use strict';
const fs = require('fs');
const path = require('path');
const vm = require('vm');
const [site, scriptFile, seed] = process.argv.slice(2);
const script = fs.readFileSync(scriptFile, 'utf8');
const data = fs.readFileSync(path.join(site, 'tiltball.data'));
globalThis.Module = {
  arguments: ['--headless', '--no-render', '--seed', seed || '1', '--dt', '0.0166666675', '--input-script', '/input/s.txt',
              '--record', '-'],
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
