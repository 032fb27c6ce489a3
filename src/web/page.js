// The page: a file's colour words as swatches, recoloured from the colours
// a word can hold, exported as palettes and written back into the file.
// Every conversion is the module's; this only keeps what the user did.
// The edits belong to the file, by byte offset: the offset and the count
// only choose which words are shown.

// Each format's download, after the opened file's name less its extension.
const EXPORTS = [["raw", ".pal"], ["act", ".act"], ["jasc", "-jasc.pal"], ["riff", "-riff.pal"],
  ["gpl", ".gpl"], ["hex", ".hex"], ["paintnet", ".txt"], ["png", ".png"], ["aco", ".aco"], ["ase", ".ase"]];
const SHOWN_AT_FIRST = 256;

const $ = (id) => document.getElementById(id);
const hex2 = (byte) => byte.toString(16).padStart(2, "0");
const hex4 = (word) => hex2(word >> 8) + hex2(word & 0xff);
const grouped = (number) => number.toLocaleString("en-US");
const counted = (number, one, many) => `${grouped(number)} ${number === 1 ? one : many}`;

const page = {
  palconv: null, // the module, for the quick calls
  conversions: null, // the worker, for the long ones
  finder: null, // a worker of its own, for palfind's finding
  file: null, // the opened file's bytes, as read
  blob: null, // the same file as the browser holds it, for the worker and the session
  name: "",
  view: null, // the words shown: {offset, count}
  viewTexts: null, // the offset and the count as typed for them
  edits: new Map(), // byte offset -> the word there, for each word made other than the file's
  undo: [], // steps, each {id, changes: [{at, before, after}]}, null being the file's word
  redo: [],
  steps: 0, // the last step's id
  saved: 0, // the id of the step last downloaded, or -1 for edits kept from before
  countFilled: false, // whether the count shown was filled in by the page, not typed
};

class Refusal extends Error {}

function say(text) {
  $("message").textContent = text;
}

function stem() {
  const dot = page.name.lastIndexOf(".");
  return dot > 0 ? page.name.slice(0, dot) : page.name;
}

// The byte at `at` as the user has it: an edit's, or the file's.
function byteAt(at) {
  const low = page.edits.get(at);
  if (low !== undefined) return low & 0xff;
  const high = page.edits.get(at - 1);
  return high !== undefined ? high >> 8 : page.file[at];
}

function fileWord(at) {
  return page.file[at] | (page.file[at + 1] << 8);
}

function wordAt(at, original) {
  return original ? fileWord(at) : byteAt(at) | (byteAt(at + 1) << 8);
}

// The `count` words from byte `at` as bytes, edited or as in the file.
function wordBytes(at, count, original) {
  const bytes = new Uint8Array(2 * count);
  for (let i = 0; i < count; i++) {
    const word = wordAt(at + 2 * i, original);
    bytes[2 * i] = word & 0xff;
    bytes[2 * i + 1] = word >> 8;
  }
  return bytes;
}

// Every edit from byte `from` to `to`, for the worker.
function editsBetween(from, to) {
  const chosen = [...page.edits].filter(([at]) => at + 1 >= from && at < to);
  return { at: Float64Array.from(chosen, ([at]) => at), words: Uint16Array.from(chosen, ([, word]) => word) };
}

// The edits that editsBetween gives, as page.edits holds them.
function editsFrom(chosen) {
  return new Map(Array.from(chosen.at, (at, i) => [at, chosen.words[i]]));
}

function rgbOf(colours, i) {
  return "#" + hex2(colours[3 * i]) + hex2(colours[3 * i + 1]) + hex2(colours[3 * i + 2]);
}

