// MORVIN's page in Debian's Chromium headless: the program through the page only, at a person's
// timings, the screen read back from screenshots; the directory through the file panel.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, writeFileSync, truncateSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { buttons as B, close, decodePng, launch, serve, Session, sleep } from './lib.mjs';

let server, url;
before(async () => {
  server = await serve();
  url = `http://127.0.0.1:${server.address().port}/`;
});
after(() => server.close());

// A fresh browser profile (so a fresh IndexedDB) for each test.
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

async function toolRuns(s, x = 150, y = 60) {
  await s.move(x, y);
  return s.waitFor((t) => t.row24(), 3000);
}

async function backTo(s, b) {
  await s.move(b.at.x, b.at.y);
  await s.waitFor((t) => !t.row24(), 1000);
}

async function pointerAway(s) {
  await s.move(250, 120);
  await sleep(150);
}

// The prompts by where their question mark ends on the message row.
const Prompt = { saveKind: 160, removeBlack: 136, saveName: 112, paletteName: 152, loadKind: 256,
  loadName: 72 };
const prompt = (end) => (t) => t.promptEndsAt(end);

test('every button is chosen by a click, highlighted, and runs', async () => {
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
test('a drag that leaves the canvas draws to the edge and its release is seen', async () => {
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

      const client = await s.page.createCDPSession();
      await client.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: dir });
      await s.page.click('#png');
      let png = null;
      for (let i = 0; i < 50 && !png; ++i) {
        await sleep(100);
        if (readdirSync(dir).includes('MORVIN-320x200.png')) png = readFileSync(join(dir, 'MORVIN-320x200.png'));
      }
      assert.ok(png, 'the PNG downloaded');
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
test('touch: a tap starts, two strokes are two lines, the next tap chooses a tool', async () => {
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

test('a GIF uploaded through the panel is shown by Load G; download and delete', async () => {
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
      ['TOOLS.ICO', 6, /TOOLS.ICO: MORVIN cannot use this name \(error 64, Bad file name\)/],
      ['a"b.bsv', 6, /MORVIN cannot use this name/],
      ['huge.bsv', 64 * 1024 * 1024 + 1, /uploads are limited to 64 MB/],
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

test('a second tab says MORVIN is open in another tab and leaves the directory alone', async () => {
  await withPage(async (s, browser) => {
    const second = await new Session(browser, url).open({ welcome: false });
    await second.page.waitForFunction(() => !document.getElementById('othertab').hidden);
    assert.match(await second.page.$eval('#othertab', (e) => e.textContent),
      /MORVIN is open in another tab/);
    await second.page.close();
    await s.click(B.Line.at.x, B.Line.at.y);
    assert.ok(await toolRuns(s));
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
    const files = await s.files();
    assert.ok(!Object.keys(files).some((n) => n.endsWith('.TMP')), Object.keys(files).join());
    await Promise.all([s.page.waitForNavigation(), s.page.click('#ended button')]);
    await s.pastWelcome();
  });
});
