// The page: a file's colour words as swatches, recoloured from the colours
// a word can hold, exported as palettes and written back into the file.
// Every conversion is the module's; this only keeps what the user did.

// Each format's download, after the opened file's name less its extension.
const EXPORTS = [["raw", ".pal"], ["act", ".act"], ["jasc", "-jasc.pal"], ["riff", "-riff.pal"],
  ["gpl", ".gpl"], ["hex", ".hex"], ["paintnet", ".txt"], ["png", ".png"], ["aco", ".aco"], ["ase", ".ase"]];
const SWATCH_COLUMNS = 16;
const PICKER_COLUMNS = 32;
const SHOWN_AT_FIRST = 256;

const $ = (id) => document.getElementById(id);
const hex2 = (byte) => byte.toString(16).padStart(2, "0");

const page = {
  palconv: null,
  file: null, // the opened file's bytes
  name: "",
  offset: 0,
  count: 0,
  chosen: null, // the words as the user has them, before they are patched in
  patched: null, // the file with them patched in
  undo: [],
  redo: [],
  target: 0, // the swatch being recoloured
  detail: -1, // the swatch last hovered or focused, told of under the swatches
};

function say(text) {
  $("message").textContent = text;
}

function stem() {
  const dot = page.name.lastIndexOf(".");
  return dot > 0 ? page.name.slice(0, dot) : page.name;
}

function words() {
  return page.patched.subarray(page.offset, page.offset + 2 * page.count);
}

function originalWords() {
  return page.file.subarray(page.offset, page.offset + 2 * page.count);
}

// A number as typed: decimal, or hex after 0x. One too large for a
// script's number to hold exactly lies past the end of any file a browser
// can open.
function parseNumber(text, what) {
  const typed = text.trim();
  let number = NaN;
  if (/^[0-9]+$/.test(typed)) number = Number(typed);
  if (/^0x[0-9a-f]+$/i.test(typed)) number = Number.parseInt(typed.slice(2), 16);
  if (Number.isNaN(number)) {
    throw new Refusal(`The ${what} "${typed}" is not a number: give it in decimal, or in hex after 0x`);
  }
  if (!Number.isSafeInteger(number)) throw new Refusal(`The ${what} "${typed}" is larger than any file`);
  return number;
}

class Refusal extends Error {}

function download(bytes, name) {
  const link = document.createElement("a");
  link.href = URL.createObjectURL(new Blob([bytes], { type: "application/octet-stream" }));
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

function made(outcome) {
  if (outcome.message !== undefined) throw new Refusal(outcome.message);
  return outcome.bytes;
}

// Patches the chosen words, one for each of the count, into the opened
// file and redraws what changed.
function patchIn(chosen) {
  page.patched = made(page.palconv.patch(page.file, page.offset, page.count, chosen, page.name));
  page.chosen = chosen;
  drawSwatches();
}

function drawSwatches() {
  const now = words();
  const was = originalWords();
  const colours = page.palconv.colours(now);
  const box = $("swatches");
  if (box.children.length !== page.count) {
    const buttons = document.createDocumentFragment();
    for (let i = 0; i < page.count; i++) {
      const button = document.createElement("button");
      button.className = "swatch";
      button.dataset.index = i;
      button.tabIndex = i === 0 ? 0 : -1;
      buttons.append(button);
    }
    box.replaceChildren(buttons);
  }
  for (let i = 0; i < page.count; i++) {
    const button = box.children[i];
    const word = hex2(now[2 * i + 1]) + hex2(now[2 * i]);
    const rgb = "#" + hex2(colours[3 * i]) + hex2(colours[3 * i + 1]) + hex2(colours[3 * i + 2]);
    const edited = now[2 * i] !== was[2 * i] || now[2 * i + 1] !== was[2 * i + 1];
    if (button.dataset.word === word && button.dataset.rgb === rgb) continue;
    button.dataset.word = word;
    button.dataset.rgb = rgb;
    button.style.backgroundColor = rgb;
    button.classList.toggle("edited", edited);
    button.dataset.tip = `${i}: ${word} ${rgb}${edited ? " (edited)" : ""}`;
    button.setAttribute("aria-label", `Word ${i}: ${word}, ${rgb}${edited ? ", edited" : ""}`);
  }
  const told = page.detail >= 0 && page.detail < page.count;
  $("detail").textContent = told ? box.children[page.detail].dataset.tip : "";
}

function enable(on) {
  for (const [format] of EXPORTS) $(`export-${format}`).disabled = !on;
  $("patched").disabled = !on;
  $("import").disabled = !on;
}

// Cuts the words out of `file` at the offset and count typed, or as many
// as are shown at first, every edit dropped. A file that holds no word
// there is refused in palconv's words for one.
function cut(file, name, countTyped) {
  const offset = parseNumber($("offset").value, "offset");
  const whole = Math.floor(Math.max(0, file.length - offset) / 2);
  const count = countTyped ? parseNumber($("count").value, "count") : Math.max(1, Math.min(whole, SHOWN_AT_FIRST));
  if (count === 0) throw new Refusal(`The count "${$("count").value.trim()}" asks for no words: it takes 1 or more`);
  made(page.palconv.range(file.length, offset, count, name));
  Object.assign(page, { file, name, offset, count, undo: [], redo: [], patched: file });
  $("count").value = String(count);
  patchIn(originalWords());
  showHistory();
  $("opened").textContent = `${name}: ${file.length} bytes, ${count} words from byte ${offset}`;
  enable(true);
}

async function open(file) {
  if (!file) return false;
  cut(new Uint8Array(await file.arrayBuffer()), file.name, false);
}

function showHistory() {
  $("undo").disabled = page.undo.length === 0;
  $("redo").disabled = page.redo.length === 0;
}

// The words made `chosen`, kept to be undone once the module has taken
// them.
function edit(chosen) {
  const before = page.chosen;
  patchIn(chosen);
  page.undo.push(before);
  page.redo = [];
  showHistory();
}

function step(from, to) {
  if (from.length === 0) return;
  const before = page.chosen;
  patchIn(from[from.length - 1]);
  from.pop();
  to.push(before);
  showHistory();
}
