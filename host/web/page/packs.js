// Art packs (ZIP archives) read for the page, off its thread: a worker
// reads the pack's directory and unpacks the members one by one, each
// judged alone. A member is left out, with a reason, when its path leads
// out of the pack, it is encrypted, packed with a method other than stored
// or deflated, its name is there twice, a file stands where its folder
// would be, or its data is damaged (it does not inflate, its size or CRC-32
// is not the directory's); and once it would unpack beyond the limits,
// counted from what is actually produced. The page loads this script only
// when a pack is given.
//
//   PembrixPacks.read(file, onProgress)
//     -> { files: [{ name, bytes, modified, directory }], leftOut: [{ name, reason }] }
'use strict';

// The worker's code; it runs from a blob, so that a page opened from disk
// can start it too.
function pembrixPackWorker() {
  // Limits against packs that unpack to far more than they hold; the drive
  // lives in the page's memory.
  const kLimits = {
    members: 65536,
    memberBytes: 128 * 1048576,
    totalBytes: 256 * 1048576,
    // unpacked : packed, for members that unpack to more than 1 MiB
    ratio: 1000,
    ratioFrom: 1048576,
  };
  const kProgressInterval_ms = 100;
  const kFilesPerMessage = 500;
  const kInflatePiece = 65536;

  // Code page 437 from 80h on: names not flagged as UTF-8.
  const kCp437 = '\u00c7\u00fc\u00e9\u00e2\u00e4\u00e0\u00e5\u00e7\u00ea\u00eb\u00e8\u00ef\u00ee\u00ec\u00c4\u00c5' +
    '\u00c9\u00e6\u00c6\u00f4\u00f6\u00f2\u00fb\u00f9\u00ff\u00d6\u00dc\u00a2\u00a3\u00a5\u20a7\u0192' +
    '\u00e1\u00ed\u00f3\u00fa\u00f1\u00d1\u00aa\u00ba\u00bf\u2310\u00ac\u00bd\u00bc\u00a1\u00ab\u00bb' +
    '\u2591\u2592\u2593\u2502\u2524\u2561\u2562\u2556\u2555\u2563\u2551\u2557\u255d\u255c\u255b\u2510' +
    '\u2514\u2534\u252c\u251c\u2500\u253c\u255e\u255f\u255a\u2554\u2569\u2566\u2560\u2550\u256c\u2567' +
    '\u2568\u2564\u2565\u2559\u2558\u2552\u2553\u256b\u256a\u2518\u250c\u2588\u2584\u258c\u2590\u2580' +
    '\u03b1\u00df\u0393\u03c0\u03a3\u03c3\u00b5\u03c4\u03a6\u0398\u03a9\u03b4\u221e\u03c6\u03b5\u2229' +
    '\u2261\u00b1\u2265\u2264\u2320\u2321\u00f7\u2248\u00b0\u2219\u00b7\u221a\u207f\u00b2\u25a0\u00a0';

  const crcTable = new Int32Array(256);
  for (let n = 0; n < 256; ++n) {
    let c = n;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
    crcTable[n] = c;
  }
  function crc32(crc, bytes) {
    let c = ~crc;
    for (let i = 0; i < bytes.length; ++i) c = crcTable[(c ^ bytes[i]) & 0xFF] ^ (c >>> 8);
    return ~c >>> 0;
  }

  class Refused extends Error {}

  function decodeName(raw, utf8) {
    if (utf8) return new TextDecoder().decode(raw);
    let name = '';
    for (const byte of raw) name += byte < 0x80 ? String.fromCharCode(byte) : kCp437[byte - 0x80];
    return name;
  }
  // Control characters shown as "?" in the notes.
  const printable = name => name.replace(/[\u0000-\u001f\u007f]/g, '?');

  // The parts of a member's name ("/" or "\" between them), or null when
  // the name leads out of the pack: absolute, with a drive letter, or with
  // a ".." part.
  function nameParts(name) {
    if (name === '' || name[0] === '/' || name[0] === '\\' || name[1] === ':') return null;
    const parts = [];
    for (const part of name.split(/[\\/]/)) {
      if (part === '..') return null;
      if (part !== '' && part !== '.') parts.push(part);
    }
    return parts;
  }

  // The end of the central directory, with the ZIP64 record's counts when
  // there is one.
  function directoryEnd(view) {
    const length = view.byteLength;
    for (let at = length - 22; at >= Math.max(0, length - 22 - 65535); --at) {
      if (view.getUint32(at, true) !== 0x06054b50) continue;
      let count = view.getUint16(at + 10, true);
      let size = view.getUint32(at + 12, true);
      let offset = view.getUint32(at + 16, true);
      if (at >= 20 && view.getUint32(at - 20, true) === 0x07064b50) {
        const record = Number(view.getBigUint64(at - 12, true));
        if (record + 56 > length || view.getUint32(record, true) !== 0x06064b50) {
          throw new Refused('its ZIP64 directory record is damaged');
        }
        count = Number(view.getBigUint64(record + 32, true));
        size = Number(view.getBigUint64(record + 40, true));
        offset = Number(view.getBigUint64(record + 48, true));
      }
      return { count, size, offset };
    }
    throw new Refused('not a ZIP pack');
  }

  // The directory's entries; an entry that cannot be read ends the list,
  // and how many were not read is told.
  function entries(view, bytes, end) {
    const list = [];
    let at = end.offset;
    for (let index = 0; index < end.count; ++index) {
      if (at + 46 > bytes.length || view.getUint32(at, true) !== 0x02014b50) {
        return { list, unread: end.count - index };
      }
      const nameLength = view.getUint16(at + 28, true);
      const extraLength = view.getUint16(at + 30, true);
      const next = at + 46 + nameLength + extraLength + view.getUint16(at + 32, true);
      if (next > bytes.length) return { list, unread: end.count - index };
      const entry = {
        index,
        flags: view.getUint16(at + 8, true),
        method: view.getUint16(at + 10, true),
        time: view.getUint16(at + 12, true),
        date: view.getUint16(at + 14, true),
        crc: view.getUint32(at + 16, true),
        packed: view.getUint32(at + 20, true),
        size: view.getUint32(at + 24, true),
        local: view.getUint32(at + 42, true),
        raw: bytes.subarray(at + 46, at + 46 + nameLength),
      };
      // The ZIP64 extra field holds the values that do not fit, in order.
      for (let extra = at + 46 + nameLength; extra + 4 <= at + 46 + nameLength + extraLength;) {
        const id = view.getUint16(extra, true);
        const length = view.getUint16(extra + 2, true);
        if (id === 0x0001) {
          let field = extra + 4;
          for (const key of ['size', 'packed', 'local']) {
            if (entry[key] !== 0xFFFFFFFF || field + 8 > extra + 4 + length) continue;
            entry[key] = Number(view.getBigUint64(field, true));
            field += 8;
          }
        }
        extra += 4 + length;
      }
      list.push(entry);
      at = next;
    }
    return { list, unread: 0 };
  }

  // Local DOS time as drive C: reads it (host times are DOS times in UTC).
  const dosTime = (date, time) => Date.UTC(1980 + (date >> 9), ((date >> 5) & 15) - 1, date & 31,
                                           time >> 11, (time >> 5) & 63, (time & 31) * 2);

  const megabytes = bytes => `${Math.round(bytes / 1048576)} MB`;

  // A member's data, or a reason it is left out; budget.left is what all
  // members may still unpack to.
  async function unpack(bytes, view, entry, budget) {
    const at = entry.local;
    if (at + 30 > bytes.length || view.getUint32(at, true) !== 0x04034b50) {
      return { reason: 'its data is damaged (no local header)' };
    }
    const start = at + 30 + view.getUint16(at + 26, true) + view.getUint16(at + 28, true);
    if (start + entry.packed > bytes.length) return { reason: 'its data is damaged (the pack is cut short)' };
    const data = bytes.subarray(start, start + entry.packed);
    if (budget.left === 0) return { reason: `the pack unpacks to more than ${megabytes(kLimits.totalBytes)}` };
    // A member left out gives back what it took of the total: it keeps
    // nothing, so it must not keep the members after it out.
    const before = budget.left;
    const leftOut = why => {
      budget.left = before;
      return { reason: why };
    };
    const chunks = [];
    let produced = 0;
    let reason = null;
    // Each piece that comes out is counted before it is kept; the CRC is
    // checked once the member is whole within the limits.
    const take = chunk => {
      produced += chunk.length;
      const over = produced > budget.left;
      budget.left = Math.max(0, budget.left - chunk.length);
      if (produced > kLimits.memberBytes) {
        reason = `it unpacks to more than ${megabytes(kLimits.memberBytes)}`;
      } else if (produced > kLimits.ratioFrom && produced > kLimits.ratio * Math.max(1, entry.packed)) {
        reason = `it unpacks to more than ${kLimits.ratio} times its packed size`;
      } else if (over) {
        reason = `the pack unpacks to more than ${megabytes(kLimits.totalBytes)}`;
      } else if (produced > entry.size) {
        reason = 'its data is damaged (longer than its entry says)';
      }
      if (reason) return false;
      chunks.push(chunk);
      return true;
    };
    if (entry.method === 0) {
      take(data.slice());
    } else {
      const inflate = new DecompressionStream('deflate-raw');
      const writer = inflate.writable.getWriter();
      // The packed data goes in a piece at a time, as it is taken out; a
      // damaged stream fails the read below as well.
      (async () => {
        for (let at = 0; at < data.length; at += kInflatePiece) {
          await writer.ready;
          await writer.write(data.subarray(at, at + kInflatePiece));
        }
        await writer.close();
      })().catch(() => {});
      const reader = inflate.readable.getReader();
      try {
        for (;;) {
          const { done, value } = await reader.read();
          if (done) break;
          if (!take(value)) {
            reader.cancel().catch(() => {});
            break;
          }
        }
      } catch {
        reason = reason || 'its data is damaged (it does not inflate)';
      }
    }
    if (reason) return leftOut(reason);
    if (produced !== entry.size) return leftOut('its data is damaged (shorter than its entry says)');
    const crc = chunks.reduce((sum, chunk) => crc32(sum, chunk), 0);
    if (crc !== entry.crc) return leftOut('its data is damaged (CRC error)');
    if (chunks.length === 1 && chunks[0].byteOffset === 0 && chunks[0].byteLength === chunks[0].buffer.byteLength) {
      return { bytes: chunks[0] };
    }
    const whole = new Uint8Array(produced);
    let offset = 0;
    for (const chunk of chunks) {
      whole.set(chunk, offset);
      offset += chunk.length;
    }
    return { bytes: whole };
  }

  async function readPack(file) {
    const bytes = new Uint8Array(await file.arrayBuffer());
    const modified = file.lastModified;
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    const end = directoryEnd(view);
    if (end.count > kLimits.members) {
      throw new Refused(`more members than a drive can hold (${end.count}; at most ${kLimits.members})`);
    }
    const { list, unread } = entries(view, bytes, end);
    const files = [];
    const leftOut = [];
    // What each path of the drive is: 'file' or 'folder'.
    const taken = new Map();
    const budget = { left: kLimits.totalBytes };
    let lastProgress = Date.now();
    for (const entry of list) {
      if (Date.now() - lastProgress >= kProgressInterval_ms) {
        lastProgress = Date.now();
        postMessage({ type: 'progress', member: entry.index + 1, members: end.count,
                      bytes: kLimits.totalBytes - budget.left });
      }
      const name = decodeName(entry.raw, (entry.flags & 0x800) !== 0);
      const leave = reason => leftOut.push({ name: printable(name), reason });
      const parts = nameParts(name);
      if (!parts) {
        leave('its path leads out of the archive');
        continue;
      }
      if (parts.length === 0) continue;
      const folder = name.endsWith('/') || name.endsWith('\\');
      const folders = folder ? parts.length : parts.length - 1;
      let blocked = false;
      for (let i = 1; i <= folders && !blocked; ++i) blocked = taken.get(parts.slice(0, i).join('/')) === 'file';
      if (blocked) {
        leave('a file of the archive stands where its folder would be');
        continue;
      }
      const path = parts.join('/');
      const stamp = dosTime(entry.date, entry.time);
      if (folder) {
        for (let i = 1; i <= folders; ++i) taken.set(parts.slice(0, i).join('/'), 'folder');
        files.push({ name: path, directory: true, modified: stamp });
        continue;
      }
      if ((entry.flags & 1) !== 0 || entry.method === 99) {
        leave('it is encrypted');
        continue;
      }
      if (entry.method !== 0 && entry.method !== 8) {
        leave('it is packed with a method this program cannot unpack');
        continue;
      }
      if (taken.has(path)) {
        leave('its name is there twice');
        continue;
      }
      const result = await unpack(bytes, view, entry, budget);
      if (result.reason) {
        leave(result.reason);
        continue;
      }
      for (let i = 1; i <= folders; ++i) taken.set(parts.slice(0, i).join('/'), 'folder');
      taken.set(path, 'file');
      files.push({ name: path, bytes: result.bytes, modified: stamp });
    }
    if (unread > 0) {
      leftOut.push({ name: `members ${list.length + 1} to ${end.count}`,
                     reason: 'the pack\u2019s directory is damaged there' });
    }
    // Folders that no member names take the pack's time.
    const named = new Set(files.filter(file => file.directory).map(file => file.name));
    for (const [path, kind] of taken) {
      if (kind === 'folder' && !named.has(path)) files.push({ name: path, directory: true, modified });
    }
    return { files, leftOut };
  }

  onmessage = async ({ data }) => {
    try {
      const result = await readPack(data.file);
      // The files in batches, so that the page takes them a few at a time.
      for (let at = 0; at < result.files.length; at += kFilesPerMessage) {
        const files = result.files.slice(at, at + kFilesPerMessage);
        postMessage({ type: 'files', files }, files.filter(file => file.bytes).map(file => file.bytes.buffer));
      }
      postMessage({ type: 'done', leftOut: result.leftOut });
    } catch (error) {
      postMessage({ type: 'failed', message: error instanceof Refused ? error.message : `cannot be read (${error})` });
    }
  };
}

window.PembrixPacks = {
  // One pack at a time: a new one ends the reading of the last.
  cancel: null,
  read(file, onProgress) {
    if (this.cancel) this.cancel();
    const source = URL.createObjectURL(new Blob([`(${pembrixPackWorker})()`], { type: 'text/javascript' }));
    const worker = new Worker(source);
    URL.revokeObjectURL(source);
    return new Promise((resolve, reject) => {
      const finish = () => {
        worker.terminate();
        if (this.cancel === cancel) this.cancel = null;
      };
      const cancel = this.cancel = () => {
        finish();
        reject(new Error('another pack was given'));
      };
      const files = [];
      worker.onmessage = ({ data }) => {
        if (data.type === 'progress') {
          onProgress(data);
          return;
        }
        if (data.type === 'files') {
          for (const file of data.files) files.push(file);
          return;
        }
        finish();
        if (data.type === 'done') resolve({ files, leftOut: data.leftOut });
        else reject(new Error(data.message));
      };
      worker.onerror = event => {
        finish();
        reject(new Error(event.message || 'the pack reader stopped'));
      };
      // The worker reads the file itself.
      worker.postMessage({ file });
    });
  },
};
