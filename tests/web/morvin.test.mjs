// MORVIN's page in Debian's Chromium headless: the program through the page only, at a person's
// timings, the screen read back from screenshots; the directory through the file panel.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { cpSync, mkdtempSync, readFileSync, readdirSync, writeFileSync, truncateSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { buildDir, buttons as B, close, decodePng, firefox, launch, serve, Session, sleep, withPageAt } from './lib.mjs';

// Firefox runs the main cases; downloads, the network's switch and touch emulation are driven
// through Chromium's DevTools protocol, and the long tour of every button runs once.
const chromiumOnly = { skip: firefox && "Chromium's DevTools protocol only" };
const onceInChromium = { skip: firefox && 'run in Chromium' };

let server, url;
before(async () => {
  server = await serve();
  url = `http://127.0.0.1:${server.address().port}/`;
});
after(() => server.close());

const withPage = (body, options) => withPageAt(url, body, options);

async function toolRuns(s, x = 150, y = 60) {
  await s.move(x, y);
  return s.waitFor((t) => t.row24(), 3000);
}

async function backTo(s, b) {
  await s.move(b.at.x, b.at.y);
  await s.waitFor((t) => !t.row24(), 1000);
}

// A download started by a click on the panel's button, read back once it is in the folder.
async function downloaded(s, dir, selector, name) {
  const client = await s.page.createCDPSession();
  await client.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: dir });
  await s.page.click(selector);
  for (let i = 0; i < 50; ++i) {
    await sleep(100);
    if (readdirSync(dir).includes(name)) return readFileSync(join(dir, name));
  }
  assert.fail(name + ' was not downloaded');
}

async function pointerAway(s) {
  await s.move(250, 120);
  await sleep(150);
}

// The prompts by where their question mark ends on the message row.
const Prompt = { saveKind: 160, removeBlack: 136, saveName: 112, paletteName: 152, loadKind: 256,
  loadName: 72 };
const prompt = (end) => (t) => t.promptEndsAt(end);

test('every button is chosen by a click, highlighted, and runs', onceInChromium, async () => {
  await withPage(async (s) => {
    for (const b of Object.values(B)) {
      for (const hold of [0.02, 0.3]) {
        const what = `${b.name}, click of ${hold} s`;
        await backTo(s, b);
        await s.click(b.at.x, b.at.y, hold);
        assert.ok(await s.waitFor((t) => t.highlighted(b.seed.x, b.seed.y), 2000), what);
        if (['Quit', 'Erase', 'Undo'].includes(b.name)) {
          assert.ok(await s.waitFor((t) => t.row24()), what + ': the question');
          await s.click(150, 60, 0.1, 'right');  // no
        } else if (b.name === 'Load') {
          assert.ok(await s.waitFor((t) => t.row24()), what + ': the question');
          await s.type('x\r');  // no such kind
        } else {
          assert.ok(await toolRuns(s), what + ': the tool runs');
          continue;
        }
        assert.ok(await s.waitFor((t) => !t.highlighted(b.seed.x, b.seed.y)), what + ': ended');
      }
    }
  });
});

test('a line, a box, a fill, a brush stroke, a block paste and a zoom cell are shown', async () => {
  await withPage(async (s) => {
    await s.click(B.Line.at.x, B.Line.at.y);
    await s.drag(60, 20, 100, 20);
    assert.ok(await s.waitFor((t) => t.white(60, 20) && t.white(80, 20) && t.white(100, 20)));

    await s.click(B.Box.at.x, B.Box.at.y);
    assert.ok(await toolRuns(s));
    await s.drag(140, 30, 160, 40);
    assert.ok(await s.waitFor((t) => t.white(140, 30) && t.white(160, 40) && t.black(150, 35)));

    // The fill stops at the box's outline.
    await s.click(B.Fill.at.x, B.Fill.at.y);
    assert.ok(await toolRuns(s));
    await s.click(150, 35);
    await pointerAway(s);
    assert.ok(await s.waitFor((t) => t.white(150, 35) && t.white(145, 33) && t.black(200, 100)));

    await s.click(B.Brush.at.x, B.Brush.at.y);
    assert.ok(await toolRuns(s));
    await s.drag(60, 100, 90, 100);
    await pointerAway(s);
    assert.ok(await s.waitFor((t) => t.white(75, 100) && t.white(62, 100)));

    // A copy of the line's left part pasted at (200,60), the original left in place.
    await s.click(B.Block.at.x, B.Block.at.y);
    assert.ok(await toolRuns(s));
    await s.move(56, 15);
    await sleep(100);
    await s.page.mouse.down();
    await sleep(100);
    for (let i = 1; i <= 4; ++i) {
      await s.move(56 + 14 * i / 4, 15 + 10 * i / 4);
      await sleep(50);
    }
    await sleep(100);
    await s.page.mouse.up();
    await sleep(200);
    await s.move(200, 60);
    await sleep(200);
    await s.click(200, 60);
    await pointerAway(s);
    // The line's row 20 is row 5 of the block: (204..214, 65).
    assert.ok(await s.waitFor((t) => t.white(204, 65) && t.white(214, 65) && t.black(204, 60)));
    assert.ok(s.white(60, 20) && s.white(100, 20));

    // Zoom on (151,61)-(180,80): a left click on cell (2,3) paints it.
    await s.click(B.Zoom.at.x, B.Zoom.at.y);
    assert.ok(await toolRuns(s));
    await s.click(150, 60, 0.3);
    assert.ok(await s.waitFor((t) => t.white(201, 100) && t.white(81, 10)), 'the zoom frames');
    await s.click(62, 52);
    assert.ok(await s.waitFor((t) => t.white(61, 50) && t.white(53, 4)), 'cell and preview');
    await s.click(70, 10, 0.3);  // a long click on the preview ends the edit
    assert.ok(await s.waitFor((t) => t.black(201, 100)));
    await pointerAway(s);
    assert.ok(await s.waitFor((t) => t.white(153, 64)));
  });
});

