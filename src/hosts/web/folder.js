// A folder on the user's disk as MORVIN's directory (the File System Access API, Chromium): its
// files are read into the page's directory at the start, and every change the program flushes
// is written back there, removals included. The folder's handle is kept in IndexedDB so that the
// next visit opens it again. Without the API the page keeps its files in the browser.
Module.morvinFolder = (() => {
  const MaxFile = 64 * 1024 * 1024;  // larger files of the folder are left alone, as uploads
  const database = 'morvin-folder';
  let folder = null;  // the handle, while the directory lives there
  let dir = null;
  const dirty = new Set();  // names changed in the directory since the last save
  const say = (text) => Module.morvin.notice(text);

  const supported = () => typeof window.showDirectoryPicker === 'function';

  // The one record of the handle database: the folder's handle, or none.
  const record = (mode, change) => new Promise((resolve, reject) => {
    const open = indexedDB.open(database, 1);
    open.onupgradeneeded = () => open.result.createObjectStore('folder');
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const db = open.result;
      const t = db.transaction('folder', mode);
      const request = change ? change(t.objectStore('folder')) : t.objectStore('folder').get('handle');
      t.oncomplete = () => {
        db.close();
        resolve(request.result);
      };
      t.onerror = () => {
        db.close();
        reject(t.error);
      };
    };
  });
  // A mark beside the record, read at once: a start without a folder opens no database, which
  // would hold back the first frame.
  const marked = () => {
    try {
      return localStorage.getItem(database) !== null;
    } catch (e) {
      return true;  // no local storage: the database says
    }
  };
  const markFolder = (handle) => {
    try {
      if (handle) localStorage.setItem(database, handle.name);
      else localStorage.removeItem(database);
    } catch (e) { /* the database alone */ }
  };
  const stored = () => record('readonly');
  const remember = (handle) => record('readwrite', (s) => (handle ? s.put(handle, 'handle') :
    s.delete('handle'))).then(() => markFolder(handle));

  // Every change beneath the directory marks its name for the next save: writes, creations,
  // truncations, both names of a rename, removals.
  const track = () => {
    const mark = (path) => {
      if (typeof path === 'string' && path.startsWith(dir + '/')) dirty.add(path.slice(dir.length + 1));
    };
    const wrap = (name, paths) => {
      const original = FS[name];
      FS[name] = function (...args) {
        const result = original.apply(this, args);
        paths(args).forEach(mark);
        return result;
      };
    };
    wrap('write', (a) => [a[0].path]);
    wrap('mknod', (a) => [a[0]]);
    wrap('rename', (a) => [a[0], a[1]]);
    wrap('unlink', (a) => [a[0]]);
    wrap('truncate', (a) => [a[0]]);
    wrap('ftruncate', (a) => [FS.getStream(a[0]) && FS.getStream(a[0]).path]);
  };

  // The folder's files into the directory, which lives in memory meanwhile.
  const read = async (handle) => {
    FS.mount(MEMFS, {}, dir);
    const skipped = [];
    // (Not for await: emcc's JavaScript optimizer cannot read it.)
    const entries = handle.values();
    for (let next = await entries.next(); !next.done; next = await entries.next()) {
      const entry = next.value;
      if (entry.kind !== 'file') continue;
      const file = await entry.getFile();
      if (file.size > MaxFile) {
        skipped.push(entry.name);
        continue;
      }
      FS.writeFile(dir + '/' + entry.name, new Uint8Array(await file.arrayBuffer()));
    }
    return skipped;
  };

  const showFolder = () => {
    document.getElementById('storage').textContent = 'Your pictures are kept in the folder ' +
      folder.name + ' on your disk.';
    document.body.classList.add('in-folder');
  };

  // A handle whose permission lapsed is asked again, which takes a click.
  const permitted = (handle) => handle.queryPermission({ mode: 'readwrite' }).then((state) => {
    if (state === 'granted') return true;
    const cover = document.getElementById('folder-again');
    cover.querySelector('.name').textContent = handle.name;
    cover.hidden = false;
    return new Promise((resolve) => {
      cover.querySelector('.reopen').onclick = () => handle.requestPermission({ mode: 'readwrite' })
        .then((answer) => answer === 'granted', () => false).then((granted) => {
          cover.hidden = true;
          resolve(granted);
        });
      cover.querySelector('.browser').onclick = () => {
        cover.hidden = true;
        remember(null).finally(() => resolve(false));
      };
    });
  });

  // At the start: the folder of the last visit as the directory; false to keep the browser's
  // storage.
  const mount = async (directory) => {
    dir = directory;
    if (!supported() || !marked() || typeof indexedDB === 'undefined' || indexedDB === null) {
      return false;
    }
    let handle;
    try {
      handle = await stored();
    } catch (e) {
      return false;
    }
    if (!handle || !(await permitted(handle))) return false;
    try {
      const skipped = await read(handle);
      folder = handle;
      track();
      showFolder();
      if (skipped.length > 0) {
        say('Left in the folder, as larger than 64 MB: ' + skipped.join(', ') + '.');
      }
      return true;
    } catch (e) {
      try { FS.unmount(dir); } catch (ignored) { /* never mounted */ }
      say('The folder ' + handle.name + ' cannot be read (' + e.message + '): the files are ' +
        "kept in this browser's storage.");
      return false;
    }
  };

  // Every name changed since the last save written to the folder, or removed from it; false
  // when the folder refused one (the disk full, the folder gone), which stays marked.
  const save = async () => {
    const names = [...dirty];
    dirty.clear();
    let ok = true;
    for (const name of names) {
      const path = dir + '/' + name;
      const there = FS.analyzePath(path);
      try {
        if (there.exists && FS.isFile(there.object.mode)) {
          const writer = await (await folder.getFileHandle(name, { create: true })).createWritable();
          await writer.write(FS.readFile(path));
          await writer.close();
        } else if (!there.exists) {
          await folder.removeEntry(name).catch((e) => {
            if (e.name !== 'NotFoundError') throw e;
          });
        }
      } catch (e) {
        dirty.add(name);
        ok = false;
        say('The folder ' + folder.name + ' refused ' + name + ': ' + e.message);
      }
    }
    return ok;
  };

  // Once the user agrees: the files kept, the folder (or none) remembered, and the page started
  // again on it.
  const restartOn = async (handle, question) => {
    if (!window.confirm(question)) {
      Module.morvin.canvas.focus();
      return;
    }
    await Module.morvin.syncFiles();
    await remember(handle);
    location.reload();
  };

  // "Open a folder": MORVIN starts again there, the browser's files staying where they are.
  const choose = async () => {
    let handle;
    try {
      handle = await window.showDirectoryPicker({ id: 'morvin', mode: 'readwrite' });
    } catch (e) {
      Module.morvin.canvas.focus();
      return;  // the user closed the picker
    }
    await restartOn(handle, 'MORVIN starts again in the folder ' + handle.name + ', with its ' +
      'files. Save your picture first. The files kept in this browser stay there.');
  };

  const leave = () => restartOn(null, "MORVIN starts again on the files kept in this browser; " +
    "the folder's files stay in the folder.");

  const start = () => {
    const open = document.getElementById('open-folder');
    const back = document.getElementById('browser-storage');
    if (!open || !supported()) return;
    open.hidden = false;
    open.addEventListener('click', choose);
    back.hidden = !folder;
    back.addEventListener('click', leave);
  };

  return { mount, save, start, open: () => folder !== null };
})();
