// The page's side of the web host: the canvas, the input, the waits, the program's directory
// kept in IndexedDB, the recovery copy of the picture and the question before leaving with it
// unsaved. Included in morvin.js ahead of the program (--pre-js).
Module.morvin = (() => {
  const canvas = document.getElementById('screen');
  const stage = document.getElementById('stage');
  const context = canvas.getContext('2d', { alpha: false });
  const directory = '/morvin';
  const keeping = Module.morvinKeep;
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

  // A picture file of the user's: in the directory, neither one of the program's own files
  // nor a temporary (whose names begin with a point).
  const userFile = (path) => {
    const at = String(path).lastIndexOf('/');
    if (at < 0 || String(path).slice(0, at) !== directory) return false;
    const name = String(path).slice(at + 1);
    return name !== '' && !name.startsWith('.') &&
      withStrings((n) => Module._morvin_own_file(n), name) === 0;
  };

  // Every change of the directory, removals and renames included, marks it for the next sync.
  // A save renames its finished file to the user's name; a load opens the user's file to read:
  // either makes the picture as it then stands the saved one.
  let panelReading = false;  // the file panel's own reads (downloads) are no loads
  const track = () => {
    for (const name of ['write', 'rename', 'unlink', 'rmdir', 'mknod', 'truncate', 'ftruncate',
      'symlink', 'chmod', 'utime']) {
      const original = FS[name];
      FS[name] = function (...args) {
        changed = true;
        listed = false;
        if (name === 'rename' && userFile(args[1])) keeping.savedOrLoaded();
        return original.apply(this, args);
      };
    }
    const open = FS.open;
    FS.open = function (path, flags, ...rest) {
      const reading = flags === 'r' || (typeof flags === 'number' && (flags & 3) === 0);
      if (reading && !panelReading && typeof path === 'string' && userFile(path)) {
        keeping.savedOrLoaded();
      }
      return open.call(this, path, flags, ...rest);
    };
  };

  const syncFiles = () => {
    if (!changed) return syncing;
    changed = false;
    keeping.keep();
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

  // The directory's database opened as the script starts, as IDBFS opens it (its version 21, its
  // store and index), and closed again: the browser takes a while to open a visit's first
  // database, and IDBFS's own open, once the runtime stands, then finds it ready.
  if (location.protocol !== 'file:' && typeof indexedDB !== 'undefined' && indexedDB !== null) {
    try {
      const early = indexedDB.open(directory, 21);
      early.onupgradeneeded = () => {
        const db = early.result;
        const files = db.objectStoreNames.contains('FILE_DATA')
          ? early.transaction.objectStore('FILE_DATA') : db.createObjectStore('FILE_DATA');
        if (!files.indexNames.contains('timestamp')) {
          files.createIndex('timestamp', 'timestamp', { unique: false });
        }
      };
      early.onsuccess = () => early.result.close();
      early.onerror = (e) => e.preventDefault();  // IDBFS's own open says why
    } catch (e) { /* the same */ }
  }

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
      locked.then(() => {
        track();
        changed = false;
        removeRunDependency('morvin-files');
      });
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
  // it, the second says so and starts once the first is closed. Asked for as the script starts:
  // the browser takes a while to answer, and a page being reloaded may give it up only after the
  // new one asks (Firefox), so the notice waits a moment.
  const locked = new Promise((resolve) => {
    if (location.protocol === 'file:') return;  // nothing starts
    if (!navigator.locks) {
      resolve();
      return;
    }
    const other = document.getElementById('othertab');
    const waited = setTimeout(() => { other.hidden = false; }, 1000);
    navigator.locks.request('morvin-directory', () => {
      clearTimeout(waited);
      other.hidden = true;
      resolve();
      return new Promise(() => {});  // held while the page lives
    });
  });

  // The canvas: the largest 4:3 box in the stage, in whole device pixels, width a multiple of
  // 4 so that the height is exactly three quarters of it.
  const Ring = 3;  // CSS pixels kept around the canvas for its focus outline
  const fit = () => {
    const box = stage.getBoundingClientRect();
    const ratio = window.devicePixelRatio || 1;
    let w = box.width - 2 * Ring;
    if (w * 3 > (box.height - 2 * Ring) * 4) w = (box.height - 2 * Ring) * 4 / 3;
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

  // Whether the canvas was updated in this animation frame, and whether a frame waits for the
  // next one, which then shows it without waking the program.
  let painted = false;
  let held = false;
  const nextFrame = () => {
    painted = false;
    if (held) {
      held = false;
      Module._morvin_show();
    }
  };
  // The program's output buffer as an image, made again only when the buffer moves or the
  // memory grows.
  let image = null;
  const put = (pixels, width, height, rects, count) => {
    if (!painted) {
      painted = true;
      requestAnimationFrame(nextFrame);
    }
    if (!image || image.data.buffer !== HEAPU8.buffer || image.data.byteOffset !== pixels ||
        image.width !== width || image.height !== height) {
      image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, pixels, width * height * 4),
        width, height);
    }
    for (let i = 0; i < count; ++i) {
      const r = (rects >> 2) + 4 * i;
      context.putImageData(image, 0, 0, HEAP32[r], HEAP32[r + 1], HEAP32[r + 2], HEAP32[r + 3]);
    }
  };

  // Each press and release at its own place: the buttons' bits are the program's (1 left,
  // 2 right, 4 middle). A pen's barrel button makes its touch a right press.
  const pressed = (e) => {
    if (e.pointerType === 'pen') return e.buttons & 1 ? (e.buttons & 2 ? 2 : 1) : 0;
    return e.buttons & 7;
  };
  const pointer = (e) => {
    const r = canvas.getBoundingClientRect();
    const x = (e.clientX - r.left) * canvas.width / r.width;
    const y = (e.clientY - r.top) * canvas.height / r.height;
    const now = strip.pressAs(pressed(e));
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

  // A finger lifted, or a pen gone out of range, leaves no pointer that could move on: the
  // stroke ends at the release, where a mouse's ends at its next movement.
  const lifted = (e) => {
    if (buttons !== 0 || !(e.pointerType === 'touch' || e.pointerType === 'pen')) return;
    Module._morvin_lifted();
    wakeUp();
  };

  // A key as the program takes it from a KeyboardEvent's code and key.
  const sendKey = (code, key) => {
    withStrings((c, k) => Module._morvin_key(c, k, 0, 0), code, key);
    wakeUp();
  };

  // The strip of buttons for touch and small screens: the next press as the right button or as
  // both (the palette editor's chord), the view switch, and a text field that raises the
  // on-screen keyboard and feeds what is typed to the program's prompts.
  const strip = (() => {
    let next = 0;  // the buttons the next press becomes; 0 for the press as it is
    let held = 0;  // what the press being held was turned into
    const bar = document.getElementById('touchbar');
    const choose = (bits) => {
      next = next === bits ? 0 : bits;
      for (const other of bar.querySelectorAll('[data-press]')) {
        other.setAttribute('aria-pressed', String(Number(other.dataset.press) === next));
      }
      canvas.focus();
    };
    const start = () => {
      // Shown at the first touch or pen, also where the browser does not tell of a coarse
      // pointer.
      window.addEventListener('pointerdown', (e) => {
        if (e.pointerType !== 'mouse') document.body.classList.add('touch');
      }, true);
      for (const b of bar.querySelectorAll('[data-press]')) {
        b.addEventListener('click', () => choose(Number(b.dataset.press)));
      }
      document.getElementById('view').addEventListener('click', () => {
        sendKey('Escape', 'Escape');
        canvas.focus();
      });
      const field = document.getElementById('typing');
      document.getElementById('keyboard').addEventListener('click', () => field.focus());
      // The field always holds one blank, so that a Backspace has something to delete.
      const reset = () => { field.value = ' '; };
      reset();
      field.addEventListener('input', (e) => {
        if (e.inputType && e.inputType.startsWith('delete')) {
          sendKey('Backspace', 'Backspace');
        } else {
          for (const c of field.value.slice(1)) sendKey('', c);
        }
        reset();
      });
      field.addEventListener('keydown', (e) => {
        if (e.key === 'Enter' || e.key === 'Escape') {
          e.preventDefault();
          sendKey(e.key, e.key);
        }
      });
      document.getElementById('typing-form').addEventListener('submit', (e) => {
        e.preventDefault();
        sendKey('Enter', 'Enter');
      });
    };
    return {
      start,
      // The buttons of a reading: a press while a choice is made becomes the chosen buttons
      // until it is let go; the choice is used once.
      pressAs: (bits) => {
        if (bits === 0) {
          held = 0;
          return 0;
        }
        if (held === 0 && buttons === 0 && next !== 0) {
          held = next;
          choose(next);
        }
        return held !== 0 ? held : bits;
      },
    };
  })();

  const listen = () => {
    canvas.addEventListener('pointerdown', (e) => {
      canvas.focus();
      try {
        canvas.setPointerCapture(e.pointerId);
      } catch (error) {
        // the pointer is gone already (its release came in the same task)
      }
      e.preventDefault();
      pointer(e);
    });
    canvas.addEventListener('pointermove', pointer);
    for (const name of ['pointerup', 'pointercancel']) {
      canvas.addEventListener(name, (e) => {
        pointer(e);
        if (e.pointerType === 'touch') lifted(e);
      });
    }
    canvas.addEventListener('pointerleave', (e) => {
      if (e.pointerType === 'pen') lifted(e);
    });
    for (const name of ['contextmenu', 'auxclick', 'selectstart', 'dragstart']) {
      canvas.addEventListener(name, (e) => e.preventDefault());
    }
    canvas.addEventListener('mousedown', (e) => e.preventDefault());  // no middle-click scroll
    canvas.addEventListener('keydown', (e) => {
      if (e.ctrlKey || e.metaKey || e.key === 'Tab') return;  // the browser's own; Tab leaves
      const taken = withStrings((code, key) => Module._morvin_key(code, key, e.altKey ? 1 : 0,
        e.getModifierState('NumLock') ? 1 : 0), e.code, e.key);
      if (taken) {
        e.preventDefault();
        wakeUp();
      }
    });
    window.addEventListener('pagehide', () => Module._morvin_closed && Module._morvin_closed());
    strip.start();
    new ResizeObserver(fit).observe(stage);
    window.addEventListener('resize', fit);
    fit();
    canvas.focus();
  };

  // What the page loads, shown while it loads: morvin.wasm as it comes (its size when the
  // server says it), then the directory from IndexedDB if it is still being read. A page opened
  // from a file gets neither and says what to do instead.
  const loading = document.getElementById('loading');
  const loadingSays = (text, done, total) => {
    loading.querySelector('.what').textContent = text;
    const bar = loading.querySelector('progress');
    if (total > 0) {
      bar.max = total;
      bar.value = Math.min(done, total);
    } else {
      bar.removeAttribute('value');
    }
  };
  // morvin.wasm is fetched and compiled from the script's start, before the runtime asks for it.
  const wasmUrl = new URL('morvin.wasm', document.currentScript ? document.currentScript.src
    : location.href);
  const compile = async () => {
    const response = await fetch(wasmUrl);
    if (!response.ok) throw new Error(wasmUrl + ': ' + response.status + ' ' + response.statusText);
    // A compressed answer's length is not the length read.
    const total = response.headers.get('Content-Encoding') ? 0
      : Number(response.headers.get('Content-Length')) || 0;
    // The count, read from a copy of the answer, is shown at most once an animation frame. The
    // answer itself goes to the compiler whole, which then may take its code from the browser's
    // cache on the next visit.
    let got = 0;
    let due = false;
    let done = false;
    const show = () => {
      due = false;
      if (done) return;
      loadingSays('Loading MORVIN: ' + Math.round(got / 1024) + ' KB' +
        (total > 0 ? ' of ' + Math.round(total / 1024) + ' KB' : ''), got, total);
    };
    const count = async (reader) => {
      for (let part = await reader.read(); !part.done && !done; part = await reader.read()) {
        got += part.value.length;
        if (!due) {
          due = true;
          requestAnimationFrame(show);
        }
      }
      reader.cancel().catch(() => {});
    };
    count(response.clone().body.getReader()).catch(() => {});
    // A server that does not say it is wasm gets it compiled once it is all in.
    const typed = (response.headers.get('Content-Type') || '').split(';')[0].trim() ===
      'application/wasm';
    try {
      return await (typed ? WebAssembly.compileStreaming(response)
        : WebAssembly.compile(await response.arrayBuffer()));
    } finally {
      done = true;
    }
  };
  const compiled = location.protocol === 'file:' ? null : compile();
  if (compiled) compiled.catch(() => {});  // reported once the runtime asks for it
  Module.instantiateWasm = (imports, receive) => {
    if (!compiled) {
      loading.hidden = true;
      document.getElementById('fromfile').hidden = false;
      return {};
    }
    compiled.then(async (module) => {
      const instance = await WebAssembly.instantiate(module, imports);
      loadingSays('Loading your files…', 0, 0);
      receive(instance, module);
    }).catch((error) => {
      loadingSays('MORVIN could not be loaded (' + error.message + '). Reload the page to try ' +
        'again.', 0, 0);
    });
    return {};
  };

  // The directory is read once the program's memory stands, which its files go into.
  if (compiled) {
    Module.preRun = Module.preRun || [];
    Module.preRun.push(mount);
  }
  // The page's files kept for offline use, once the page has loaded.
  if ('serviceWorker' in navigator && location.protocol !== 'file:') {
    window.addEventListener('load', () => {
      navigator.serviceWorker.register('sw.js').catch((error) => {
        notice('This page will not work offline: ' + error.message);
      });
    });
  }

  // The panel, and the last visit's picture, once the program has put its first frame on the
  // page.
  Module.onRuntimeInitialized = () => {
    loading.hidden = true;
    listen();
    setTimeout(() => {
      Module.morvinPanel.start();
      keeping.restore(directory, persistent, syncFiles);
    });
  };

  return {
    canvas,
    directory,
    put,
    notice,
    syncFiles,
    withStrings,
    filesChanged: () => changed,
    // Whether a frame must wait for the next animation frame, which shows it.
    holdFrame: () => {
      held = painted;
      return painted;
    },
    takeListed: () => {
      const was = listed;
      listed = true;
      return was;
    },
    waitForInput: (ms) => new Promise((resolve) => {
      keeping.idle();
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
    picture: () => keeping.picture(),
    readFile: (name) => {
      panelReading = true;
      try {
        return FS.readFile(directory + '/' + name);
      } finally {
        panelReading = false;
      }
    },
    ended: (text) => {
      const ended = document.getElementById('ended');
      ended.querySelector('pre').textContent = text;
      ended.querySelector('.where').textContent = persistent
        ? 'Here "this directory" is this browser\'s storage for this page (' + location.origin +
          '): your pictures are there at your next visit, listed in the Files panel, where ' +
          'Download copies each one to your own disk.'
        : 'This browser kept no files for this page: download your pictures from the Files ' +
          'panel before you close it.';
      ended.hidden = false;
      document.body.classList.add('ended');
      Module.morvinPanel.refresh();
      ended.querySelector('button').focus();
    },
  };
})();
