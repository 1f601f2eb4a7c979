// The page: starts PX or the reader on a fresh machine, queues their keys
// and pointer, shows their frames and sounds their speaker. Drive C: is in
// the module's memory: the sample art, or the files dropped or picked.
'use strict';

(() => {
  // The event numbers the host reads (host/web/web_host.cpp).
  const Event = { KeyDown: 1, PointerMove: 2, ButtonDown: 3, ButtonUp: 4, Stop: 5, Exposed: 6 };
  const Modifier = { LeftAlt: 1, Ctrl: 2, Shift: 4, NumLock: 8 };

  const screen = document.getElementById('screen');
  const frame = document.getElementById('frame');
  const scaled = document.createElement('canvas');
  const statusText = document.getElementById('status');
  const screenContext = screen.getContext('2d');
  const frameContext = frame.getContext('2d');
  const scaledContext = scaled.getContext('2d');

  // The speaker: a square wave, silent until the first key press allows
  // the page to make sound.
  const speaker = {
    context: null, oscillator: null, gain: null, hertz: 0,
    start() {
      if (this.context || !window.AudioContext) return;
      this.context = new AudioContext();
      this.oscillator = this.context.createOscillator();
      this.oscillator.type = 'square';
      this.gain = this.context.createGain();
      this.gain.gain.value = 0;
      this.oscillator.connect(this.gain).connect(this.context.destination);
      this.oscillator.start();
      this.set(this.hertz);
    },
    set(hertz) {
      if (hertz !== this.hertz) pembrix.tones.push(hertz);
      this.hertz = hertz;
      if (!this.context) return;
      const now = this.context.currentTime;
      if (hertz > 0) this.oscillator.frequency.setValueAtTime(hertz, now);
      this.gain.gain.setValueAtTime(hertz > 0 ? 0.08 : 0, now);
    },
  };

  // What one running program sees of the page (Module.pembrixPage).
  class ProgramPage {
    constructor() { this.events = []; this.stopped = false; this.wake = null; }
    takeEvent() { return this.events.shift(); }
    push(type, numbers = [], code = '', key = '') {
      this.events.push({ type, numbers, code, key });
      if (this.wake) this.wake();
    }
    // Resolves after the milliseconds given, or at the next event.
    waitForEvent(milliseconds) {
      if (this.events.length) return Promise.resolve();
      return new Promise(resolve => {
        const timer = setTimeout(() => { this.wake = null; resolve(); }, milliseconds);
        this.wake = () => { clearTimeout(timer); this.wake = null; resolve(); };
      });
    }
    outputSize() { return [screen.width, screen.height]; }
    showPointer(shown) { screen.style.cursor = shown ? 'default' : 'none'; }
    setTitle(title) { if (!this.stopped) document.title = title; }
    tone(hertz) { if (!this.stopped) speaker.set(hertz); }
    showFrame(rgba, width, height, x, y, pictureWidth, pictureHeight) {
      if (this.stopped) return;
      if (frame.width !== width || frame.height !== height) {
        frame.width = width;
        frame.height = height;
      }
      frameContext.putImageData(new ImageData(new Uint8ClampedArray(rgba), width, height), 0, 0);
      // Sharp: a whole multiple of the frame, then smoothed to the picture.
      const scaledWidth = width * Math.max(1, Math.ceil(pictureWidth / width));
      const scaledHeight = height * Math.max(1, Math.ceil(pictureHeight / height));
      if (scaled.width !== scaledWidth || scaled.height !== scaledHeight) {
        scaled.width = scaledWidth;
        scaled.height = scaledHeight;
      }
      scaledContext.imageSmoothingEnabled = false;
      scaledContext.drawImage(frame, 0, 0, scaledWidth, scaledHeight);
      screenContext.fillStyle = '#000';
      screenContext.fillRect(0, 0, screen.width, screen.height);
      screenContext.imageSmoothingEnabled = true;
      screenContext.imageSmoothingQuality = 'high';
      screenContext.drawImage(scaled, x, y, pictureWidth, pictureHeight);
      pembrix.frames += 1;
    }
  }

  const programs = {
    px: { factory: () => PembrixPx, name: 'PX' },
    reader: { factory: () => PembrixReader, name: 'The magazine' },
  };

  // The state the page's tests look at.
  // tones: the speaker's frequencies as they changed (0: silent).
  const pembrix = window.pembrix = { program: null, state: 'loading', exitCode: null, frames: 0, tones: [],
                                     audio: () => speaker.context && speaker.context.state };
  let current = null;
  let sampleArt = null;
  let issueData = null;
  let droppedFiles = null;
  let leftAlt = false;

  // A file of the page with the time it was last changed (the server's
  // Last-Modified), as the drive shows it.
  async function fetchFile(url, name) {
    const response = await fetch(url);
    if (!response.ok) throw new Error(`${url}: ${response.status}`);
    const modified = Date.parse(response.headers.get('Last-Modified') || '');
    return { name, bytes: new Uint8Array(await response.arrayBuffer()),
             modified: Number.isNaN(modified) ? Date.now() : modified };
  }

  async function driveFiles(program) {
    if (program === 'reader') {
      issueData = issueData || await fetchFile('reader/FENK-04.DAT', 'FENK-04.DAT');
      return [issueData];
    }
    if (droppedFiles) return droppedFiles;
    if (!sampleArt) {
      const names = await (await fetch('art/art.json')).json();
      sampleArt = await Promise.all(names.map(name => fetchFile(`art/${name}`, name)));
    }
    return sampleArt;
  }

  function stop() {
    if (!current) return Promise.resolve();
    const { page, done } = current;
    current = null;
    page.push(Event.Stop);
    return done.then(() => { page.stopped = true; });
  }

  // One start at a time: a second click waits for the first program to be
  // running, then stops it.
  let starting = Promise.resolve();
  function start(program) {
    starting = starting.then(() => startNow(program)).catch(error => {
      pembrix.state = 'failed';
      statusText.textContent = `Cannot start: ${error.message}`;
    });
    return starting;
  }

  async function startNow(program) {
    await stop();
    for (const id of Object.keys(programs)) {
      document.getElementById(id).setAttribute('aria-pressed', String(id === program));
    }
    pembrix.program = program;
    pembrix.state = 'loading';
    pembrix.exitCode = null;
    statusText.textContent = 'Loading\u2026';
    const page = new ProgramPage();
    const files = await driveFiles(program);
    const module = await programs[program].factory()({
      pembrixPage: page,
      print: text => console.log(text),
      printErr: text => console.warn(text),
    });
    module.FS.mkdir('/c');
    for (const file of files) {
      const where = `/c/${file.name}`;
      const folder = file.directory ? where : where.slice(0, where.lastIndexOf('/'));
      module.FS.mkdirTree(folder);
      if (!file.directory) module.FS.writeFile(where, file.bytes);
      module.FS.utime(where, file.modified, file.modified);
    }

    // PX shows every file of the drive; a page address with ?clock=
    // "YYYY-MM-DD HH:MM:SS" starts the DOS clock there.
    const args = [program, '--root', '/c'];
    const clock = new URLSearchParams(location.search).get('clock');
    if (clock) args.push('--clock', clock);
    if (program === 'px') args.push('--', '*.*');
    const argv = module._malloc(4 * (args.length + 1));
    args.forEach((arg, i) => {
      const size = module.lengthBytesUTF8(arg) + 1;
      const text = module._malloc(size);
      module.stringToUTF8(arg, text, size);
      module.HEAP32[(argv >> 2) + i] = text;
    });
    module.HEAP32[(argv >> 2) + args.length] = 0;

    const entry = { page, module, done: null };
    current = entry;
    pembrix.state = 'running';
    statusText.textContent = files === droppedFiles
      ? `${programs[program].name} on the files you gave (drive C:)`
      : `${programs[program].name}`;
    resize();
    entry.done = Promise.resolve(module.ccall('main', 'number', ['number', 'number'],
                                              [args.length, argv], { async: true }))
      .then(code => {
        if (current !== entry) return;
        pembrix.state = 'ended';
        pembrix.exitCode = code;
        speaker.set(0);
        statusText.textContent = `${programs[program].name} ended (exit code ${code}); ` +
                                 'press a key to start it again';
      }, error => {
        if (current !== entry) return;
        pembrix.state = 'failed';
        speaker.set(0);
        statusText.textContent = `${programs[program].name} stopped: ${error.message || error}`;
      });
  }

  function resize() {
    const ratio = window.devicePixelRatio || 1;
    const width = Math.max(1, Math.round(screen.clientWidth * ratio));
    const height = Math.max(1, Math.round(screen.clientHeight * ratio));
    if (screen.width !== width || screen.height !== height) {
      screen.width = width;
      screen.height = height;
    }
    if (current) current.page.push(Event.Exposed);
  }

  function toggleFullScreen() {
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    else document.getElementById('area').requestFullscreen().catch(() => {});
  }

  function modifiers(event) {
    let bits = 0;
    if (leftAlt && event.altKey) bits |= Modifier.LeftAlt;
    if (event.ctrlKey) bits |= Modifier.Ctrl;
    if (event.shiftKey) bits |= Modifier.Shift;
    if (event.getModifierState && event.getModifierState('NumLock')) bits |= Modifier.NumLock;
    return bits;
  }

  window.addEventListener('keydown', event => {
    if (event.code === 'AltLeft') leftAlt = true;
    // F11 is the browser's full screen; Alt-Enter puts the screen alone in
    // full screen, as in the window, and neither reaches the program.
    if (event.key === 'F11' || event.key === 'F12') return;
    event.preventDefault();
    speaker.start();
    if (event.key === 'Enter' && event.altKey) {
      if (!event.repeat) toggleFullScreen();
      return;
    }
    if (pembrix.state === 'ended') {
      start(pembrix.program);
      return;
    }
    if (current) current.page.push(Event.KeyDown, [modifiers(event)], event.code, event.key);
  });
  window.addEventListener('keyup', event => {
    if (event.code === 'AltLeft') leftAlt = false;
  });
  window.addEventListener('blur', () => { leftAlt = false; });

  function pointer(type, event) {
    if (!current) return;
    const ratio = screen.width / Math.max(1, screen.clientWidth);
    const numbers = [Math.round(event.offsetX * ratio), Math.round(event.offsetY * screen.height /
                     Math.max(1, screen.clientHeight)), screen.width, screen.height];
    // The browser's button numbers (0 left, 1 middle, 2 right) as bits.
    if (type !== Event.PointerMove) numbers.push([1, 4, 2][event.button] || 0, event.buttons & 7);
    current.page.push(type, numbers);
  }
  screen.addEventListener('mousemove', event => pointer(Event.PointerMove, event));
  screen.addEventListener('mousedown', event => { event.preventDefault(); pointer(Event.ButtonDown, event); });
  screen.addEventListener('mouseup', event => pointer(Event.ButtonUp, event));
  screen.addEventListener('contextmenu', event => event.preventDefault());
  new ResizeObserver(resize).observe(screen);

  // A path inside drive C: without empty, "." or ".." parts; null when
  // nothing is left.
  function drivePath(name) {
    const parts = name.split(/[\\/]/).filter(part => part !== '' && part !== '.' && part !== '..');
    return parts.length ? parts.join('/') : null;
  }

  // The files and folders of a ZIP pack: stored and deflated entries, each
  // with its time as DOS shows it (the pack keeps local DOS times; the
  // drive reads file times as the DOS time in UTC).
  async function zipEntries(bytes) {
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    let end = -1;
    for (let at = bytes.length - 22; at >= Math.max(0, bytes.length - 22 - 65535); --at) {
      if (view.getUint32(at, true) === 0x06054b50) { end = at; break; }
    }
    if (end < 0) throw new Error('not a ZIP pack');
    const entries = [];
    let at = view.getUint32(end + 16, true);
    for (let i = view.getUint16(end + 10, true); i > 0; --i) {
      if (at + 46 > bytes.length || view.getUint32(at, true) !== 0x02014b50) throw new Error('a damaged ZIP pack');
      const flags = view.getUint16(at + 8, true);
      const method = view.getUint16(at + 10, true);
      const time = view.getUint16(at + 12, true);
      const date = view.getUint16(at + 14, true);
      const size = view.getUint32(at + 20, true);
      const nameLength = view.getUint16(at + 28, true);
      const local = view.getUint32(at + 42, true);
      const rawName = bytes.subarray(at + 46, at + 46 + nameLength);
      at += 46 + nameLength + view.getUint16(at + 30, true) + view.getUint16(at + 32, true);
      const name = drivePath(flags & 0x800 ? new TextDecoder().decode(rawName)
                                           : String.fromCharCode(...rawName.map(c => (c < 128 ? c : 95))));
      if (!name) continue;
      const modified = Date.UTC(1980 + (date >> 9), ((date >> 5) & 15) - 1, date & 31,
                                time >> 11, (time >> 5) & 63, (time & 31) * 2);
      if (rawName[rawName.length - 1] === 47) {
        entries.push({ name, directory: true, modified });
        continue;
      }
      if (local + 30 > bytes.length) throw new Error('a damaged ZIP pack');
      const start = local + 30 + view.getUint16(local + 26, true) + view.getUint16(local + 28, true);
      const data = bytes.subarray(start, start + size);
      let content = null;
      if (method === 0) content = data.slice();
      else if (method === 8) {
        const stream = new Blob([data]).stream().pipeThrough(new DecompressionStream('deflate-raw'));
        content = new Uint8Array(await new Response(stream).arrayBuffer());
      }
      // Other methods are left out.
      if (content) entries.push({ name, bytes: content, modified });
    }
    return entries;
  }

  async function useFiles(fileList) {
    const files = [];
    try {
      for (const file of fileList) {
        const bytes = new Uint8Array(await file.arrayBuffer());
        if (/\.zip$/i.test(file.name)) files.push(...await zipEntries(bytes));
        else files.push({ name: drivePath(file.name) || 'FILE', bytes, modified: file.lastModified });
      }
    } catch (error) {
      statusText.textContent = `Cannot open the files: ${error.message}`;
      return;
    }
    if (files.length === 0) return;
    droppedFiles = files;
    start('px');
  }
  document.getElementById('files').addEventListener('change', event => useFiles(event.target.files));
  window.addEventListener('dragover', event => { event.preventDefault(); document.body.classList.add('dragging'); });
  window.addEventListener('dragleave', () => document.body.classList.remove('dragging'));
  window.addEventListener('drop', event => {
    event.preventDefault();
    document.body.classList.remove('dragging');
    useFiles(event.dataTransfer.files);
  });
  for (const id of Object.keys(programs)) {
    document.getElementById(id).addEventListener('click', event => { event.target.blur(); start(id); });
  }

  const wanted = new URLSearchParams(location.search).get('program');
  start(wanted in programs ? wanted : 'px');
})();
