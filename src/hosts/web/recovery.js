// Nothing lost on leaving: whether the picture changed since it was last saved or loaded (the
// page asks before it is left then), and a copy of it with its palette in IndexedDB, kept at
// every change the program stores and when the page is hidden, which the next visit puts into
// the directory as RECOVER.BSV and RECOVER.PAL once the program is up (its database is not
// opened before the first frame). Included in morvin.js ahead of host.js.
Module.morvinKeep = (() => {
  const database = 'morvin-recovery';
  const store = 'picture';
  const key = 'last';
  let saved = null;  // the fingerprint of the picture as last saved or loaded, or as started
  // A save or a load ran: the picture it leaves is taken at the program's next wait.
  let pending = false;

  // The whole picture in its forms, read at once: the program's buffers may move.
  const picture = () => {
    if (!Module._morvin_whole_picture) return null;
    const at = Module._morvin_whole_picture();
    if (!at) return null;
    const [rgba, bsv, bsvLength, pal, palLength, fingerprint] = HEAPU32.slice(at >> 2, (at >> 2) + 6);
    return {
      fingerprint,
      rgba: () => new Uint8ClampedArray(HEAPU8.slice(rgba, rgba + 320 * 200 * 4)),
      bsv: HEAPU8.slice(bsv, bsv + bsvLength),
      pal: HEAPU8.slice(pal, pal + palLength),
    };
  };

  // The picture when it differs from the saved one. While a save or a load runs, the picture
  // is its business: not unsaved, and not kept.
  const unsavedPicture = () => {
    if (pending) return null;
    const p = picture();
    if (!p) return null;
    if (saved === null) saved = p.fingerprint;  // the first picture is the fresh black one
    return p.fingerprint !== saved ? p : null;
  };

  const opened = () => new Promise((resolve, reject) => {
    if (typeof indexedDB === 'undefined' || indexedDB === null) {
      reject(new Error('no IndexedDB'));
      return;
    }
    const request = indexedDB.open(database, 1);
    request.onupgradeneeded = () => request.result.createObjectStore(store);
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });

  // The connection, opened once the program is up. A transaction is begun at once, in the very
  // event that asks for it: one begun later may not run before the page is left.
  let db = null;
  const withStore = (mode, work) => new Promise((resolve, reject) => {
    const t = db.transaction(store, mode);
    const result = work(t.objectStore(store));
    t.oncomplete = () => resolve(result.result);
    t.onerror = t.onabort = () => reject(t.error);
  });

  // The last visit's copy is taken before this visit keeps or drops one; a change meanwhile
  // waits, the latest one.
  let taken = false;
  let waiting = null;
  const write = (change) => {
    if (!taken) {
      waiting = change;
      return;
    }
    if (!db) return;  // no storage: nothing to keep it in
    withStore('readwrite', change).catch(() => {});
  };

  // The copy as the picture stands: kept while unsaved, dropped once saved.
  const keep = () => {
    if (pending) return;
    const p = unsavedPicture();
    write((s) => (p ? s.put({ bsv: p.bsv, pal: p.pal }, key) : s.delete(key)));
  };

  // The first of RECOVER, RECOVER2, ... RECOVER9 whose BSV and PAL are both free; the last one
  // is reused when all are taken.
  const freeStem = (directory) => {
    const names = new Set(FS.readdir(directory).map((n) => n.toUpperCase()));
    for (let i = 1; i <= 9; ++i) {
      const stem = i === 1 ? 'RECOVER' : 'RECOVER' + i;
      if (!names.has(stem + '.BSV') && !names.has(stem + '.PAL')) return stem;
    }
    return 'RECOVER9';
  };

  const announce = (stem) => {
    const note = document.getElementById('recovered');
    note.textContent = 'The picture of your last visit had not been saved: it is kept as ' +
      stem + '.BSV, its colours as ' + stem + '.PAL. Load, P, ' + stem +
      ' (Convert N) brings back its colours; Load, B, ' + stem +
      ' (Append N, In Box N) the picture.';
    note.hidden = false;
  };

  // Once the program is up: the last visit's unsaved picture into the directory, as an upload
  // is, and out of the database once the directory keeps it (`sync`).
  const restore = async (directory, persistent, sync) => {
    try {
      db = await opened().catch(() => null);
      if (!persistent || !db) return;
      const last = await withStore('readonly', (s) => s.get(key)).catch(() => null);
      if (!last) return;
      const stem = freeStem(directory);
      FS.writeFile(directory + '/' + stem + '.BSV', last.bsv);
      FS.writeFile(directory + '/' + stem + '.PAL', last.pal);
      if (!(await sync())) return;
      await withStore('readwrite', (s) => s.delete(key)).catch(() => {});
      announce(stem);
    } finally {
      taken = true;
      if (waiting) write(waiting);
      waiting = null;
    }
  };

  window.addEventListener('beforeunload', (e) => {
    if (!unsavedPicture()) return;
    keep();
    e.preventDefault();
    e.returnValue = '';  // the browser's own question; older browsers want a value
  });
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden') keep();
  });

  return {
    picture,
    keep,
    restore,
    // A save or a load: the picture it leaves is the saved one.
    savedOrLoaded: () => { pending = true; },
    // The program waits for the user: a save or load before it has finished.
    idle: () => {
      if (!pending) return;
      const p = picture();
      pending = false;
      if (p) saved = p.fingerprint;
      keep();
    },
    unsaved: () => unsavedPicture() !== null,
  };
})();
