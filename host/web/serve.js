// Serves a folder (the web page) on a loopback port:
//   node serve.js DIR [PORT]      (PORT 0 or none: any free port)
// Prints "http://127.0.0.1:PORT/" once it listens. Files only, GET and
// HEAD, with their modification times and an entity tag, answered 304
// when the browser already has them; a file's precompressed copy beside it
// (NAME.br, NAME.gz) is sent instead when the browser takes that encoding.
// Any request is answered: one that names nothing here (a bad encoding, a
// NUL, a path out of the folder, an over-long one) gets 400 or 404, and
// the server goes on.
'use strict';

const fs = require('fs');
const http = require('http');
const path = require('path');

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.wasm': 'application/wasm',
  '.svg': 'image/svg+xml',
};

// What the page may do: its own scripts, styles, pictures and fetches,
// compiling its WebAssembly, and its workers from its own scripts.
const kSecurity = {
  'Content-Security-Policy': "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; worker-src 'self'; " +
                             "object-src 'none'; base-uri 'none'; form-action 'none'; frame-ancestors 'self'",
  'X-Content-Type-Options': 'nosniff',
  'Referrer-Policy': 'no-referrer',
};
// Longer request paths name nothing here.
const kLongestPath = 1024;

// The encodings the browser takes, as in Accept-Encoding ("br;q=0" refuses).
function accepted(header) {
  const taken = new Set();
  for (const part of String(header || '').split(',')) {
    const [name, ...parameters] = part.trim().toLowerCase().split(';');
    const q = parameters.map(p => p.trim()).find(p => p.startsWith('q='));
    if (name && !(q && Number(q.slice(2)) === 0)) taken.add(name);
  }
  return taken;
}

// The stat of a regular file, or null.
async function fileStat(file) {
  try {
    const stat = await fs.promises.stat(file);
    return stat.isFile() ? stat : null;
  } catch {
    return null;
  }
}

// Whether a path leads to a place beneath the folder (base, its real
// path): a link beneath it that leads out names nothing here.
async function beneath(base, file) {
  const real = await fs.promises.realpath(file).catch(() => null);
  return real !== null && real.startsWith(base + path.sep);
}

// The copy of a file to send: { file, stat, encoding } (encoding null for
// the file itself).
async function variant(base, file, stat, acceptEncoding) {
  const taken = accepted(acceptEncoding);
  for (const [encoding, suffix] of [['br', '.br'], ['gzip', '.gz']]) {
    if (!taken.has(encoding)) continue;
    const packed = await fileStat(file + suffix);
    if (packed && await beneath(base, file + suffix)) return { file: file + suffix, stat: packed, encoding };
  }
  return { file, stat, encoding: null };
}

// The file a request path names beneath the folder, or a status to answer.
async function resolve(base, url) {
  let relative;
  try {
    relative = decodeURIComponent(new URL(url, 'http://localhost').pathname);
  } catch {
    return { status: 400 };
  }
  if (relative.includes('\0') || relative.length > kLongestPath) return { status: 400 };
  if (relative.endsWith('/')) relative += 'index.html';
  const file = path.resolve(base, '.' + relative);
  if (!file.startsWith(base + path.sep)) return { status: 404 };
  const stat = await fileStat(file);
  if (!stat || !(await beneath(base, file))) return { status: 404 };
  return { file, stat };
}

// An entity tag of one copy: its size, time and encoding.
const entityTag = (stat, encoding) =>
  `"${stat.size.toString(36)}-${Math.floor(stat.mtimeMs).toString(36)}-${encoding || 'identity'}"`;

// Whether the browser's copy is the one it would get.
function fresh(headers, tag, modified) {
  const match = headers['if-none-match'];
  if (match !== undefined) return match.split(',').some(part => part.trim().replace(/^W\//, '') === tag);
  const since = Date.parse(headers['if-modified-since'] || '');
  return !Number.isNaN(since) && Math.floor(modified.getTime() / 1000) <= Math.floor(since / 1000);
}

function answer(response, status, headers = {}) {
  response.writeHead(status, { ...kSecurity, 'Content-Type': 'text/plain; charset=utf-8', ...headers });
  response.end(status === 404 ? 'not found\n' : status === 400 ? 'bad request\n' : undefined);
}

async function handle(base, request, response) {
  if (request.method !== 'GET' && request.method !== 'HEAD') {
    answer(response, 405, { Allow: 'GET, HEAD' });
    return;
  }
  const found = await resolve(base, request.url);
  if (found.status) {
    answer(response, found.status);
    return;
  }
  const sent = await variant(base, found.file, found.stat, request.headers['accept-encoding']);
  const tag = entityTag(sent.stat, sent.encoding);
  const headers = {
    ...kSecurity,
    'Content-Type': types[path.extname(found.file).toLowerCase()] || 'application/octet-stream',
    'Last-Modified': found.stat.mtime.toUTCString(),
    'ETag': tag,
    'Cache-Control': 'no-cache',
    'Vary': 'Accept-Encoding',
  };
  if (sent.encoding) headers['Content-Encoding'] = sent.encoding;
  if (fresh(request.headers, tag, found.stat.mtime)) {
    response.writeHead(304, headers).end();
    return;
  }
  headers['Content-Length'] = sent.stat.size;
  response.writeHead(200, headers);
  if (request.method === 'HEAD') {
    response.end();
    return;
  }
  const stream = fs.createReadStream(sent.file);
  stream.on('error', () => response.destroy());
  stream.pipe(response);
}

function serve(root, port, host = '127.0.0.1') {
  const base = fs.realpathSync(path.resolve(root));
  const server = http.createServer((request, response) => {
    handle(base, request, response).catch(() => {
      if (!response.headersSent) answer(response, 500);
      else response.destroy();
    });
  });
  // A request the parser cannot read (an over-long or malformed line).
  server.on('clientError', (error, socket) => {
    if (socket.writable && !socket.writableEnded) {
      const status = error.code === 'HPE_HEADER_OVERFLOW' ? '431 Request Header Fields Too Large' : '400 Bad Request';
      socket.end(`HTTP/1.1 ${status}\r\nConnection: close\r\nContent-Length: 0\r\n\r\n`);
    } else {
      socket.destroy();
    }
  });
  return new Promise((resolved, reject) => {
    server.once('error', reject);
    server.listen(port, host, () => resolved(server));
  });
}

module.exports = { serve };

if (require.main === module) {
  const [root, port] = process.argv.slice(2);
  if (!root) {
    console.error('usage: node serve.js DIR [PORT]');
    process.exit(2);
  }
  serve(root, Number(port || 0)).then(server => {
    console.log(`http://127.0.0.1:${server.address().port}/`);
  }, error => {
    console.error(`serve.js: ${error.message}`);
    process.exit(1);
  });
}
