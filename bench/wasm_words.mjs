// Converts a file of colour words to a raw palette with the page's module
// under Node's own WASI, as `palconv WORDS PALETTE` does natively: reads
// the file into the module's memory, converts it there in one call, writes
// the palette. The
// same module and the same export the page calls.
//
// Usage: node --no-warnings wasm_words.mjs MODULE WORDS PALETTE ROUNDS
// Prints one line of JSON, in milliseconds: the first run, in memory the
// module has never used, which the system must first hand it; and the
// median of the ROUNDS runs after it, in memory it has used before, of the
// whole run and of the conversion alone; and the median of ROUNDS runs in
// blocks, as palconv converts.
import { closeSync, fstatSync, openSync, readFileSync, readSync, writeFileSync, writeSync } from "node:fs";
import { performance } from "node:perf_hooks";
import { WASI } from "node:wasi";

const [modulePath, wordsPath, palettePath, rounds] = process.argv.slice(2);
const wasi = new WASI({ version: "preview1" });
const { instance } = await WebAssembly.instantiate(readFileSync(modulePath), wasi.getImportObject());
wasi.initialize(instance);
const x = instance.exports;

function place(bytes) {
  const pointer = x.palconv_alloc(bytes.length);
  new Uint8Array(x.memory.buffer).set(bytes, pointer);
  return [pointer, bytes.length];
}

const format = place(new TextEncoder().encode("raw"));
const name = place(new TextEncoder().encode(palettePath));

// The file's bytes, read straight into the module's memory, as a pointer
// and a size.
function readIn(path) {
  const file = openSync(path, "r");
  try {
    const size = fstatSync(file).size;
    const pointer = x.palconv_alloc(size);
    for (let done = 0; done < size;) {
      const got = readSync(file, new Uint8Array(x.memory.buffer, pointer + done, size - done));
      if (got === 0) throw new Error(`${path} ended early`);
      done += got;
    }
    return [pointer, size];
  } finally {
    closeSync(file);
  }
}

function convertOnce() {
  const start = performance.now();
  const words = readIn(wordsPath);
  const converting = performance.now();
  if (!x.palconv_write(...format, ...words, -1n, -1n, ...name, ...name)) throw new Error("the module refused the words");
  const converted = performance.now();
  writeFileSync(palettePath, new Uint8Array(x.memory.buffer, x.palconv_output(), x.palconv_output_size()));
  x.palconv_free(words[0]);
  return [performance.now() - start, converted - converting];
}

// The same, as palconv does it: 64 KiB of words at a time through one
// buffer, each block written out before the next is read. Exact for a
// raw palette, whose blocks of 256 words and more are padded with nothing.
// Each block is taken as with --offset=0: only a file's first bytes are
// looked at for what the file is.
const BLOCK = 65536;
const block = x.palconv_alloc(BLOCK);

function streamOnce() {
  const start = performance.now();
  const words = openSync(wordsPath, "r");
  const palette = openSync(palettePath, "w");
  try {
    let got;
    while ((got = readSync(words, new Uint8Array(x.memory.buffer, block, BLOCK))) > 0) {
      if (!x.palconv_write(...format, block, got, 0n, -1n, ...name, ...name)) throw new Error("the module refused the words");
      writeSync(palette, new Uint8Array(x.memory.buffer, x.palconv_output(), x.palconv_output_size()));
    }
  } finally {
    closeSync(words);
    closeSync(palette);
  }
  return performance.now() - start;
}

const median = (values) => values.sort((a, b) => a - b)[Math.floor(values.length / 2)];
const [first] = convertOnce();
const runs = Array.from({ length: Number(rounds) }, convertOnce);
const streamed = median(Array.from({ length: Number(rounds) }, streamOnce));
console.log(JSON.stringify({ first, whole: median(runs.map((r) => r[0])), conversion: median(runs.map((r) => r[1])),
  streamed }));