// A number as typed in the field `field`: decimal, or hex after 0x. One
// too large for a script's number to hold exactly lies past the end of
// any file a browser can open.
function parseNumber(field, text) {
  const typed = text.trim();
  if (/^-\s*(0x)?[0-9a-f]+$/i.test(typed)) {
    throw new Refusal(`${field}: "${typed}" is below zero: give ${field === "Count" ? 1 : 0} or more`);
  }
  let number = NaN;
  if (/^[0-9]+$/.test(typed)) number = Number(typed);
  if (/^0x[0-9a-f]+$/i.test(typed)) number = Number.parseInt(typed.slice(2), 16);
  if (Number.isNaN(number)) {
    throw new Refusal(`${field}: "${typed}" is not a number: give it in decimal, or in hex after 0x`);
  }
  if (!Number.isSafeInteger(number)) throw new Refusal(`${field}: "${typed}" is larger than any file`);
  return number;
}

function made(field, outcome) {
  if (outcome.message !== undefined) throw new Refusal(`${field}: ${outcome.message}`);
  return outcome.bytes;
}

function download(bytes, name) {
  const link = document.createElement("a");
  link.href = URL.createObjectURL(bytes instanceof Blob ? bytes : new Blob([bytes], { type: "application/octet-stream" }));
  link.download = name;
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 60000);
}

// Runs a handler, showing any refusal in #message and clearing it when
// the handler is done; what the module refuses comes back as a Refusal.
function guarded(handler) {
  return async (event) => {
    try {
      if ((await handler(event)) !== false) say("");
    } catch (error) {
      say(error instanceof Refusal ? error.message : `palconv: ${error.message}`);
    }
  };
}

// The view the fields ask of `file`, named `name`, or the refusal of the
// field at fault. A count the page filled in, or one left empty when a file
// is opened, is filled with as many words as are shown at first.
function typedView(file, name, opening) {
  const offset = parseNumber("Offset", $("offset").value);
  const empty = $("count").value.trim() === "";
  const filled = page.countFilled || (empty && opening);
  if (empty && !filled) throw new Refusal("Count: give how many words to show, 1 or more");
  let count;
  if (filled) {
    count = Math.max(1, Math.min(Math.floor(Math.max(0, file.length - offset) / 2), SHOWN_AT_FIRST));
  } else {
    count = parseNumber("Count", $("count").value);
    if (count === 0) throw new Refusal(`Count: "${$("count").value.trim()}" asks for no words: give 1 or more`);
  }
  const field = offset + 2 > file.length ? "Offset" : "Count";
  made(field, page.palconv.range(file.length, offset, count, name));
  return { offset, count, filled };
}

function unsaved() {
  return page.edits.size > 0 && stepShown() !== page.saved;
}

function stepShown() {
  return page.undo.length ? page.undo[page.undo.length - 1].id : 0;
}

// Puts each change's `side`, before or after, into the edits.
function apply(changes, side) {
  for (const change of changes) {
    if (change[side] === null) page.edits.delete(change.at);
    else page.edits.set(change.at, change[side]);
  }
}

// The change that makes the word at byte `at` `word`, dropping any edit
// it overlaps; none at all when it is that word already.
function changesFor(at, word) {
  const changes = [];
  for (const next of [at - 1, at + 1]) {
    if (page.edits.has(next)) changes.push({ at: next, before: page.edits.get(next), after: null });
  }
  const before = page.edits.has(at) ? page.edits.get(at) : null;
  const after = word === fileWord(at) ? null : word;
  if (after !== before) changes.push({ at, before, after });
  return changes;
}

function edit(changes) {
  if (changes.length === 0) return;
  apply(changes, "after");
  page.undo.push({ id: ++page.steps, changes });
  page.redo = [];
  edited();
}

// Undoes or redoes the last step of `from`, wherever its words are: it
// says so when they are outside the words shown.
function step(from, to, side) {
  if (from.length === 0) return;
  const taken = from.pop();
  apply(taken.changes, side);
  to.push(taken);
  edited();
  const outside = taken.changes.filter((change) => !inView(change.at)).length;
  if (outside === 0) return;
  say(`${side === "before" ? "Undo" : "Redo"}: ${counted(outside, "word", "words")} outside the words shown`);
  return false;
}
