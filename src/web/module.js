// The module: palconv's own conversions, compiled to WebAssembly and
// carried here as base64, since a page opened from a file may fetch
// nothing; and the calls into it, which take and give bytes.
"use strict";

const PALCONV_MODULE = "@MODULE@";

// The module's few system calls, answered as by a system with no files
// and an empty environment; any other is not supported.
function systemCalls(memory) {
  const EBADF = 8;
  const ENOSYS = 52;
  const calls = {
    environ_sizes_get(count, size) {
      const view = new DataView(memory().buffer);
      view.setUint32(count, 0, true);
      view.setUint32(size, 0, true);
      return 0;
    },
    environ_get: () => 0,
    fd_close: () => EBADF,
    fd_seek: () => EBADF,
    fd_write: () => EBADF,
    proc_exit(status) {
      throw new Error(`the conversions stopped with status ${status}`);
    },
  };
  return (name) => calls[name] || (() => ENOSYS);
}

// The module compiled once: the page and its worker each make an instance
// of it.
function compilePalconv(base64) {
  return WebAssembly.compile(Uint8Array.from(atob(base64), (c) => c.charCodeAt(0)));
}

async function instantiatePalconv(module) {
  let instance = null;
  const memory = () => instance.exports.memory;
  const call = systemCalls(memory);
  const imports = {};
  for (const wanted of WebAssembly.Module.imports(module)) {
    imports[wanted.module] = imports[wanted.module] || {};
    imports[wanted.module][wanted.name] = call(wanted.name);
  }
  instance = await WebAssembly.instantiate(module, imports);
  instance.exports._initialize();
  return new Palconv(instance.exports);
}

const utf8 = new TextEncoder();
const fromUtf8 = new TextDecoder();

// The exports, each taking and giving bytes: {bytes} when done, {message}
// when refused.
class Palconv {
  constructor(exports) {
    this.x = exports;
  }

  bytesAt(pointer, size) {
    return new Uint8Array(this.x.memory.buffer, pointer, size).slice();
  }

  // Calls `use` with each of `inputs` (bytes or text) in the module's
  // memory, as a pointer and a size, and frees them afterwards.
  withInputs(inputs, use) {
    const placed = [];
    try {
      for (const input of inputs) {
        const bytes = typeof input === "string" ? utf8.encode(input) : input;
        const pointer = this.x.palconv_alloc(bytes.length);
        if (pointer === 0) throw new RangeError("the module's memory is full");
        new Uint8Array(this.x.memory.buffer).set(bytes, pointer);
        placed.push(pointer, bytes.length);
      }
      return use(...placed);
    } finally {
      for (let i = 0; i < placed.length; i += 2) this.x.palconv_free(placed[i]);
    }
  }

  outcome(done) {
    if (!done) {
      return { message: fromUtf8.decode(this.bytesAt(this.x.palconv_message(), this.x.palconv_message_size())) };
    }
    return { bytes: this.bytesAt(this.x.palconv_output(), this.x.palconv_output_size()) };
  }

  // Whether the file `name` of `size` bytes holds `count` words at byte
  // `offset`: {bytes} when it does, palconv's {message} when not.
  range(size, offset, count, name) {
    return this.withInputs([name], (n, nSize) =>
      this.outcome(this.x.palconv_range(size, BigInt(offset), BigInt(count), n, nSize)));
  }

  colours(words) {
    return this.withInputs([words], (w, wSize) => {
      this.x.palconv_colours(w, wSize);
      return this.outcome(true).bytes;
    });
  }

  picker() {
    this.x.palconv_picker();
    return this.outcome(true).bytes;
  }

  // The palette of `file`'s `count` words at `offset` in `format`, as
  // palconv writes it: `name` is the palette's file name, `input` the
  // name of the file the words are from.
  write(format, file, offset, count, name, input) {
    return this.withInputs([format, file, name, input], (f, fSize, w, wSize, n, nSize, i, iSize) =>
      this.outcome(this.x.palconv_write(f, fSize, w, wSize, BigInt(offset), BigInt(count), n, nSize, i, iSize)));
  }

  // The pixels of the browser's decoding of a picture, or none for null.
  static pixelsOf(picture) {
    return picture ? picture.rgba : new Uint8Array(0);
  }

  // Tells the module of the browser's decoding of a picture, whose pixels
  // are at `pointer` in its memory; of none, if `picture` is null.
  handOver(picture, pointer) {
    this.x.palconv_picture(picture ? picture.width : 0, picture ? picture.height : 0, pointer);
  }

  // `into`, named `intoName`, with the palette `bytes`, named `name`,
  // patched in at `offset` for `count` words, as unpalconv --into makes it;
  // `picture` is the browser's decoding of it, or null.
  import(bytes, name, picture, into, intoName, offset, count) {
    const inputs = [into, intoName, bytes, name, Palconv.pixelsOf(picture)];
    return this.withInputs(inputs, (f, fSize, i, iSize, b, bSize, n, nSize, p) => {
      this.handOver(picture, p);
      return this.outcome(this.x.palconv_import(f, fSize, BigInt(offset), BigInt(count), i, iSize, b, bSize, n, nSize));
    });
  }

  // What palfind prints of `file`, named `name`: where tables of colour
  // words lie, at most `lines` of them, best first.
  scan(file, name, lines) {
    return this.withInputs([file, name], (f, fSize, n, nSize) =>
      this.outcome(this.x.palconv_scan(f, fSize, n, nSize, lines)));
  }

  // What palfind --palette prints: where the colours of the palette
  // `bytes`, named `paletteName`, are stored in `file`; `picture` is the
  // browser's decoding of it, or null.
  find(file, name, bytes, paletteName, picture, lines) {
    const inputs = [file, name, bytes, paletteName, Palconv.pixelsOf(picture)];
    return this.withInputs(inputs, (f, fSize, n, nSize, b, bSize, p, pSize, px) => {
      this.handOver(picture, px);
      return this.outcome(this.x.palconv_find(f, fSize, n, nSize, b, bSize, p, pSize, lines));
    });
  }

  // `file`, named `name`, with its `count` words at `offset` made `words`.
  patch(file, offset, count, words, name) {
    return this.withInputs([file, words, name], (f, fSize, w, wSize, n, nSize) =>
      this.outcome(this.x.palconv_patch(f, fSize, BigInt(offset), BigInt(count), w, wSize, n, nSize)));
  }
}

// The browser's own decoding of a picture to 8-bit RGBA, as the file holds
// it: no colour management, no premultiplied alpha. Null for a file the
// browser cannot decode, which the module then refuses in its own words.
async function decodePicture(bytes) {
  let bitmap;
  try {
    bitmap = await createImageBitmap(new Blob([bytes]),
      { colorSpaceConversion: "none", premultiplyAlpha: "none" });
  } catch {
    return null;
  }
  const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
  const context = canvas.getContext("2d", { willReadFrequently: true });
  context.drawImage(bitmap, 0, 0);
  bitmap.close();
  const pixels = context.getImageData(0, 0, canvas.width, canvas.height);
  return { width: pixels.width, height: pixels.height, rgba: new Uint8Array(pixels.data.buffer) };
}
