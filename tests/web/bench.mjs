// The page's speed in Debian's Chromium headless, beside a plain page that only shows a canvas:
// the first frame after navigation, the renderer's CPU idle in every state and during a drag,
// input to the canvas, and the size of the wasm. Figures, not pass or fail (docs/benchmarks.md).
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';
import { buildDir, buttons as B, close, launch, serve, Session, sleep } from './lib.mjs';

const seconds = Number(process.env.MORVIN_BENCH_SECONDS || 5);

// Records on the page, before any of its scripts: the first frame put on the canvas, and the
// time from each pointer event to the next frame put.
function instrument() {
  window.morvinBench = { firstFrame: null, latencies: [], pending: null };
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (...args) {
    const b = window.morvinBench;
    const now = performance.now();
    if (b.firstFrame === null) b.firstFrame = now;
    if (b.pending !== null) {
      b.latencies.push(now - b.pending);
      b.pending = null;
    }
    return put.apply(this, args);
  };
  window.addEventListener('pointermove', (e) => {
    if (window.morvinBench.pending === null) window.morvinBench.pending = performance.now();
  }, true);
}

// The renderer main thread's busy time over the interval, as a share of one core.
async function cpu(page, ms, during) {
  const client = await page.createCDPSession();
  await client.send('Performance.enable');
  const task = async () => (await client.send('Performance.getMetrics')).metrics
    .find((m) => m.name === 'TaskDuration').value;
  const before = await task();
  const start = Date.now();
  await (during ? during() : sleep(ms));
  const elapsed = (Date.now() - start) / 1000;
  const used = (await task()) - before;
  await client.detach();
  return (100 * used / elapsed).toFixed(2) + ' %';
}

const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];

const server = await serve();
const url = `http://127.0.0.1:${server.address().port}/`;
const rows = [];
const browser = await launch();
try {
  // The plain page: a canvas and nothing else.
  const p = await browser.newPage();
  await p.setContent('<!DOCTYPE html><canvas width="320" height="240"></canvas>');
  rows.push(['Plain page with a canvas, renderer idle', await cpu(p, seconds * 1000)]);
  await p.close();

  // Cold: a fresh profile, so nothing cached.
  const s = new Session(browser, url);
  s.page = await browser.newPage();
  await s.page.setViewport({ width: 1232, height: 720 });
  await s.page.evaluateOnNewDocument(instrument);
  s.errors = [];
  await s.page.goto(url);
  await s.page.waitForFunction(() => window.morvinBench.firstFrame !== null);
  const first = await s.page.evaluate(() => window.morvinBench.firstFrame);
  rows.push(['First frame after navigation (cold)', first.toFixed(0) + ' ms']);
  await s.pastWelcome();

  rows.push(['Renderer idle: the main loop', await cpu(s.page, seconds * 1000)]);
  for (const b of Object.values(B)) {
    if (['Quit', 'Erase', 'Undo', 'Load'].includes(b.name)) continue;  // commands, not tools
    await s.move(b.at.x, b.at.y);
    await s.click(b.at.x, b.at.y);
    await s.move(150, 60);
    await sleep(300);
    rows.push([`Renderer idle: the ${b.name} tool`, await cpu(s.page, seconds * 1000)]);
  }
  await s.click(B.Load.at.x, B.Load.at.y);
  await sleep(300);
  rows.push(['Renderer idle: a prompt (Load)', await cpu(s.page, seconds * 1000)]);
  await s.key('Escape');
  await s.type('\r');
  await sleep(300);

  await s.click(B.Line.at.x, B.Line.at.y);
  await s.move(150, 60);
  await s.page.mouse.down();
  rows.push(['10 s drag with the line tool, 60 moves a second: renderer',
    await cpu(s.page, 0, async () => {
      for (let i = 0; i < 600; ++i) {
        const a = i / 30;
        await s.move(Math.round(185 + 60 * Math.cos(a)), Math.round(67 + 50 * Math.sin(a)));
        await sleep(1000 / 60);
      }
    })]);
  await s.page.mouse.up();
  const latencies = await s.page.evaluate(() => window.morvinBench.latencies);
  rows.push(['Pointer move to the next frame put (median / max)',
    `${median(latencies).toFixed(1)} / ${Math.max(...latencies).toFixed(1)} ms`]);

  // The palette editor: both buttons on the colour strip.
  await s.move(100, 150);
  await s.page.mouse.down({ button: 'left' });
  await s.page.mouse.down({ button: 'right' });
  await sleep(100);
  await s.page.mouse.up({ button: 'right' });
  await s.page.mouse.up({ button: 'left' });
  await sleep(500);
  rows.push(['Renderer idle: the palette editor', await cpu(s.page, seconds * 1000)]);
} finally {
  await close(browser);
  server.close();
}

const wasm = readFileSync(join(buildDir, 'morvin.wasm'));
rows.push(['morvin.wasm', `${(wasm.length / 1024).toFixed(0)} KB, ` +
  `${(gzipSync(wasm, { level: 9 }).length / 1024).toFixed(0)} KB gzip`]);
for (const [what, figure] of rows) console.log(`${what.padEnd(62)} ${figure}`);
