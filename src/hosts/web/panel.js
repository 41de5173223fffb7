// The panel beside the canvas: the directory's files (the user's first, the program's own
// folded away) with download and delete, upload (a button and dropping files onto the page), the
// picture as PNG, and help. Each section is a <section> of index.html started here by its own
// function; every action gives the keys back to the canvas.
Module.morvinPanel = (() => {
  const MaxUpload = 64 * 1024 * 1024;
  const names = { 61: 'Disk full', 64: 'Bad file name' };
  const host = () => Module.morvin;
  const dir = () => host().directory;

  const say = (text) => host().notice(text);
  const backToCanvas = () => host().canvas.focus();

  // 12,345 bytes. (Not toLocaleString: its first call sets up the browser's locale data, which
  // held back the first frame by 18 ms.)
  const sizeText = (n) => String(n).replace(/\B(?=(\d{3})+$)/g, ',') + ' bytes';

  const ownFile = (name) => host().withStrings((n) => Module._morvin_own_file(n), name) !== 0;

  const files = () => FS.readdir(dir())
    .filter((name) => name !== '.' && name !== '..' && !name.startsWith('.'))
    .map((name) => ({ name, stat: FS.stat(dir() + '/' + name) }))
    .filter((f) => FS.isFile(f.stat.mode))
    .sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));

  // A panel button's action, then the keys back to the canvas.
  const act = (b, action) => {
    b.addEventListener('click', async () => {
      try {
        await action();
      } finally {
        backToCanvas();
      }
    });
    return b;
  };
  const button = (text, label, action) => {
    const b = document.createElement('button');
    b.type = 'button';
    b.textContent = text;
    b.setAttribute('aria-label', label);
    return act(b, action);
  };

  const save = (blob, name) => {
    const a = document.createElement('a');
    a.href = URL.createObjectURL(blob);
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(a.href), 10000);
  };

  // One list brought up to date in place: an entry stays the same element while its file is
  // there, so a button is never replaced under the pointer.
  const refreshList = (list, shownFiles) => {
    const shown = new Map([...list.children].map((li) => [li.dataset.name, li]));
    const items = shownFiles.map((f) => {
      let item = shown.get(f.name);
      if (!item) {
        item = document.createElement('li');
        item.dataset.name = f.name;
        const name = document.createElement('span');
        name.className = 'name';
        name.textContent = f.name;
        const size = document.createElement('span');
        size.className = 'size';
        item.append(name, size,
          button('Download', 'Download ' + f.name, () => download(f.name)),
          button('Delete', 'Delete ' + f.name, () => remove(f.name)));
      }
      item.querySelector('.size').textContent = sizeText(f.stat.size);
      return item;
    });
    for (const li of shown.values()) {
      if (!items.includes(li)) li.remove();
    }
    items.forEach((item, i) => {
      if (list.children[i] !== item) list.insertBefore(item, list.children[i] || null);
    });
  };

  // The user's files first; the program's own (its work files, TOOLS.ICO, DEFAULT.PAL and the
  // manual) in a folded list of their own.
  const refresh = () => {
    const all = files();
    const own = all.filter((f) => ownFile(f.name) || f.name === 'MORVIN.DOC');
    const mine = all.filter((f) => !own.includes(f));
    refreshList(document.getElementById('files'), mine);
    refreshList(document.getElementById('own-files'), own);
    document.getElementById('own-count').textContent = String(own.length);
    document.getElementById('no-files').hidden = mine.length > 0;
  };

  const download = (name) => {
    try {
      save(new Blob([host().readFile(name)]), name);
    } catch (e) {
      say(name + ' cannot be read.');
    }
  };

  const remove = async (name) => {
    if (!window.confirm('Delete ' + name + '? It cannot be brought back.')) return;
    try {
      FS.unlink(dir() + '/' + name);
    } catch (e) {
      say(name + ' cannot be deleted.');
      return;
    }
    if (await host().syncFiles()) say(name + ' deleted.');
    refresh();
  };

  // One file of an upload: its name by the program's own rules for a typed name, a file of
  // that name replaced only when the user says so, its bytes written whole before the directory
  // is synced, so IndexedDB holds the old file or the new one.
  const upload = async (file) => {
    if (file.size > MaxUpload) {
      say(file.name + ' is ' + sizeText(file.size) + ': uploads are limited to 64 MB.');
      return;
    }
    let bytes;
    try {
      bytes = new Uint8Array(await file.arrayBuffer());
    } catch (e) {
      say(file.name + ' cannot be read.');
      return;
    }
    // A picture the program cannot load as it is becomes MORVIN's files.
    if (Module.morvinConvert.wanted(bytes)) {
      await Module.morvinConvert.upload(file.name, bytes);
      return;
    }
    const answer = host().withStrings((name) => UTF8ToString(Module._morvin_upload_name(name)),
      file.name);
    if (answer.startsWith('!')) {
      const number = Number(answer.replace(/\D+/g, ''));
      say(JSON.stringify(file.name) + ': MORVIN cannot use this name (' + answer.slice(1) +
        (names[number] ? ', ' + names[number] : '') +
        '). A name needs an extension, such as PIC.BSV or PHOTO.GIF.');
      return;
    }
    if (FS.analyzePath(dir() + '/' + answer).exists &&
        !window.confirm(answer + ' is there already. Replace it with the uploaded ' + file.name +
          '? The old ' + answer + ' cannot be brought back.')) {
      say(answer + ' kept; ' + file.name + ' not uploaded.');
      return;
    }
    try {
      FS.writeFile(dir() + '/' + answer, bytes);
    } catch (e) {
      say(answer + ' cannot be written.');
      return;
    }
    if (await host().syncFiles()) {
      say(file.name === answer ? answer + ' uploaded.' : file.name + ' uploaded as ' + answer + '.');
    }
    refresh();
  };

  const uploadAll = async (list) => {
    for (const file of Array.from(list)) await upload(file);
    backToCanvas();
  };

  // The picture itself, 320x200 as the full-screen view holds it, or the part of it the normal
  // view shows in its canvas box; never the toolbar or the pointer.
  const png = (box) => {
    const picture = host().picture();
    if (!picture) {
      say('There is no picture yet: start MORVIN first.');
      return;
    }
    const whole = new ImageData(picture.rgba(), 320, 200);
    const out = document.createElement('canvas');
    out.width = box.w;
    out.height = box.h;
    out.getContext('2d').putImageData(whole, -box.x, -box.y);
    out.toBlob((blob) => save(blob, box.file), 'image/png');
  };
  const WholePicture = { x: 0, y: 0, w: 320, h: 200, file: 'MORVIN-picture.png' };
  const CanvasBox = { x: 51, y: 1, w: 268, h: 134, file: 'MORVIN-canvas.png' };

  const startUpload = () => {
    const input = document.getElementById('upload');
    input.addEventListener('change', async () => {
      await uploadAll(input.files);
      input.value = '';
    });
    document.addEventListener('dragover', (e) => e.preventDefault());
    document.addEventListener('drop', (e) => {
      e.preventDefault();
      if (e.dataTransfer && e.dataTransfer.files.length > 0) uploadAll(e.dataTransfer.files);
    });
  };

  const startExport = () => {
    act(document.getElementById('png'), () => png(WholePicture));
    act(document.getElementById('png-canvas'), () => png(CanvasBox));
  };

  const start = () => {
    startUpload();
    startExport();
    // The help and the folded lists give the keys back once opened or closed.
    for (const d of document.querySelectorAll('#panel details')) {
      d.addEventListener('toggle', () => { if (!d.open) backToCanvas(); });
    }
    refresh();
    Module.morvinConvert.start();
    Module.morvinFolder.start();
    // The program's own changes show within half a second.
    setInterval(() => {
      if (!host().takeListed()) refresh();
    }, 500);
  };

  return { start, refresh };
})();
