// What the user makes of the file: palettes exported from the words
// shown, a palette imported into them, and the file with every edit in it.

// Exports and downloads that take a few milliseconds are made at once, in
// the click, as a browser lets a page download without asking; longer
// ones in the worker.
const QUICK_WORDS = 1 << 15;
const QUICK_EDITS = 1 << 16;
// Edits are kept one by one, as a browser keeps no more than some millions
// of keys in a Map, and the page tells and stores them all after each step.
const MOST_EDITS = 1 << 22;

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
  if (outcome.at.length > MOST_EDITS) {
    throw new Refusal(`Import: "${file.name}" would change ${grouped(outcome.at.length)} words, more than the page ` +
      `keeps edits of: it keeps ${grouped(MOST_EDITS)}`);
  }
  const after = editsFrom(outcome);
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
