// The converter in the page, held to the native morvin-convert byte for byte, and the folder the
// page's directory can live in.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { copyFileSync, mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, join } from 'node:path';
import { after, before, test } from 'node:test';
import { buttons as B, buildDir, close, launch, root, serve, Session, sleep, withPageAt } from './lib.mjs';

const nativeConvert = process.env.MORVIN_CONVERT_EXE || join(root, 'build-test', 'morvin-convert');

let server, url, pictures;
before(async () => {
  server = await serve();
  url = `http://127.0.0.1:${server.address().port}/`;
  pictures = mkdtempSync(join(tmpdir(), 'morvin-pictures-'));
});
after(() => {
  server.close();
  rmSync(pictures, { recursive: true, force: true });
});

const withPage = (body, options) => withPageAt(url, body, options);

// A picture made by ImageMagick in the pictures folder.
function magick(name, ...args) {
  const path = join(pictures, name);
  execFileSync('convert', [...args.slice(0, -1), `${args[args.length - 1]}:${path}`]);
  return path;
}

// What morvin-convert writes natively for the picture and the command line: name to bytes.
function native(picture, args, extra = []) {
  const dir = mkdtempSync(join(tmpdir(), 'morvin-native-'));
  try {
    copyFileSync(picture, join(dir, basename(picture)));
    for (const file of extra) copyFileSync(file, join(dir, basename(file)));
    execFileSync(nativeConvert, [basename(picture), ...args], { cwd: dir });
    const names = readdirSync(dir).filter((n) => n !== basename(picture) &&
      !extra.some((f) => basename(f) === n));
    return Object.fromEntries(names.map((n) => [n, readFileSync(join(dir, n))]));
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// The directory's files as the page holds them.
async function held(s, names) {
  const files = await s.page.evaluate((list) => Object.fromEntries(list.map((n) => {
    const path = Module.morvin.directory + '/' + n;
    return [n, FS.analyzePath(path).exists ? Array.from(FS.readFile(path)) : null];
  })), names);
  return Object.fromEntries(Object.entries(files).map(([n, b]) => [n, b && Buffer.from(b)]));
}

async function messageMatching(s, pattern) {
  await s.page.waitForFunction((source) => new RegExp(source).test(
    document.getElementById('message').textContent), { timeout: 20000 }, pattern.source);
  return s.message();
}

function assertSame(page, expected, what) {
  assert.deepEqual(Object.keys(page).sort(), Object.keys(expected).sort(), what);
  for (const name of Object.keys(expected)) {
    assert.ok(page[name], `${what}: ${name} written`);
    assert.ok(page[name].equals(expected[name]), `${what}: ${name} as morvin-convert writes it`);
  }
}

test('uploaded pictures become the GIF and the BSV with its palette that morvin-convert writes', async () => {
  const convertTests = join(root, 'tests', 'convert', 'bmp');
  const cases = [
    magick('Plasma.png', '-seed', '7', '-size', '200x150', 'plasma:fractal', 'PNG24'),
    magick('photo.jpg', '-seed', '8', '-size', '160x120', 'plasma:fractal', '-quality', '85', 'JPEG'),
    magick('sky.bmp', '-size', '120x80', 'gradient:navy-orange', 'BMP3'),
    magick('anim.gif', '-size', '96x64', 'gradient:red-blue', '-colors', '32', 'GIF'),
    // A GIF87a longer than Load G reads.
    magick('big87.gif', '-seed', '9', '-size', '300x200', 'plasma:fractal', 'GIF87'),
    // The converter's own test pictures: its BMP reader's, and PNGs of the same pictures made
    // by another program (each stem once, as they give the same names).
    ...readdirSync(convertTests).filter((n) => /^(im|made)_.*\.bmp$|^pil_.*\.png$/.test(n))
      .map((n) => join(convertTests, n)),
  ];
  await withPage(async (s) => {
    assert.equal(await s.page.evaluate(() => typeof MorvinConvert), 'undefined',
      'the converter is loaded only when a picture is converted');
    for (const picture of cases) {
      const stem = basename(picture).replace(/\.[^.]*$/, '').toUpperCase();
      const expected = { ...native(picture, [stem + '.GIF']), ...native(picture, [stem + '.BSV']) };
      assert.deepEqual(Object.keys(expected).sort(), [stem + '.BSV', stem + '.GIF', stem + '.PAL']);
      await (await s.page.$('#upload')).uploadFile(picture);
      await messageMatching(s, new RegExp(basename(picture).replace('.', '\\.') + ' (was not )?converted'));
      assertSame(await held(s, Object.keys(expected)), expected, basename(picture));
      assert.equal((await held(s, [basename(picture)]))[basename(picture)], null,
        'the picture itself is not kept');
    }
    // A GIF87a that Load G takes is kept as it is.
    const small = magick('small87.gif', '-size', '16x8', 'xc:#ff0000', 'GIF87');
    await (await s.page.$('#upload')).uploadFile(small);
    await messageMatching(s, /small87.gif uploaded as SMALL87.GIF/);
    assert.ok((await held(s, ['SMALL87.GIF']))['SMALL87.GIF'].equals(readFileSync(small)));

  });
});

test('a second upload of a picture asks before its files are replaced', async () => {
  const first = magick('Twice.png', '-size', '40x30', 'gradient:green-yellow', 'PNG24');
  await withPage(async (s) => {
    await (await s.page.$('#upload')).uploadFile(first);
    await messageMatching(s, /Twice\.png converted/);
    const before = await held(s, ['TWICE.GIF', 'TWICE.BSV', 'TWICE.PAL']);
    const second = magick('Twice.png', '-size', '40x30', 'gradient:red-black', 'PNG24');
    const asked = [];
    s.page.once('dialog', (d) => {
      asked.push(d.message());
      d.dismiss();
    });
    await (await s.page.$('#upload')).uploadFile(second);
    await messageMatching(s, /Twice\.png was not converted/);
    assert.match(asked[0], /TWICE.GIF, TWICE.BSV, TWICE.PAL exist: replace them\?/);
    assert.deepEqual(await held(s, Object.keys(before)), before);

    s.page.once('dialog', (d) => d.accept());
    await (await s.page.$('#upload')).uploadFile(second);
    await messageMatching(s, /Twice\.png converted/);
    const expected = { ...native(second, ['TWICE.GIF']), ...native(second, ['TWICE.BSV']) };
    assertSame(await held(s, Object.keys(expected)), expected, 'replaced');
  });
});

test("the Convert form runs the converter's options as morvin-convert does", async () => {
  const large = magick('Wide.png', '-seed', '3', '-size', '400x300', 'plasma:fractal', 'PNG24');
  const sheet = magick('sheet.png', '-size', '16x16', 'xc:red', '-size', '16x16', 'xc:none',
    '-size', '16x16', 'gradient:blue-white', '+append', 'PNG32');
  const palette = join(buildDir, 'DEFAULT.PAL');
  const cases = [
    { picture: large, form: { kind: 'BSV', name: 'WIDE', fit: true, colours: '16', dither: true,
      basic: true }, args: ['WIDE.BSV', '--colours', '16', '--dither', '--fit', '--basic'] },
    { picture: large, form: { kind: 'GIF', name: 'part', crop: '10,20,100,50',
      palette: 'DEFAULT.PAL', dither: true },
      args: ['PART.GIF', '--palette', 'DEFAULT.PAL', '--dither', '--crop', '10,20,100,50'],
      extra: [palette] },
    { picture: sheet, form: { kind: 'BSV', name: 'SPRITES', tiles: '16x16', mask: true,
      basic: true }, args: ['SPRITES.BSV', '--mask', '--basic', '--tiles', '16x16'] },
    { picture: sheet, form: { kind: 'MRG', name: 'SHEET' }, args: ['SHEET.MRG'] },
    { picture: sheet, form: { kind: 'BAS', name: 'SHOW' }, args: ['SHOW.BAS', '--data'] },
  ];
  await withPage(async (s) => {
    await s.page.click('#converting summary');
    for (const c of cases) {
      const expected = native(c.picture, c.args, c.extra);
      await (await s.page.$('#convert-picture')).uploadFile(c.picture);
      await s.page.evaluate((form) => {
        const f = (id) => document.getElementById('convert-' + id);
        f('palette').dispatchEvent(new Event('focus'));
        f('kind').value = form.kind;
        f('palette').value = form.palette || '';
        for (const id of ['kind', 'palette']) f(id).dispatchEvent(new Event('change'));
        f('name').value = form.name;
        f('colours').value = form.colours || '';
        for (const id of ['fit', 'dither', 'mask', 'basic']) f(id).checked = !!form[id];
        for (const id of ['crop', 'tiles', 'gap']) f(id).value = form[id] || '';
      }, c.form);
      await s.page.click('#convert-run');
      // The message that names this case's output: the one before may be of the same picture.
      const quoted = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
      await messageMatching(s, new RegExp(quoted(basename(c.picture)) + ' converted: .*' +
        quoted(c.args[0])));
      assertSame(await held(s, Object.keys(expected)), expected, c.args.join(' '));
      assert.equal(await s.page.evaluate(() => document.activeElement.id), 'screen',
        'the keys go back to the canvas');
    }

    // Too large without fitting: the converter's own message, and nothing written.
    await s.page.evaluate(() => {
      for (const id of ['fit', 'dither', 'mask', 'basic']) {
        document.getElementById('convert-' + id).checked = false;
      }
      document.getElementById('convert-kind').value = 'BSV';
      document.getElementById('convert-name').value = 'NOFIT';
      document.getElementById('convert-crop').value = '';
    });
    await (await s.page.$('#convert-picture')).uploadFile(large);
    await s.page.click('#convert-run');
    const said = await messageMatching(s, /Wide\.png was not converted/);
    assert.match(said, /320x200/);
    assert.deepEqual(await held(s, ['NOFIT.BSV', 'NOFIT.PAL']), { 'NOFIT.BSV': null, 'NOFIT.PAL': null });
  });
});

// The folder "Open a folder" picks, here a folder of the origin-private file system, which has
// the same handles as a folder of the disk.
const projectFolder = () => navigator.storage.getDirectory()
  .then((root) => root.getDirectoryHandle('project', { create: true }));

// The project folder's files: name to bytes; folders as 'folder'.
async function folderFiles(s) {
  const files = await s.page.evaluate(async (source) => {
    const project = await eval(source)();
    const out = {};
    const entries = project.values();
    for (let next = await entries.next(); !next.done; next = await entries.next()) {
      const entry = next.value;
      out[entry.name] = entry.kind === 'file' ?
        Array.from(new Uint8Array(await (await entry.getFile()).arrayBuffer())) : 'folder';
    }
    return out;
  }, projectFolder.toString());
  return Object.fromEntries(Object.entries(files).map(([n, b]) => [n, b === 'folder' ? b : Buffer.from(b)]));
}

// The page's directory: name to bytes.
async function directoryFiles(s) {
  const files = await s.page.evaluate(() => {
    const dir = Module.morvin.directory;
    return Object.fromEntries(FS.readdir(dir).filter((n) => FS.isFile(FS.stat(dir + '/' + n).mode))
      .map((n) => [n, Array.from(FS.readFile(dir + '/' + n))]));
  });
  return Object.fromEntries(Object.entries(files).map(([n, b]) => [n, Buffer.from(b)]));
}

// Waits until the folder holds every file of the directory as it is, and no file the directory
// lost; the folder's own other entries are left as they were.
async function mirrored(s, others) {
  const end = Date.now() + 5000;
  for (;;) {
    const dir = await directoryFiles(s), folder = await folderFiles(s);
    const expected = { ...others, ...dir };
    const same = Object.keys(folder).sort().join() === Object.keys(expected).sort().join() &&
      Object.keys(expected).every((n) => (expected[n] === 'folder' ? folder[n] === 'folder' :
        Buffer.isBuffer(folder[n]) && folder[n].equals(expected[n])));
    if (same) return dir;
    if (Date.now() > end) {
      assert.deepEqual(Object.keys(folder).sort(), Object.keys(expected).sort());
      assert.fail('the folder holds other bytes than the directory');
    }
    await new Promise((r) => setTimeout(r, 100));
  }
}

async function answerNextDialog(s, accept) {
  s.page.once('dialog', (d) => (accept ? d.accept() : d.dismiss()));
}

async function restartBy(s, selector) {
  await answerNextDialog(s, true);
  await Promise.all([s.page.waitForNavigation(), s.page.click(selector)]);
  await s.pastWelcome();
}

test("an opened folder is MORVIN's directory: read at the start, every change written back", async () => {
  const ship = magick('ship.png', '-size', '20x10', 'xc:#ffffff', 'PNG24');
  const shipBsv = native(ship, ['SHIP.BSV'])['SHIP.BSV'];
  await withPage(async (s) => {
    // The project folder as the user has it: a picture, a note, a folder of its own.
    await s.page.evaluate(async (source, bsv) => {
      const project = await eval(source)();
      for (const [name, bytes] of [['SHIP.BSV', bsv], ['notes.txt', [104, 105]]]) {
        const w = await (await project.getFileHandle(name, { create: true })).createWritable();
        await w.write(new Uint8Array(bytes));
        await w.close();
      }
      await project.getDirectoryHandle('sub', { create: true });
    }, projectFolder.toString(), Array.from(shipBsv));
    const others = { sub: 'folder' };

    // Opening the folder asks, then starts the program again there.
    await s.page.evaluate((source) => {
      window.showDirectoryPicker = eval(source);
    }, projectFolder.toString());
    await s.page.evaluate(() => { window.samePage = true; });
    await answerNextDialog(s, false);
    await s.page.click('#open-folder');
    await sleep(500);
    assert.equal(await s.page.evaluate(() => window.samePage), true, 'a refusal starts nothing again');
    assert.equal((await s.files())['SHIP.BSV'], undefined, 'a refusal keeps the browser storage');
    await s.page.evaluate((source) => {
      window.showDirectoryPicker = eval(source);
    }, projectFolder.toString());
    await restartBy(s, '#open-folder');
    assert.match(await s.page.$eval('#storage', (p) => p.textContent), /folder project on your disk/);
    const files = await s.files();
    assert.equal(files['SHIP.BSV'], shipBsv.length);
    assert.equal(files['notes.txt'], 2);
    assert.equal(await s.page.evaluate(() => document.getElementById('browser-storage').hidden), false);
    // The program's own files (the toolbar, the palette, the work files) go there too.
    let dir = await mirrored(s, others);
    assert.ok(dir['TOOLS.ICO'] && dir['DEFAULT.PAL']);

    // A save is in the folder once it is flushed; a delete removes the file there.
    await s.click(B.Line.at.x, B.Line.at.y);
    await s.drag(60, 20, 100, 20);
    await s.click(B.Save.at.x, B.Save.at.y);
    await s.move(150, 60);
    assert.ok(await s.waitFor((t) => t.row24(), 3000), 'the save tool runs');
    await s.drag(55, 15, 110, 30);
    assert.ok(await s.waitFor((t) => t.promptEndsAt(112)));
    await s.type('pic\r');
    await s.page.waitForFunction(() => FS.analyzePath('/morvin/PIC.BSV').exists);
    dir = await mirrored(s, others);
    assert.ok(dir['PIC.BSV']);
    await answerNextDialog(s, true);
    await s.page.click('#files li[data-name="SHIP.BSV"] button[aria-label^="Delete"]');
    await s.page.waitForFunction(() => !FS.analyzePath('/morvin/SHIP.BSV').exists);
    dir = await mirrored(s, others);
    assert.equal(dir['SHIP.BSV'], undefined);

    // The next visit opens the folder again.
    await s.reload();
    const again = await s.files();
    assert.ok(again['PIC.BSV'] > 0 && again['notes.txt'] === 2 && again['SHIP.BSV'] === undefined);
    await mirrored(s, others);

    // Back to the browser's storage: the folder keeps its files, the browser shows its own.
    await restartBy(s, '#browser-storage');
    assert.match(await s.page.$eval('#storage', (p) => p.textContent), /kept in this browser/);
    const browserFiles = await s.files();
    assert.equal(browserFiles['PIC.BSV'], undefined);
    assert.equal(browserFiles['notes.txt'], undefined);
    const folder = await folderFiles(s);
    assert.ok(folder['PIC.BSV'].equals(dir['PIC.BSV']));
    assert.ok(folder['notes.txt']);

    // A folder whose permission lapsed is asked for again, which takes a click; or left.
    await s.page.evaluate((source) => {
      window.showDirectoryPicker = eval(source);
    }, projectFolder.toString());
    await restartBy(s, '#open-folder');
    await s.page.evaluateOnNewDocument(() => {
      FileSystemHandle.prototype.queryPermission = async () => 'prompt';
    });
    await s.page.reload();
    await s.page.waitForSelector('#folder-again:not([hidden])');
    assert.equal(await s.page.$eval('#folder-again .name', (e) => e.textContent), 'project');
    await s.page.click('#folder-again .reopen');
    await s.pastWelcome();
    assert.ok((await s.files())['PIC.BSV'] > 0, 'the folder again');
    await s.page.reload();
    await s.page.waitForSelector('#folder-again:not([hidden])');
    await s.page.click('#folder-again .browser');
    await s.pastWelcome();
    assert.equal((await s.files())['PIC.BSV'], undefined, "the browser's storage");
    await s.reload();
    assert.equal((await s.files())['PIC.BSV'], undefined, 'the folder is not asked for again');
  });
});
