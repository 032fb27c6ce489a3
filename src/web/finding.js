// palfind on the page: where the file's tables of colour words lie, looked
// for as soon as it is opened, and where the colours of a palette or a
// picture are stored, from "Find colours". Both run in a worker of their
// own, on the file as it was opened, so that neither waits for an export
// nor holds up the page. Each place is listed with a preview of its first
// words, and marked on the map.

const FOUND_LINES = 20;
const PREVIEW_WORDS = 16;

const finding = {
  running: 0, // tasks sent to the worker and not yet answered
  ranges: [], // where colour words lie: {offset, count, about, kind}
  found: [], // where the colours of `sought` are
  sought: "", // the name of the palette or picture last looked for
};

// palfind's lines, each "0x0000a000 48" and what it says of the place.
function placesIn(lines, kind) {
  return fromUtf8.decode(lines).split("\n").filter(Boolean).map((line) => {
    const [at, count, ...about] = line.split(" ");
    return { offset: Number(at), count: Number(count), about: kind === "found" ? about.join(" ") : "", kind };
  });
}

// The worker's answer to `details`, for the file opened now; a Stopped when
// another file was opened first.
async function lookFor(details) {
  const blob = page.blob;
  finding.running++;
  let outcome;
  try {
    outcome = await page.finder.run("find", { blob, name: page.name, lines: FOUND_LINES, ...details });
  } finally {
    finding.running--;
  }
  if (page.blob !== blob) throw new Stopped();
  return outcome;
}

// Looks for the tables of colour words of the file just opened; what it
// found for the last file goes, and so does its task, if not done yet.
async function findRanges() {
  if (finding.running) page.finder.restart();
  Object.assign(finding, { ranges: [], found: [], sought: "" });
  listPlaces();
  $("finding").textContent = "Looking for tables of colour words…";
  try {
    finding.ranges = placesIn(made("Ranges", await lookFor({})), "range");
  } catch (error) {
    if (error instanceof Stopped) return;
    $("finding").textContent = error instanceof Refusal ? error.message : `Ranges: palconv: ${error.message}`;
    return;
  }
  listPlaces();
  $("finding").textContent = finding.ranges.length
    ? `${counted(finding.ranges.length, "range looks", "ranges look")} like colour words, best first`
    : "No range looks like colour words";
}

// Where the colours of the palette or picture `file` are stored, as
// palfind --palette finds them; a palette refused is told in palfind's words.
async function findColours(file) {
  if (!file || !page.file) return false;
  const bytes = new Uint8Array(await file.arrayBuffer());
  const picture = await decodePicture(bytes);
  let outcome;
  try {
    outcome = await lookFor({ palette: bytes, paletteName: file.name, picture });
  } catch (error) {
    if (error instanceof Stopped) return false;
    throw error;
  }
  Object.assign(finding, { found: placesIn(made("Find colours", outcome), "found"), sought: file.name });
  listPlaces();
  const places = finding.found.length ? `in ${counted(finding.found.length, "place", "places")}` : "nowhere";
  $("finding").textContent = `The colours of ${quoted(file.name)}: found ${places}`;
}

function quoted(name) {
  return `"${name}"`;
}

function placeButton(place) {
  const button = document.createElement("button");
  button.className = `range ${place.kind}`;
  button.dataset.offset = place.offset;
  button.dataset.count = place.count;
  const label = document.createElement("span");
  label.textContent = `${offsetText(place.offset)} ${counted(place.count, "word", "words")}` +
    (place.about ? `, ${place.about}` : "");
  const preview = document.createElement("span");
  preview.className = "preview";
  preview.setAttribute("aria-hidden", "true");
  for (let i = 0; i < Math.min(place.count, PREVIEW_WORDS); i++) {
    const cell = document.createElement("span");
    cell.style.backgroundColor = wordRgb(fileWord(place.offset + 2 * i));
    preview.append(cell);
  }
  button.append(label, preview);
  button.title = `Show these words: offset ${place.offset}, count ${place.count}`;
  return button;
}

function placeList(heading, places) {
  const title = document.createElement("p");
  title.className = "hint";
  title.textContent = heading;
  return [title, ...places.map(placeButton)];
}

// Lists the ranges and what was found, each a button that shows its words,
// and marks them all on the map.
function listPlaces() {
  const lists = [];
  if (finding.ranges.length) lists.push(...placeList("Where colour words lie, best first:", finding.ranges));
  if (finding.found.length) {
    lists.push(...placeList(`Where the colours of ${quoted(finding.sought)} are:`, finding.found));
  }
  $("ranges").replaceChildren(...lists);
  markOnMap([...finding.ranges, ...finding.found]);
}

function connectFinding() {
  $("ranges").addEventListener("click", guarded((event) => {
    const place = event.target.closest(".range");
    if (!place) return false;
    return showWordsAt(Number(place.dataset.offset), Number(place.dataset.count));
  }));
  $("find").addEventListener("change", guarded(async () => {
    const file = $("find").files[0];
    $("find").value = "";
    return findColours(file);
  }));
}
