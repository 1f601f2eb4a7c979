// The web page in Debian's headless Chromium and Firefox ESR: keys typed
// into PX (a click, browse, view a piece, back, quit), a ZIP pack picked as
// drive C: and a file deleted there, keys typed into the reader (menu, an
// article); at each moment the page's frame compared pixel for pixel with
// the headless host's picture of the same moment, in both browsers. Also
// the frame's place on the visible canvas and the viewer's beep through Web
// Audio; every pack (the real archives of shared/archives, a ZIP with bytes
// in front, libarchive's and unzip's ZIP methods, an ISO image, damaged,
// encrypted and escaping members, a bomb, a ZIP64 count over the limit)
// read as the native pack reader reads it (pack_listing), the page
// answering meanwhile; the server's answers to a table of bad requests, its
// headers and 304; the page's addresses (?program=, a refused ?clock=) and
// a second visit; Tab to the toolbar; the scroll-in of a long piece against
// the headless host's time; the idle page's timers and work; a hidden
// page; a phone's screen and the key strip; the page opened from disk; what
// PX's start costs over a slow link; and in Firefox a change of the device
// pixel ratio alone.
//
//   node page_test.js --page DIR --px PX --reader READER --pack-listing PACK_LISTING --work DIR
//
// Exits 77 (skipped) when the page is not built, or chromium or
// puppeteer-core is missing (Firefox alone is skipped when it is missing);
// prints "N passed, N failed" at the end.
'use strict';

const { execFileSync, spawnSync } = require('child_process');
const fs = require('fs');
const net = require('net');
const os = require('os');
const path = require('path');
const zlib = require('zlib');

const kSkipped = 77;
const kClock = '1996-03-07 15:40:00';
// How long the page may take to reach a picture.
const kMomentTimeout_ms = 15000;

function argument(name) {
  const at = process.argv.indexOf(`--${name}`);
  return at > 0 ? process.argv[at + 1] : undefined;
}

function skip(why) {
  console.log(`skipped: ${why}`);
  process.exit(kSkipped);
}

const pageDir = argument('page');
const pxBinary = argument('px');
const readerBinary = argument('reader');
const packListing = argument('pack-listing');
const workDir = argument('work') || fs.mkdtempSync(path.join(os.tmpdir(), 'pembrix-web-'));
const chromium = ['/usr/bin/chromium', '/usr/bin/chromium-browser'].find(p => fs.existsSync(p));
const firefox = ['/usr/bin/firefox-esr', '/usr/bin/firefox'].find(p => fs.existsSync(p));
// Real archives of other formats (LHA, RAR, 7z, PKZIP 1.x), when there.
const sharedArchives = path.join(__dirname, '..', '..', '..', 'shared', 'archives');

if (!pageDir || !fs.existsSync(path.join(pageDir, 'px.js'))) skip('the web page is not built (./scripts/web build)');
if (!chromium) skip('no chromium');
let puppeteer;
try {
  puppeteer = require(path.join(__dirname, 'node_modules', 'puppeteer-core'));
} catch {
  skip('no puppeteer-core (scripts/setup installs it in tests/web)');
}
const { serve } = require(path.join(__dirname, '..', '..', 'host', 'web', 'serve.js'));

// The RGB pictures the headless host writes: 8-bit, no interlace.
function readPng(file) {
  const data = fs.readFileSync(file);
  let width = 0, height = 0, colourType = 0;
  const idat = [];
  for (let at = 8; at < data.length;) {
    const length = data.readUInt32BE(at);
    const type = data.toString('latin1', at + 4, at + 8);
    const body = data.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      colourType = body[9];
      if (body[8] !== 8 || colourType !== 2 || body[12] !== 0) throw new Error(`${file}: not 8-bit RGB`);
    } else if (type === 'IDAT') {
      idat.push(body);
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * 3;
  const rgb = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const a = x >= 3 ? rgb[y * stride + x - 3] : 0;
      const b = y > 0 ? rgb[(y - 1) * stride + x] : 0;
      const c = x >= 3 && y > 0 ? rgb[(y - 1) * stride + x - 3] : 0;
      let predicted = 0;
      if (filter === 1) predicted = a;
      else if (filter === 2) predicted = b;
      else if (filter === 3) predicted = (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      rgb[y * stride + x] = (line[x] + predicted) & 0xFF;
    }
  }
  return { width, height, rgb };
}

// The headless host's pictures of the moments: one snap before each key
// and the final screen.
function headlessPictures(binary, root, keys, args, name) {
  const script = [];
  const files = [];
  keys.forEach((key, i) => {
    files.push(path.join(workDir, `${name}-${i}.png`));
    script.push(`snap:${files[i]}`, key);
  });
  const final = path.join(workDir, `${name}-${keys.length}.png`);
  files.push(final);
  try {
    execFileSync(binary, ['--headless', '--nine-dot', '--root', root, '--clock', kClock, '--keys', script.join(' '),
                          '--final', final, ...args], { stdio: 'inherit' });
  } catch (error) {
    // 124: the script ended while the program waits, as the reader does.
    if (error.status !== 124) throw error;
  }
  return files.map(readPng);
}

// A ZIP pack of the given files (a name ending in "/" is a folder), the
// first stored and the others deflated, all stamped with the DOS date and
// time given. A file may ask for its own method and flags, for its packed
// data to be damaged (a byte changed), for its raw packed data, CRC and size
// (packed, crc, size), or to be one more directory entry for the local
// record of an earlier file (sameAs: its index).
function zipPack(files, dosDate, dosTime) {
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc32 = bytes => {
    let c = 0xFFFFFFFF;
    for (const byte of bytes) c = crcTable[(c ^ byte) & 0xFF] ^ (c >>> 8);
    return (c ^ 0xFFFFFFFF) >>> 0;
  };
  const locals = [];
  const central = [];
  let offset = 0;
  const offsets = [];
  const headers = [];
  files.forEach((file, i) => {
    const { name } = file;
    if (file.sameAs !== undefined) {
      const entry = Buffer.alloc(46);
      entry.writeUInt32LE(0x02014b50, 0);
      entry.writeUInt16LE(20, 4);
      entry.writeUInt16LE(20, 6);
      headers[file.sameAs].copy(entry, 8, 6, 30);
      entry.writeUInt16LE(name.length, 28);
      entry.writeUInt32LE(offsets[file.sameAs], 42);
      central.push(entry, Buffer.from(name, 'latin1'));
      headers.push(null);
      offsets.push(offsets[file.sameAs]);
      return;
    }
    const bytes = file.bytes || Buffer.alloc(0);
    const method = file.method ?? (i === 0 || bytes.length === 0 ? 0 : 8);
    let data = file.packed || (method === 8 ? zlib.deflateRawSync(bytes) : bytes);
    if (file.damage) {
      data = Buffer.from(data);
      data[data.length >> 1] ^= 0x5A;
    }
    const header = Buffer.alloc(30);
    header.writeUInt32LE(0x04034b50, 0);
    header.writeUInt16LE(20, 4);
    header.writeUInt16LE(file.flags || 0, 6);
    header.writeUInt16LE(method, 8);
    header.writeUInt16LE(dosTime, 10);
    header.writeUInt16LE(dosDate, 12);
    header.writeUInt32LE(file.crc ?? crc32(bytes), 14);
    header.writeUInt32LE(data.length, 18);
    header.writeUInt32LE(file.size ?? bytes.length, 22);
    header.writeUInt16LE(name.length, 26);
    const entry = Buffer.alloc(46);
    entry.writeUInt32LE(0x02014b50, 0);
    entry.writeUInt16LE(20, 4);
    entry.writeUInt16LE(20, 6);
    header.copy(entry, 8, 6, 30);
    entry.writeUInt32LE(offset, 42);
    locals.push(header, Buffer.from(name, 'latin1'), data);
    central.push(entry, Buffer.from(name, 'latin1'));
    headers.push(header);
    offsets.push(offset);
    offset += 30 + name.length + data.length;
  });
  const directory = Buffer.concat(central);
  const end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0);
  end.writeUInt16LE(files.length, 8);
  end.writeUInt16LE(files.length, 10);
  end.writeUInt32LE(directory.length, 12);
  end.writeUInt32LE(offset, 16);
  return Buffer.concat([...locals, directory, end]);
}

