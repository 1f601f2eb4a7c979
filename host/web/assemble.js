// Puts the web page together in one folder:
//   node assemble.js OUT PAGE_SOURCES PX_JS READER_JS PACK_JS KIND_JS DECODERS ISSUE_FILE ART_FILE...
// - the page's own files (PAGE_SOURCES: index.html, pembrix.js, ...);
// - each program as its script and its WebAssembly (px.js, px.wasm), and
//   the WebAssembly once more as a script (px.wasm.js) for a page opened
//   from disk, where the browser fetches nothing; the same for the test of
//   whether a file is a pack (kind), the pack reader of the page's worker
//   (pack) and the decoders it runs (every
//   NAME.js and NAME.wasm of the folder DECODERS: unzip, 7zz, nomarch),
//   and the worker's scripts joined into one carried by a script
//   (packs.worker.js), as a page opened from disk starts a worker only
//   from a blob;
// - the sample art (art.js) and the issue's data file (issue.js) as scripts
//   that carry the files with their times, so that they need no fetch;
// - beside every file worth it a .gz and a .br copy, for a server that
//   sends them to a browser that takes them (serve.js does).
'use strict';

const fs = require('fs');
const path = require('path');
const zlib = require('zlib');

const [out, pageSources, pxScript, readerScript, packScript, kindScript, decoderFolder, issueFile, ...artFiles] =
  process.argv.slice(2);
if (!artFiles.length) {
  console.error('usage: node assemble.js OUT PAGE_SOURCES PX_JS READER_JS PACK_JS KIND_JS DECODERS ISSUE_FILE ' +
                'ART_FILE...');
  process.exit(2);
}

fs.rmSync(out, { recursive: true, force: true });
fs.mkdirSync(out, { recursive: true });

for (const name of fs.readdirSync(pageSources)) {
  fs.copyFileSync(path.join(pageSources, name), path.join(out, name));
}

// A script that adds one value to a global record of the page.
function payloadScript(record, key, value) {
  return `(window.${record} = window.${record} || {})[${JSON.stringify(key)}] = ${JSON.stringify(value)};\n`;
}

const decoders = fs.readdirSync(decoderFolder).filter(name => name.endsWith('.js')).sort()
  .map(name => [name.slice(0, -3), path.join(decoderFolder, name)]);
for (const [program, script] of [['px', pxScript], ['reader', readerScript], ['pack', packScript],
                                 ['kind', kindScript], ...decoders]) {
  const wasm = script.replace(/\.js$/, '.wasm');
  fs.copyFileSync(script, path.join(out, `${program}.js`));
  fs.copyFileSync(wasm, path.join(out, `${program}.wasm`));
  fs.writeFileSync(path.join(out, `${program}.wasm.js`),
                   payloadScript('pembrixWasm', program, fs.readFileSync(wasm).toString('base64')));
}

fs.writeFileSync(path.join(out, 'packs.worker.js'), `window.pembrixWorker = ${JSON.stringify(
  ['pack', ...decoders.map(([name]) => name), 'packs'].map(name => fs.readFileSync(path.join(out, `${name}.js`), 'utf8'))
    .join('\n'))};\n`);

// Files as drive C: shows them: name, time (ms since 1970) and content.
function files(list) {
  return list.map(file => ({ name: path.basename(file), modified: Math.floor(fs.statSync(file).mtimeMs),
                             data: fs.readFileSync(file).toString('base64') }));
}
fs.writeFileSync(path.join(out, 'art.js'), payloadScript('pembrixData', 'art', files(artFiles.sort())));
fs.writeFileSync(path.join(out, 'issue.js'), payloadScript('pembrixData', 'issue', files([issueFile])));

// The compressed copies; the scripts for a page opened from disk are never
// sent by a server that compresses and get none.
for (const name of fs.readdirSync(out)) {
  if (name.endsWith('.wasm.js') || name === 'packs.worker.js') continue;
  const file = path.join(out, name);
  const bytes = fs.readFileSync(file);
  if (bytes.length < 512) continue;
  const gzip = zlib.gzipSync(bytes, { level: 9 });
  const brotli = zlib.brotliCompressSync(bytes, {
    params: {
      [zlib.constants.BROTLI_PARAM_QUALITY]: 11,
      [zlib.constants.BROTLI_PARAM_SIZE_HINT]: bytes.length,
      [zlib.constants.BROTLI_PARAM_MODE]: name.endsWith('.wasm') ? zlib.constants.BROTLI_MODE_GENERIC
                                                                 : zlib.constants.BROTLI_MODE_TEXT,
    },
  });
  const { mtime } = fs.statSync(file);
  for (const [suffix, packed] of [['.gz', gzip], ['.br', brotli]]) {
    if (packed.length >= bytes.length) continue;
    fs.writeFileSync(file + suffix, packed);
    fs.utimesSync(file + suffix, mtime, mtime);
  }
}
