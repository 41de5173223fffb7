// The page's side of the web host: the canvas, the input, the waits, and the program's directory
// kept in IndexedDB. Included in morvin.js ahead of the program (--pre-js).
Module.morvin = (() => {
  const canvas = document.getElementById('screen');
  const stage = document.getElementById('stage');
  const context = canvas.getContext('2d', { alpha: false });
  const directory = '/morvin';
  let persistent = true;  // the directory lives in IndexedDB, not only in memory
  let changed = false;  // the directory changed since the last sync
  let listed = true;  // the file panel shows the directory as it is
  let syncing = Promise.resolve(true);
  let wake = null;  // ends the program's current wait
  let buttons = 0;

  const wakeUp = () => {
    if (wake) wake();
  };

  // A turn for the page between two steps of a busy program: a message is a task of its own,
  // with none of a timer's clamping.
  const channel = new MessageChannel();
  let turn = null;
  channel.port1.onmessage = () => {
    const t = turn;
    turn = null;
    if (t) t();
  };

  // Calls into the program with strings on its stack. Not ccall: while the program waits,
  // ccall takes every call for an asynchronous one.
  const withStrings = (call, ...texts) => {
    const top = stackSave();
    try {
      return call(...texts.map((text) => {
        const size = lengthBytesUTF8(text) + 1;
        const at = stackAlloc(size);
        stringToUTF8(text, at, size);
        return at;
      }));
    } finally {
      stackRestore(top);
    }
  };

  const notice = (text) => {
    const note = document.getElementById('message');
    if (note) note.textContent = text;
  };

  // Every change of the directory, removals and renames included, marks it for the next sync.
  const track = () => {
    for (const name of ['write', 'rename', 'unlink', 'rmdir', 'mknod', 'truncate', 'ftruncate',
      'symlink', 'chmod', 'utime']) {
      const original = FS[name];
      FS[name] = function (...args) {
        changed = true;
        listed = false;
        return original.apply(this, args);
      };
    }
  };

  const syncFiles = () => {
    if (!changed) return syncing;
    changed = false;
    if (!persistent) return Promise.resolve(true);
    const refused = (error) => {
      changed = true;
      notice('The browser refused to keep the files (its storage may be full): ' + error);
    };
    syncing = syncing.then(() => new Promise((resolve) => {
      const done = (error) => {
        if (error) refused(error);
        resolve(!error);
      };
      try {
        if (Module.morvinFolder.open()) {
          Module.morvinFolder.save().then((ok) => {
            if (!ok) changed = true;  // what the folder refused is tried again at the next flush
            resolve(ok);
          });
        } else {
          FS.syncfs(false, done);
        }
      } catch (error) {
        refused(error);
        resolve(false);
      }
    }));
    return syncing;
  };

  // The directory from IndexedDB before the program starts; in memory when the browser has
  // none to give (private windows).
  const mount = () => {
    FS.mkdir(directory);
    addRunDependency('morvin-files');
    const inMemory = (why) => {
      persistent = false;
      try { FS.unmount(directory); } catch (e) { /* never mounted */ }
      FS.mount(MEMFS, {}, directory);
      document.getElementById('storage').textContent =
        'This browser keeps no files for this page (' + why + '): ' +
        'your pictures stay only until the page is closed. Download them to keep them.';
      document.body.classList.add('in-memory');
    };
    let done = false;
    const finish = () => {
      if (done) return;
      done = true;
      track();
      changed = false;
      removeRunDependency('morvin-files');
    };
    if (typeof indexedDB === 'undefined' || indexedDB === null) {
      inMemory('no IndexedDB');
      finish();
      return;
    }
    // The folder the user opened, else IndexedDB.
    Module.morvinFolder.mount(directory).then((inFolder) => {
      if (inFolder) {
        finish();
        return;
      }
      FS.mount(IDBFS, {}, directory);
      FS.syncfs(true, (error) => {
        if (error) inMemory('IndexedDB refused: ' + error);
        finish();
      });
    });
  };

  // A second tab on the same directory would undo the first one's changes: the first one keeps
  // it, the second says so and does not start.
  const lock = () => {
    if (!navigator.locks) return;
    addRunDependency('morvin-lock');
    navigator.locks.request('morvin-directory', { ifAvailable: true }, (held) => {
      if (!held) {
        document.getElementById('othertab').hidden = false;
        document.body.classList.add('blocked');
        return undefined;
      }
      removeRunDependency('morvin-lock');
      return new Promise(() => {});  // held while the page lives
    });
  };

  // The canvas: the largest 4:3 box in the stage, in whole device pixels, width a multiple of
  // 4 so that the height is exactly three quarters of it.
  const fit = () => {
    const box = stage.getBoundingClientRect();
    const ratio = window.devicePixelRatio || 1;
    let w = box.width;
    if (w * 3 > box.height * 4) w = box.height * 4 / 3;
    const pixels = Math.max(320, Math.floor(w * ratio / 4) * 4);
    canvas.style.width = pixels / ratio + 'px';
    canvas.style.height = pixels * 3 / 4 / ratio + 'px';
    if (canvas.width !== pixels) {
      canvas.width = pixels;
      canvas.height = pixels * 3 / 4;
      if (Module._morvin_resized) Module._morvin_resized();
      wakeUp();
    }
  };

  // Whether the canvas was updated in this animation frame: the next one ends a wait that holds
  // a frame back for it.
  let painted = false;
  const put = (pixels, width, height, rects, count) => {
    if (!painted) {
      painted = true;
      requestAnimationFrame(() => {
        painted = false;
        wakeUp();
      });
    }
    const image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, pixels, width * height * 4),
      width, height);
    for (let i = 0; i < count; ++i) {
      const r = (rects >> 2) + 4 * i;
      context.putImageData(image, 0, 0, HEAP32[r], HEAP32[r + 1], HEAP32[r + 2], HEAP32[r + 3]);
    }
  };

  // Each press and release at its own place: the buttons' bits are the program's (1 left,
  // 2 right, 4 middle).
  const pointer = (e) => {
    const r = canvas.getBoundingClientRect();
    const x = (e.clientX - r.left) * canvas.width / r.width;
    const y = (e.clientY - r.top) * canvas.height / r.height;
    const now = e.buttons & 7;
    if (now === buttons) {
      Module._morvin_mouse(x, y, 0, 0);
    } else {
      for (const bit of [1, 2, 4]) {
        if ((now ^ buttons) & bit) Module._morvin_mouse(x, y, bit, now & bit ? 1 : 0);
      }
      buttons = now;
    }
    wakeUp();
  };

  const listen = () => {
    canvas.addEventListener('pointerdown', (e) => {
      canvas.focus();
      canvas.setPointerCapture(e.pointerId);
      e.preventDefault();
      pointer(e);
    });
    canvas.addEventListener('pointermove', pointer);
    canvas.addEventListener('pointerup', pointer);
    canvas.addEventListener('pointercancel', pointer);
    for (const name of ['contextmenu', 'auxclick', 'selectstart', 'dragstart']) {
      canvas.addEventListener(name, (e) => e.preventDefault());
    }
    canvas.addEventListener('mousedown', (e) => e.preventDefault());  // no middle-click scroll
    canvas.addEventListener('keydown', (e) => {
      if (e.ctrlKey || e.metaKey) return;  // the browser's own
      const taken = withStrings((code, key) => Module._morvin_key(code, key, e.altKey ? 1 : 0,
        e.getModifierState('NumLock') ? 1 : 0), e.code, e.key);
      if (taken) {
        e.preventDefault();
        wakeUp();
      }
    });
    window.addEventListener('pagehide', () => Module._morvin_closed && Module._morvin_closed());
    new ResizeObserver(fit).observe(stage);
    window.addEventListener('resize', fit);
    fit();
    canvas.focus();
  };

  Module.preRun = Module.preRun || [];
  Module.preRun.push(() => {
    lock();
    mount();
  });
  Module.onRuntimeInitialized = () => {
    listen();
    Module.morvinPanel.start();
  };

  return {
    canvas,
    directory,
    put,
    notice,
    syncFiles,
    withStrings,
    filesChanged: () => changed,
    paintedThisFrame: () => painted,
    takeListed: () => {
      const was = listed;
      listed = true;
      return was;
    },
    waitForInput: (ms) => new Promise((resolve) => {
      const done = () => {
        clearTimeout(timer);
        wake = null;
        resolve();
      };
      const timer = setTimeout(done, ms);
      wake = done;
    }),
    yieldToPage: () => new Promise((resolve) => {
      turn = resolve;
      channel.port2.postMessage(0);
    }),
    toggleFullScreen: () => {
      if (document.fullscreenElement) {
        document.exitFullscreen();
      } else {
        stage.requestFullscreen().catch(() => {});
      }
    },
    ended: (text) => {
      const ended = document.getElementById('ended');
      ended.querySelector('pre').textContent = text;
      ended.hidden = false;
      document.body.classList.add('ended');
      Module.morvinPanel.refresh();
      ended.querySelector('button').focus();
    },
  };
})();
