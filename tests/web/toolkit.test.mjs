// The converter in the page, held to the native morvin-convert byte for byte, and the folder the
// page's directory can live in.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { copyFileSync, mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, join } from 'node:path';
import { after, before, test } from 'node:test';
import { close, launch, root, serve, Session } from './lib.mjs';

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

async function withPage(body, options) {
  const browser = await launch();
  try {
    const s = await new Session(browser, url).open(options);
    await body(s, browser);
    assert.deepEqual(s.errors, []);
  } finally {
    await close(browser);
  }
}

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
    join(convertTests, 'im_32_alpha.png'),
    join(convertTests, 'im_4.bmp'),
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
  const palette = join(root, 'build-web', 'DEFAULT.PAL');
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
      await messageMatching(s, new RegExp(basename(c.picture).replace('.', '\\.') + ' converted'));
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
