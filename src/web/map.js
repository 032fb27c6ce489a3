// The map: the whole file drawn as colour words, one small cell a word,
// 256 words a row, from the alignment of the offset shown. Only the rows on
// screen are drawn, into one canvas, so that a file of any size draws and
// scrolls at once. palfind's ranges, what "Find colours" found and the
// words shown are marked on it; dragging over it shows other words.

const MAP_COLUMNS = 256;
const ROW_BYTES = 2 * MAP_COLUMNS;
const SHEET_EDGE = 3; // CSS pixels around the canvas, where the marks at its edges show

const map = {
  cell: 2, // CSS pixels a word, across and down
  align: 0, // the byte the first word starts at: 1 while the offset shown is odd
  rows: 0,
  shown: 0, // rows on screen
  first: 0, // the first row on screen
  top: -1, // the scroll position the page last set itself
  colours: null, // each word's colour as a pixel of the canvas
  drag: null, // {from, to, moved}: the bytes of the words first pressed and now under the pointer
  marked: [], // {offset, count, kind} to mark beside the words shown
};

const offsetText = (at) => "0x" + at.toString(16).padStart(8, "0");

// Each of the 65536 words' colour, as the module makes it, packed as the
// canvas holds a pixel: red, green, blue and an opaque alpha, in that order.
function wordColours() {
  if (!map.colours) {
    const words = new Uint8Array(2 * 65536);
    for (let word = 0; word < 65536; word++) {
      words[2 * word] = word & 0xff;
      words[2 * word + 1] = word >> 8;
    }
    const rgb = page.palconv.colours(words);
    map.colours = new Uint32Array(65536);
    const pixels = new Uint8Array(map.colours.buffer);
    for (let i = 0; i < 65536; i++) {
      pixels.set(rgb.subarray(3 * i, 3 * i + 3), 4 * i);
      pixels[4 * i + 3] = 255;
    }
  }
  return map.colours;
}

function wordRgb(word) {
  const pixel = wordColours()[word];
  return "#" + hex2(pixel & 0xff) + hex2((pixel >> 8) & 0xff) + hex2((pixel >> 16) & 0xff);
}

function mapScrollRange() {
  const scroller = $("map");
  return scroller.scrollHeight - scroller.clientHeight;
}

function scrollMapTo(first) {
  map.first = Math.max(0, Math.min(first, map.rows - map.shown));
  const most = mapScrollRange();
  $("map").scrollTop = most > 0 ? (map.first / (map.rows - map.shown)) * most : 0;
  map.top = $("map").scrollTop;
}

function layOutMap() {
  map.align = page.view ? page.view.offset % 2 : 0;
  const words = page.file ? Math.max(0, Math.floor((page.file.length - map.align) / 2)) : 0;
  map.rows = Math.ceil(words / MAP_COLUMNS);
  // Two pixels a word where the column has room, and one on a phone.
  map.cell = $("map-column").clientWidth >= 2 * MAP_COLUMNS + 24 ? 2 : 1;
  map.shown = Math.min(map.rows, Math.max(16, Math.floor((window.innerHeight * 0.55) / map.cell)));
  const canvas = $("map-canvas");
  canvas.width = MAP_COLUMNS;
  canvas.height = Math.max(1, map.shown);
  canvas.style.width = `${MAP_COLUMNS * map.cell}px`;
  canvas.style.height = `${map.shown * map.cell}px`;
  $("map").style.height = `${map.shown * map.cell + 2 * SHEET_EDGE}px`;
  $("map-spacer").style.height = `${Math.max(0, Math.min(map.rows * map.cell, TALLEST) - map.shown * map.cell)}px`;
  scrollMapTo(map.first);
}

// Draws the rows on screen, as the swatches show the words: edited, or as
// the file has them while the original is shown.
function drawMap() {
  if (!page.file) return;
  const image = new ImageData(MAP_COLUMNS, Math.max(1, map.shown));
  const pixels = new Uint32Array(image.data.buffer);
  const colours = wordColours();
  const file = page.file;
  const asOpened = page.edits.size === 0 || $("original").checked;
  const from = map.align + map.first * ROW_BYTES;
  const words = Math.max(0, Math.min(map.shown * MAP_COLUMNS, Math.floor((file.length - from) / 2)));
  for (let i = 0, at = from; i < words; i++, at += 2) {
    pixels[i] = colours[asOpened ? file[at] | (file[at + 1] << 8) : wordAt(at, false)];
  }
  $("map-canvas").getContext("2d").putImageData(image, 0, 0);
  placeMarks();
}

