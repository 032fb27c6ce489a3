// The long conversions, run off the page's thread so that it stays
// responsive on any file: exports, imports, the patched file and palfind's
// finding. The worker comes from a blob: URL, made of this script's own
// functions, since a page opened from a file may fetch nothing; it gets the
// compiled module from the page.

// Every byte a wasm32 module's memory can hold.
const MODULE_MEMORY = 2 ** 32;

// Runs in the worker: answers each task posted to it with its outcome.
function conversionsWorker() {
  let compiled = null;
  let palconv = null;
  const sizes = {}; // each format's palette bytes, as [for each word, for the palette]

  // `bytes`, the file's from byte `start`, with each of `edits` on them.
  function patched(bytes, start, edits) {
    for (let i = 0; i < edits.at.length; i++) {
      const at = edits.at[i] - start;
      if (at >= 0 && at < bytes.length) bytes[at] = edits.words[i] & 0xff;
      if (at + 1 >= 0 && at + 1 < bytes.length) bytes[at + 1] = edits.words[i] >> 8;
    }
    return bytes;
  }

  async function slice(blob, start, end) {
    return new Uint8Array(await blob.slice(start, end).arrayBuffer());
  }

  // `format`'s palette bytes, as [for each word, for the palette], at most:
  // measured on the widest words there are, white with every field's
  // highest code, and a byte more a word.
  function paletteSizes(format) {
    if (!sizes[format]) {
      const widest = (count) => new Uint8Array(2 * count).map((_, i) => (i % 2 ? 0x0f : 0xff));
      const [small, large] = [1024, 2048].map((count) => palconv.write(format, widest(count), 0, count, "a", "a").bytes);
      const each = small && large ? (large.length - small.length) / 1024 + 1 : 1;
      sizes[format] = [each, small ? Math.max(0, small.length - 1024 * each) : 0];
    }
    return sizes[format];
  }

  // The most words of `format` the module's memory takes: their bytes,
  // and room for the palette as it grows, and is copied, in the module.
  function roomFor(format) {
    const [each, fixed] = paletteSizes(format);
    const free = MODULE_MEMORY - palconv.x.memory.buffer.byteLength - 3 * fixed;
    return Math.max(0, Math.floor(free / (2 + 3 * each)));
  }

  const tasks = {
    async write({ format, blob, offset, count, edits, name, input }) {
      const room = roomFor(format);
      if (count > room) return { room };
      const words = patched(await slice(blob, offset, offset + 2 * count), offset, edits);
      try {
        return palconv.write(format, words, 0, count, name, input);
      } catch (error) {
        if (!(error instanceof RangeError || error instanceof WebAssembly.RuntimeError)) throw error;
        // Out of memory after all: a module stopped half-way is not used again.
        palconv = await instantiatePalconv(compiled);
        return { room: Math.min(room, count - 1) };
      }
    },
    // The words the palette makes of the file's range, as unpalconv --into
    // patches them into the file as it was opened: each that is not the
    // file's own, by its byte offset.
    async import({ blob, offset, count, palette, paletteName, picture, name }) {
      const original = await slice(blob, offset, offset + 2 * count);
      const made = palconv.import(palette, paletteName, picture, original, name, 0, count);
      if (!made.bytes) return made;
      const at = [];
      const words = [];
      for (let i = 0; i < made.bytes.length; i += 2) {
        if (made.bytes[i] === original[i] && made.bytes[i + 1] === original[i + 1]) continue;
        at.push(offset + i);
        words.push(made.bytes[i] | (made.bytes[i + 1] << 8));
      }
      return { at: Float64Array.from(at), words: Uint16Array.from(words) };
    },
    // palfind's lines for the file as it was opened: where its tables of
    // colour words lie, or, given a palette, where its colours are stored.
    async find({ blob, name, palette, paletteName, picture, lines }) {
      const file = new Uint8Array(await blob.arrayBuffer());
      return palette ? palconv.find(file, name, palette, paletteName, picture, lines) : palconv.scan(file, name, lines);
    },
    async file({ blob, edits }) {
      return { blob: new Blob([patched(new Uint8Array(await blob.arrayBuffer()), 0, edits)]) };
    },
  };

  self.onmessage = async ({ data }) => {
    if (data.module) {
      compiled = data.module;
      palconv = await instantiatePalconv(compiled);
      return;
    }
    let reply;
    try {
      reply = await tasks[data.task](data);
    } catch (error) {
      reply = { failed: error.message };
      // A module stopped half-way is not used again.
      palconv = await instantiatePalconv(compiled);
    }
    self.postMessage({ id: data.id, ...reply }, reply.bytes ? [reply.bytes.buffer] : []);
  };
}

// A task whose worker was ended before it was done.
class Stopped extends Error {}

// The page's side of the worker: each task a promise of its outcome.
class Conversions {
  constructor(module) {
    this.module = module;
    this.waiting = new Map();
    this.next = 1;
    this.start();
  }

  start() {
    const source = [systemCalls, instantiatePalconv, Palconv, conversionsWorker].join("\n");
    const script = `"use strict";\nconst MODULE_MEMORY = ${MODULE_MEMORY};\nconst utf8 = new TextEncoder();\n` +
      `const fromUtf8 = new TextDecoder();\n${source}\nconversionsWorker();\n`;
    const url = URL.createObjectURL(new Blob([script], { type: "text/javascript" }));
    this.worker = new Worker(url);
    URL.revokeObjectURL(url);
    this.worker.onmessage = ({ data }) => {
      const done = this.waiting.get(data.id);
      this.waiting.delete(data.id);
      if (data.failed !== undefined) done.reject(new Error(data.failed));
      else done.resolve(data);
    };
    this.worker.postMessage({ module: this.module });
  }

  // Ends the worker and every task waiting on it, each rejected with a
  // Stopped, and starts another.
  restart() {
    this.worker.terminate();
    for (const waiting of this.waiting.values()) waiting.reject(new Stopped());
    this.waiting.clear();
    this.start();
  }

  run(task, details) {
    const id = this.next++;
    return new Promise((resolve, reject) => {
      this.waiting.set(id, { resolve, reject });
      this.worker.postMessage({ id, task, ...details });
    });
  }
}
