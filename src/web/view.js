// What the page shows of the file: the swatches in view, as a virtual grid
// that holds only the rows on screen, so that a view of the whole file
// draws as fast as one of a few words; and the lines that tell of the view
// and the edits.

const PITCH = 42; // a swatch and the gap after it, in CSS pixels
const MOST_COLUMNS = 16;
const TALLEST = 4000000; // the most pixels of scrolling, well within any browser's

const grid = {
  columns: MOST_COLUMNS,
  rows: 0,
  shown: 0, // rows on screen
  first: 0, // the first row on screen
  focused: 0, // the swatch in the tab order
  told: -1, // the swatch last pointed at or focused, told of under the swatches
  top: -1, // the scroll position the page last set itself
};

function maxScroll() {
  return Math.min(grid.rows * PITCH, TALLEST) - grid.shown * PITCH;
}

// How far the swatches scroll, as the browser has laid them out.
function scrollRange() {
  const scroller = $("swatch-scroller");
  return scroller.scrollHeight - scroller.clientHeight;
}

function rowAtScroll(top) {
  const most = scrollRange();
  return most > 0 ? Math.round((Math.min(top, most) / most) * (grid.rows - grid.shown)) : 0;
}

function layOut() {
  const count = page.view ? page.view.count : 0;
  const scroller = $("swatch-scroller");
  // Room for a scroll bar beside the swatches.
  const width = scroller.parentElement.clientWidth - 20;
  grid.columns = Math.max(1, Math.min(MOST_COLUMNS, Math.floor((width + 2) / PITCH)));
  grid.rows = Math.ceil(count / grid.columns);
  const rowsFit = Math.max(3, Math.floor((window.innerHeight * 0.55) / PITCH));
  grid.shown = Math.min(grid.rows, rowsFit);
  $("swatches").style.gridTemplateColumns = `repeat(${grid.columns}, ${PITCH - 2}px)`;
  scroller.style.height = `${grid.shown * PITCH}px`;
  $("swatch-spacer").style.height = `${Math.max(0, maxScroll())}px`;
  grid.first = Math.min(grid.first, Math.max(0, grid.rows - grid.shown));
  scrollToRow(grid.first);
}

function scrollToRow(first) {
  grid.first = first;
  const most = scrollRange();
  const scroller = $("swatch-scroller");
  scroller.scrollTop = most > 0 ? (first / (grid.rows - grid.shown)) * most : 0;
  grid.top = scroller.scrollTop;
}

function swatchButton() {
  const button = document.createElement("button");
  button.className = "swatch";
  button.tabIndex = -1;
  return button;
}

// Draws the rows on screen, from the edits, or as the file has them while
// the original is shown.
function draw() {
  const box = $("swatches");
  const count = page.view ? page.view.count : 0;
  const from = grid.first * grid.columns;
  const shown = Math.max(0, Math.min(count - from, grid.shown * grid.columns));
  while (box.children.length < shown) box.append(swatchButton());
  while (box.children.length > shown) box.lastChild.remove();
  if (shown === 0) {
    $("detail").textContent = "";
    return;
  }
  const original = $("original").checked;
  const words = wordBytes(page.view.offset + 2 * from, shown, original);
  const colours = page.palconv.colours(words);
  let inTabOrder = false;
  for (let i = 0; i < shown; i++) {
    const index = from + i;
    const at = page.view.offset + 2 * index;
    const button = box.children[i];
    const word = hex4(words[2 * i] | (words[2 * i + 1] << 8));
    const rgb = rgbOf(colours, i);
    const edited = wordAt(at, false) !== fileWord(at);
    button.dataset.index = index;
    button.dataset.at = at;
    button.dataset.word = word;
    button.dataset.rgb = rgb;
    button.style.backgroundColor = rgb;
    button.classList.toggle("edited", edited);
    button.dataset.tip = `word ${grouped(index)}, byte ${grouped(at)}: ${word} ${rgb}${edited ? " (edited)" : ""}`;
    button.setAttribute("aria-label", `Word ${index}: ${word}, ${rgb}${edited ? ", edited" : ""}`);
    button.tabIndex = index === grid.focused ? 0 : -1;
    inTabOrder ||= index === grid.focused;
  }
  if (!inTabOrder) box.firstElementChild.tabIndex = 0;
  const told = box.children[grid.told - from];
  $("detail").textContent = told ? told.dataset.tip : "";
}

// The swatch of word `index` in view, scrolled to first where need be.
function reveal(index) {
  const row = Math.floor(index / grid.columns);
  if (row < grid.first) scrollToRow(row);
  if (row >= grid.first + grid.shown) scrollToRow(row - grid.shown + 1);
  grid.focused = index;
  draw();
  return $("swatches").children[index - grid.first * grid.columns];
}

function inView(at) {
  const { offset, count } = page.view;
  return at >= offset && at < offset + 2 * count && (at - offset) % 2 === 0;
}

function editsOutside() {
  return page.view ? [...page.edits.keys()].filter((at) => !inView(at)).sort((a, b) => a - b) : [];
}

function tellEdits() {
  const edits = page.edits.size;
  let outside = 0;
  if (page.view) for (const at of page.edits.keys()) outside += inView(at) ? 0 : 1;
  let line = edits ? `${counted(edits, "word", "words")} edited` : "No word edited";
  if (outside) line += `, ${grouped(outside)} of them outside the words shown`;
  if (edits && !unsaved()) line += "; all in the last download";
  $("edited").textContent = page.file ? line : "";
  $("show-edits").hidden = outside === 0;
  $("undo").disabled = page.undo.length === 0;
  $("redo").disabled = page.redo.length === 0;
}

function tellView() {
  const { offset, count } = page.view;
  $("opened").textContent = `${page.name}, ${counted(page.file.length, "byte", "bytes")}: ` +
    `${counted(count, "word", "words")} shown, from byte ${grouped(offset)}`;
}

// Shows `view`, from its first word.
function showView(view) {
  page.view = { offset: view.offset, count: view.count };
  page.viewTexts = { offset: $("offset").value, count: $("count").value, countFilled: page.countFilled };
  grid.focused = 0;
  grid.told = -1;
  grid.first = 0;
  layOut();
  draw();
  followOnMap();
  tellView();
  tellEdits();
  keepSession();
}

// After any edit, undone or redone: the swatches and the lines redrawn.
function edited() {
  draw();
  drawMap();
  tellEdits();
  keepSession();
}

// A number written as `typed` was: in hex after 0x where it was, else in
// decimal.
function written(number, typed) {
  return /^\s*0x/i.test(typed) ? "0x" + number.toString(16) : String(number);
}

// Moves the view to the first edit after it that it does not show, or else
// the first of all, keeping its count where the file holds it.
function showNextEdit() {
  const outside = editsOutside();
  if (!outside.length) return false;
  const at = outside.find((edit) => edit > page.view.offset) ?? outside[0];
  const count = Math.min(page.view.count, Math.floor((page.file.length - at) / 2));
  $("offset").value = written(at, $("offset").value);
  if (count !== page.view.count) $("count").value = written(count, $("count").value);
  showView({ offset: at, count });
}
