// MORVIN's page in Debian's Chromium headless, driven through puppeteer-core at a person's
// timings, the screen read back from screenshots at the centres of the program's pixels.
import assert from 'node:assert/strict';
import { readFileSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { inflateSync } from 'node:zlib';
import puppeteer from 'puppeteer-core';
import { serve as serveFolder } from './server.mjs';

const here = dirname(fileURLToPath(import.meta.url));
export const root = join(here, '..', '..');
export const buildDir = process.env.MORVIN_WEB_BUILD || join(root, 'build-web');

// The toolbar's buttons from the table the scenarios and the real-window suite share.
export const buttons = (() => {
  const text = readFileSync(join(root, 'tests', 'harness', 'buttons.h'), 'utf8');
  const points = {};
  for (const m of text.matchAll(/constexpr Point (\w+)Button\{(\d+), (\d+)\}/g)) {
    points[m[1]] = { x: Number(m[2]), y: Number(m[3]) };
  }
  const table = [];
  for (const m of text.matchAll(/\{"(\w\d)", (\w+)Button, \{(\d+), (\d+)\}\}/g)) {
    table.push({ name: m[2], label: m[1], at: points[m[2]], seed: { x: Number(m[3]), y: Number(m[4]) } });
  }
  if (table.length !== 16) throw new Error('harness/buttons.h: 16 buttons expected');
  return Object.fromEntries(table.map((b) => [b.name, b]));
})();

// The build folder as a deployment serves it.
export const serve = (dir = buildDir) => serveFolder(dir);

// The browser of the run: Debian's Chromium (CDP), or with MORVIN_BROWSER=firefox Debian's
// Firefox ESR through WebDriver BiDi.
export const firefox = process.env.MORVIN_BROWSER === 'firefox';

export async function launch() {
  const profile = mkdtempSync(join(tmpdir(), 'morvin-browser-'));
  if (firefox) {
    const browser = await puppeteer.launch({
      browser: 'firefox',
      protocol: 'webDriverBiDi',
      executablePath: process.env.MORVIN_FIREFOX || '/usr/bin/firefox-esr',
      headless: true,
      userDataDir: profile,
      defaultViewport: null,
      extraPrefsFirefox: { 'layout.css.devPixelsPerPx': '1.0' },
    });
    browser.profile = profile;
    return browser;
  }
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--hide-scrollbars', '--force-device-scale-factor=1'];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: process.env.MORVIN_CHROMIUM || '/usr/bin/chromium',
    headless: false,  // --headless above: Debian's own browser, its headless mode
    userDataDir: profile,
    args,
    defaultViewport: null,
  });
  browser.profile = profile;
  return browser;
}

export async function close(browser) {
  await browser.close();
  rmSync(browser.profile, { recursive: true, force: true });
}