// The pack with a ZIP64 end record that counts the given number of members
// (the classic record says "see ZIP64").
function withZip64Count(pack, count) {
  const end = pack.subarray(pack.length - 22);
  const directorySize = end.readUInt32LE(12);
  const directoryOffset = end.readUInt32LE(16);
  const record = Buffer.alloc(56);
  record.writeUInt32LE(0x06064b50, 0);
  record.writeBigUInt64LE(44n, 4);
  record.writeUInt16LE(45, 12);
  record.writeUInt16LE(45, 14);
  record.writeBigUInt64LE(BigInt(count), 24);
  record.writeBigUInt64LE(BigInt(count), 32);
  record.writeBigUInt64LE(BigInt(directorySize), 40);
  record.writeBigUInt64LE(BigInt(directoryOffset), 48);
  const locator = Buffer.alloc(20);
  locator.writeUInt32LE(0x07064b50, 0);
  locator.writeBigUInt64LE(BigInt(pack.length - 22), 8);
  locator.writeUInt32LE(1, 16);
  const classic = Buffer.from(end);
  classic.writeUInt16LE(0xFFFF, 8);
  classic.writeUInt16LE(0xFFFF, 10);
  return Buffer.concat([pack.subarray(0, pack.length - 22), record, locator, classic]);
}

// The payload scripts of the page (art.js, issue.js): the files with their
// times.
function pagePayload(name) {
  const window = {};
  new Function('window', fs.readFileSync(path.join(pageDir, name), 'utf8'))(window);
  return Object.values(window.pembrixData)[0].map(file => ({
    name: file.name, modified: new Date(file.modified), bytes: Buffer.from(file.data, 'base64') }));
}

// A folder holding the files given, with their times.
function driveOf(name, files) {
  const root = path.join(workDir, name);
  fs.rmSync(root, { recursive: true, force: true });
  fs.mkdirSync(root);
  for (const file of files) {
    fs.writeFileSync(path.join(root, file.name), file.bytes);
    fs.utimesSync(path.join(root, file.name), file.modified, file.modified);
  }
  return root;
}

// The headless host's .txt dump of the screen after the keys.
function headlessText(binary, root, keys, args, name) {
  const file = path.join(workDir, `${name}.txt`);
  try {
    execFileSync(binary, ['--headless', '--nine-dot', '--root', root, '--clock', kClock, '--keys', keys.join(' '),
                          '--final', file, ...args], { stdio: 'inherit' });
  } catch (error) {
    if (error.status !== 124) throw error;
  }
  return fs.readFileSync(file, 'utf8');
}

// The page's text layer, once it holds the text given (or the time is up).
async function textLayerOf(page, expected) {
  await page.waitForFunction(text => document.getElementById('text').textContent === text,
                             { polling: 50, timeout: kMomentTimeout_ms }, expected).catch(() => {});
  return page.evaluate(() => document.getElementById('text').textContent);
}

// The virtual time from the first key to the viewer's beep in a headless
// run, from its trace.
function headlessBeepTime(root, keys, args) {
  const trace = path.join(workDir, 'scroll-trace.txt');
  try {
    execFileSync(pxBinary, ['--headless', '--root', root, '--clock', kClock, '--keys', keys, '--trace', trace, ...args],
                 { stdio: 'inherit' });
  } catch (error) {
    if (error.status !== 124) throw error;
  }
  const beep = fs.readFileSync(trace, 'utf8').split('\n').find(line => / beep 1000 /.test(line));
  return beep ? Number(beep.split(' ')[0]) / 1e6 : NaN;
}

async function frameOf(page) {
  const shot = await page.evaluate(() => {
    const frame = document.getElementById('frame');
    const pixels = frame.getContext('2d').getImageData(0, 0, frame.width, frame.height).data;
    let text = '';
    for (let i = 0; i < pixels.length; i += 4) {
      text += String.fromCharCode(pixels[i], pixels[i + 1], pixels[i + 2]);
    }
    return { width: frame.width, height: frame.height, rgb: btoa(text), frames: window.pembrix.frames };
  });
  return { width: shot.width, height: shot.height, rgb: Buffer.from(shot.rgb, 'base64'), frames: shot.frames };
}

function differingPixels(shown, expected) {
  if (shown.width !== expected.width || shown.height !== expected.height) return expected.width * expected.height;
  let count = 0;
  for (let i = 0; i < expected.rgb.length; i += 3) {
    if (shown.rgb[i] !== expected.rgb[i] || shown.rgb[i + 1] !== expected.rgb[i + 1] ||
        shown.rgb[i + 2] !== expected.rgb[i + 2]) ++count;
  }
  return count;
}

// Waits until the page shows the picture; the number of pixels that still
// differ when it does not in time.
async function waitForPicture(page, expected) {
  const until = Date.now() + kMomentTimeout_ms;
  let differing = 0;
  let shown = null;
  do {
    shown = await frameOf(page);
    differing = differingPixels(shown, expected);
    if (differing === 0) return { differing, shown };
    await new Promise(resolve => setTimeout(resolve, 50));
  } while (Date.now() < until);
  return { differing, shown };
}

let passed = 0;
let failed = 0;

function report(ok, what) {
  if (ok) ++passed; else ++failed;
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
}

