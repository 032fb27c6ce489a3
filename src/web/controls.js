// What each control does, by mouse and by keyboard alike.

function enable(on) {
  for (const [format] of EXPORTS) $(`export-${format}`).disabled = !on;
  for (const id of ["patched", "import", "original"]) $(id).disabled = !on;
}

// Whether the edits to the file shown may go: asks first when some are
// not in a download yet.
function leaveEdits(next) {
  if (!unsaved()) return true;
  return window.confirm(`Open "${next}"? ${counted(page.edits.size, "word", "words")} edited in "${page.name}" ` +
    "are not in a download yet, and would be lost.");
}

// Shows `bytes`, the file `name` as the browser holds it in `blob`, with
// `edits`, at the view the fields ask; a view refused leaves all as it was.
function openBytes(bytes, blob, name, edits, saved) {
  const view = typedView(bytes, name, true);
  if (view.filled) $("count").value = String(view.count);
  page.countFilled = view.filled;
  Object.assign(page, { file: bytes, blob, name, edits, undo: [], redo: [], steps: 0, saved: saved ? 0 : -1 });
  enable(true);
  showView(view);
}

async function open(file) {
  if (!file) return false;
  if (!leaveEdits(file.name)) {
    $("file").value = "";
    return false;
  }
  try {
    openBytes(new Uint8Array(await file.arrayBuffer()), file, file.name, new Map(), true);
  } catch (error) {
    // The chooser names the file shown, not one that was not opened.
    $("file").value = "";
    throw error;
  }
  keepFile();
}

// The view the fields now ask: a value refused leaves the last good view
// on screen, and the field as typed.
function retype() {
  if (!page.file) return false;
  const view = typedView(page.file, page.name, false);
  if (view.filled) $("count").value = String(view.count);
  showView(view);
}

// A palette edited elsewhere, patched into the range shown of the file as
// opened, as unpalconv --into patches it: a raw palette, which is padded,
// needs the count as unpalconv's does.
async function importPalette(file) {
  if (!file) return false;
  const bytes = new Uint8Array(await file.arrayBuffer());
  const picture = await decodePicture(bytes);
  const { offset, count } = page.view;
  const outcome = await page.conversions.run("import", { blob: page.blob, offset, count, palette: bytes,
    paletteName: file.name, picture, name: page.name });
  made("Import", outcome);
  const after = new Map(Array.from(outcome.at, (at, i) => [at, outcome.words[i]]));
  const changes = [];
  for (const [at, word] of page.edits) {
    if (at + 1 >= offset && at < offset + 2 * count && !after.has(at)) changes.push({ at, before: word, after: null });
  }
  for (const [at, word] of after) {
    const before = page.edits.has(at) ? page.edits.get(at) : null;
    if (before !== word) changes.push({ at, before, after: word });
  }
  edit(changes);
  say(`Import: "${file.name}" gave the ${counted(count, "word", "words")} shown; ` +
    `${grouped(changes.length)} of them changed`);
  return false;
}

// Exports and downloads that take a few milliseconds are made at once, in
// the click, as a browser lets a page download without asking; longer
// ones in the worker.
const QUICK_WORDS = 1 << 15;
const QUICK_EDITS = 1 << 16;

async function exportPalette(format, ending) {
  const name = stem() + ending;
  const { offset, count } = page.view;
  if (count <= QUICK_WORDS) {
    const words = wordBytes(offset, count, false);
    download(made("Export", page.palconv.write(format, words, 0, count, name, page.name)), name);
    return;
  }
  const outcome = await page.conversions.run("write", { format, blob: page.blob, offset, count,
    edits: editsBetween(offset, offset + 2 * count), name, input: page.name });
  if (outcome.room !== undefined) {
    throw new Refusal(`Export: ${counted(count, "word", "words")} are more than the page's memory holds for ` +
      `a ${format} palette: it takes ${grouped(outcome.room)} at most`);
  }
  download(made("Export", outcome), name);
}

// The file with every edit in it: the file's own bytes between the edits
// are not copied.
function patchedFile() {
  const parts = [];
  let from = 0;
  for (const [at, word] of [...page.edits].sort(([a], [b]) => a - b)) {
    parts.push(page.blob.slice(from, at), Uint8Array.of(word & 0xff, word >> 8));
    from = at + 2;
  }
  parts.push(page.blob.slice(from));
  return new Blob(parts, { type: "application/octet-stream" });
}

async function downloadPatched() {
  const step = stepShown();
  if (page.edits.size <= QUICK_EDITS) {
    download(patchedFile(), page.name);
  } else {
    download((await page.conversions.run("file", { blob: page.blob, edits: editsBetween(0, Infinity) })).blob,
      page.name);
  }
  page.saved = step;
  tellEdits();
  keepSession();
}

function onSwatch(event) {
  const swatch = event.target.closest(".swatch");
  if (!swatch) return;
  grid.focused = Number(swatch.dataset.index);
  $("detail").textContent = swatch.dataset.tip;
}

