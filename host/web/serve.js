// Serves a folder (the web page) on a loopback port:
//   node serve.js DIR [PORT]      (PORT 0 or none: any free port)
// Prints "http://127.0.0.1:PORT/" once it listens. Files only, GET and
// HEAD, with their modification times; a file's precompressed copy beside
// it (NAME.br, NAME.gz) is sent instead when the browser takes that
// encoding.
'use strict';

const fs = require('fs');
const http = require('http');
const path = require('path');

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.json': 'application/json',
  '.wasm': 'application/wasm',
  '.svg': 'image/svg+xml',
};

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

// The copy of a file to send: [path, its stat, Content-Encoding or null].
function variant(file, stat, acceptEncoding, done) {
  const taken = accepted(acceptEncoding);
  const tries = [['br', '.br'], ['gzip', '.gz']].filter(([name]) => taken.has(name));
  const next = () => {
    const [encoding, suffix] = tries.shift() || [];
    if (!encoding) {
      done(file, stat, null);
      return;
    }
    fs.stat(file + suffix, (error, packed) => {
      if (error || !packed.isFile()) next();
      else done(file + suffix, packed, encoding);
    });
  };
  next();
}

function serve(root, port, host = '127.0.0.1') {
  const base = path.resolve(root);
  const server = http.createServer((request, response) => {
    if (request.method !== 'GET' && request.method !== 'HEAD') {
      response.writeHead(405).end();
      return;
    }
    let relative;
    try {
      relative = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    } catch {
      response.writeHead(400).end();
      return;
    }
    if (relative.endsWith('/')) relative += 'index.html';
    const file = path.resolve(base, '.' + relative);
    if (file !== base && !file.startsWith(base + path.sep)) {
      response.writeHead(403).end();
      return;
    }
    fs.stat(file, (error, stat) => {
      if (error || !stat.isFile()) {
        response.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found\n');
        return;
      }
      variant(file, stat, request.headers['accept-encoding'], (sent, sentStat, encoding) => {
        const headers = {
          'Content-Type': types[path.extname(file).toLowerCase()] || 'application/octet-stream',
          'Content-Length': sentStat.size,
          'Last-Modified': stat.mtime.toUTCString(),
          'Cache-Control': 'no-cache',
          'Vary': 'Accept-Encoding',
        };
        if (encoding) headers['Content-Encoding'] = encoding;
        response.writeHead(200, headers);
        if (request.method === 'HEAD') response.end();
        else fs.createReadStream(sent).pipe(response);
      });
    });
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, host, () => resolve(server));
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