// The visible canvas shows the frame in the 4:3 shape, centred, with black
// around it: where a frame pixel and its neighbours have one colour, the
// middle of its place on the screen has that colour too (the smoothing
// leaves it alone). The number of places and of those that differ.
async function screenAgreesWithFrame(page) {
  return page.evaluate(() => {
    const frame = document.getElementById('frame');
    const screen = document.getElementById('screen');
    const f = frame.getContext('2d').getImageData(0, 0, frame.width, frame.height).data;
    const s = screen.getContext('2d').getImageData(0, 0, screen.width, screen.height).data;
    const fit = screen.width * 3 > screen.height * 4
      ? { width: Math.floor(screen.height * 4 / 3), height: screen.height }
      : { width: screen.width, height: Math.floor(screen.width * 3 / 4) };
    fit.x = Math.floor((screen.width - fit.width) / 2);
    fit.y = Math.floor((screen.height - fit.height) / 2);
    const colour = (data, width, x, y) => (data[(y * width + x) * 4] << 16) | (data[(y * width + x) * 4 + 1] << 8) |
                                          data[(y * width + x) * 4 + 2];
    let places = 0;
    let differing = 0;
    for (let y = 1; y < frame.height - 1; ++y) {
      for (let x = 1; x < frame.width - 1; ++x) {
        const c = colour(f, frame.width, x, y);
        let uniform = true;
        for (let dy = -1; dy <= 1 && uniform; ++dy) {
          for (let dx = -1; dx <= 1 && uniform; ++dx) uniform = colour(f, frame.width, x + dx, y + dy) === c;
        }
        if (!uniform) continue;
        const sx = fit.x + Math.floor((x + 0.5) * fit.width / frame.width);
        const sy = fit.y + Math.floor((y + 0.5) * fit.height / frame.height);
        const shown = colour(s, screen.width, sx, sy);
        ++places;
        const near = [16, 8, 0].every(shift => Math.abs(((shown >> shift) & 255) - ((c >> shift) & 255)) <= 2);
        if (!near) ++differing;
      }
    }
    // The bars: the corners of the canvas outside the picture.
    let bars = true;
    for (const [x, y] of [[0, 0], [screen.width - 1, screen.height - 1]]) {
      const inside = x >= fit.x && x < fit.x + fit.width && y >= fit.y && y < fit.y + fit.height;
      if (!inside) bars = bars && colour(s, screen.width, x, y) === 0;
    }
    return { places, differing, bars, picture: fit, canvas: [screen.width, screen.height] };
  });
}

function writePpm(file, picture) {
  fs.writeFileSync(file, Buffer.concat([Buffer.from(`P6\n${picture.width} ${picture.height}\n255\n`),
                                        picture.rgb]));
}

// A step is a key script token of the headless host ("Down", "Esc",
// "click:COL,ROW") and the same input given to the page.
async function give(page, step) {
  const click = /^click:(\d+),(\d+)$/.exec(step);
  const alt = /^Alt-([A-Z])$/.exec(step);
  if (alt) {
    await page.keyboard.down('AltLeft');
    await page.keyboard.press(`Key${alt[1]}`);
    await page.keyboard.up('AltLeft');
    return;
  }
  if (!click) {
    await page.keyboard.press({ Down: 'ArrowDown', Up: 'ArrowUp', Enter: 'Enter', Esc: 'Escape' }[step]);
    return;
  }
  // The middle of the text cell in the mouse driver's 640 x 200, through
  // the 4:3 picture centred on the canvas.
  const where = await page.evaluate(() => {
    const screen = document.getElementById('screen');
    const box = screen.getBoundingClientRect();
    const ratio = screen.width / box.width;
    return { left: box.left, top: box.top, width: screen.width / ratio, height: screen.height / ratio };
  });
  const pictureWidth = Math.min(where.width, where.height * 4 / 3);
  const pictureHeight = pictureWidth * 3 / 4;
  const x = where.left + (where.width - pictureWidth) / 2 + ((click[1] - 1) * 8 + 4) * pictureWidth / 640;
  const y = where.top + (where.height - pictureHeight) / 2 + ((click[2] - 1) * 8 + 4) * pictureHeight / 200;
  await page.mouse.click(x, y);
}

async function checkMoments(page, name, steps, expected) {
  for (let i = 0; i <= steps.length; ++i) {
    const moment = i === 0 ? 'at start' : `after ${steps.slice(0, i).join(' ')}`;
    const { differing, shown } = await waitForPicture(page, expected[i]);
    const file = path.join(workDir, `${name}-${i}-page.ppm`);
    if (differing !== 0) writePpm(file, shown);
    report(differing === 0, `${name} ${moment}` +
                            (differing === 0 ? '' : `: ${differing} pixels differ (the page's frame: ${file})`));
    if (i < steps.length) await give(page, steps[i]);
  }
}

// While the condition holds (and a little after): keys given every 20 ms,
// the longest a key waited for the page's handler (from the moment the
// browser made the event) and the longest a key and a script call took
// from here, in milliseconds.
async function answeringWhile(page, condition, after_ms) {
  await page.evaluate(() => {
    window.keyWaits = [];
    window.addEventListener('keydown', event => window.keyWaits.push(performance.now() - event.timeStamp), true);
  });
  let roundTrip = 0;
  let samples = 0;
  let endedAt = null;
  while (endedAt === null || Date.now() - endedAt < after_ms) {
    const begun = Date.now();
    await page.keyboard.press('Shift');
    await page.evaluate(() => 0);
    roundTrip = Math.max(roundTrip, Date.now() - begun);
    ++samples;
    if (endedAt === null && !await page.evaluate(condition)) endedAt = Date.now();
    await new Promise(resolve => setTimeout(resolve, 20));
  }
  const waits = await page.evaluate(() => window.keyWaits);
  return { longest: Math.max(...waits), roundTrip, samples, handled: waits.length };
}

// The renderer's main thread's busy seconds (puppeteer's TaskDuration) and
// the program's timers that ran out, over the given time.
async function restOver(page, milliseconds) {
  const before = { metrics: await page.metrics(), wakes: await page.evaluate(() => window.pembrix.wakes) };
  await new Promise(resolve => setTimeout(resolve, milliseconds));
  const after = { metrics: await page.metrics(), wakes: await page.evaluate(() => window.pembrix.wakes) };
  return { busy: (after.metrics.TaskDuration - before.metrics.TaskDuration) / (milliseconds / 1000),
           wakes: after.wakes - before.wakes };
}

// From the last key given to the viewer's beep after it, in seconds of the
// page.
async function pageBeepTime(page) {
  const beep = () => {
    const { tones, toneTimes, keyTimes } = window.pembrix;
    const key = keyTimes[keyTimes.length - 1];
    const at = tones.findIndex((hertz, i) => hertz === 1000 && toneTimes[i] > key);
    return at >= 0 ? (toneTimes[at] - key) / 1000 : null;
  };
  await page.waitForFunction(beep, { timeout: 60000, polling: 50 });
  return page.evaluate(beep);
}

async function pick(page, file) {
  const input = await page.$('#files');
  await input.uploadFile(file);
}

async function runningOnGivenFiles(page) {
  await page.waitForFunction(() => window.pembrix.packState === 'read' && window.pembrix.state === 'running' &&
                             document.getElementById('status').textContent.includes('files you gave'),
                             { polling: 50, timeout: 30000 });
}

// The pack read natively as the page's worker reads it (pack_listing):
// { members, leftOut } or { error }.
function nativeListing(file) {
  return JSON.parse(execFileSync(packListing, [file], { encoding: 'utf8' }));
}

// The pack picked in the page, once read: what the worker gave, or the
// page's status when the pack was refused.
async function pageListing(page, file) {
  await page.evaluate(() => { window.pembrix.packState = null; });
  await pick(page, file);
  await page.waitForFunction(() => ['read', 'failed'].includes(window.pembrix.packState),
                             { polling: 50, timeout: 60000 });
  return page.evaluate(() => (window.pembrix.packState === 'read' ? window.pembrix.packListing[0]
                                                                  : { refused: document.getElementById('status').textContent }));
}