// Arrow keys, Page Up and Down, Home and End move among the swatches, of
// which the one last focused is in the tab order.
function moveSwatch(event) {
  const at = Number(event.target.dataset.index);
  const onScreen = grid.columns * grid.shown;
  const moves = { ArrowLeft: -1, ArrowRight: 1, ArrowUp: -grid.columns, ArrowDown: grid.columns,
    PageUp: -onScreen, PageDown: onScreen, Home: -at, End: page.view.count - 1 - at };
  if (!page.view || Number.isNaN(at) || !(event.key in moves)) return;
  event.preventDefault();
  reveal(Math.min(page.view.count - 1, Math.max(0, at + moves[event.key]))).focus();
}

function undoKeys(event) {
  const typing = event.target instanceof HTMLInputElement && event.target.type !== "file";
  if (!(event.ctrlKey || event.metaKey) || typing || !page.file || $("picker-dialog").open) return;
  const key = event.key.toLowerCase();
  const back = key === "z" && !event.shiftKey;
  if (!back && key !== "y" && !(key === "z" && event.shiftKey)) return;
  event.preventDefault();
  $(back ? "undo" : "redo").click();
}

function connectFile() {
  $("file").addEventListener("change", guarded(() => open($("file").files[0])));
  $("offset").addEventListener("change", guarded(retype));
  // A count changed by the user is theirs, even one emptied.
  $("count").addEventListener("input", () => { page.countFilled = false; });
  $("count").addEventListener("change", guarded(() => {
    page.countFilled = false;
    return retype();
  }));
  const drop = $("drop");
  drop.addEventListener("dragover", (event) => { event.preventDefault(); drop.classList.add("over"); });
  drop.addEventListener("dragleave", () => drop.classList.remove("over"));
  drop.addEventListener("drop", guarded((event) => {
    event.preventDefault();
    drop.classList.remove("over");
    return open(event.dataTransfer.files[0]);
  }));
  $("restore").addEventListener("click", guarded(restore));
  window.addEventListener("beforeunload", (event) => {
    if (!unsaved()) return;
    event.preventDefault();
    event.returnValue = "";
  });
  window.addEventListener("pagehide", () => { if (session.timer) kept(store({ state: sessionState() })); });
}

function connectSwatches() {
  const scroller = $("swatch-scroller");
  scroller.addEventListener("scroll", () => {
    if (scroller.scrollTop === grid.top) return;
    grid.first = rowAtScroll(scroller.scrollTop);
    grid.top = scroller.scrollTop;
    draw();
  });
  window.addEventListener("resize", () => { if (page.view) { layOut(); draw(); } });
  $("swatches").addEventListener("click", guarded((event) => {
    const swatch = event.target.closest(".swatch");
    if (!swatch) return false;
    openPicker(Number(swatch.dataset.index));
  }));
  $("swatches").addEventListener("mouseover", onSwatch);
  $("swatches").addEventListener("focusin", onSwatch);
  $("swatches").addEventListener("keydown", moveSwatch);
  $("original").addEventListener("change", draw);
  $("show-edits").addEventListener("click", guarded(showNextEdit));
  $("undo").addEventListener("click", guarded(() => step(page.undo, page.redo, "before")));
  $("redo").addEventListener("click", guarded(() => step(page.redo, page.undo, "after")));
  document.addEventListener("keydown", undoKeys);
}

function connectPicker() {
  const dialog = $("picker-dialog");
  $("picker").addEventListener("click", guarded((event) => {
    const colour = event.target.closest(".colour");
    if (!colour) return false;
    pick(colour);
  }));
  $("picker").addEventListener("focusin", guarded((event) => {
    const colour = event.target.closest(".colour");
    if (!colour) return false;
    for (const button of $("picker").querySelectorAll("[tabindex='0']")) button.tabIndex = -1;
    colour.tabIndex = 0;
    showAfter(Number.parseInt(colour.dataset.word, 16));
  }));
  $("picker").addEventListener("keydown", movePicker);
  $("typed").addEventListener("input", guarded(showTyped));
  $("typed-form").addEventListener("submit", guarded((event) => {
    event.preventDefault();
    takeTyped();
  }));
  $("revert").addEventListener("click", guarded(() => take(fileWord(picker.at))));
  $("picker-cancel").addEventListener("click", closePicker);
  dialog.addEventListener("cancel", (event) => { event.preventDefault(); closePicker(); });
  // The dialog's own box is its backdrop: its content fills it.
  dialog.addEventListener("click", (event) => { if (event.target === dialog) closePicker(); });
}

function connectSaving() {
  for (const [format, ending] of EXPORTS) {
    $(`export-${format}`).addEventListener("click", guarded(() => exportPalette(format, ending)));
  }
  $("patched").addEventListener("click", guarded(downloadPatched));
  $("import").addEventListener("change", guarded(async () => {
    const file = $("import").files[0];
    $("import").value = "";
    return importPalette(file);
  }));
}

document.addEventListener("DOMContentLoaded", guarded(async () => {
  const module = await compilePalconv(PALCONV_MODULE);
  page.palconv = await instantiatePalconv(module);
  page.conversions = new Conversions(module);
  buildPicker();
  connectFile();
  connectSwatches();
  connectPicker();
  connectSaving();
  await openSession();
  document.body.dataset.ready = "";
}));
