// The page's pack reader, in a worker of its own: the native pack reader
// compiled to WebAssembly (pack.js, pack.wasm; host/web/packs/) reads the
// dropped pack where it lies (the file is mounted, not copied) and unpacks
// every member. The decoders that the native reader runs as programs of
// their own (Info-ZIP's unzip, 7-Zip's 7zz, nomarch) are compiled the same
// way (NAME.js, NAME.wasm) and run here, a fresh instance for every run,
// loaded the first time one is wanted. The page starts this worker only
// when a pack is given (page/pembrix.js).
//
//   in:  { file, wasm }   wasm: { pack, decoders }, compiled by the page;
//                         decoders (by program name) only for a page
//                         opened from disk, where the worker fetches nothing
//   out: { type: 'progress', member, members, bytes }
//        { type: 'files', files: [{ name, directory, modified, bytes }] }
//        { type: 'done', leftOut: [{ name, reason, archive }] }
//        { type: 'failed', message }
'use strict';

// Over http(s) the worker is this script alone; from disk the page joins
// the scripts into one.
if (typeof PembrixPack === 'undefined') importScripts('pack.js');

(() => {
  // Members go to the page in batches, with their bytes handed over.
  const kFilesPerMessage = 200;
  const kProgressInterval_ms = 100;

  // Runs a decoder compiled to WebAssembly (its factory, from its script)
  // as the native reader runs its program: with the options given and the
  // archive as a file of its own, in a fresh instance; what it writes is
  // kept up to most bytes, for take(). It is stopped there, and once its
  // seconds are up, looked at every 64 KB it writes (status 124, as
  // timeout(1)).
  function decoderRunner(factory, wasm) {
    class Stop {}
    class Late {}
    let output = new Uint8Array(0);
    let status = 0;
    return {
      run(options, archive, most, seconds) {
        let buffer = new Uint8Array(65536);
        let length = 0;
        const deadline = Date.now() + seconds * 1000;
        const module = {
          instantiateWasm(imports, receive) {
            const instance = new WebAssembly.Instance(wasm, imports);
            receive(instance, wasm);
            return instance.exports;
          },
          stdout(byte) {
            if (byte === null) return;
            if (length >= most) throw new Stop();
            if ((length & 0xFFFF) === 0 && length > 0 && Date.now() > deadline) throw new Late();
            if (length === buffer.length) {
              const grown = new Uint8Array(buffer.length * 2);
              grown.set(buffer);
              buffer = grown;
            }
            buffer[length++] = byte;
          },
          stderr() {},
          print() {},
          printErr() {},
        };
        try {
          // The instance is made at once (instantiateWasm above), so the
          // module is ready when the factory returns.
          factory(module);
          module.FS.writeFile('/archive', archive);
          status = module.callMain([...options, '/archive']);
        } catch (error) {
          status = error instanceof Stop ? 128 : error instanceof Late ? 124 : 1;
        }
        output = buffer.subarray(0, length);
        return length;
      },
      take(heap, into) {
        heap.set(output, into);
        output = new Uint8Array(0);
        return status;
      },
    };
  }

  // The runner of a decoder, by its program's name: its script (NAME.js,
  // whose factory is PembrixName) and its WebAssembly loaded now (the
  // reader waits for it, in this worker alone); null when the page has no
  // such decoder or it cannot be loaded.
  function loadDecoder(program, given) {
    if (!/^[a-z0-9]+$/.test(program)) return null;
    const factory = `Pembrix${program[0].toUpperCase()}${program.slice(1)}`;
    try {
      if (typeof self[factory] === 'undefined') importScripts(`${program}.js`);
      let wasm = given && given[program];
      if (!wasm) {
        const request = new XMLHttpRequest();
        request.open('GET', `${program}.wasm`, false);
        request.responseType = 'arraybuffer';
        request.send();
        if (request.status !== 200) return null;
        wasm = new WebAssembly.Module(request.response);
      }
      return decoderRunner(self[factory], wasm);
    } catch {
      return null;
    }
  }

  async function read(file, { pack: packWasm, decoders: givenDecoders }) {
    const decoders = new Map();
    let running = null;
    let files = [];
    let transfers = [];
    let lastProgress = 0;
    const leftOut = [];
    let failure = null;
    const send = () => {
      if (!files.length) return;
      postMessage({ type: 'files', files }, transfers);
      files = [];
      transfers = [];
    };
    const module = await PembrixPack({
      instantiateWasm(imports, receive) {
        WebAssembly.instantiate(packWasm, imports).then(instance => receive(instance, packWasm));
        return {};
      },
      print() {},
      printErr() {},
      // A decoder the page does not have ends as a program that is not
      // there does (127).
      pembrixDecode(program, options, archive, most, seconds) {
        if (!decoders.has(program)) decoders.set(program, loadDecoder(program, givenDecoders));
        running = decoders.get(program);
        return running ? running.run(options, archive, most, seconds) : 0;
      },
      pembrixDecoded: (heap, into) => (running ? running.take(heap, into) : 127),
      pembrixPack: {
        // modified: seconds since 1970 of the member's local time, as the
        // drive takes times.
        member(name, directory, modified, bytes) {
          files.push({ name, directory, modified: modified * 1000, bytes: directory ? null : bytes });
          if (!directory) transfers.push(bytes.buffer);
          if (files.length >= kFilesPerMessage) send();
        },
        leftOut(name, reason, archive) { leftOut.push({ name, reason, archive }); },
        progress(member, members, bytes) {
          const now = Date.now();
          if (now - lastProgress < kProgressInterval_ms) return;
          lastProgress = now;
          send();
          postMessage({ type: 'progress', member: member + 1, members, bytes });
        },
        failed(message) { failure = message; },
      },
    });
    module.FS.mkdir('/pack');
    module.FS.mount(module.FS.filesystems.WORKERFS, { files: [file] }, '/pack');
    module.ccall('pembrix_unpack', 'number', ['string'], [`/pack/${file.name}`]);
    if (failure !== null) throw new Error(failure);
    send();
    return leftOut;
  }

  onmessage = ({ data }) => {
    read(data.file, data.wasm).then(leftOut => postMessage({ type: 'done', leftOut }),
                                    error => postMessage({ type: 'failed', message: error.message || String(error) }));
  };
})();
