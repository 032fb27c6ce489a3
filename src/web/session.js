// The session, kept in the browser's IndexedDB on this machine, as the file
// is: the file's bytes and name, the edits and the view, so that a reload,
// a closed tab or a crash loses nothing; #restore brings it back. Where
// IndexedDB is not to be had, the page works all the same and says that
// restore is off.

const KEEP_AFTER_MS = 150;
const session = { db: null, timer: 0, offer: null, kept: 0 };

function done(request) {
  return new Promise((resolve, reject) => {
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
}

function restoreOff(why) {
  session.db = null;
  $("kept").textContent = `Restore is off: ${why}. The page works, but keeps nothing across a reload.`;
}

function stored(key) {
  return done(session.db.transaction("session").objectStore("session").get(key));
}

// Puts each of `values` under its key, in one transaction.
function store(values) {
  const transaction = session.db.transaction("session", "readwrite");
  for (const [key, value] of Object.entries(values)) transaction.objectStore("session").put(value, key);
  return new Promise((resolve, reject) => {
    transaction.oncomplete = resolve;
    transaction.onabort = () => reject(transaction.error);
  });
}

async function openSession() {
  try {
    if (!window.indexedDB) throw new Error("this browser offers no IndexedDB to this page");
    const opening = indexedDB.open("palconv", 1);
    opening.onupgradeneeded = () => opening.result.createObjectStore("session");
    session.db = await done(opening);
    const [file, state] = await Promise.all([stored("file"), stored("state")]);
    if (file && state && file.name === state.name) offerRestore(file, state);
    $("kept").textContent = "Your work is kept in this browser, on this machine, until you open another file.";
  } catch (error) {
    restoreOff(error.message || String(error));
  }
}

function offerRestore(file, state) {
  session.offer = { file, state };
  const edits = state.edits.at.length;
  $("restore").textContent = `Restore ${state.name}, with ${counted(edits, "edit", "edits")}` +
    `${edits && !state.saved ? " not downloaded" : ""}, from ${new Date(state.when).toLocaleString()}`;
  $("restore").hidden = false;
}

function sessionState() {
  return { name: page.name, edits: editsBetween(0, Infinity), offset: page.viewTexts.offset,
    count: page.viewTexts.count, countFilled: page.viewTexts.countFilled, saved: !unsaved(), when: Date.now() };
}

// Marks the page as keeping until `storing` is done, for scripts that
// wait on it.
function kept(storing) {
  const step = ++session.kept;
  document.body.dataset.keeping = "";
  const end = () => { if (step === session.kept) delete document.body.dataset.keeping; };
  storing.then(end, (error) => {
    end();
    restoreOff(`the browser would not keep this file (${error && error.message})`);
  });
}

// Keeps a newly opened file, in place of the last.
function keepFile() {
  session.offer = null;
  $("restore").hidden = true;
  if (session.db) kept(store({ file: { blob: page.blob, name: page.name }, state: sessionState() }));
}

// Keeps the edits and the view, a moment after the last change.
function keepSession() {
  clearTimeout(session.timer);
  if (!session.db || !page.file) return;
  document.body.dataset.keeping = "";
  session.timer = setTimeout(() => {
    session.timer = 0;
    kept(store({ state: sessionState() }));
  }, KEEP_AFTER_MS);
}

async function restore() {
  if (!session.offer) return false;
  const { file, state } = session.offer;
  if (!leaveEdits(state.name)) return false;
  const bytes = new Uint8Array(await file.blob.arrayBuffer());
  $("offset").value = state.offset;
  $("count").value = state.count;
  page.countFilled = state.countFilled;
  const edits = editsFrom(state.edits);
  openBytes(bytes, file.blob, state.name, edits, state.saved);
  $("file").value = "";
  session.offer = null;
  $("restore").hidden = true;
}