// A fresh browser profile (so a fresh IndexedDB) with the page at url open for body; what the page
// reported as an error fails the test.
export async function withPageAt(url, body, options) {
  const browser = await launch();
  try {
    const s = await new Session(browser, url).open(options);
    await body(s, browser);
    assert.deepEqual(s.errors, []);
  } finally {
    await close(browser);
  }
}

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// A PNG screenshot as RGB rows.
export function decodePng(buffer) {
  let at = 8, width = 0, height = 0, channels = 0;
  const data = [];
  while (at < buffer.length) {
    const length = buffer.readUInt32BE(at);
    const type = buffer.toString('latin1', at + 4, at + 8);
    const body = buffer.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      channels = { 2: 3, 6: 4 }[body[9]];
      if (body[8] !== 8 || !channels || body[12] !== 0) throw new Error('unexpected PNG');
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const out = Buffer.alloc(height * stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const a = x >= channels ? out[y * stride + x - channels] : 0;
      const b = y > 0 ? out[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? out[(y - 1) * stride + x - channels] : 0;
      let v = line[x];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      out[y * stride + x] = v & 255;
    }
  }
  return { width, height, channels, at: (x, y) => {
    const i = y * stride + x * channels;
    return [out[i], out[i + 1], out[i + 2]];
  } };
}

// One page of MORVIN, with a person's input and the screen as shown.
export class Session {
  constructor(browser, url) {
    this.browser = browser;
    this.url = url;
  }

  // Opens the page (in a tab of the same profile, so the same IndexedDB) and waits for the
  // program's first frame; `prepare` readies the tab before it goes to the page.
  async open({ noIndexedDB = false, welcome = true, viewport = { width: 1232, height: 720 },
    prepare = null } = {}) {
    this.page = await this.browser.newPage();
    await this.page.setViewport(viewport);
    if (noIndexedDB) {
      await this.page.evaluateOnNewDocument(() => {
        Object.defineProperty(window, 'indexedDB', { value: undefined });
      });
    }
    if (prepare) await prepare(this.page);
    this.errors = [];
    this.page.on('pageerror', (e) => this.errors.push(String(e)));
    await this.page.goto(this.url);
    if (welcome) await this.pastWelcome();
    return this;
  }

  // A reload that expects the page's question before leaving (accepted) or none.
  async reload({ asks = false } = {}) {
    const asked = [];
    const answer = (d) => {
      asked.push(d.type());
      d.accept();
    };
    this.page.on('dialog', answer);
    try {
      await this.page.reload();
    } finally {
      this.page.off('dialog', answer);
    }
    if (asks !== asked.includes('beforeunload')) {
      throw new Error(asks ? 'the page did not ask before leaving' : 'the page asked: ' + asked);
    }
    await this.pastWelcome();
  }

  async pastWelcome() {
    await this.page.waitForFunction(() => document.getElementById('screen').width > 320);
    await this.locate();
    if (!(await this.waitFor((s) => s.level(320, 100, true) !== null && s.anyLit(0, 0, 639, 199, true), 10000))) {
      throw new Error('the welcome screen never appeared');
    }
    await sleep(200);
    await this.page.keyboard.press(' ');
    if (!(await this.waitFor((s) => s.white(50, 60) && s.white(319, 60) && s.white(185, 135)))) {
      throw new Error('the canvas frame never appeared after the welcome key');
    }
    await this.move(150, 60);
    await sleep(100);
  }

  async locate() {
    this.box = await this.page.$eval('#screen', (c) => {
      const r = c.getBoundingClientRect();
      return { x: r.left, y: r.top, w: r.width, h: r.height };
    });
  }

  // CSS pixels of a point of a screen pixel, given in eighths from its top left corner.
  point(x, y, ex = 4, ey = 4) {
    return { x: this.box.x + (x + ex / 8) * this.box.w / 320, y: this.box.y + (y + ey / 8) * this.box.h / 200 };
  }

  async move(x, y) {
    const p = this.point(x, y);
    await this.page.mouse.move(p.x, p.y);
  }

  async click(x, y, seconds = 0.1, button = 'left') {
    await this.move(x, y);
    await sleep(30);
    await this.page.mouse.down({ button });
    await sleep(seconds * 1000);
    await this.page.mouse.up({ button });
    await sleep(60);
  }

  async drag(x1, y1, x2, y2, button = 'left') {
    await this.move(x1, y1);
    await sleep(50);
    await this.page.mouse.down({ button });
    for (let i = 1; i <= 5; ++i) {
      await this.move(x1 + (x2 - x1) * i / 5, y1 + (y2 - y1) * i / 5);
      await sleep(30);
    }
    await this.page.mouse.up({ button });
    await sleep(50);
    await this.move(x2 + 1, y2 + 1);  // a rubber band ends at the first movement after it
    await sleep(100);
  }

  async type(text) {
    for (const c of text) {
      if (c === '\r') await this.page.keyboard.press('Enter');
      else await this.page.keyboard.type(c);
      await sleep(40);
    }
  }

  async key(name) {
    await this.page.keyboard.press(name);
    await sleep(60);
  }

  // A screenshot of the canvas; reads below are taken from it.
  async shoot() {
    const png = await this.page.screenshot({ type: 'png', clip: { x: this.box.x, y: this.box.y,
      width: this.box.w, height: this.box.h } });
    this.shot = decodePng(Buffer.from(png));
  }

  // The grey level at the centre of a screen pixel (x 0..319, or 0..639 in the text mode).
  level(x, y, text = false) {
    if (!this.shot) return null;
    const sx = Math.floor((x + 0.5) * this.shot.width / (text ? 640 : 320));
    const sy = Math.floor((y + 0.5) * this.shot.height / 200);
    const [r, g, b] = this.shot.at(sx, sy);
    return Math.round((r + g + b) / 3);
  }

  rgb(x, y) {
    const sx = Math.floor((x + 0.5) * this.shot.width / 320);
    const sy = Math.floor((y + 0.5) * this.shot.height / 200);
    return this.shot.at(sx, sy);
  }

  white(x, y) { return this.level(x, y) >= 200; }
  black(x, y) { return this.level(x, y) <= 40; }
  highlighted(x, y) {
    const l = this.level(x, y);
    return l >= 150 && l <= 190;
  }

  anyLit(x1, y1, x2, y2, text = false) {
    for (let y = y1; y <= y2; ++y) {
      for (let x = x1; x <= x2; ++x) if (this.level(x, y, text) > 40) return true;
    }
    return false;
  }

  // Row 24 of the message rows: a tool's pointer readout or a prompt.
  row24() { return this.anyLit(0, 184, 79, 191); }

  // Whether a message row (24 or 25) ends about column x: a prompt of that length waits there.
  promptEndsAt(x) {
    return [184, 192].some((top) => {
      let last = -1;
      for (let px = 319; px >= 0 && last < 0; --px) {
        for (let y = top; y < top + 8 && last < 0; ++y) if (this.level(px, y) > 40) last = px;
      }
      return last >= x - 8 && last < x + 8;
    });
  }

  async waitFor(condition, ms = 5000) {
    const end = Date.now() + ms;
    for (;;) {
      await this.shoot();
      if (condition(this)) return true;
      if (Date.now() > end) return false;
      await sleep(50);
    }
  }

  // The directory as the page's file panel lists it: name to size.
  // The files as the panel lists them, read once the listing has caught up with the directory
  // (it shows the program's changes within half a second), so no read depends on that timer.
  async files() {
    const caughtUp = await this.page.waitForFunction(() => {
      const shown = Object.fromEntries([...document.querySelectorAll('#files li, #own-files li')].map((li) => [
        li.dataset.name, Number(li.querySelector('.size').textContent.replace(/\D/g, ''))]));
      const dir = Module.morvin.directory;
      const held = FS.readdir(dir).map((name) => [name, FS.stat(dir + '/' + name)])
        .filter(([, st]) => FS.isFile(st.mode));
      const same = held.length === Object.keys(shown).length &&
        held.every(([name, st]) => shown[name] === st.size);
      return same && shown;
    }, { timeout: 5000 });
    return caughtUp.jsonValue();
  }

  async message() {
    return this.page.$eval('#message', (m) => m.textContent);
  }
}