// At a fractional device pixel ratio and an odd page size: a line dragged out of the canvas
// onto the panel goes on to the canvas's edge, the release out there ends it, and the picture
// as a 320x200 PNG holds it.
test('a drag that leaves the canvas draws to the edge and its release is seen', chromiumOnly, async () => {
  const dir = mkdtempSync(join(tmpdir(), 'morvin-web-'));
  try {
    await withPage(async (s) => {
      await s.click(B.Line.at.x, B.Line.at.y);
      await s.move(200, 100);
      await sleep(50);
      await s.page.mouse.down();
      for (const x of [250, 300, 330, 400]) {  // 330 and 400 lie beyond the canvas, on the panel
        const p = s.point(x, 100);
        await s.page.mouse.move(p.x, p.y);
        await sleep(40);
      }
      await s.page.mouse.up();
      await sleep(100);
      await s.move(250, 50);  // a line still following would now slant up to here
      await sleep(200);
      assert.ok(await s.waitFor((t) => t.white(200, 100) && t.white(300, 100) && t.white(317, 100)));
      assert.ok(s.black(250, 60) && s.black(275, 75), 'the release outside ended the line');

      const png = await downloaded(s, dir, '#png', 'MORVIN-picture.png');
      const picture = decodePng(png);
      assert.equal(picture.width, 320);
      assert.equal(picture.height, 200);
      assert.deepEqual(picture.at(300, 100), [255, 255, 255]);
      assert.deepEqual(picture.at(300, 90), [0, 0, 0]);
    }, { viewport: { width: 1001, height: 657, deviceScaleFactor: 1.5 } });
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});

// Pointer events all dispatched in one task, as a page that was busy gets them: the host reads
// each press and release of them, where it happened.
async function inOneTask(s, events) {
  const points = events.map(([type, x, y, buttons]) => ({ type, buttons, ...s.point(x, y) }));
  await s.page.evaluate((list) => {
    const canvas = document.getElementById('screen');
    for (const e of list) {
      canvas.dispatchEvent(new PointerEvent(e.type, { clientX: e.x, clientY: e.y, buttons: e.buttons,
        button: e.type === 'pointermove' ? -1 : 0, pointerId: 1, pointerType: 'mouse', isPrimary: true,
        bubbles: true, cancelable: true }));
    }
  }, points);
}

test('a stroke and a move-and-click dispatched in one task are seen whole', async () => {
  await withPage(async (s) => {
    await s.click(B.Line.at.x, B.Line.at.y);
    assert.ok(await toolRuns(s));
    await sleep(100);
    await inOneTask(s, [['pointermove', 60, 20, 0], ['pointerdown', 60, 20, 1],
      ['pointermove', 70, 22, 1], ['pointermove', 80, 25, 1], ['pointermove', 100, 30, 1],
      ['pointerup', 100, 30, 0]]);
    await sleep(100);
    await pointerAway(s);
    assert.ok(await s.waitFor((t) => t.white(60, 20) && t.white(80, 25) && t.white(100, 30)),
      'the line from the press to the release');
    // The zoom comes after the line in the toolbar's table: the click ends one, starts the other.
    await inOneTask(s, [['pointermove', B.Zoom.at.x, B.Zoom.at.y, 0],
      ['pointerdown', B.Zoom.at.x, B.Zoom.at.y, 1], ['pointerup', B.Zoom.at.x, B.Zoom.at.y, 0]]);
    assert.ok(await s.waitFor((t) => t.highlighted(B.Zoom.seed.x, B.Zoom.seed.y) &&
      !t.highlighted(B.Line.seed.x, B.Line.seed.y)), 'the zoom chosen');
  });
});

// With a finger: a tap starts the program, each stroke ends where the finger lifts, and the tap
// after a stroke is a tap of its own.
test('touch: a tap starts, two strokes are two lines, the next tap chooses a tool', chromiumOnly, async () => {
  await withPage(async (s) => {
    const touch = s.page.touchscreen;
    await s.page.waitForFunction(() => document.getElementById('screen').width > 320);
    await s.locate();
    assert.ok(await s.waitFor((t) => t.anyLit(0, 0, 639, 199, true), 10000), 'the welcome');
    await sleep(200);
    const at = (x, y) => s.point(x, y);
    const tap = async (x, y) => {
      const p = at(x, y);
      await touch.touchStart(p.x, p.y);
      await sleep(80);
      await touch.touchEnd();
      await sleep(150);
    };
    await tap(160, 100);
    assert.ok(await s.waitFor((t) => t.white(50, 60) && t.white(319, 60)), 'started by the tap');
    await sleep(200);
    await tap(B.Line.at.x, B.Line.at.y);
    assert.ok(await s.waitFor((t) => t.highlighted(B.Line.seed.x, B.Line.seed.y)));
    const stroke = async (x1, y1, x2, y2) => {
      const p = at(x1, y1);
      await touch.touchStart(p.x, p.y);
      await sleep(60);
      for (let i = 1; i <= 4; ++i) {
        const q = at(x1 + (x2 - x1) * i / 4, y1 + (y2 - y1) * i / 4);
        await touch.touchMove(q.x, q.y);
        await sleep(40);
      }
      await touch.touchEnd();
      await sleep(200);
    };
    await stroke(60, 20, 100, 20);
    await stroke(60, 60, 100, 60);
    assert.ok(await s.waitFor((t) => [[60, 20], [80, 20], [100, 20], [60, 60], [80, 60], [100, 60]]
      .every(([x, y]) => t.white(x, y))), 'both lines');
    assert.ok(s.black(80, 40) && s.black(100, 40), 'no line from the first press to the last lift');
    await tap(B.Zoom.at.x, B.Zoom.at.y);
    assert.ok(await s.waitFor((t) => t.highlighted(B.Zoom.seed.x, B.Zoom.seed.y) &&
      !t.highlighted(B.Line.seed.x, B.Line.seed.y)), 'the next tap');
  }, { welcome: false, viewport: { width: 1232, height: 720, hasTouch: true } });
});

test('each Escape and each middle click switches the view once', async () => {
  await withPage(async (s) => {
    await s.click(B.Line.at.x, B.Line.at.y);
    await s.drag(60, 20, 100, 20);
    await backTo(s, B.Line);
    const normal = (t) => t.white(50, 60) && t.white(9, 9, false) && t.white(60, 20);
    assert.ok(await s.waitFor(normal));
    for (const how of ['Escape', 'middle', 'Escape', 'middle']) {
      const wasNormal = normal(s);
      if (how === 'Escape') await s.key('Escape');
      else await s.click(200, 100, 0.1, 'middle');
      assert.ok(await s.waitFor((t) => normal(t) !== wasNormal), `${how} switches the view`);
      await sleep(300);
      await s.shoot();
      assert.equal(normal(s), !wasNormal, `${how} switched it once`);
    }
  });
});

async function typeAt(s, prompt, text) {
  assert.ok(await s.waitFor(prompt), 'the prompt for ' + JSON.stringify(text));
  await s.type(text);
}

async function fileShown(s, name) {
  return s.page.waitForFunction((n) => [...document.querySelectorAll('#files li')]
    .some((li) => li.dataset.name === n), { timeout: 5000 }, name).then(() => true, () => false);
}

test('BSV, MRG and palette saves stay over a reload; Load B brings the picture back', async () => {
  await withPage(async (s) => {
    await s.click(B.Line.at.x, B.Line.at.y);
    await s.drag(60, 20, 100, 20);
    await s.click(B.Save.at.x, B.Save.at.y);
    assert.ok(await toolRuns(s));
    await s.drag(55, 15, 110, 30);
    await typeAt(s, prompt(Prompt.saveName), 'pic\r');
    assert.ok(await fileShown(s, 'PIC.BSV'));

    await backTo(s, B.Save);
    await s.click(B.Save.at.x, B.Save.at.y, 0.1, 'right');
    await typeAt(s, prompt(Prompt.saveKind), 'm\r');
    await typeAt(s, prompt(Prompt.removeBlack), 'n\r');
    assert.ok(await toolRuns(s));
    await s.drag(55, 15, 110, 30);
    await typeAt(s, prompt(Prompt.saveName), 'pic\r');
    assert.ok(await fileShown(s, 'PIC.MRG'));

    await backTo(s, B.Save);
    await s.click(B.Save.at.x, B.Save.at.y, 0.1, 'right');
    await typeAt(s, prompt(Prompt.saveKind), 'p\r');
    await typeAt(s, prompt(Prompt.paletteName), 'warm\r');
    assert.ok(await fileShown(s, 'WARM.PAL'));

    await s.reload();
    const files = await s.files();
    for (const name of ['PIC.BSV', 'PIC.MRG', 'WARM.PAL']) assert.ok(files[name] > 0, name);
    const mrg = await s.page.evaluate(() => new TextDecoder().decode(
      Module.FS.readFile('/morvin/PIC.MRG')));
    assert.match(mrg, /LINE \( 60 , 20 \)-\( 100 , 20 \), 15 \r\n/);
    assert.ok(await s.waitFor((t) => t.black(60, 20)), 'a fresh screen after the reload');

    await s.click(B.Load.at.x, B.Load.at.y);
    await typeAt(s, prompt(Prompt.loadKind), 'b\rpic\rn\ry\r');
    // The saved box (55,15)-(110,30) at the canvas corner: the line of row 20 on row 6.
    assert.ok(await s.waitFor((t) => t.white(56, 6) && t.white(90, 6)));
  });
});

// IndexedDB refusing to store (its quota full, as a transaction aborted on a put): the save is
// the program's disk-full error, and the file stays as it was, also after a reload.
test('a full quota is the disk-full error and the saved file stays as it was', async () => {
  await withPage(async (s) => {
    const saveBox = async () => {
      await backTo(s, B.Save);
      await s.click(B.Save.at.x, B.Save.at.y);
      assert.ok(await toolRuns(s));
      await s.drag(55, 15, 110, 30);
      await typeAt(s, prompt(Prompt.saveName), 'pic\r');
    };
    const bytes = () => s.page.evaluate(() => Array.from(Module.FS.readFile('/morvin/PIC.BSV')));
    await s.click(B.Line.at.x, B.Line.at.y);
    await s.drag(60, 20, 100, 20);
    await saveBox();
    assert.ok(await fileShown(s, 'PIC.BSV'));
    const first = await bytes();

    await s.page.evaluate(() => {
      const put = IDBObjectStore.prototype.put;
      IDBObjectStore.prototype.put = function (...args) {
        const request = put.apply(this, args);
        this.transaction.abort();
        return request;
      };
    });
    await s.click(B.Line.at.x, B.Line.at.y);
    await s.drag(60, 25, 100, 25);
    await saveBox();
    // The error on the message rows, then a key goes on.
    assert.ok(await s.waitFor((t) => t.anyLit(0, 184, 319, 199)));
    assert.match(await s.message(), /refused to keep the files/);
    await s.key('Enter');
    assert.deepEqual(await bytes(), first);

    await s.reload();
    assert.deepEqual(await bytes(), first);
  });
});

// A GIF87a of 16x8: red left half, blue right half.
function makeGif(dir) {
  const path = join(dir, 'Tiny.gif');
  execFileSync('convert', ['-size', '8x8', 'xc:#ff0000', '-size', '8x8', 'xc:#0000ff', '+append',
    `GIF87:${path}`]);
  return path;
}

test('a GIF uploaded through the panel is shown by Load G; download and delete', chromiumOnly, async () => {
  const dir = mkdtempSync(join(tmpdir(), 'morvin-web-'));
  try {
    const gif = makeGif(dir);
    await withPage(async (s) => {
      const input = await s.page.$('#upload');
      await input.uploadFile(gif);
      assert.ok(await fileShown(s, 'TINY.GIF'));
      assert.match(await s.message(), /Tiny.gif uploaded as TINY.GIF/);

      await s.click(B.Load.at.x, B.Load.at.y);
      await typeAt(s, prompt(Prompt.loadKind), 'g\r');
      await typeAt(s, prompt(Prompt.loadName), 'tiny\r');
      // The GIF's palette in force (its colour 0 red), then the question of its palette file.
      await typeAt(s, (t) => t.rgb(200, 100)[0] > 200 && t.rgb(200, 100)[2] < 60, '\r');
      // The colour strip in the GIF's palette: its colour 0 red, 1 blue.
      assert.ok(await s.waitFor((t) => {
        const [r, g, b] = t.rgb(70, 150), [r2, g2, b2] = t.rgb(89, 150);
        return r > 200 && g < 60 && b < 60 && b2 > 200 && r2 < 60 && g2 < 60;
      }), "the GIF's palette in force");

      // A download is the file's bytes.
      const client = await s.page.createCDPSession();
      await client.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: dir });
      await s.page.click('#files li[data-name="TINY.GIF"] button[aria-label^="Download"]');
      let downloaded = null;
      for (let i = 0; i < 50 && !downloaded; ++i) {
        await sleep(100);
        if (readdirSync(dir).includes('TINY.GIF')) downloaded = readFileSync(join(dir, 'TINY.GIF'));
      }
      assert.ok(downloaded, 'downloaded');
      assert.deepEqual(downloaded, readFileSync(gif));

      // A delete asks first, and lasts over a reload.
      s.page.once('dialog', (d) => d.dismiss());
      await s.page.click('#files li[data-name="TINY.GIF"] button[aria-label^="Delete"]');
      await sleep(300);
      assert.ok((await s.files())['TINY.GIF']);
      s.page.once('dialog', (d) => d.accept());
      await s.page.click('#files li[data-name="TINY.GIF"] button[aria-label^="Delete"]');
      await s.page.waitForFunction(() => !document.querySelector('#files li[data-name="TINY.GIF"]'));
      await s.reload();
      assert.equal((await s.files())['TINY.GIF'], undefined);
    });
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});