// The rows and columns, as [top, bottom, left, right], on screen, of the
// cells that hold any byte from `start` to `end`: at most three blocks,
// the first row's, the whole rows' and the last row's.
function cellBlocks(start, end) {
  const first = Math.max(0, Math.floor((start - map.align) / 2));
  const last = Math.ceil((end - map.align) / 2) - 1;
  if (last < first) return [];
  const [top, bottom] = [Math.floor(first / MAP_COLUMNS), Math.floor(last / MAP_COLUMNS)];
  const [left, right] = [first % MAP_COLUMNS, last % MAP_COLUMNS];
  const blocks = top === bottom ? [[top, top, left, right]]
    : [[top, top, left, MAP_COLUMNS - 1], [top + 1, bottom - 1, 0, MAP_COLUMNS - 1], [bottom, bottom, 0, right]];
  const lastShown = map.first + map.shown - 1;
  return blocks.map(([a, b, l, r]) => [Math.max(a, map.first), Math.min(b, lastShown), l, r]).filter(([a, b]) => a <= b);
}

function dragged() {
  const { from, to } = map.drag;
  return { offset: Math.min(from, to), count: Math.abs(to - from) / 2 + 1 };
}

// Marks each range on the rows on screen, and the words shown, or those
// being dragged over, above them all.
function placeMarks() {
  const marks = [];
  const shown = map.drag ? dragged() : page.view;
  for (const range of [...map.marked, { ...shown, kind: "view" }]) {
    for (const [top, bottom, left, right] of cellBlocks(range.offset, range.offset + 2 * range.count)) {
      const mark = document.createElement("div");
      mark.className = `mark ${range.kind}`;
      mark.dataset.offset = range.offset;
      mark.dataset.count = range.count;
      mark.style.cssText = `left:${left * map.cell}px;top:${(top - map.first) * map.cell}px;` +
        `width:${(right - left + 1) * map.cell}px;height:${(bottom - top + 1) * map.cell}px`;
      marks.push(mark);
    }
  }
  $("marks").replaceChildren(...marks);
}

function markOnMap(ranges) {
  map.marked = ranges;
  if (page.file) placeMarks();
}

// The byte of the word under the pointer, on the rows on screen.
function cellAt(event) {
  const box = $("map-canvas").getBoundingClientRect();
  const column = Math.max(0, Math.min(MAP_COLUMNS - 1, Math.floor((event.clientX - box.left) / map.cell)));
  const row = Math.max(0, Math.min(map.shown - 1, Math.floor((event.clientY - box.top) / map.cell)));
  const at = map.align + (map.first + row) * ROW_BYTES + 2 * column;
  return Math.min(at, map.align + 2 * (Math.floor((page.file.length - map.align) / 2) - 1));
}

function tellCell(at) {
  const row = at - ((at - map.align) % ROW_BYTES);
  const word = wordAt(at, $("original").checked);
  $("map-at").textContent = `row ${offsetText(row)}; word at ${offsetText(at)}: ${hex4(word)} ${wordRgb(word)}`;
}

// Shows `count` words from byte `at` as if they were typed into Offset and
// Count, so that the view changes as typing would change it; without a
// count, the count shown is kept where the file holds it.
function showWordsAt(at, count) {
  $("offset").value = written(at, $("offset").value);
  const words = count ?? Math.min(page.view.count, Math.floor((page.file.length - at) / 2));
  if (count !== undefined || !page.countFilled) {
    $("count").value = written(words, $("count").value);
    page.countFilled = false;
  }
  return retype();
}

// Keeps the words shown on the map: its alignment theirs, and their first
// row on screen.
function followOnMap() {
  layOutMap();
  const row = Math.floor((page.view.offset - map.align) / ROW_BYTES);
  if (row < map.first || row >= map.first + map.shown) scrollMapTo(row - 2);
  drawMap();
}

function connectMap() {
  const scroller = $("map");
  scroller.addEventListener("scroll", () => {
    if (scroller.scrollTop === map.top || !page.file) return;
    const most = mapScrollRange();
    map.first = most > 0 ? Math.round((Math.min(scroller.scrollTop, most) / most) * (map.rows - map.shown)) : 0;
    map.top = scroller.scrollTop;
    drawMap();
  });
  const sheet = $("map-sheet");
  sheet.addEventListener("pointerdown", (event) => {
    if (!page.file || event.button !== 0) return;
    event.preventDefault();
    sheet.setPointerCapture(event.pointerId);
    const at = cellAt(event);
    map.drag = { from: at, to: at, moved: false };
    placeMarks();
  });
  sheet.addEventListener("pointermove", (event) => {
    if (!page.file) return;
    const at = cellAt(event);
    tellCell(at);
    if (!map.drag || at === map.drag.to) return;
    Object.assign(map.drag, { to: at, moved: true });
    placeMarks();
  });
  sheet.addEventListener("pointerup", guarded(() => {
    if (!map.drag) return false;
    const { offset, count } = dragged();
    const moved = map.drag.moved;
    map.drag = null;
    try {
      return showWordsAt(offset, moved ? count : undefined);
    } finally {
      placeMarks();
    }
  }));
  sheet.addEventListener("pointercancel", () => {
    map.drag = null;
    if (page.file) placeMarks();
  });
}
