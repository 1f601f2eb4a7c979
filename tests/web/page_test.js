// The web page in Debian's headless chromium: keys typed into PX (a click,
// browse, view a piece, back, quit), a ZIP pack picked as drive C: and a
// file deleted there, keys typed into the reader (menu, an article); at
// each moment the page's frame compared pixel for pixel with the headless
// host's picture of the same moment. Also the frame's place on the visible
// canvas and the viewer's beep through Web Audio.
//
//   node page_test.js --page DIR --px PX --reader READER --work DIR
//
// Exits 77 (skipped) when the page is not built, or chromium or
// puppeteer-core is missing; prints "N passed, N failed" at the end.
'use strict';

const { execFileSync } = require('child_process');
const fs = require('fs');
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
const workDir = argument('work') || fs.mkdtempSync(path.join(os.tmpdir(), 'pembrix-web-'));
const chromium = ['/usr/bin/chromium', '/usr/bin/chromium-browser'].find(p => fs.existsSync(p));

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
// time given.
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
  files.forEach(({ name, bytes }, i) => {
    const method = i === 0 || bytes.length === 0 ? 0 : 8;
    const data = method === 0 ? bytes : zlib.deflateRawSync(bytes);
    const header = Buffer.alloc(30);
    header.writeUInt32LE(0x04034b50, 0);
    header.writeUInt16LE(20, 4);
    header.writeUInt16LE(method, 8);
    header.writeUInt16LE(dosTime, 10);
    header.writeUInt16LE(dosDate, 12);
    header.writeUInt32LE(crc32(bytes), 14);
    header.writeUInt32LE(data.length, 18);
    header.writeUInt32LE(bytes.length, 22);
    header.writeUInt16LE(name.length, 26);
    const entry = Buffer.alloc(46);
    entry.writeUInt32LE(0x02014b50, 0);
    entry.writeUInt16LE(20, 4);
    entry.writeUInt16LE(20, 6);
    header.copy(entry, 8, 6, 30);
    entry.writeUInt32LE(offset, 42);
    locals.push(header, Buffer.from(name, 'latin1'), data);
    central.push(entry, Buffer.from(name, 'latin1'));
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

async function main() {
  fs.mkdirSync(workDir, { recursive: true });
  // Drive C: of the headless runs: the page's files with their times.
  const pxRoot = path.join(workDir, 'px-c');
  const readerRoot = path.join(workDir, 'reader-c');
  fs.rmSync(pxRoot, { recursive: true, force: true });
  fs.rmSync(readerRoot, { recursive: true, force: true });
  fs.mkdirSync(pxRoot);
  fs.mkdirSync(readerRoot);
  const art = JSON.parse(fs.readFileSync(path.join(pageDir, 'art', 'art.json'), 'utf8'));
  for (const name of art) {
    fs.copyFileSync(path.join(pageDir, 'art', name), path.join(pxRoot, name));
    const { mtime } = fs.statSync(path.join(pageDir, 'art', name));
    fs.utimesSync(path.join(pxRoot, name), mtime, mtime);
  }
  fs.copyFileSync(path.join(pageDir, 'reader', 'FENK-04.DAT'), path.join(readerRoot, 'FENK-04.DAT'));

  // A click on WELCOME.ANS, browse, view a piece, back, quit; the title,
  // the menu, an article.
  const pxKeys = ['click:12,20', 'Up', 'Enter', 'Esc', 'Esc'];
  const readerKeys = ['Enter', 'Enter'];
  const pxExpected = headlessPictures(pxBinary, pxRoot, pxKeys, ['--', '*.*'], 'px');
  const readerExpected = headlessPictures(readerBinary, readerRoot, readerKeys, [], 'reader');

  // 1996-02-29 13:37:42 as DOS stamps it, and the same moment as the drive
  // reads host times (UTC).
  const packDate = (1996 - 1980) << 9 | 2 << 5 | 29;
  const packTime = 13 << 11 | 37 << 5 | 42 / 2;
  const packMoment = new Date(Date.UTC(1996, 1, 29, 13, 37, 42));
  const packRoot = path.join(workDir, 'pack-c');
  fs.rmSync(packRoot, { recursive: true, force: true });
  fs.mkdirSync(packRoot);
  const packed = ['NOTES.ASC', 'WELCOME.ANS'].map(name => ({ name, bytes: fs.readFileSync(path.join(pxRoot, name)) }));
  for (const { name, bytes } of packed) {
    fs.writeFileSync(path.join(packRoot, name), bytes);
    fs.utimesSync(path.join(packRoot, name), packMoment, packMoment);
  }
  fs.mkdirSync(path.join(packRoot, 'OUT'));
  const packFile = path.join(workDir, 'PACK.ZIP');
  fs.writeFileSync(packFile, zipPack([...packed, { name: 'OUT/', bytes: Buffer.alloc(0) }], packDate, packTime));
  fs.utimesSync(path.join(packRoot, 'OUT'), packMoment, packMoment);
  // The highlighted file deleted on that drive.
  const packSteps = ['Down', 'Alt-D'];
  const packExpected = headlessPictures(pxBinary, packRoot, packSteps, ['--', '*.*'], 'pack');

  const server = await serve(pageDir, 0);
  const address = `http://127.0.0.1:${server.address().port}/`;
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
    await page.waitForSelector('#files');
    const input = await page.$('#files');
    await input.uploadFile(packFile);
    await page.waitForFunction(() => window.pembrix.program === 'px' && window.pembrix.state === 'running' &&
                               document.getElementById('status').textContent.includes('files you gave'));
    await checkMoments(page, 'pack', packSteps, packExpected);

    // The switch to the magazine.
    await page.click('#reader');
    await page.waitForFunction(() => window.pembrix.program === 'reader' && window.pembrix.state === 'running');
    await checkMoments(page, 'reader', readerKeys, readerExpected);
  } finally {
    await browser.close();
    server.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
  console.log(`${passed} passed, ${failed} failed`);
  process.exit(failed === 0 ? 0 : 1);
}

main().catch(error => {
  console.error(error);
  process.exit(1);
});