test('uploads the program cannot use are refused with a message', async () => {
  const dir = mkdtempSync(join(tmpdir(), 'morvin-web-'));
  try {
    const cases = [
      ['TOOLS.ICO', 6, /"TOOLS.ICO": MORVIN cannot use this name \(error 64, Bad file name\)/],
      ['a"b.bsv', 6, /MORVIN cannot use this name/],
      ['huge.bsv', 64 * 1024 * 1024 + 1, /uploads are limited to 64 MB/],
      // Named as a typed answer would be, blanks dropped; then no empty name, none without an
      // extension, no device, none of the program's own files.
      [' ', 6, /MORVIN cannot use this name/],
      ['-', 6, /MORVIN cannot use this name/],
      ['CON', 6, /MORVIN cannot use this name/],
      ['con.bsv', 6, /MORVIN cannot use this name/],
      ['UNDO.BSV ', 6, /"UNDO.BSV ": MORVIN cannot use this name \(error 64/],
      [' default.pal', 6, /MORVIN cannot use this name \(error 64/],
    ];
    await withPage(async (s) => {
      const before = await s.files();
      for (const [name, size, message] of cases) {
        const path = join(dir, name);
        writeFileSync(path, '');
        truncateSync(path, size);
        await (await s.page.$('#upload')).uploadFile(path);
        await s.page.waitForFunction(() => document.getElementById('message').textContent !== '');
        assert.match(await s.message(), message);
        await s.page.$eval('#message', (m) => { m.textContent = ''; });
      }
      assert.deepEqual(await s.files(), before);
    });
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});

test('a second tab says MORVIN is open in another tab, and starts once that one is closed', async () => {
  await withPage(async (s, browser) => {
    const second = await new Session(browser, url).open({ welcome: false });
    await second.page.waitForFunction(() => !document.getElementById('othertab').hidden);
    assert.match(await second.page.$eval('#othertab', (e) => e.textContent),
      /MORVIN is open in another tab/);
    await sleep(500);
    assert.ok(await second.page.$eval('#loading', (e) => !e.hidden), 'the second tab waits');
    await s.click(B.Line.at.x, B.Line.at.y);
    assert.ok(await toolRuns(s), 'the first tab goes on');

    await s.page.close();
    await second.pastWelcome();
    assert.ok(await second.page.$eval('#othertab', (e) => e.hidden));
    await second.click(B.Line.at.x, B.Line.at.y);
    assert.ok(await toolRuns(second));
    assert.deepEqual(second.errors, []);
  });
});

test('without IndexedDB the program runs in memory and the page says so', async () => {
  await withPage(async (s) => {
    assert.match(await s.page.$eval('#storage', (e) => e.textContent), /your pictures stay only/);
    await s.click(B.Line.at.x, B.Line.at.y);
    assert.ok(await toolRuns(s));
  }, { noIndexedDB: true });
});

test('Quit shows the closing text and a button that starts the program again', async () => {
  await withPage(async (s) => {
    await s.click(B.Quit.at.x, B.Quit.at.y, 0.3);
    assert.ok(await s.waitFor((t) => t.row24()));
    await s.click(200, 100);  // yes
    await s.page.waitForFunction(() => !document.getElementById('ended').hidden);
    assert.match(await s.page.$eval('#ended pre', (e) => e.textContent), /MORVIN has ended/);
    assert.match(await s.page.$eval('#ended .where', (e) => e.textContent),
      /this browser's storage for this page \(http:\/\/127\.0\.0\.1:\d+\)/);
    const files = await s.files();
    assert.ok(!Object.keys(files).some((n) => n.endsWith('.TMP')), Object.keys(files).join());
    await Promise.all([s.page.waitForNavigation(), s.page.click('#ended button')]);
    await s.pastWelcome();
  });
});

// Saves a box of the canvas as NAME.BSV through the Save tool.
async function saveBox(s, name) {
  await backTo(s, B.Save);
  await s.click(B.Save.at.x, B.Save.at.y);
  assert.ok(await toolRuns(s));
  await s.drag(55, 15, 110, 30);
  await typeAt(s, prompt(Prompt.saveName), name + '\r');
  assert.ok(await fileShown(s, name.toUpperCase() + '.BSV'));
}

test('leaving with an unsaved picture asks, and the next visit has it as RECOVER.BSV', async () => {
  await withPage(async (s) => {
    // A fresh picture, and one just saved, leave without a question.
    await s.reload();
    await s.click(B.Line.at.x, B.Line.at.y);
    await s.drag(60, 20, 100, 20);
    await saveBox(s, 'kept');
    await s.reload();

    // A stroke after the tool was chosen: the question, and declined the page stays as it was.
    await s.click(B.Line.at.x, B.Line.at.y);
    await s.drag(60, 40, 100, 40);
    let question = null;
    s.page.once('dialog', (d) => {
      question = d.type();
      d.dismiss();
    });
    await s.page.reload({ timeout: 3000 }).catch(() => {});
    assert.equal(question, 'beforeunload');
    assert.ok(await s.waitFor((t) => t.white(80, 40)), 'the picture stays');

    await s.reload({ asks: true });
    assert.ok(await s.waitFor((t) => t.black(80, 40)), 'a fresh start');
    assert.match(await s.page.$eval('#recovered', (e) => e.textContent),
      /kept as RECOVER.BSV, its colours as RECOVER.PAL/);
    const files = await s.files();
    assert.equal(files['RECOVER.BSV'], 64011);
    assert.equal(files['RECOVER.PAL'], 32644);

    await s.click(B.Load.at.x, B.Load.at.y);
    await typeAt(s, prompt(Prompt.loadKind), 'b\rrecover\rn\rn\r');
    assert.ok(await s.waitFor((t) => t.white(60, 40) && t.white(100, 40) && t.black(80, 20)),
      'the recovered picture');
    // Loaded, it is the saved picture: no question, and nothing more to recover.
    await s.reload();
    assert.equal((await s.files())['RECOVER2.BSV'], undefined);
  });
});

test('Tab leaves the canvas, the canvas shows its focus, and panel actions give it back', async () => {
  await withPage(async (s) => {
    const focused = () => s.page.evaluate(() => document.activeElement?.id || document.activeElement?.tagName);
    assert.equal(await focused(), 'screen');
    // The focus outline around the canvas, outside the picture.
    const ring = async () => {
      const shot = decodePng(Buffer.from(await s.page.screenshot({ type: 'png', clip: {
        x: s.box.x - 2, y: s.box.y + s.box.h / 2, width: 1, height: 1 } })));
      return shot.at(0, 0);
    };
    assert.deepEqual(await ring(), [0x44, 0x88, 0xcc]);
    await s.key('Tab');
    assert.notEqual(await focused(), 'screen');
    assert.deepEqual(await ring(), [0, 0, 0]);
    await s.page.keyboard.down('Shift');
    await s.key('Tab');
    await s.page.keyboard.up('Shift');
    assert.equal(await focused(), 'screen');

    // A delete declined: the keys are the canvas's again, and Enter opens no dialog.
    let dialogs = 0;
    s.page.on('dialog', (d) => {
      dialogs += 1;
      d.dismiss();
    });
    await s.page.click('#own summary');
    await s.page.click('#own-files li[data-name="MORVIN.DOC"] button[aria-label^="Delete"]');
    await sleep(200);
    assert.equal(dialogs, 1);
    assert.equal(await focused(), 'screen');
    await s.key('Enter');
    await sleep(200);
    assert.equal(dialogs, 1);
    await s.page.click('#png-canvas');
    await sleep(200);
    assert.equal(await focused(), 'screen');
  });
});

test('the PNGs hold the picture itself, the part outside the canvas too', chromiumOnly, async () => {
  const dir = mkdtempSync(join(tmpdir(), 'morvin-web-'));
  try {
    await withPage(async (s) => {
      // In the full-screen view a line below the canvas, back in the normal view one in it.
      await s.click(B.Line.at.x, B.Line.at.y);
      assert.ok(await toolRuns(s));
      await s.key('Escape');
      assert.ok(await s.waitFor((t) => !t.white(50, 60)), 'the full-screen view');
      await s.drag(100, 160, 200, 160);
      await s.key('Escape');
      assert.ok(await s.waitFor((t) => t.white(50, 60)), 'the normal view');
      await s.drag(60, 20, 100, 20);
      await s.move(200, 100);  // the pointer over the canvas stays out of the PNG
      await sleep(200);

      const whole = decodePng(await downloaded(s, dir, '#png', 'MORVIN-picture.png'));
      assert.deepEqual([whole.width, whole.height], [320, 200]);
      assert.deepEqual(whole.at(80, 20), [255, 255, 255]);
      assert.deepEqual(whole.at(150, 160), [255, 255, 255], 'the picture below the canvas');
      for (const [x, y] of [[10, 10], [30, 45], [50, 60], [200, 100], [202, 102], [150, 170]]) {
        assert.deepEqual(whole.at(x, y), [0, 0, 0], `no toolbar, frame or pointer at ${x},${y}`);
      }
      const box = decodePng(await downloaded(s, dir, '#png-canvas', 'MORVIN-canvas.png'));
      assert.deepEqual([box.width, box.height], [268, 134]);
      assert.deepEqual(box.at(80 - 51, 20 - 1), [255, 255, 255]);
      assert.deepEqual(box.at(0, 0), [0, 0, 0]);
    });
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});

test('an upload of a name that is there asks before it replaces the file', async () => {
  const dir = mkdtempSync(join(tmpdir(), 'morvin-web-'));
  try {
    await withPage(async (s) => {
      const bytes = (name) => s.page.evaluate((n) => Array.from(Module.FS.readFile('/morvin/' + n)), name);
      const doc = await bytes('MORVIN.DOC');
      const path = join(dir, 'morvin.doc');
      writeFileSync(path, 'not the manual');
      const questions = [];
      const uploadAnswering = async (accept) => {
        const answer = (d) => {
          questions.push(d.message());
          if (accept) d.accept(); else d.dismiss();
        };
        s.page.on('dialog', answer);
        await s.page.$eval('#message', (m) => { m.textContent = ''; });
        await (await s.page.$('#upload')).uploadFile(path);
        await s.page.waitForFunction(() => document.getElementById('message').textContent !== '');
        s.page.off('dialog', answer);
      };
      await uploadAnswering(false);
      assert.equal(questions.length, 1);
      assert.match(questions[0], /MORVIN.DOC is there already/);
      assert.deepEqual(await bytes('MORVIN.DOC'), doc);
      await uploadAnswering(true);
      assert.equal(questions.length, 2);
      assert.equal(Buffer.from(await bytes('MORVIN.DOC')).toString(), 'not the manual');
      await s.reload();
      assert.equal(Buffer.from(await bytes('MORVIN.DOC')).toString(), 'not the manual');
    });
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});

test('upright on a phone the picture takes the width; on a tablet the strip works', chromiumOnly, async () => {
  const phone = { width: 390, height: 844, hasTouch: true, isMobile: true, deviceScaleFactor: 3 };
  await withPage(async (s) => {
    const layout = await s.page.evaluate(() => {
      const r = (id) => JSON.parse(JSON.stringify(document.getElementById(id).getBoundingClientRect().toJSON()));
      return { canvas: r('screen'), panel: r('panel'), strip: r('touchbar'),
        width: document.documentElement.clientWidth };
    });
    assert.ok(layout.canvas.width >= layout.width - 8, JSON.stringify(layout));
    assert.ok(layout.strip.top >= layout.canvas.bottom && layout.strip.height > 0);
    assert.ok(layout.panel.top >= layout.strip.bottom && layout.panel.width >= layout.width - 1);
  }, { viewport: phone });

  await withPage(async (s) => {
    const layout = await s.page.evaluate(() => {
      const r = (id) => JSON.parse(JSON.stringify(document.getElementById(id).getBoundingClientRect().toJSON()));
      return { canvas: r('screen'), panel: r('panel'), strip: r('touchbar') };
    });
    assert.ok(layout.panel.left >= layout.canvas.right && layout.canvas.width > 600,
      JSON.stringify(layout));
    assert.ok(layout.strip.height > 0);
    const normal = (t) => t.white(50, 60) && t.white(9, 9, false);
    // View: in a tool, the full-screen view and back.
    await s.click(B.Line.at.x, B.Line.at.y);
    assert.ok(await toolRuns(s));
    await s.page.click('#view');
    assert.ok(await s.waitFor((t) => !normal(t)));
    await s.page.click('#view');
    assert.ok(await s.waitFor(normal));
    // Right button: the Save tool's right click asks for the kind of save; the keyboard's field
    // answers the prompts.
    await backTo(s, B.Save);
    await s.page.click('[data-press="2"]');
    const at = s.point(B.Save.at.x, B.Save.at.y);
    await s.page.touchscreen.tap(at.x, at.y);
    assert.ok(await s.waitFor(prompt(Prompt.saveKind)), 'the right press asked for the kind');
    await s.page.click('#keyboard');
    assert.equal(await s.page.evaluate(() => document.activeElement.id), 'typing');
    await s.page.keyboard.type('p');
    await s.page.keyboard.press('Enter');
    assert.ok(await s.waitFor(prompt(Prompt.paletteName)), 'p and Enter from the field');
    await s.page.keyboard.type('touch');
    await s.page.keyboard.press('Enter');
    assert.ok(await fileShown(s, 'TOUCH.PAL'));
    // Both buttons: a tap on a swatch opens the palette editor, its levels on the message rows
    // and its red arrows where the strip was.
    await backTo(s, B.Save);
    await s.page.click('[data-press="3"]');
    assert.equal(await s.page.$eval('[data-press="3"]', (b) => b.getAttribute('aria-pressed')), 'true');
    const swatch = s.point(100, 150);
    await s.page.touchscreen.tap(swatch.x, swatch.y);
    assert.ok(await s.waitFor((t) => t.white(55, 150) && t.white(55, 170) && t.anyLit(0, 184, 319, 199)),
      'the palette editor');
    assert.equal(await s.page.$eval('[data-press="3"]', (b) => b.getAttribute('aria-pressed')), 'false');
  }, { viewport: { width: 1024, height: 768, hasTouch: true, isMobile: true, deviceScaleFactor: 1 } });
});

test('offline after the first visit the page reloads from its own copy, its icons too', chromiumOnly, async () => {
  await withPage(async (s) => {
    await s.page.waitForFunction(() => navigator.serviceWorker.controller !== null ||
      navigator.serviceWorker.ready.then(() => false), { timeout: 10000 }).catch(() => {});
    await s.page.evaluate(() => navigator.serviceWorker.ready);
    await s.page.setOfflineMode(true);
    await s.reload();
    // Each icon of the manifest, at the size it says, from the offline copy: the page installs
    // as an app with them.
    const icons = await s.page.evaluate(async () => {
      const manifest = await (await fetch(document.querySelector('link[rel=manifest]').href)).json();
      return Promise.all(manifest.icons.map(async (icon) => {
        const answer = await fetch(icon.src);
        if (icon.sizes === 'any') return [icon.src, answer.ok ? 'any' : answer.status];
        const picture = await createImageBitmap(await answer.blob());
        return [icon.src, picture.width + 'x' + picture.height];
      }));
    });
    assert.deepEqual(icons, [['icons/morvin-256.png', '256x256'],
      ['icons/morvin-512.png', '512x512'], ['icons/morvin.svg', 'any']]);
    await s.click(B.Line.at.x, B.Line.at.y);
    await s.drag(60, 20, 100, 20);
    assert.ok(await s.waitFor((t) => t.white(80, 20)));
    await saveBox(s, 'offline');
    await s.page.setOfflineMode(false);
  });
});

test('a server that does not call morvin.wasm wasm still serves a working page', chromiumOnly, async () => {
  const wasm = readFileSync(join(buildDir, 'morvin.wasm'));
  const untyped = async (page) => {
    await page.setRequestInterception(true);
    page.on('request', (r) => (r.url().endsWith('/morvin.wasm')
      ? r.respond({ status: 200, contentType: 'application/octet-stream', body: wasm })
      : r.continue()));
  };
  await withPage(async (s) => {
    await s.click(B.Line.at.x, B.Line.at.y);
    assert.ok(await toolRuns(s));
  }, { prepare: untyped });
});

test('opened as a file the page says how to serve it', async () => {
  const browser = await launch();
  try {
    const page = await browser.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(String(e)));
    await page.goto('file://' + join(buildDir, 'index.html'));
    await page.waitForFunction(() => !document.getElementById('fromfile').hidden, { timeout: 5000 });
    assert.match(await page.$eval('#fromfile', (e) => e.textContent), /bash scripts\/web.sh/);
    assert.equal(await page.$eval('#loading', (e) => e.hidden), true);
    assert.deepEqual(errors, []);
  } finally {
    await close(browser);
  }
});

test('a new build on the server replaces the offline copy at the next visit', async () => {
  const dir = mkdtempSync(join(tmpdir(), 'morvin-web-'));
  const own = await (async () => {
    cpSync(buildDir, dir, { recursive: true, filter: (f) => !f.includes('CMakeFiles') });
    return serve(dir);
  })();
  const browser = await launch();
  try {
    const s = await new Session(browser, `http://127.0.0.1:${own.address().port}/`).open();
    await s.page.evaluate(() => navigator.serviceWorker.ready);
    const caches = () => s.page.evaluate(() => caches.keys());
    assert.equal((await caches()).length, 1);
    const first = (await caches())[0];

    const html = readFileSync(join(dir, 'index.html'), 'utf8');
    writeFileSync(join(dir, 'index.html'), html.replace('<title>MORVIN</title>', '<title>MORVIN, rebuilt</title>'));
    const sw = readFileSync(join(dir, 'sw.js'), 'utf8');
    writeFileSync(join(dir, 'sw.js'), sw.replace(/const Build = '[0-9a-f]+'/, "const Build = 'rebuilt'"));

    // The visit that finds the new worker still shows the kept page; the next one the new.
    await s.reload();
    assert.equal(await s.page.title(), 'MORVIN');
    await s.page.waitForFunction(async () => (await caches.keys()).join() === 'morvin-rebuilt',
      { timeout: 10000 });
    assert.notEqual(first, 'morvin-rebuilt');
    await s.reload();
    assert.equal(await s.page.title(), 'MORVIN, rebuilt');
    assert.deepEqual(s.errors, []);
  } finally {
    await close(browser);
    own.close();
    rmSync(dir, { recursive: true, force: true });
  }
});
