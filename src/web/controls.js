// What each control does, by mouse and by keyboard alike.

function enable(on) {
  for (const [format] of EXPORTS) $(`export-${format}`).disabled = !on;
  for (const id of ["patched", "import", "original", "find"]) $(id).disabled = !on;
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
  map.first = 0;
  showView(view);
  findRanges();
}

async function openFile(file) {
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

function onSwatch(event) {
  const swatch = event.target.closest(".swatch");
  if (!swatch) return;
  grid.told = Number(swatch.dataset.index);
  if (event.type === "focusin") grid.focused = grid.told;
  $("detail").textContent = swatch.dataset.tip;
}

// Arrow keys, Page Up and Down, Home and End move among the swatches, of
// which the one last focused is in the tab order.
function moveSwatch(event) {
  const at = Number(event.target.dataset.index);
  if (!page.view || Number.isNaN(at)) return;
  const onScreen = grid.columns * grid.shown;
  const moves = { ArrowLeft: -1, ArrowRight: 1, ArrowUp: -grid.columns, ArrowDown: grid.columns,
    PageUp: -onScreen, PageDown: onScreen, Home: -at, End: page.view.count - 1 - at };
  if (!(event.key in moves)) return;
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
  $("file").addEventListener("change", guarded(() => openFile($("file").files[0])));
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
    return openFile(event.dataTransfer.files[0]);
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
  window.addEventListener("resize", () => {
    if (!page.view) return;
    layOut();
    draw();
    followOnMap();
  });
  $("swatches").addEventListener("click", guarded((event) => {
    const swatch = event.target.closest(".swatch");
    if (!swatch) return false;
    openPicker(Number(swatch.dataset.index));
  }));
  $("swatches").addEventListener("mouseover", onSwatch);
  $("swatches").addEventListener("focusin", onSwatch);
  $("swatches").addEventListener("keydown", moveSwatch);
  $("original").addEventListener("change", () => {
    draw();
    drawMap();
  });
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

document.addEventListener("DOMContentLoaded", guarded(async () => {
  const module = await compilePalconv(PALCONV_MODULE);
  page.palconv = await instantiatePalconv(module);
  page.conversions = new Conversions(module);
  page.finder = new Conversions(module);
  buildPicker();
  connectFile();
  connectSwatches();
  connectPicker();
  connectSaving();
  connectMap();
  connectFinding();
  await openSession();
  document.body.dataset.ready = "";
}));
