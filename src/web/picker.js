// The picker: every colour a word can hold, in one block of red across and
// green down for each blue level, with the word being recoloured before
// and after, a field for a colour typed as #rrggbb, and a revert to the
// file's own word.

const picker = {
  at: -1, // the byte offset of the word being recoloured
  index: -1, // its swatch
  cells: [], // cells[blue][green][red]: the picker's buttons
  typed: null, // the word made of the colour typed, if it is one
};

// The index of each of `values` among the distinct values, in order.
function ranks(values) {
  const levels = [...new Set(values)].sort((a, b) => a - b);
  return values.map((value) => levels.indexOf(value));
}

function buildPicker() {
  const words = page.palconv.picker();
  const colours = page.palconv.colours(words);
  const count = words.length / 2;
  const channel = (c) => ranks(Array.from({ length: count }, (_, i) => colours[3 * i + c]));
  const [red, green, blue] = [channel(0), channel(1), channel(2)];
  const levels = Math.max(...red) + 1;
  picker.cells = Array.from({ length: levels }, () => Array.from({ length: levels }, () => []));
  for (let i = 0; i < count; i++) {
    const button = document.createElement("button");
    const rgb = rgbOf(colours, i);
    Object.assign(button.dataset, { rgb, word: hex4(words[2 * i] | (words[2 * i + 1] << 8)),
      red: red[i], green: green[i], blue: blue[i] });
    button.className = "colour";
    button.style.backgroundColor = rgb;
    button.title = rgb;
    button.setAttribute("aria-label", `${rgb}: red ${red[i] + 1}, green ${green[i] + 1}, blue ${blue[i] + 1} of ${levels}`);
    button.tabIndex = -1;
    picker.cells[blue[i]][green[i]][red[i]] = button;
  }
  const blocks = picker.cells.map((rows, level) => {
    const block = document.createElement("figure");
    block.className = "block";
    const caption = document.createElement("figcaption");
    caption.textContent = `blue ${Number.parseInt(rows[0][0].dataset.rgb.slice(5), 16)}`;
    const cells = document.createElement("div");
    cells.className = "cells";
    cells.append(...rows.flat());
    block.append(caption, cells);
    block.setAttribute("aria-label", `blue level ${level + 1} of ${levels}`);
    return block;
  });
  $("picker").replaceChildren(...blocks);
}

// The word that goes at byte `at` for the picker's `word`, merged with the
// file's word there as unpalconv --into merges it.
function mergedWord(at, word) {
  const merged = made("Colour", page.palconv.patch(page.file.subarray(at, at + 2), 0, 1,
    Uint8Array.of(word & 0xff, word >> 8), page.name));
  return merged[0] | (merged[1] << 8);
}

function describe(word) {
  return { word: hex4(word), rgb: wordRgb(word) };
}

function showSample(id, word) {
  const { word: text, rgb } = describe(word);
  $(`${id}-sample`).style.backgroundColor = rgb;
  $(`${id}-text`).textContent = `${text} ${rgb}`;
}

function showAfter(word) {
  showSample("after", mergedWord(picker.at, word));
}

function openPicker(index) {
  picker.index = index;
  picker.at = page.view.offset + 2 * index;
  picker.typed = null;
  const now = wordAt(picker.at, false);
  const rgb = describe(now).rgb;
  let current = null;
  for (const button of $("picker").querySelectorAll(".colour")) {
    const same = button.dataset.rgb === rgb;
    button.classList.toggle("current", same);
    button.classList.remove("typed");
    button.tabIndex = same ? 0 : -1;
    if (same) current = button;
  }
  $("picker-title").textContent = `Word ${grouped(index)}, at byte ${grouped(picker.at)}: pick its colour`;
  showSample("before", now);
  showSample("after", now);
  const original = describe(fileWord(picker.at));
  $("revert").disabled = now === fileWord(picker.at);
  $("revert").textContent = `Revert to the file's ${original.word} ${original.rgb}`;
  $("typed").value = "";
  $("picker-dialog").showModal();
  (current || $("picker").querySelector(".colour")).focus();
}

function closePicker() {
  if (!$("picker-dialog").open) return;
  $("picker-dialog").close();
  reveal(picker.index)?.focus();
}

function take(word) {
  const changes = changesFor(picker.at, word);
  closePicker();
  edit(changes);
}

function pick(button) {
  take(mergedWord(picker.at, Number.parseInt(button.dataset.word, 16)));
}

// A colour typed as #rrggbb, snapped to the nearest level as unpalconv
// snaps a hex palette's: the word it makes, or null while it is not one.
function typedWord() {
  const typed = $("typed").value.trim();
  if (!/^#?[0-9a-f]{6}$/i.test(typed)) return null;
  const palette = utf8.encode(typed.replace("#", "") + "\n");
  return wordOf(made("Colour", page.palconv.import(palette, "colour.hex", null,
    page.file.subarray(picker.at, picker.at + 2), page.name, 0, 1)));
}

function wordOf(bytes) {
  return bytes[0] | (bytes[1] << 8);
}

function showTyped() {
  picker.typed = typedWord();
  const rgb = picker.typed === null ? "" : describe(picker.typed).rgb;
  for (const button of $("picker").querySelectorAll(".colour")) {
    button.classList.toggle("typed", button.dataset.rgb === rgb);
  }
  if (picker.typed !== null) showSample("after", picker.typed);
}

function takeTyped() {
  showTyped();
  if (picker.typed === null) {
    throw new Refusal(`Colour: "${$("typed").value.trim()}" is not a colour: give it as #rrggbb`);
  }
  take(picker.typed);
}

// Arrows move red across and green down, into the next block at a block's
// edge; Page Up and Page Down change blue.
function movePicker(event) {
  const button = event.target.closest(".colour");
  if (!button) return;
  const levels = picker.cells.length;
  let [red, green, blue] = ["red", "green", "blue"].map((c) => Number(button.dataset[c]));
  const moves = { ArrowLeft: [-1, 0, 0], ArrowRight: [1, 0, 0], ArrowUp: [0, -1, 0], ArrowDown: [0, 1, 0],
    PageUp: [0, 0, -1], PageDown: [0, 0, 1] };
  if (!(event.key in moves)) return;
  event.preventDefault();
  const [r, g, b] = moves[event.key];
  [red, green, blue] = [red + r, green + g, blue + b];
  if (red < 0 || red >= levels) [red, blue] = [(red + levels) % levels, blue + r];
  if (green < 0 || green >= levels) [green, blue] = [(green + levels) % levels, blue + g];
  if (blue >= 0 && blue < levels) picker.cells[blue][green][red].focus();
}
