// morvin-convert in the page: a picture the program cannot load as it is becomes MORVIN's files
// through the converter's own code (morvin-convert.js, loaded the first time it is needed), and
// the panel's Convert form runs it with the converter's main options.
Module.morvinConvert = (() => {
  const GifFileLimit = 32000;  // what Load G reads of a file
  const work = '/work';  // in the converter's own file system
  let converter = null;  // the module's instance, once loaded
  let queue = Promise.resolve();  // one conversion at a time
  const host = () => Module.morvin;
  const say = (text) => host().notice(text);

  const startsWith = (bytes, text) => [...text].every((c, i) => bytes[i] === c.charCodeAt(0));
  const word = (bytes, at) => bytes[at] | bytes[at + 1] << 8;

  // PNG, JPEG, BMP, GIF89a, or a GIF87a that Load G cannot take whole (longer than it reads,
  // or larger than the screen).
  const wanted = (bytes) => {
    if (startsWith(bytes, '\x89PNG\r\n\x1a\n') || startsWith(bytes, '\xff\xd8\xff') ||
      startsWith(bytes, 'BM') || startsWith(bytes, 'GIF89a')) return true;
    return startsWith(bytes, 'GIF87a') && bytes.length >= 10 &&
      (bytes.length > GifFileLimit || word(bytes, 6) > 320 || word(bytes, 8) > 200);
  };

  const load = () => {
    if (converter) return Promise.resolve(converter);
    return new Promise((resolve, reject) => {
      const script = document.createElement('script');
      script.src = 'morvin-convert.js';
      script.onload = resolve;
      script.onerror = () => reject(new Error('morvin-convert.js cannot be loaded'));
      document.head.appendChild(script);
    }).then(() => MorvinConvert({ print: () => {}, printErr: (line) => converter.errors.push(line) }))
      .then((instance) => {
        converter = instance;
        converter.errors = [];
        return converter;
      });
  };

  const clear = (m, dir) => {
    for (const name of m.FS.readdir(dir)) {
      if (name !== '.' && name !== '..') m.FS.unlink(dir + '/' + name);
    }
  };

  // One run of morvin-convert on the given files (name to bytes; an argument that names one is
  // that file), its outputs written where it runs: the files it wrote, its status and messages.
  // An instance that failed beyond the converter's own errors is not used again.
  const run = async (inputs, args) => {
    const m = await load();
    if (!m.FS.analyzePath(work + '/in').exists) {
      m.FS.mkdirTree(work + '/in');
      m.FS.mkdirTree(work + '/out');
    }
    m.FS.chdir(work + '/out');
    clear(m, work + '/in');
    clear(m, work + '/out');
    for (const name of Object.keys(inputs)) m.FS.writeFile(work + '/in/' + name, inputs[name]);
    m.errors = [];
    let status;
    try {
      status = m.callMain(args.map((a) => (a in inputs ? work + '/in/' + a : a)));
    } catch (e) {
      converter = null;
      return { status: 1, outputs: {}, errors: ['morvin-convert stopped: ' + e] };
    }
    const outputs = {};
    for (const name of m.FS.readdir(work + '/out')) {
      if (name !== '.' && name !== '..') outputs[name] = m.FS.readFile(work + '/out/' + name);
    }
    return { status, outputs, errors: m.errors.map((line) => line.split(work + '/in/').join('')) };
  };

  // The outputs into MORVIN's directory under the program's name rules, after asking before any
  // file is replaced; the names written, or null when the user kept the old files.
  const keep = async (outputs) => {
    const names = Object.keys(outputs);
    const dir = host().directory;
    const there = names.filter((name) => FS.analyzePath(dir + '/' + name).exists);
    if (there.length > 0 && !window.confirm(there.join(', ') + (there.length > 1 ? ' exist' :
      ' exists') + ': replace ' + (there.length > 1 ? 'them' : 'it') + '?')) return null;
    for (const name of names) FS.writeFile(dir + '/' + name, outputs[name]);
    await host().syncFiles();
    Module.morvinPanel.refresh();
    return names;
  };

  // The name a converted file takes: the picture's own name with the extension, by the
  // program's rules; null (and why, said) when the program could not use it.
  const outputName = (picture, extension) => {
    const stem = picture.replace(/\.[^.]*$/, '');
    const answer = host().withStrings((name) => UTF8ToString(Module._morvin_upload_name(name)),
      stem + '.' + extension);
    if (answer.startsWith('!')) {
      say(stem + '.' + extension + ': MORVIN cannot use this name (' + answer.slice(1) + '); ' +
        'give one in the Convert form.');
      return null;
    }
    return answer;
  };

  // An uploaded picture as NAME.GIF for Load G and NAME.BSV with NAME.PAL, each as
  // `morvin-convert NAME.png NAME.GIF` and `morvin-convert NAME.png NAME.BSV` write them.
  const upload = (name, bytes) => (queue = queue.then(async () => {
    const gif = outputName(name, 'GIF'), bsv = outputName(name, 'BSV');
    if (!gif || !bsv) return;
    say('Converting ' + name + '...');
    const outputs = {}, errors = [];
    for (const target of [gif, bsv]) {
      const done = await run({ [name]: bytes }, [name, target]);
      Object.assign(outputs, done.outputs);
      errors.push(...done.errors);
    }
    const written = Object.keys(outputs).length > 0 ? await keep(outputs) : [];
    say([name + (written && written.length ? ' converted: ' + written.join(', ') + '.' :
      ' was not converted.'), ...errors].join(' '));
  }).catch((e) => say(name + ' was not converted: ' + e.message)));

  // The Convert form: a picture, what to make of it and the converter's main options.
  const field = (id) => document.getElementById(id);
  const formArgs = (picture, target) => {
    const args = [picture.name, target];
    if (target.endsWith('.BAS')) args.push('--data');
    const inputs = {};
    const palette = field('convert-palette').value;
    if (palette) {
      inputs[palette] = FS.readFile(host().directory + '/' + palette);
      args.push('--palette', palette);
    } else if (field('convert-colours').value) {
      args.push('--colours', field('convert-colours').value);
    }
    // (No destructuring in these loops: emcc's JavaScript optimizer cannot read it.)
    const flags = { 'convert-fit': '--fit', 'convert-dither': '--dither',
      'convert-mask': '--mask', 'convert-basic': '--basic' };
    for (const id of Object.keys(flags)) {
      if (field(id).checked && !field(id).disabled) args.push(flags[id]);
    }
    const values = { 'convert-crop': '--crop', 'convert-tiles': '--tiles', 'convert-gap': '--gap' };
    for (const id of Object.keys(values)) {
      const value = field(id).value.trim();
      if (value) args.push(values[id], value);
    }
    return { args, inputs };
  };

  const kinds = { BSV: 'BSV', GIF: 'GIF', MRG: 'MRG', BAS: 'BAS' };

  const convertForm = (e) => {
    e.preventDefault();
    const picture = field('convert-picture').files[0];
    if (!picture) {
      say('Choose a picture to convert.');
      return;
    }
    const kind = kinds[field('convert-kind').value];
    const typed = field('convert-name').value.trim() || picture.name;
    const target = outputName(typed.replace(/\.[^.]*$/, '') + '.' + kind, kind);
    if (!target) return;
    queue = queue.then(async () => {
      const { args, inputs } = formArgs(picture, target);
      inputs[picture.name] = new Uint8Array(await picture.arrayBuffer());
      say('Converting ' + picture.name + '...');
      const done = await run(inputs, args);
      const written = done.status === 0 ? await keep(done.outputs) : null;
      return [written ? picture.name + ' converted: ' + written.join(', ') + '.' :
        picture.name + ' was not converted.', ...done.errors].join(' ');
    }).catch((error) => picture.name + ' was not converted: ' + error.message)
      .then((text) => {
        // The keys go back to the program before the outcome is told.
        host().canvas.focus();
        say(text);
      });
  };

  // The palettes of the directory to convert onto, brought up to date when the list is opened.
  const listPalettes = () => {
    const select = field('convert-palette');
    const chosen = select.value;
    const names = FS.readdir(host().directory).filter((n) => /\.(PAL|GPL|ACT|HEX|DAT)$/i.test(n));
    select.replaceChildren(new Option('a new palette', ''),
      ...names.sort().map((n) => new Option(n, n)));
    select.value = names.includes(chosen) ? chosen : '';
  };

  // Options that the chosen output does not take are shown off.
  const showOptions = () => {
    const kind = field('convert-kind').value;
    field('convert-mask').disabled = kind !== 'BSV';
    field('convert-basic').disabled = kind !== 'BSV';
    field('convert-colours').disabled = field('convert-palette').value !== '';
  };

  const start = () => {
    const form = field('convert');
    if (!form) return;
    form.addEventListener('submit', convertForm);
    field('convert-palette').addEventListener('focus', listPalettes);
    field('convert-palette').addEventListener('change', showOptions);
    field('convert-kind').addEventListener('change', showOptions);
    field('convert-picture').addEventListener('change', () => {
      const picture = field('convert-picture').files[0];
      if (picture) field('convert-name').placeholder = picture.name.replace(/\.[^.]*$/, '');
    });
    listPalettes();
    showOptions();
  };

  return { wanted, upload, run, start };
})();
