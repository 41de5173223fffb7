// The file panel beside the canvas: the directory's files with their sizes, upload (a button and
// dropping files onto the page), download, delete, and the picture as PNG.
Module.morvinPanel = (() => {
  const MaxUpload = 64 * 1024 * 1024;
  const names = { 61: 'Disk full', 64: 'Bad file name' };
  const host = () => Module.morvin;
  const dir = () => host().directory;

  const say = (text) => host().notice(text);

  const files = () => FS.readdir(dir())
    .filter((name) => name !== '.' && name !== '..')
    .map((name) => ({ name, stat: FS.stat(dir() + '/' + name) }))
    .filter((f) => FS.isFile(f.stat.mode))
    .sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));

  const button = (text, label, action) => {
    const b = document.createElement('button');
    b.type = 'button';
    b.textContent = text;
    b.setAttribute('aria-label', label);
    b.addEventListener('click', action);
    return b;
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

  // The listing brought up to date in place: an entry stays the same element while its file
  // is there, so a button is never replaced under the pointer.
  const refresh = () => {
    const list = document.getElementById('files');
    const shown = new Map([...list.children].map((li) => [li.dataset.name, li]));
    const items = files().map((f) => {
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
      item.querySelector('.size').textContent = f.stat.size.toLocaleString('en') + ' bytes';
      return item;
    });
    for (const li of shown.values()) {
      if (!items.includes(li)) li.remove();
    }
    items.forEach((item, i) => {
      if (list.children[i] !== item) list.insertBefore(item, list.children[i] || null);
    });
  };

  const download = (name) => {
    try {
      save(new Blob([FS.readFile(dir() + '/' + name)]), name);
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

  // One file of an upload: its name by the program's own rules, its bytes written whole before
  // the directory is synced, so IndexedDB holds the old file or the new one.
  const upload = async (file) => {
    if (file.size > MaxUpload) {
      say(file.name + ' is ' + file.size.toLocaleString('en') +
        ' bytes: uploads are limited to 64 MB.');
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
      say(file.name + ': MORVIN cannot use this name (' + answer.slice(1) +
        (names[number] ? ', ' + names[number] : '') + ').');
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
  };

  // The picture as the user sees it: 320x200 (640x200 in the text mode) or scaled as shown.
  const png = (scaled) => {
    const canvas = document.getElementById('screen');
    if (scaled) {
      canvas.toBlob((blob) => save(blob, 'MORVIN.png'), 'image/png');
      return;
    }
    const w = Module._morvin_picture_width(), h = Module._morvin_picture_height();
    if (w === 0) return;
    const small = document.createElement('canvas');
    small.width = w;
    small.height = h;
    const pixels = new Uint8ClampedArray(HEAPU8.buffer, Module._morvin_picture(), w * h * 4);
    small.getContext('2d').putImageData(new ImageData(new Uint8ClampedArray(pixels), w, h), 0, 0);
    small.toBlob((blob) => save(blob, 'MORVIN-' + w + 'x' + h + '.png'), 'image/png');
  };

  const start = () => {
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
    document.getElementById('png').addEventListener('click', () => png(false));
    document.getElementById('png-scaled').addEventListener('click', () => png(true));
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
