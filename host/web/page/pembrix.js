// The page: starts PX or the reader on a fresh machine, queues their keys
// and pointer, shows their frames and sounds their speaker. Drive C: is in
// the module's memory: the sample art, or the files dropped or picked.
//
// Each program's code, its WebAssembly and its files are loaded the first
// time it starts, and over http(s) only: a page opened from disk (file:)
// takes the same things from scripts, the only thing a browser loads there.
'use strict';

(() => {
  // The event numbers the host reads (host/web/web_host.cpp).
  const Event = { KeyDown: 1, PointerMove: 2, ButtonDown: 3, ButtonUp: 4, Stop: 5, Exposed: 6 };
  const Modifier = { LeftAlt: 1, Ctrl: 2, Shift: 4, NumLock: 8 };
  // Drive C: is filled this many files at a time, the page taking its turn
  // in between.
  const kFilesPerTurn = 200;

  const $ = id => document.getElementById(id);
  const screen = $('screen');
  const textLayer = $('text');
  const frame = $('frame');
  const scaled = document.createElement('canvas');
  const statusText = $('status');
  const screenContext = screen.getContext('2d');
  const frameContext = frame.getContext('2d');
  const scaledContext = scaled.getContext('2d');
  const fromDisk = location.protocol === 'file:';

  // The state the page's tests look at.
  // tones: the speaker's frequencies as they changed (0: silent), with the
  // moments (performance.now()) in toneTimes; wakes: the program's timers
  // that ran out; keyTimes: when key events were queued.
  const pembrix = window.pembrix = {
    program: null, state: 'loading', exitCode: null, frames: 0, painted: 0, tones: [], toneTimes: [],
    wakes: 0, keyTimes: [], leftOut: [], packState: null,
    audio: () => speaker.context && speaker.context.state,
  };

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
      if (hertz !== this.hertz) {
        pembrix.tones.push(hertz);
        pembrix.toneTimes.push(performance.now());
      }
      this.hertz = hertz;
      if (!this.context) return;
      const now = this.context.currentTime;
      if (hertz > 0) this.oscillator.frequency.setValueAtTime(hertz, now);
      this.gain.gain.setValueAtTime(hertz > 0 ? 0.08 : 0, now);
    },
  };

  // The visible canvas is painted once per display frame at most, from the
  // last frame the program showed; a hidden page paints nothing.
  let paintPending = null;
  function paint() {
    const picture = paintPending;
    paintPending = null;
    if (!picture) return;
    const { width, height, x, y, pictureWidth, pictureHeight } = picture;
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
    pembrix.painted += 1;
  }

  // The text layer lies over the picture, a row of text on each row of
  // cells, the 80 columns stretched over its width.
  let textPlace = null;
  function placeText() {
    const rows = textLayer.textContent.split('\n').length - 1;
    if (!textPlace || rows <= 0) return;
    const [x, y, width, height] = textPlace;
    const scale = screen.clientWidth / Math.max(1, screen.width);
    const rowHeight = height * scale / rows;
    Object.assign(textLayer.style, { left: `${x * scale}px`, top: `${y * scale}px`, fontSize: `${rowHeight}px`,
                                     lineHeight: `${rowHeight}px`, transform: 'none' });
    const natural = textLayer.scrollWidth;
    if (natural > 0) textLayer.style.transform = `scaleX(${width * scale / natural})`;
  }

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
        const timer = setTimeout(() => { this.wake = null; pembrix.wakes += 1; resolve(); }, milliseconds);
        this.wake = () => { clearTimeout(timer); this.wake = null; resolve(); };
      });
    }
    sleep(milliseconds) {
      return new Promise(resolve => setTimeout(() => { pembrix.wakes += 1; resolve(); }, milliseconds));
    }
    hidden() { return document.hidden; }
    outputSize() { return [screen.width, screen.height]; }
    showPointer(shown) { screen.style.cursor = shown ? 'default' : 'none'; }
    showText(text) {
      if (this.stopped) return;
      textLayer.textContent = text;
      placeText();
    }
    setTitle(title) { if (!this.stopped) document.title = title; }
    tone(hertz) { if (!this.stopped) speaker.set(hertz); }
    showFrame(rgba, width, height, x, y, pictureWidth, pictureHeight) {
      if (this.stopped) return;
      if (frame.width !== width || frame.height !== height) {
        frame.width = width;
        frame.height = height;
      }
      // rgba is a view of the module's memory, copied here once.
      frameContext.putImageData(new ImageData(rgba, width, height), 0, 0);
      pembrix.frames += 1;
      if (!paintPending) requestAnimationFrame(paint);
      paintPending = { width, height, x, y, pictureWidth, pictureHeight };
      if (!textPlace || textPlace.join() !== [x, y, pictureWidth, pictureHeight, screen.width].join()) {
        textPlace = [x, y, pictureWidth, pictureHeight, screen.width];
        placeText();
      }
    }
  }

  // ---- Loading.

  const scripts = new Map();
  function loadScript(src) {
    if (!scripts.has(src)) {
      scripts.set(src, new Promise((resolve, reject) => {
        const script = document.createElement('script');
        script.src = src;
        script.onload = resolve;
        script.onerror = () => {
          scripts.delete(src);
          reject(new Error(`${src} did not load`));
        };
        document.head.append(script);
      }));
    }
    return scripts.get(src);
  }

  function fromBase64(text) {
    const binary = atob(text);
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
    return bytes;
  }

  // The compiled WebAssembly of a program: fetched and compiled as it
  // arrives, or from its script when the page was opened from disk.
  async function compile(program) {
    if (fromDisk) {
      await loadScript(`${program}.wasm.js`);
      return WebAssembly.compile(fromBase64(window.pembrixWasm[program]));
    }
    const url = `${program}.wasm`;
    try {
      return await WebAssembly.compileStreaming(fetch(url));
    } catch {
      // A server that sends another type than application/wasm.
      const response = await fetch(url);
      if (!response.ok) throw new Error(`${url}: ${response.status}`);
      return WebAssembly.compile(await response.arrayBuffer());
    }
  }

  const programs = {
    px: { factory: 'PembrixPx', name: 'PX', data: 'art' },
    reader: { factory: 'PembrixReader', name: 'The magazine', data: 'issue' },
  };
  // What a program needs, loaded at once; the same promises for every start.
  const loaded = {};
  function load(program) {
    if (!loaded[program]) {
      const { factory, data } = programs[program];
      loaded[program] = Promise.all([compile(program), loadScript(`${program}.js`), loadScript(`${data}.js`)])
        .then(([wasm]) => ({
          wasm, factory: window[factory],
          files: window.pembrixData[data].map(file => ({ name: file.name, modified: file.modified,
                                                         bytes: fromBase64(file.data) })),
        }), error => {
          delete loaded[program];
          throw error;
        });
    }
    return loaded[program];
  }

  let current = null;
  let droppedFiles = null;
  let leftAlt = false;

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

  const turn = () => new Promise(resolve => setTimeout(resolve, 0));

  // Drive C: in the module's memory; folders get their times after their
  // files went in.
  async function fillDrive(FS, files) {
    FS.mkdir('/c');
    const folders = [];
    for (let i = 0; i < files.length; ++i) {
      if (i > 0 && i % kFilesPerTurn === 0) await turn();
      const file = files[i];
      const where = `/c/${file.name}`;
      FS.mkdirTree(file.directory ? where : where.slice(0, where.lastIndexOf('/')));
      if (file.directory) {
        folders.push(file);
        continue;
      }
      FS.writeFile(where, file.bytes, { canOwn: false });
      FS.utime(where, file.modified, file.modified);
    }
    for (const folder of folders) FS.utime(`/c/${folder.name}`, folder.modified, folder.modified);
  }

  async function startNow(program) {
    await stop();
    for (const id of Object.keys(programs)) $(id).setAttribute('aria-pressed', String(id === program));
    pembrix.program = program;
    pembrix.state = 'loading';
    pembrix.exitCode = null;
    statusText.textContent = 'Loading\u2026';
    const page = new ProgramPage();
    const code = await load(program);
    const files = program === 'px' && droppedFiles ? droppedFiles : code.files;
    const module = await code.factory({
      pembrixPage: page,
      print: text => console.log(text),
      printErr: text => console.warn(text),
      instantiateWasm(imports, receive) {
        WebAssembly.instantiate(code.wasm, imports).then(instance => receive(instance, code.wasm));
        return {};
      },
    });
    await fillDrive(module.FS, files);

    // PX shows every file of the drive; a page address with ?clock=
    // "YYYY-MM-DD HH:MM:SS" starts the DOS clock there. The program judges
    // the clock as its own option: one it does not take is told on the page,
    // and the program runs on the browser's clock.
    const args = [program, '--root', '/c'];
    const clock = new URLSearchParams(location.search).get('clock');
    let clockRefused = '';
    if (clock !== null) {
      clockRefused = module.ccall('pembrix_option_error', 'string', ['string', 'string'], ['--clock', clock]);
      if (!clockRefused) args.push('--clock', clock);
    }
    pembrix.clockRefused = clockRefused;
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
    statusText.textContent = (files === droppedFiles
      ? `${programs[program].name} on the files you gave (drive C:)`
      : `${programs[program].name}`) +
      (clockRefused ? ` \u2014 on the browser's clock: the address's ?clock= is refused (${clockRefused})` : '');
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

  // ---- The screen, keys and pointer.

  // The canvas has a pixel for each of the screen's device pixels, so that
  // the picture stays sharp: it follows the element's size and the device
  // pixel ratio (a window moved to another screen, the page zoomed), in
  // device pixels where the browser tells them.
  let devicePixels = null;
  function resize() {
    const ratio = window.devicePixelRatio || 1;
    const width = Math.max(1, devicePixels ? devicePixels[0] : Math.round(screen.clientWidth * ratio));
    const height = Math.max(1, devicePixels ? devicePixels[1] : Math.round(screen.clientHeight * ratio));
    if (screen.width !== width || screen.height !== height) {
      screen.width = width;
      screen.height = height;
    }
    if (current) current.page.push(Event.Exposed);
  }
  const observer = new ResizeObserver(([entry]) => {
    const box = entry.devicePixelContentBoxSize && entry.devicePixelContentBoxSize[0];
    devicePixels = box ? [box.inlineSize, box.blockSize] : null;
    resize();
  });
  try {
    observer.observe(screen, { box: 'device-pixel-content-box' });
  } catch {
    observer.observe(screen);
  }
  // A change of the ratio alone may change no size the observer sees: the
  // query for the ratio in force says when it ends.
  (function watchRatio() {
    matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`).addEventListener('change', () => {
      devicePixels = null;
      resize();
      watchRatio();
    }, { once: true });
  })();
  // Shown again, the screen is drawn whole.
  document.addEventListener('visibilitychange', () => {
    if (!document.hidden && current) current.page.push(Event.Exposed);
  });

  function toggleFullScreen() {
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    else $('area').requestFullscreen().catch(() => {});
  }

  function modifiers(event) {
    let bits = 0;
    if (leftAlt && event.altKey) bits |= Modifier.LeftAlt;
    if (event.ctrlKey) bits |= Modifier.Ctrl;
    if (event.shiftKey) bits |= Modifier.Shift;
    if (event.getModifierState && event.getModifierState('NumLock')) bits |= Modifier.NumLock;
    return bits;
  }

  // A key for the program; a key pressed when it has ended starts it again.
  function giveKey(bits, code, key) {
    speaker.start();
    if (pembrix.state === 'ended') {
      start(pembrix.program);
      return;
    }
    pembrix.keyTimes.push(performance.now());
    if (current) current.page.push(Event.KeyDown, [bits], code, key);
  }

  const toolbar = () => [...$('bar').querySelectorAll('button')].filter(button => !button.hidden);
  const screenHasKeys = target => !target || target === screen || target === document.body ||
                                  target === document.documentElement;

  window.addEventListener('keydown', event => {
    if (event.code === 'AltLeft') leftAlt = true;
    // The toolbar, the key strip and the notes take their keys as any page
    // does; Escape there gives the keys back to the screen.
    if (!screenHasKeys(event.target)) {
      if (event.key === 'Escape' && event.target.id !== 'type') {
        event.preventDefault();
        screen.focus();
      }
      return;
    }
    // F11 is the browser's full screen; Alt-Enter puts the screen alone in
    // full screen, as in the window, and neither reaches the program. Tab
    // (which neither program takes) goes to the toolbar.
    if (event.key === 'F11' || event.key === 'F12') return;
    // The screen's text selected: the browser copies it.
    if ((event.ctrlKey || event.metaKey) && /^[cC]$/.test(event.key) && String(window.getSelection())) return;
    event.preventDefault();
    if (event.key === 'Tab' && !event.altKey && !event.ctrlKey) {
      const buttons = toolbar();
      buttons[event.shiftKey ? buttons.length - 1 : 0].focus();
      return;
    }
    if (event.key === 'Enter' && event.altKey) {
      if (!event.repeat) toggleFullScreen();
      return;
    }
    giveKey(modifiers(event), event.code, event.key);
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
  screen.addEventListener('mousedown', event => {
    event.preventDefault();
    screen.focus();
    pointer(Event.ButtonDown, event);
  });
  screen.addEventListener('mouseup', event => pointer(Event.ButtonUp, event));
  screen.addEventListener('contextmenu', event => event.preventDefault());

  // Text: the mouse selects the screen's text instead of reaching the
  // program, until pressed again.
  $('text-shown').addEventListener('click', () => {
    const selecting = !document.body.classList.contains('selecting');
    document.body.classList.toggle('selecting', selecting);
    $('text-shown').setAttribute('aria-pressed', String(selecting));
    if (!selecting) window.getSelection().removeAllRanges();
    screen.focus();
  });

  // The key strip: keys a phone's keyboard lacks, and a line to type into.
  const keys = $('keys');
  const touch = matchMedia('(pointer: coarse)').matches || navigator.maxTouchPoints > 0;
  function showKeys(shown) {
    keys.hidden = !shown;
    $('keys-shown').setAttribute('aria-pressed', String(shown));
  }
  showKeys(touch);
  $('keys-shown').addEventListener('click', () => {
    showKeys(keys.hidden);
    screen.focus();
  });
  for (const button of keys.querySelectorAll('button')) {
    // The button takes no focus, so that a phone's keyboard stays as it is.
    button.addEventListener('pointerdown', event => event.preventDefault());
    button.addEventListener('click', () => {
      const { key, code, alt } = button.dataset;
      giveKey(alt ? Modifier.LeftAlt : 0, code || key, key);
    });
  }
  const typed = $('type');
  typed.addEventListener('beforeinput', event => {
    event.preventDefault();
    if (event.inputType === 'insertText' || event.inputType === 'insertReplacementText' ||
        event.inputType === 'insertFromPaste') {
      const text = event.data ?? (event.dataTransfer && event.dataTransfer.getData('text/plain')) ?? '';
      for (const character of text) giveKey(0, '', character);
    } else if (event.inputType === 'insertLineBreak' || event.inputType === 'insertParagraph') {
      giveKey(0, 'Enter', 'Enter');
    } else if (event.inputType === 'deleteContentBackward') {
      giveKey(0, 'Backspace', 'Backspace');
    }
  });
  typed.addEventListener('keydown', event => {
    // Keys without text (a hardware keyboard's Enter, Escape, arrows).
    if (event.key.length > 1 && event.key !== 'Unidentified' && event.key !== 'Process' &&
        event.key !== 'Backspace' && !event.isComposing) {
      if (event.key === 'Tab') return;
      event.preventDefault();
      giveKey(modifiers(event), event.code || event.key, event.key);
    }
  });

  // ---- Files and packs.

  // Whether a file is a pack, by the native reader's rules (its first 4096
  // bytes, its ISO 9660 volume descriptor at 32769, else its name), asked
  // of its own small module (kind.js, kind.wasm), loaded once.
  let kindModule = null;
  async function isPack(file) {
    kindModule = kindModule || Promise.all([compile('kind'), loadScript('kind.js')]).then(([wasm]) =>
      window.PembrixKind({
        instantiateWasm(imports, receive) {
          WebAssembly.instantiate(wasm, imports).then(instance => receive(instance, wasm));
          return {};
        },
      })).catch(error => {
      kindModule = null;
      throw error;
    });
    const kind = await kindModule;
    const [head, iso] = await Promise.all([file.slice(0, 4096), file.slice(0x8001, 0x8006)]
      .map(async part => new Uint8Array(await part.arrayBuffer())));
    const at = kind._malloc(head.length + iso.length + 1);
    kind.HEAPU8.set(head, at);
    kind.HEAPU8.set(iso, at + head.length);
    try {
      return kind.ccall('pembrix_is_pack', 'number', ['number', 'number', 'number', 'number', 'string'],
                        [at, head.length, at + head.length, iso.length === 5 ? 5 : 0, file.name]) === 1;
    } finally {
      kind._free(at);
    }
  }

  // The pack reader's worker (page/packs.js), started for each pack, and
  // its WebAssembly, compiled here once: over http(s) the worker is its
  // script, which loads the reader's own and its decoders' when it needs
  // them; from disk, where a worker starts only from a blob and fetches
  // nothing, one script carries them all, and the decoders' WebAssembly is
  // compiled here too.
  const kDecoders = ['unzip', '7zz', 'nomarch'];
  const packCode = {};
  async function packWorker() {
    const wanted = fromDisk ? ['pack', ...kDecoders] : ['pack'];
    packCode.wasm = packCode.wasm || Promise.all(wanted.map(compile)).catch(error => {
      delete packCode.wasm;
      throw error;
    });
    const [pack, ...decoders] = await packCode.wasm;
    const wasm = { pack, decoders: fromDisk ? Object.fromEntries(kDecoders.map((name, i) => [name, decoders[i]])) : null };
    if (!fromDisk) return { worker: new Worker('packs.js'), wasm };
    await loadScript('packs.worker.js');
    const source = URL.createObjectURL(new Blob([window.pembrixWorker], { type: 'text/javascript' }));
    const worker = new Worker(source);
    URL.revokeObjectURL(source);
    return { worker, wasm };
  }

  // One pack at a time: a new one ends the reading of the last.
  let cancelPack = null;
  // Reads a pack whole: { files: [{ name, bytes, modified, directory }],
  // leftOut: [{ name, reason, archive }] }.
  async function readPack(file, onProgress) {
    if (cancelPack) cancelPack();
    let cancelled = false;
    cancelPack = () => { cancelled = true; };
    const { worker, wasm } = await packWorker();
    if (cancelled) {
      worker.terminate();
      throw new Error('another pack was given');
    }
    return new Promise((resolve, reject) => {
      const finish = () => {
        worker.terminate();
        if (cancelPack === cancel) cancelPack = null;
      };
      const cancel = cancelPack = () => {
        finish();
        reject(new Error('another pack was given'));
      };
      const files = [];
      worker.onmessage = ({ data }) => {
        if (data.type === 'progress') {
          onProgress(data);
        } else if (data.type === 'files') {
          for (const member of data.files) files.push(member);
        } else {
          finish();
          if (data.type === 'done') resolve({ files, leftOut: data.leftOut });
          else reject(new Error(data.message));
        }
      };
      worker.onerror = event => {
        event.preventDefault();
        finish();
        reject(new Error(event.message || 'the pack reader stopped'));
      };
      worker.postMessage({ file, wasm });
    });
  }

  function showNotes(title, lines) {
    $('notes').hidden = lines.length === 0;
    $('notes-title').textContent = title;
    const kShown = 200;
    $('notes-text').textContent = lines.slice(0, kShown).join('\n') +
      (lines.length > kShown ? `\n\u2026 and ${lines.length - kShown} more` : '');
  }
  $('notes-close').addEventListener('click', () => {
    $('notes').hidden = true;
    screen.focus();
  });

  // A name for drive C: from a loose file's name.
  function looseName(name) {
    const parts = name.split(/[\\/]/).filter(part => part !== '' && part !== '.' && part !== '..');
    return parts.length ? parts[parts.length - 1] : 'FILE';
  }

  let reading = 0;
  async function useFiles(fileList) {
    const reader = ++reading;
    const files = [];
    const leftOut = [];
    // What each name of drive C: is so far: 'file' or 'folder'; a folder of
    // two packs is one folder.
    const taken = new Map();
    pembrix.packState = 'reading';
    pembrix.packListing = [];
    try {
      for (const file of fileList) {
        if (!await isPack(file)) {
          const name = looseName(file.name);
          if (taken.has(name)) leftOut.push({ name: file.name, reason: 'its name is there twice' });
          else files.push({ name, bytes: new Uint8Array(await file.arrayBuffer()), modified: file.lastModified });
          taken.set(name, 'file');
          continue;
        }
        statusText.textContent = `Reading ${file.name}\u2026`;
        const result = await readPack(file, progress => {
          if (reader !== reading) return;
          statusText.textContent = `Reading ${file.name}: member ${progress.member} of ${progress.members}, ` +
                                   `${(progress.bytes / 1048576).toFixed(1)} MB unpacked\u2026`;
        }).catch(error => {
          throw new Error(`${file.name}: ${error.message}`);
        });
        if (reader !== reading) return;
        // What the reader gave, for the page's test to set beside a native
        // run.
        pembrix.packListing.push({ pack: file.name, members: result.files.map(({ name, directory, modified, bytes }) =>
          ({ name, directory, modified, size: bytes ? bytes.length : 0 })), leftOut: result.leftOut });
        for (const member of result.files) {
          const kind = member.directory ? 'folder' : 'file';
          if (taken.has(member.name)) {
            if (kind === 'folder' && taken.get(member.name) === 'folder') continue;
            leftOut.push({ name: `${file.name}: ${member.name}`, reason: 'its name is there twice' });
            continue;
          }
          taken.set(member.name, kind);
          files.push(member);
        }
        for (const note of result.leftOut) {
          leftOut.push(note.archive ? { name: file.name, reason: note.reason, archive: true }
                                    : { name: `${file.name}: ${note.name}`, reason: note.reason });
        }
      }
    } catch (error) {
      if (reader !== reading) return;
      pembrix.packState = 'failed';
      statusText.textContent = `Cannot open the files: ${error.message}`;
      return;
    }
    if (reader !== reading) return;
    pembrix.leftOut = leftOut;
    pembrix.packState = 'read';
    const members = leftOut.filter(note => !note.archive).length;
    showNotes(members === 1 ? 'One member was left out:' : `${members} members were left out:`,
              leftOut.map(note => `${note.name} \u2014 ${note.reason}`));
    if (!files.some(file => !file.directory)) {
      statusText.textContent = 'No file to show in what you gave';
      return;
    }
    droppedFiles = files;
    $('sample').hidden = false;
    await start('px');
    if (leftOut.length && pembrix.state === 'running') {
      statusText.textContent += ` \u2014 ${leftOut.length} left out`;
    }
  }
  $('open').addEventListener('click', () => $('files').click());
  $('files').addEventListener('change', event => {
    useFiles([...event.target.files]);
    event.target.value = '';
    screen.focus();
  });
  $('sample').addEventListener('click', () => {
    droppedFiles = null;
    ++reading;
    if (cancelPack) cancelPack();
    $('sample').hidden = true;
    showNotes('', []);
    start('px');
    screen.focus();
  });
  window.addEventListener('dragover', event => { event.preventDefault(); document.body.classList.add('dragging'); });
  window.addEventListener('dragleave', () => document.body.classList.remove('dragging'));
  window.addEventListener('drop', event => {
    event.preventDefault();
    document.body.classList.remove('dragging');
    useFiles([...event.dataTransfer.files]);
  });
  for (const id of Object.keys(programs)) {
    $(id).addEventListener('click', () => {
      start(id);
      screen.focus();
    });
  }

  // ?pack=ADDRESS: a pack (or a piece) of this site, fetched and read as a
  // dropped one, so that a page of the site can link to it. Another site's
  // address, and any from a page opened from disk, is refused with the
  // reason, and PX starts on the sample art.
  async function packFromAddress(address) {
    let url = null;
    try {
      url = new URL(address, location.href);
    } catch {
      // Told below.
    }
    let refused = null;
    if (fromDisk) refused = 'a page opened from disk fetches nothing';
    else if (!url || url.origin !== location.origin) refused = 'it is no address of this site';
    let response = null;
    if (!refused) {
      response = await fetch(url).catch(error => ({ ok: false, status: error.message }));
      if (!response.ok) refused = `${url.pathname}: ${response.status}`;
    }
    if (refused) {
      await start('px');
      statusText.textContent += ` \u2014 ?pack= is refused (${refused})`;
      return;
    }
    const name = decodeURIComponent(url.pathname.slice(url.pathname.lastIndexOf('/') + 1)) || 'PACK';
    const modified = Date.parse(response.headers.get('Last-Modified') || '');
    await useFiles([new File([await response.blob()], name,
                             { lastModified: Number.isNaN(modified) ? Date.now() : modified })]);
    // A pack that cannot be read leaves PX on the sample art, with the
    // reason.
    if (!current) {
      const why = statusText.textContent;
      await start('px');
      statusText.textContent += ` \u2014 ${why}`;
    }
  }

  // ?program= names one of the page's programs, or PX starts.
  const address = new URLSearchParams(location.search);
  const wanted = address.get('program');
  if (address.has('pack') && wanted !== 'reader') packFromAddress(address.get('pack'));
  else start(Object.hasOwn(programs, wanted) ? wanted : 'px');
  screen.focus();
})();
