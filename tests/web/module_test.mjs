// The page's module under Node's WASI, held to the programs built for this
// machine: every format written from inputs of every size that matters,
// whole and from an odd offset, and patched back into the words' file,
// gives palconv's and unpalconv's bytes, or their message.
// What a compiler for another processor and memory model could break (a
// stack that overflows into the data, a 32-bit size) shows up here without
// a browser.
//
// palfind's finding, run by the module on a file in its memory, prints
// palfind's lines and refuses in its words.
//
// Usage: node --no-warnings module_test.mjs MODULE PALCONV UNPALCONV PALFIND
import { spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { WASI } from "node:wasi";

const [modulePath, palconv, unpalconv, palfind] = process.argv.slice(2).map((path) => resolve(path));
const FORMATS = { raw: ".pal", act: ".act", jasc: ".jasc", riff: ".riff", gpl: ".gpl", hex: ".hex",
  paintnet: ".txt", png: ".png", aco: ".aco", ase: ".ase" };
// Sizes in bytes, each at a limit: none; a lone byte; fewer words than a
// padded palette; one word past an Adobe Color Table; past a picture's
// 4096 entries; past the 65535 a JASC or RIFF palette counts; and past the
// block of 32768 words that the conversions read at a time.
const SIZES = [0, 1, 129, 2 * 257, 2 * 4097, 2 * 65536, 2 * 98304 + 1];

const wasi = new WASI({ version: "preview1" });
const { instance } = await WebAssembly.instantiate(readFileSync(modulePath), wasi.getImportObject());
wasi.initialize(instance);
const x = instance.exports;
const text = new TextDecoder();

// Calls the export `name` with each of `inputs`, bytes or text, placed in
// the module's memory as a pointer and a size; a BigInt, an offset or a
// count, or a number, a size, is passed as it is.
function call(name, ...inputs) {
  const args = [];
  const placed = [];
  for (const input of inputs) {
    if (typeof input === "bigint" || typeof input === "number") {
      args.push(input);
      continue;
    }
    const bytes = typeof input === "string" ? new TextEncoder().encode(input) : input;
    const pointer = x.palconv_alloc(bytes.length);
    new Uint8Array(x.memory.buffer).set(bytes, pointer);
    args.push(pointer, bytes.length);
    placed.push(pointer);
  }
  const done = x[name](...args);
  for (const pointer of placed) x.palconv_free(pointer);
  if (!done) return { message: text.decode(new Uint8Array(x.memory.buffer, x.palconv_message(), x.palconv_message_size())) };
  return { bytes: Buffer.from(new Uint8Array(x.memory.buffer, x.palconv_output(), x.palconv_output_size())) };
}

// What a program made of `args` in `dir` into OUTPUT, made anew: the
// bytes, or the first line it printed on refusing.
function program(path, args, output, dir) {
  rmSync(join(dir, output), { force: true });
  const run = spawnSync(path, args, { cwd: dir, timeout: 30000 });
  if (run.status === 0) return { bytes: readFileSync(join(dir, output)) };
  if (run.status !== 1) throw new Error(`${path} ${args.join(" ")}: status ${run.status} ${run.stderr}`);
  return { message: text.decode(run.stdout).split("\n")[0] };
}

function same(got, want, what) {
  const equal = got.bytes && want.bytes ? got.bytes.equals(want.bytes) : got.message === want.message;
  if (!equal) {
    const tell = (o) => (o.bytes ? `${o.bytes.length} bytes` : JSON.stringify(o.message));
    throw new Error(`${what}: the module gave ${tell(got)}, the program ${tell(want)}`);
  }
}

// What palfind prints on `args` in `dir`: its lines, or the first line of
// its message when it could not read a file.
function found(args, dir) {
  const run = spawnSync(palfind, args, { cwd: dir, timeout: 30000 });
  if (run.status === 0 || run.status === 1) return { bytes: run.stdout };
  return { message: text.decode(run.stderr).split("\n")[0] };
}

// A palette planted at an odd byte in noise, split in two, and sought by
// the scan and by its own entries; a palette that is none, refused.
function checkFinding(dir) {
  const colours = Array.from({ length: 16 }, (_, i) => [i * 16, 255 - i * 16, (i * 40) % 256]);
  writeFileSync(join(dir, "colours.hex"), colours.map((c) => c.map((v) => v.toString(16).padStart(2, "0")).join("") + "\n").join(""));
  spawnSync(unpalconv, ["colours.hex", "colours.bin"], { cwd: dir, timeout: 30000 });
  const planted = readFileSync(join(dir, "colours.bin"));
  const file = Buffer.alloc(20001);
  let seed = 777;
  for (let i = 0; i < file.length; i++) file[i] = (seed = (seed * 1103515245 + 12345) >>> 0) >>> 24;
  planted.copy(file, 4001, 0, 16);
  planted.copy(file, 9000, 16);
  writeFileSync(join(dir, "file.bin"), file);
  const bad = Buffer.from("GIMP Palette\nred green blue\n");
  writeFileSync(join(dir, "bad.gpl"), bad);
  const none = Buffer.alloc(0);
  writeFileSync(join(dir, "empty.hex"), none);
  const cases = [
    ["the scan", ["file.bin"], null, ""],
    ["the scan, 3 lines", ["--lines=3", "file.bin"], null, "", 3],
    ["an empty palette", ["--palette=empty.hex", "file.bin"], none, "empty.hex"],
    ["the palette in two pieces", ["--palette=colours.hex", "file.bin"], readFileSync(join(dir, "colours.hex")), "colours.hex"],
    ["a palette refused", ["--palette=bad.gpl", "file.bin"], bad, "bad.gpl"],
  ];
  for (const [what, args, palette, name, lines = 20] of cases) {
    const got = palette ? call("palconv_find", file, "file.bin", palette, name, lines)
      : call("palconv_scan", file, "file.bin", lines);
    same(got, found(args, dir), what);
  }
  return cases.length;
}

const dir = mkdtempSync(join(tmpdir(), "palconv-module-"));
let checked = 0;
try {
  let seed = 12345;
  for (const size of SIZES) {
    const words = Buffer.alloc(size);
    for (let i = 0; i < size; i++) words[i] = (seed = (seed * 1103515245 + 12345) >>> 0) >>> 24;
    writeFileSync(join(dir, "words.bin"), words);
    // Every word, and those after the first byte, which start it at an odd
    // byte; one word where there is none, which both refuse, since a count
    // of none is a usage error.
    const count = BigInt(Math.max(1, Math.floor(size / 2)));
    const fromOdd = BigInt(Math.max(1, Math.floor((size - 1) / 2)));
    for (const [format, ending] of Object.entries(FORMATS)) {
      const name = `colours${ending}`;
      const ranged = program(palconv, [`--format=${format}`, "--offset=1", `--count=${fromOdd}`, "words.bin", name],
        name, dir);
      same(call("palconv_write", format, words, 1n, fromOdd, name, "words.bin"), ranged,
        `${format} from ${fromOdd} words at byte 1 of ${size} bytes`);
      const made = program(palconv, [`--format=${format}`, "words.bin", name], name, dir);
      same(call("palconv_write", format, words, -1n, -1n, name, "words.bin"), made, `${format} from ${size} bytes`);
      checked += 2;
      // The module reads no PNG itself: the browser decodes it for the page.
      if (!made.bytes || format === "png") continue;
      // Then one word more than the file holds, which both refuse.
      for (const asked of [count, count + 1n]) {
        const back = program(unpalconv, ["--into=words.bin", "--offset=0", `--count=${asked}`, name, "back.bin"],
          "back.bin", dir);
        same(call("palconv_import", words, 0n, asked, "words.bin", made.bytes, name), back,
          `${format} of ${size} bytes patched back as ${asked} words`);
        checked++;
      }
    }
  }
  // A count that no file holds, which the command line refuses as it reads
  // the number, is refused by every export that takes a range, whatever the
  // file: past 2^62 - 1 words, the words' end wraps around 2^64.
  const words = Buffer.alloc(100);
  for (const count of [2n ** 62n, 2n ** 63n - 1n]) {
    const refusal = `"words.bin" cannot hold ${count.toLocaleString("en-US")} words: they are more than any file holds`;
    for (const [what, got] of [
      ["palconv_range", call("palconv_range", 100, 10n, count, "words.bin")],
      ["palconv_write", call("palconv_write", "raw", words, 10n, count, "colours.pal", "words.bin")],
      ["palconv_patch", call("palconv_patch", words, 10n, count, Buffer.alloc(8), "words.bin")],
      ["palconv_import", call("palconv_import", words, 10n, count, "words.bin", Buffer.from("ff0000\n"), "x.hex")],
    ]) {
      same(got, { message: refusal }, `${what} of ${count} words`);
      checked++;
    }
  }
  checked += checkFinding(dir);
} finally {
  rmSync(dir, { recursive: true, force: true });
}
console.log(`${checked} conversions and findings as palconv, unpalconv and palfind make them`);