// Whether the page read the pack as the native reader does: the same
// members (names, kinds, times, sizes) in the same order and the same
// members left out with the same reasons, or the same refusal.
function sameReading(shown, native) {
  if (native.error !== undefined) return shown.refused !== undefined && shown.refused.endsWith(`: ${native.error}`);
  const canonical = ({ members, leftOut }) => JSON.stringify({
    members: members.map(({ name, directory, modified, size }) => [name, directory, modified, size]),
    leftOut: leftOut.map(({ name, reason, archive }) => [name, reason, archive]) });
  return shown.members !== undefined && canonical(shown) === canonical(native);
}

function describeReading(reading) {
  if (reading.error !== undefined || reading.refused !== undefined) return `refused: ${reading.error ?? reading.refused}`;
  return `${reading.members.length} members (${reading.members.map(member => member.name).join(', ')}), ` +
         `left out: ${reading.leftOut.map(note => `${note.name || '(the pack)'}: ${note.reason}`).join('; ') || 'none'}`;
}

// One raw request to the server (the request line and headers as given,
// unchanged by any client): the status and headers of the answer.
function rawRequest(port, head) {
  return new Promise(resolve => {
    const socket = net.connect(port, '127.0.0.1');
    let answer = '';
    const done = () => {
      const [top, ...lines] = answer.split('\r\n\r\n')[0].split('\r\n');
      const headers = {};
      for (const line of lines) {
        const colon = line.indexOf(':');
        if (colon > 0) headers[line.slice(0, colon).toLowerCase()] = line.slice(colon + 1).trim();
      }
      resolve({ status: Number((/^HTTP\/1\.[01] (\d{3})/.exec(top) || [])[1] || 0), headers });
    };
    socket.setTimeout(5000, () => socket.destroy());
    socket.on('data', chunk => { answer += chunk.toString('latin1'); });
    socket.on('error', () => {});
    socket.on('close', done);
    // Written, not ended: the server closes the connection once it has
    // answered (Connection: close, or a request it cannot read).
    socket.write(head, 'latin1');
  });
}

// The server on a folder of its own (a page, a script and a link that
// leads out of it): a table of requests that name nothing it serves, each
// answered, then a request for the page, its headers, and the answer to a
// browser that has the page already.
async function serverChecks() {
  const root = path.join(workDir, 'served');
  fs.rmSync(root, { recursive: true, force: true });
  fs.mkdirSync(path.join(root, 'inner'), { recursive: true });
  fs.writeFileSync(path.join(root, 'index.html'), '<!DOCTYPE html><title>served</title>');
  fs.writeFileSync(path.join(root, 'inner', 'a.js'), '"use strict";');
  fs.symlinkSync('/etc/passwd', path.join(root, 'outside'));
  // A compressed copy beside a file that is a link out of the folder.
  fs.symlinkSync('/etc/passwd', path.join(root, 'inner', 'a.js.br'));
  const server = await serve(root, 0);
  const { port } = server.address();
  const get = (target, headers = '') => `GET ${target} HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n${headers}\r\n`;
  const bad = [
    ['a NUL', get('/%00'), [400]],
    ['a NUL before a name', get('/index.html%00.js'), [400]],
    ['a raw NUL', get('/\0'), [400]],
    ['a bad escape', get('/%zz'), [400]],
    ['an escape cut short', get('/%4'), [400]],
    ['no UTF-8', get('/%C3%28'), [400]],
    ['dot-dot', get('/../../etc/passwd'), [404]],
    ['escaped dot-dot', get('/%2e%2e/%2e%2e/etc/passwd'), [404]],
    ['escaped slashes', get('/..%2f..%2fetc%2fpasswd'), [404]],
    ['a link out of the folder', get('/outside'), [404]],
    ['a folder without its slash', get('/inner'), [404]],
    ['a file as a folder', get('/index.html/'), [404]],
    ['two slashes', get('//etc/passwd'), [404]],
    ['an absolute address', get('http://127.0.0.1/../../etc/passwd'), [404]],
    ['an over-long path', get(`/${'a'.repeat(4000)}`), [400]],
    ['over-long headers', get('/', `X-Long: ${'b'.repeat(70000)}\r\n`), [431]],
    ['another method', 'DELETE / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n', [405]],
    ['no request line', '\x01\x02\x03\r\n\r\n', [400]],
    ['a broken version', 'GET / HTTP/9\r\n\r\n', [400, 505]],
  ];
  const failures = [];
  for (const [what, head, statuses] of bad) {
    const { status } = await rawRequest(port, head);
    if (!statuses.includes(status)) failures.push(`${what}: ${status || 'no answer'}`);
  }
  const page = await rawRequest(port, get('/'));
  const policy = page.headers['content-security-policy'] || '';
  report(failures.length === 0 && page.status === 200,
         `the server answers ${bad.length} bad requests with 400, 404, 405 or 431, then the page with ` +
         `${page.status}${failures.length ? `; wrong: ${failures.join(', ')}` : ''}`);
  report(/default-src 'self'/.test(policy) && /'wasm-unsafe-eval'/.test(policy) &&
         page.headers['x-content-type-options'] === 'nosniff' && page.headers['referrer-policy'] === 'no-referrer',
         `the page comes with its policy (${policy}), nosniff and ${page.headers['referrer-policy']}`);
  const script = await rawRequest(port, get('/inner/a.js', 'Accept-Encoding: br\r\n'));
  report(script.status === 200 && script.headers['content-encoding'] === undefined,
         `a compressed copy that is a link out of the folder is not sent (${script.status}, ` +
         `${script.headers['content-encoding'] || 'the file itself'})`);
  const byTag = await rawRequest(port, get('/', `If-None-Match: ${page.headers.etag}\r\n`));
  const byTime = await rawRequest(port, get('/', `If-Modified-Since: ${page.headers['last-modified']}\r\n`));
  const changed = await rawRequest(port, get('/', 'If-None-Match: "other"\r\n'));
  report(byTag.status === 304 && byTime.status === 304 && changed.status === 200,
         `a browser that has the page gets 304 (by its tag ${page.headers.etag}: ${byTag.status}, by its time: ` +
         `${byTime.status}; another tag: ${changed.status})`);
  server.close();
}

