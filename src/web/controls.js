// What each control does, by mouse and by keyboard alike.

function buildPicker() {
  const pickerWords = page.palconv.picker();
  const colours = page.palconv.colours(pickerWords);
  const buttons = document.createDocumentFragment();
  for (let i = 0; i < pickerWords.length / 2; i++) {
    const button = document.createElement("button");
    const rgb = "#" + hex2(colours[3 * i]) + hex2(colours[3 * i + 1]) + hex2(colours[3 * i + 2]);
    button.className = "colour";
    button.dataset.rgb = rgb;
    button.dataset.word = hex2(pickerWords[2 * i + 1]) + hex2(pickerWords[2 * i]);
    button.style.backgroundColor = rgb;
    button.title = rgb;
    button.setAttribute("aria-label", rgb);
    button.tabIndex = -1;
    buttons.append(button);
  }
  $("picker").replaceChildren(buttons);
}

function openPicker(index) {
  page.target = index;
  const rgb = $("swatches").children[index].dataset.rgb;
  let current = null;
  for (const button of $("picker").children) {
    const same = button.dataset.rgb === rgb;
    button.classList.toggle("current", same);
    button.tabIndex = same ? 0 : -1;
    if (same) current = button;
  }
  $("picker-dialog").showModal();
  (current || $("picker").firstElementChild).focus();
}

function closePicker() {
  $("picker-dialog").close();
  $("swatches").children[page.target].focus();
}

function pick(button) {
  const chosen = page.chosen.slice();
  const word = Number.parseInt(button.dataset.word, 16);
  chosen[2 * page.target] = word & 0xff;
  chosen[2 * page.target + 1] = word >> 8;
  closePicker();
  edit(chosen);
}

// A palette edited elsewhere, patched into the opened file as unpalconv
// --into patches it, at the offset and for the count shown: a raw palette,
// which is padded, needs the count as unpalconv's does.
async function importPalette(file) {
  if (!file) return false;
  const bytes = new Uint8Array(await file.arrayBuffer());
  const picture = await decodePicture(bytes);
  const patched = made(page.palconv.import(bytes, file.name, picture, page.file, page.name, page.offset, page.count));
  edit(patched.slice(page.offset, page.offset + 2 * page.count));
}

// Arrow keys, Home and End move among a grid's buttons, one of which is
// in the tab order at a time: the one last focused, by any means.
function roving(box, columns) {
  box.addEventListener("focusin", (event) => {
    for (const button of box.querySelectorAll("[tabindex='0']")) button.tabIndex = -1;
    event.target.tabIndex = 0;
  });
  box.addEventListener("keydown", (event) => {
    const buttons = box.children;
    const at = Array.prototype.indexOf.call(buttons, document.activeElement);
    const moves = { ArrowLeft: -1, ArrowRight: 1, ArrowUp: -columns, ArrowDown: columns,
      Home: -at, End: buttons.length - 1 - at };
    if (at < 0 || !(event.key in moves)) return;
    const next = Math.min(buttons.length - 1, Math.max(0, at + moves[event.key]));
    event.preventDefault();
    buttons[next].focus();
  });
}

function showDetail(event) {
  const swatch = event.target.closest(".swatch");
  if (!swatch) return;
  page.detail = Number(swatch.dataset.index);
  $("detail").textContent = swatch.dataset.tip;
}

function connect() {
  $("file").addEventListener("change", guarded(() => open($("file").files[0])));
  for (const id of ["offset", "count"]) {
    $(id).addEventListener("change", guarded(() => page.file ? cut(page.file, page.name, id === "count") : false));
  }
  const drop = $("drop");
  drop.addEventListener("dragover", (event) => { event.preventDefault(); drop.classList.add("over"); });
  drop.addEventListener("dragleave", () => drop.classList.remove("over"));
  drop.addEventListener("drop", guarded((event) => {
    event.preventDefault();
    drop.classList.remove("over");
    return open(event.dataTransfer.files[0]);
  }));
  $("swatches").addEventListener("click", guarded((event) => {
    const swatch = event.target.closest(".swatch");
    if (!swatch) return false;
    openPicker(Number(swatch.dataset.index));
  }));
  $("swatches").addEventListener("mouseover", showDetail);
  $("swatches").addEventListener("focusin", showDetail);
  $("picker").addEventListener("click", guarded((event) => {
    const colour = event.target.closest(".colour");
    if (!colour) return false;
    pick(colour);
  }));
  $("picker-cancel").addEventListener("click", closePicker);
  $("picker-dialog").addEventListener("cancel", (event) => { event.preventDefault(); closePicker(); });
  roving($("swatches"), SWATCH_COLUMNS);
  roving($("picker"), PICKER_COLUMNS);
  $("undo").addEventListener("click", guarded(() => step(page.undo, page.redo)));
  $("redo").addEventListener("click", guarded(() => step(page.redo, page.undo)));
  document.addEventListener("keydown", (event) => {
    const typing = event.target instanceof HTMLInputElement && event.target.type !== "file";
    if (!(event.ctrlKey || event.metaKey) || typing || !page.file || $("picker-dialog").open) return;
    const key = event.key.toLowerCase();
    const back = key === "z" && !event.shiftKey;
    if (!back && key !== "y" && !(key === "z" && event.shiftKey)) return;
    event.preventDefault();
    $(back ? "undo" : "redo").click();
  });
  for (const [format, ending] of EXPORTS) {
    $(`export-${format}`).addEventListener("click", guarded(() => {
      const name = stem() + ending;
      download(made(page.palconv.write(format, page.patched, page.offset, page.count, name, page.name)), name);
    }));
  }
  $("patched").addEventListener("click", guarded(() => download(page.patched, page.name)));
  $("import").addEventListener("change", guarded(async () => {
    const file = $("import").files[0];
    $("import").value = "";
    return importPalette(file);
  }));
}

document.addEventListener("DOMContentLoaded", guarded(async () => {
  page.palconv = await loadPalconv(PALCONV_MODULE);
  buildPicker();
  connect();
  document.body.dataset.ready = "";
}));