async function main() {
  fs.mkdirSync(workDir, { recursive: true });
  // Drive C: of the headless runs: the page's files with their times.
  const art = pagePayload('art.js');
  const pxRoot = driveOf('px-c', art);
  const readerRoot = driveOf('reader-c', pagePayload('issue.js'));
  const byName = name => art.find(file => file.name === name).bytes;

  // A click on WELCOME.ANS, browse, view a piece, back, quit; the title,
  // the menu, an article.
  const pxKeys = ['click:12,20', 'Up', 'Enter', 'Esc', 'Esc'];
  const readerKeys = ['Enter', 'Enter'];
  const pxExpected = headlessPictures(pxBinary, pxRoot, pxKeys, ['--', '*.*'], 'px');
  const pxText = headlessText(pxBinary, pxRoot, [], ['--', '*.*'], 'px-start');
  const readerText = headlessText(readerBinary, readerRoot, readerKeys, [], 'reader-article');
  const readerExpected = headlessPictures(readerBinary, readerRoot, readerKeys, [], 'reader');
  // The key strip's Down, then "a" typed (the ASCII view's field).
  const stripKeys = ['Down', 'a'];
  const stripExpected = headlessPictures(pxBinary, pxRoot, stripKeys, ['--', '*.*'], 'strip');

  // 1996-02-29 13:37:42 as DOS stamps it, and the same moment as the drive
  // reads host times (UTC).
  const packDate = (1996 - 1980) << 9 | 2 << 5 | 29;
  const packTime = 13 << 11 | 37 << 5 | 42 / 2;
  const packMoment = new Date(Date.UTC(1996, 1, 29, 13, 37, 42));
  const packed = ['NOTES.ASC', 'WELCOME.ANS'].map(name => ({ name, bytes: byName(name), modified: packMoment }));
  const packRoot = driveOf('pack-c', packed);
  fs.mkdirSync(path.join(packRoot, 'OUT'));
  fs.utimesSync(path.join(packRoot, 'OUT'), packMoment, packMoment);
  const packFile = path.join(workDir, 'PACK.ZIP');
  fs.writeFileSync(packFile, zipPack([...packed, { name: 'OUT/', bytes: Buffer.alloc(0) }], packDate, packTime));
  // The highlighted file deleted on that drive.
  const packSteps = ['Down', 'Alt-D'];
  const packExpected = headlessPictures(pxBinary, packRoot, packSteps, ['--', '*.*'], 'pack');

  // A pack with one good member among a damaged, an encrypted, one of an
  // unknown method and one whose path leads out: only the good one is
  // drive C:.
  const welcome = byName('WELCOME.ANS');
  const hostileFile = path.join(workDir, 'HOSTILE.ZIP');
  fs.writeFileSync(hostileFile, zipPack([
    { name: 'GOOD.ANS', bytes: welcome },
    { name: 'BAD.ANS', bytes: byName('SUNSET.ANS'), damage: true },
    { name: 'LOCKED.ANS', bytes: welcome, flags: 1 },
    { name: 'ODD.ANS', bytes: welcome, method: 12 },
    { name: '../../EVIL.ANS', bytes: welcome },
  ], packDate, packTime));
  const hostileExpected = headlessPictures(pxBinary, driveOf('hostile-c', [
    { name: 'GOOD.ANS', bytes: welcome, modified: packMoment }]), [], ['--', '*.*'], 'hostile');
  // A bomb: ten entries for one 256 MiB run of zeros, then a good member,
  // which the bomb's failed members must not starve of the total allowance.
  const zeros = Buffer.alloc(256 * 1048576);
  const bomb = { name: 'BOMB0.ANS', packed: zlib.deflateRawSync(zeros, { level: 9 }), method: 8,
                 crc: zlib.crc32(zeros), size: zeros.length };
  const bombFile = path.join(workDir, 'BOMB.ZIP');
  fs.writeFileSync(bombFile, zipPack([bomb,
    ...Array.from({ length: 9 }, (_, i) => ({ name: `BOMB${i + 1}.ANS`, sameAs: 0 })),
    { name: 'WELCOME.ANS', bytes: welcome }], packDate, packTime));
  const bombExpected = headlessPictures(pxBinary, driveOf('bomb-c', [
    { name: 'WELCOME.ANS', bytes: welcome, modified: packMoment }]), [], ['--', '*.*'], 'bomb');
  // A pack whose ZIP64 record counts more members than a drive holds.
  const manyFile = path.join(workDir, 'MANY.ZIP');
  fs.writeFileSync(manyFile, withZip64Count(zipPack([{ name: 'A.ANS', bytes: welcome }], packDate, packTime), 70000));

  // Packs the page must read as the native reader does: a ZIP with 1024
  // bytes in front of it (as a self-extracting one has), the ZIP methods of
  // libarchive and unzip (7-Zip writes them), an ISO 9660 image, a file
  // named as a ZIP that is none, the hostile ones above and the real
  // archives of other formats.
  const readings = [hostileFile, bombFile, manyFile];
  const prefixedFile = path.join(workDir, 'PREFIXED.ZIP');
  fs.writeFileSync(prefixedFile, Buffer.concat([Buffer.alloc(1024, 0x4D), zipPack(
    ['ONE', 'TWO', 'THREE', 'FOUR', 'FIVE'].map(name => ({ name: `${name}.ANS`, bytes: welcome })), packDate, packTime)]));
  const notPackFile = path.join(workDir, 'NOTAPACK.ZIP');
  fs.writeFileSync(notPackFile, welcome);
  // A kind of archive not read, known by its content: refused by name.
  const aceFile = path.join(workDir, 'OLD.DAT');
  fs.writeFileSync(aceFile, Buffer.concat([Buffer.alloc(7), Buffer.from('**ACE**'), Buffer.alloc(64)]));
  readings.push(prefixedFile, notPackFile, aceFile);
  const tool = (name, args, options = {}) => {
    try {
      execFileSync(name, args, { stdio: 'ignore', ...options });
      return true;
    } catch {
      return false;
    }
  };
  const methodsFile = path.join(workDir, 'METHODS.ZIP');
  fs.rmSync(methodsFile, { force: true });
  const methods = ['BZip2', 'LZMA', 'Deflate64', 'PPMd'];
  if (methods.every(method => {
    fs.writeFileSync(path.join(workDir, `${method}.ANS`), byName('SUNSET.ANS'));
    return tool('7zz', ['a', '-tzip', `-mm=${method}`, methodsFile, `${method}.ANS`], { cwd: workDir });
  })) readings.push(methodsFile);
  const isoFile = path.join(workDir, 'PACK.ISO');
  if (tool('genisoimage', ['-quiet', '-o', isoFile, packRoot])) {
    // Known by its content alone, as natively.
    const renamed = path.join(workDir, 'IMAGE.DAT');
    fs.copyFileSync(isoFile, renamed);
    readings.push(isoFile, renamed);
  }
  // The repository's own small packs of the other kinds: tar (plain, gzip,
  // xz), ARJ (7-Zip) and ARC (nomarch).
  const corpus = path.join(__dirname, '..', '..', 'fuzz', 'corpus');
  for (const [kind, name] of [['tar', 'links.tar'], ['tar', 'pack.tar.gz'], ['tar', 'pack.tar.xz'],
                              ['arj', 'packed.arj'], ['arj', 'stored.arj'], ['arc', 'pack.arc']]) {
    readings.push(path.join(corpus, kind, name));
  }
  if (fs.existsSync(sharedArchives)) {
    for (const name of fs.readdirSync(sharedArchives).sort()) {
      if (!name.endsWith('.md')) readings.push(path.join(sharedArchives, name));
    }
    // Damaged copies: an Imploded member with a byte changed (unzip's
    // failure), and a RAR cut short (the archive's own note).
    const implode = Buffer.from(fs.readFileSync(path.join(sharedArchives, 'implode-small.zip')));
    implode[60] ^= 0x5A;
    const damagedFile = path.join(workDir, 'DAMAGED-IMPLODE.ZIP');
    fs.writeFileSync(damagedFile, implode);
    const cutFile = path.join(workDir, 'CUT.RAR');
    fs.writeFileSync(cutFile, fs.readFileSync(path.join(sharedArchives, 'rar4.rar')).subarray(0, 200));
    const renamed = path.join(workDir, 'SEVEN.DAT');
    fs.copyFileSync(path.join(sharedArchives, '7z-lzma1.7z'), renamed);
    readings.push(damagedFile, cutFile, renamed);
  }

  // A long piece: its scroll-in against the headless host's virtual time.
  const longPiece = path.join(workDir, 'LONG.ANS');
  fs.writeFileSync(longPiece, Buffer.concat(Array.from({ length: 300 }, (_, i) =>
    Buffer.from(`\x1b[1;3${i % 7 + 1}mline ${i + 1} of a long piece\r\n`, 'latin1'))));
  const longRoot = driveOf('long-c', [{ name: 'LONG.ANS', bytes: fs.readFileSync(longPiece),
                                        modified: fs.statSync(longPiece).mtime }]);
  const nativeScroll = headlessBeepTime(longRoot, 'Enter', ['--', '*.*']);

  await serverChecks();
  const server = await serve(pageDir, 0);
  const address = `http://127.0.0.1:${server.address().port}/`;
  // A site that has the page and a pack beside it, for ?pack=; another
  // origin than the page's (another port).
  const site = path.join(workDir, 'site');
  fs.rmSync(site, { recursive: true, force: true });
  fs.cpSync(pageDir, site, { recursive: true });
  fs.mkdirSync(path.join(site, 'packs'));
  fs.copyFileSync(packFile, path.join(site, 'packs', 'PACK.ZIP'));
  const siteServer = await serve(site, 0);
  const siteAddress = `http://127.0.0.1:${siteServer.address().port}/`;
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'pembrix-chromium-'));
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
                '--disable-background-networking', '--disable-component-update', '--disable-sync',
                '--disable-dev-shm-usage',
                `--user-data-dir=${profile}`];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: chromium, headless: true, args,
                                           protocolTimeout: 60000 });
  try {
    const page = await browser.newPage();
    page.on('pageerror', error => console.log(`page error: ${error.message}`));
    // A wide page: black bars left and right of the picture.
    await page.setViewport({ width: 1200, height: 760 });
    const clock = encodeURIComponent(kClock);

    await page.goto(`${address}?clock=${clock}`);
    await page.waitForFunction(() => window.pembrix && window.pembrix.state === 'running');
    await waitForPicture(page, pxExpected[0]);
    const screen = await screenAgreesWithFrame(page);
    report(screen.places > 100000 && screen.differing === 0 && screen.bars,
           `the screen shows the frame at ${screen.picture.width}x${screen.picture.height} in the ` +
           `${screen.canvas.join('x')} canvas (${screen.differing} of ${screen.places} places differ)`);
    // The text layer holds the screen's text as the .txt dump has it.
    const startText = await textLayerOf(page, pxText);
    report(startText === pxText, `the text layer at PX's start is the .txt dump's ` +
           `(${pxText.split('\n').length - 1} rows${startText === pxText ? '' : `; the page: ${JSON.stringify(startText.slice(0, 200))}`})`);
    await checkMoments(page, 'px', pxKeys, pxExpected);
    // The viewer beeps at the end of a page: 1000 Hz, then silence, through
    // Web Audio that the first key press started.
    const speaker = await page.evaluate(() => ({ tones: window.pembrix.tones, audio: window.pembrix.audio() }));
    report(speaker.tones.join(' ').includes('1000 0') && speaker.audio === 'running',
           `the speaker beeps (tones ${speaker.tones.join(' ')}; audio ${speaker.audio})`);
    await page.waitForFunction(() => window.pembrix.state === 'ended', { timeout: kMomentTimeout_ms });
    const exitCode = await page.evaluate(() => window.pembrix.exitCode);
    report(exitCode === 0, `px ends with exit code 0 (${exitCode})`);

    // A ZIP pack picked with the file button: its files are drive C:.
    await pick(page, packFile);
    await runningOnGivenFiles(page);
    await checkMoments(page, 'pack', packSteps, packExpected);

    // The hostile pack: the good member alone, a line for each other.
    await pick(page, hostileFile);
    await runningOnGivenFiles(page);
    await checkMoments(page, 'hostile pack', [], hostileExpected);
    const notes = await page.evaluate(() => ({ leftOut: window.pembrix.leftOut,
                                               shown: document.getElementById('notes-text').textContent,
                                               hidden: document.getElementById('notes').hidden }));
    report(notes.leftOut.length === 4 && !notes.hidden &&
           notes.leftOut.every(note => notes.shown.includes(`${note.name} \u2014 ${note.reason}`)),
           `the hostile pack's left-out members are named with their reasons:\n    ${notes.shown.split('\n').join('\n    ')}`);

    // The bomb: the page answers while the worker reads it, and its good
    // member is drive C:.
    await pick(page, bombFile);
    const answers = await answeringWhile(page, () => window.pembrix.packState === 'reading' ||
                                                     window.pembrix.state !== 'running', 500);
    report(answers.longest < 100 && answers.handled === answers.samples,
           `a key waits at most ${answers.longest.toFixed(1)} ms for the page while the bomb is read ` +
           `(${answers.handled} of ${answers.samples} keys handled, at most 100 ms; ` +
           `${answers.roundTrip} ms for the longest key and script call from the test)`);
    await runningOnGivenFiles(page);
    await checkMoments(page, 'bomb pack', [], bombExpected);

    // The file picker names the kind of every pack above that is known by
    // its name, and of every piece of the sample art.
    const accepted = (await page.$eval('#files', input => input.accept)).split(',');
    const unnamed = [...readings.filter(file => !/\.DAT$/.test(file)), ...art.map(file => file.name)]
      .map(file => path.extname(file).toLowerCase()).filter(ending => !accepted.includes(ending));
    report(unnamed.length === 0, `the file picker names every kind given here${unnamed.length ? `; not: ${unnamed.join(' ')}` : ''}`);

    // Every pack read as the native reader reads it.
    for (const file of readings) {
      const native = nativeListing(file);
      const shown = await pageListing(page, file);
      report(sameReading(shown, native), `${path.basename(file)} read as natively: ${describeReading(native)}` +
             (sameReading(shown, native) ? '' : `\n    the page: ${describeReading(shown)}`));
    }

    // Back to the sample art.
    await page.click('#sample');
    await page.waitForFunction(() => window.pembrix.state === 'running' &&
                               !document.getElementById('status').textContent.includes('files you gave'));
    await checkMoments(page, 'sample art again', [], [pxExpected[0]]);

    // Tab reaches the toolbar; Escape gives the keys back to the screen; the
    // magazine started from the keyboard takes them at once.
    await page.focus('#screen');
    await page.keyboard.press('Tab');
    const first = await page.evaluate(() => document.activeElement.id);
    await page.keyboard.press('Escape');
    const back = await page.evaluate(() => document.activeElement.id);
    await page.keyboard.press('Tab');
    await page.keyboard.press('Tab');
    const second = await page.evaluate(() => document.activeElement.id);
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => window.pembrix.program === 'reader' && window.pembrix.state === 'running');
    const focused = await page.evaluate(() => document.activeElement.id);
    report(first === 'px' && back === 'screen' && second === 'reader' && focused === 'screen',
           `Tab: ${first}, Escape: ${back}, Tab Tab: ${second}, Enter: ${focused}`);
    await checkMoments(page, 'reader', readerKeys, readerExpected);
    const articleText = await textLayerOf(page, readerText);
    report(articleText === readerText, 'the text layer at the article is the .txt dump\'s' +
           (articleText === readerText ? '' : `; the page: ${JSON.stringify(articleText.slice(0, 200))}`));
    // With Text pressed the mouse selects the text, and it is copied as it
    // is; pressed again, the mouse is the program's.
    await page.click('#text-shown');
    const layer = await page.$('#text');
    const box = await layer.boundingBox();
    await page.mouse.click(box.x + 2, box.y + 2, { clickCount: 3 });
    const selected = await page.evaluate(() => String(window.getSelection()));
    await page.click('#text-shown');
    const reset = await page.evaluate(() => [String(window.getSelection()), getComputedStyle(document.getElementById('text')).pointerEvents]);
    report(selected.length > 0 && readerText.startsWith(selected.replace(/\n$/, '')) && reset[0] === '' && reset[1] === 'none',
           `Text: a triple click selects the first row (${JSON.stringify(selected.trim().slice(0, 40))}); ` +
           `pressed again, nothing is selected and the mouse goes to the screen (${reset[1]})`);

    // The scroll-in of the long piece takes the headless host's time.
    await pick(page, longPiece);
    await runningOnGivenFiles(page);
    await new Promise(resolve => setTimeout(resolve, 300));
    await page.keyboard.press('Enter');
    const scroll = await pageBeepTime(page);
    report(Math.abs(scroll - nativeScroll) <= 0.05 * nativeScroll,
           `the long piece scrolls in in ${scroll.toFixed(3)} s, the headless host in ${nativeScroll.toFixed(3)} s ` +
           `(${(100 * (scroll - nativeScroll) / nativeScroll).toFixed(1)} %; at most 5 %)`);
    // Back in the browser, waiting for a key: no timer but the screen's own
    // edges, and hardly any work.
    await page.keyboard.press('Escape');
    await new Promise(resolve => setTimeout(resolve, 500));
    const idle = await restOver(page, 3000);
    report(idle.wakes <= 12 && idle.busy < 0.005,
           `idle over 3 s: ${idle.wakes} timer wake-ups, the main thread ${(idle.busy * 100).toFixed(2)} % busy ` +
           '(at most 12 and 0.5 %)');

    // Hidden: the machine keeps its clock (the scroll-in ends in its time,
    // give or take the hidden page's one-second timers), nothing is drawn,
    // and the waiting program wakes nothing; shown again, it is drawn.
    await pick(page, longPiece);
    await runningOnGivenFiles(page);
    await new Promise(resolve => setTimeout(resolve, 300));
    const cover = await browser.newPage();
    await cover.bringToFront();
    const hidden = await page.evaluate(() => document.hidden);
    const framesBefore = await page.evaluate(() => window.pembrix.frames);
    await page.keyboard.press('Enter');
    const hiddenScroll = await pageBeepTime(page);
    await new Promise(resolve => setTimeout(resolve, 500));
    const hiddenIdle = await restOver(page, 2000);
    const framesHidden = await page.evaluate(() => window.pembrix.frames) - framesBefore;
    await page.bringToFront();
    await cover.close();
    await page.waitForFunction(count => window.pembrix.frames > count, { polling: 50, timeout: 5000 },
                               framesBefore + framesHidden).catch(() => {});
    const framesShown = await page.evaluate(() => window.pembrix.frames) - framesBefore - framesHidden;
    report(hidden && framesHidden === 0 && framesShown > 0 && Math.abs(hiddenScroll - nativeScroll) <= 1.2 &&
           hiddenIdle.wakes <= 2,
           `hidden: ${framesHidden} frames drawn, the scroll-in ends after ${hiddenScroll.toFixed(3)} s, ` +
           `${hiddenIdle.wakes} wake-ups in 2 s waiting; shown again: ${framesShown} drawn`);
    await page.close();

    // Addresses: ?program= names one of the page's programs or none (PX
    // starts), and a ?clock= that the program refuses is told on the page
    // with the program's own message, the program running on the
    // browser's clock.
    const visitor = await browser.newPage();
    visitor.on('pageerror', error => console.log(`page error: ${error.message}`));
    for (const name of ['toString', 'constructor', '__proto__', 'hasOwnProperty']) {
      await visitor.goto(`${address}?program=${name}`);
      await visitor.waitForFunction(() => window.pembrix && ['running', 'failed'].includes(window.pembrix.state));
      const started = await visitor.evaluate(() => [window.pembrix.program, window.pembrix.state,
                                                    document.getElementById('status').textContent]);
      report(started[0] === 'px' && started[1] === 'running', `?program=${name}: ${started.join(', ')}`);
    }
    const refusal = spawnSync(pxBinary, ['--headless', '--clock', 'garbage'], { encoding: 'utf8' })
      .stderr.split('\n')[0].replace(/^px: /, '');
    await visitor.goto(`${address}?clock=garbage`);
    await visitor.waitForFunction(() => window.pembrix && ['running', 'failed'].includes(window.pembrix.state));
    await new Promise(resolve => setTimeout(resolve, 500));
    const clockPage = await visitor.evaluate(() => [window.pembrix.state, document.getElementById('status').textContent,
                                                    window.pembrix.frames]);
    report(clockPage[0] === 'running' && refusal.length > 0 && clockPage[1].includes(refusal) && clockPage[2] > 0,
           `?clock=garbage: PX ${clockPage[0]}, ${clockPage[2]} frames; the page says: ${clockPage[1]}`);
    // A second visit: what the browser has is answered 304, not sent again.
    const revalidated = [];
    visitor.on('response', response =>
      revalidated.push(`${response.url().replace(address, '').replace(/\?.*$/, '') || '/'} ${response.status()}`));
    await visitor.goto(`${address}?clock=garbage`);
    await visitor.waitForFunction(() => window.pembrix && window.pembrix.state === 'running');
    report(['/', 'pembrix.js', 'px.js', 'px.wasm'].every(name => revalidated.includes(`${name} 304`)),
           `a second visit: ${revalidated.join(', ')}`);
    await visitor.close();

    // ?pack=: a pack of the site, read as a picked one; another site's
    // address refused with its reason, PX on the sample art.
    const linked = await browser.newPage();
    linked.on('pageerror', error => console.log(`page error: ${error.message}`));
    await linked.setViewport({ width: 1200, height: 760 });
    await linked.goto(`${siteAddress}?clock=${clock}&pack=packs/PACK.ZIP`);
    await runningOnGivenFiles(linked);
    await checkMoments(linked, '?pack=packs/PACK.ZIP', [], [packExpected[0]]);
    await linked.goto(`${siteAddress}?clock=${clock}&pack=${encodeURIComponent(`${address}px.wasm`)}`);
    await linked.waitForFunction(() => window.pembrix && window.pembrix.state === 'running' &&
                                 document.getElementById('status').textContent.includes('?pack='));
    const elsewhere = await linked.evaluate(() => document.getElementById('status').textContent);
    await checkMoments(linked, '?pack= of another site', [], [pxExpected[0]]);
    report(/no address of this site/.test(elsewhere), `?pack= of another site: ${elsewhere}`);
    await linked.close();

    // A phone: laid out at its own width, the key strip shown, a tap on it
    // and a letter typed reach PX.
    const phone = await browser.newPage();
    phone.on('pageerror', error => console.log(`page error: ${error.message}`));
    await phone.setViewport({ width: 390, height: 844, deviceScaleFactor: 2, isMobile: true, hasTouch: true });
    await phone.goto(`${address}?clock=${clock}`);
    await phone.waitForFunction(() => window.pembrix && window.pembrix.state === 'running');
    const layout = await phone.evaluate(() => ({ width: window.innerWidth,
                                                 strip: !document.getElementById('keys').hidden }));
    report(layout.width === 390 && layout.strip,
           `a phone lays the page out ${layout.width} px wide, the key strip ${layout.strip ? 'shown' : 'hidden'}`);
    await waitForPicture(phone, stripExpected[0]);
    await phone.tap('#keys [data-key="ArrowDown"]');
    const tapped = await waitForPicture(phone, stripExpected[1]);
    report(tapped.differing === 0, `phone: the strip's Down${tapped.differing ? `: ${tapped.differing} pixels differ` : ''}`);
    await phone.tap('#type');
    await phone.keyboard.type('a');
    const typed = await waitForPicture(phone, stripExpected[2]);
    report(typed.differing === 0, `phone: "a" typed${typed.differing ? `: ${typed.differing} pixels differ` : ''}`);
    await phone.close();

    // Opened from disk: PX, a pack and the reader, with nothing fetched.
    const disk = await browser.newPage();
    disk.on('pageerror', error => console.log(`page error: ${error.message}`));
    await disk.setViewport({ width: 1200, height: 760 });
    await disk.goto(`file://${path.resolve(pageDir, 'index.html')}?clock=${clock}`);
    await checkMoments(disk, 'from disk: px', [], [pxExpected[0]]);
    await pick(disk, packFile);
    await runningOnGivenFiles(disk);
    await checkMoments(disk, 'from disk: a pack', [], [packExpected[0]]);
    // Its decoders come from scripts too.
    for (const file of readings.filter(name => /implode-small|packed\.arj|pack\.arc/.test(name))) {
      const native = nativeListing(file);
      const shown = await pageListing(disk, file);
      report(sameReading(shown, native), `from disk: ${path.basename(file)} read as natively` +
             (sameReading(shown, native) ? '' : `: the page: ${describeReading(shown)}`));
    }
    await disk.click('#reader');
    await checkMoments(disk, 'from disk: reader', [], [readerExpected[0]]);
    await disk.close();

    // PX's start over a 1.6 Mbit/s link with 150 ms of latency: the first
    // frame within 5 s, compressed, without the reader's code or the pack
    // reader's.
    const slow = await browser.newPage();
    await slow.setViewport({ width: 1200, height: 760 });
    await slow.setCacheEnabled(false);
    const network = await slow.target().createCDPSession();
    await network.send('Network.enable');
    const sent = new Map();
    const encodings = {};
    network.on('Network.responseReceived', event => {
      encodings[event.response.url.replace(address, '').replace(/\?.*$/, '') || '/'] = event.response.headers['Content-Encoding'] ||
                                                                   event.response.headers['content-encoding'] || '';
    });
    network.on('Network.loadingFinished', event => sent.set(event.requestId, event.encodedDataLength));
    await slow.emulateNetworkConditions({ download: 1.6e6 / 8, upload: 1.6e6 / 8, latency: 150 });
    const begun = Date.now();
    await slow.goto(`${address}?clock=${clock}`);
    await slow.waitForFunction(() => window.pembrix && window.pembrix.frames > 0, { polling: 20, timeout: 30000 });
    const firstFrame = (Date.now() - begun) / 1000;
    const bytes = [...sent.values()].reduce((sum, length) => sum + length, 0);
    const names = Object.keys(encodings);
    report(firstFrame < 5 && !names.some(name => /^(reader|pack|unzip)/.test(name)) &&
           ['px.wasm', 'px.js'].every(name => /^(br|gzip)$/.test(encodings[name] || '')),
           `PX's first frame over 1.6 Mbit/s and 150 ms after ${firstFrame.toFixed(2)} s ` +
           `(${(bytes / 1024).toFixed(0)} KiB sent: ${names.map(name => `${name} ${encodings[name] || 'plain'}`).join(', ')})`);
    await slow.close();
  } finally {
    await browser.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }

  // Firefox ESR, through WebDriver BiDi: the same moments give the same
  // frames as in Chromium (both are the headless host's), a pack is read
  // as natively, and a change of the device pixel ratio alone (which
  // Chromium's emulation does not tell the page) keeps the canvas at one
  // pixel per device pixel, the picture sharp.
  if (!firefox) {
    console.log('skipped in Firefox: firefox-esr is not installed');
  } else {
    const fox = await puppeteer.launch({ browser: 'firefox', executablePath: firefox, headless: true,
                                         protocolTimeout: 60000 });
    try {
      const page = await fox.newPage();
      page.on('pageerror', error => console.log(`page error (Firefox): ${error.message}`));
      await page.setViewport({ width: 1200, height: 760 });
      await page.goto(`${address}?clock=${encodeURIComponent(kClock)}`);
      await page.waitForFunction(() => window.pembrix && window.pembrix.state === 'running');
      await checkMoments(page, 'Firefox: px', pxKeys, pxExpected);
      await pick(page, packFile);
      await runningOnGivenFiles(page);
      await checkMoments(page, 'Firefox: pack', packSteps, packExpected);
      for (const file of readings.filter(name => /PREFIXED|implode-1990|\.lzh$/.test(name))) {
        const native = nativeListing(file);
        const shown = await pageListing(page, file);
        report(sameReading(shown, native), `Firefox: ${path.basename(file)} read as natively` +
               (sameReading(shown, native) ? '' : `: the page: ${describeReading(shown)}`));
      }
      await page.click('#reader');
      await page.waitForFunction(() => window.pembrix.program === 'reader' && window.pembrix.state === 'running');
      await checkMoments(page, 'Firefox: reader', readerKeys, readerExpected);
      for (const ratio of [2, 1.5, 3, 1]) {
        await page.setViewport({ width: 1200, height: 760, deviceScaleFactor: ratio });
        const sharp = await page.waitForFunction(() => {
          const screen = document.getElementById('screen');
          const box = screen.getBoundingClientRect();
          return Math.abs(screen.width - box.width * window.devicePixelRatio) <= 1 &&
                 Math.abs(screen.height - box.height * window.devicePixelRatio) <= 1 &&
                 [screen.width, screen.height, box.width, box.height, window.devicePixelRatio];
        }, { polling: 50, timeout: 5000 }).then(handle => handle.jsonValue(), () => null);
        await new Promise(resolve => setTimeout(resolve, 300));
        const shown = await screenAgreesWithFrame(page);
        report(sharp !== null && shown.differing === 0 && shown.places > 100000,
               `Firefox at a device pixel ratio of ${ratio}: the canvas ` +
               (sharp ? `${sharp[0]}x${sharp[1]} for ${sharp[2]}x${sharp[3]} CSS pixels` : 'keeps its old size') +
               `, ${shown.differing} of ${shown.places} places differ`);
      }
    } finally {
      await fox.close();
    }
  }
  server.close();
  siteServer.close();
  console.log(`${passed} passed, ${failed} failed`);
  process.exit(failed === 0 ? 0 : 1);
}

main().catch(error => {
  console.error(error);
  process.exit(1);
});
