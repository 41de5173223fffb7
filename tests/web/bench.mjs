// The page's speed beside plain pages, in Debian's Chromium headless and Firefox ESR: the first
// frame after navigation (cold: a fresh profile; warm: the same profile again), the renderer
// idle in every state, a line drag at a true 60 moves a second beside a plain page that draws an
// 8x8 square per move, input to the canvas, and the size of the wasm. Figures, not pass or fail
// (docs/benchmarks.md).
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';
import { buildDir, buttons as B, close, firefox, launch, serve, Session, sleep } from './lib.mjs';

const seconds = Number(process.env.MORVIN_BENCH_SECONDS || 5);
const runs = Number(process.env.MORVIN_BENCH_RUNS || 9);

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
  window.addEventListener('pointermove', () => {
    if (window.morvinBench.pending === null) window.morvinBench.pending = performance.now();
  }, true);
}

// Chromium: the renderer main thread's busy time (CDP's TaskDuration). Firefox: the CPU time
// of its content processes (/proc), the page's main thread with its helpers; each is compared
// with its own plain page.
const ticks = Number(process.env.MORVIN_CLOCK_TICKS || 100);
function contentCpu(browser) {
  const root = browser.process().pid;
  const parent = {};
  const cpu = {};
  for (const pid of readdirSync('/proc').filter((d) => /^\d+$/.test(d))) {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, 'latin1');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      parent[pid] = fields[1];
      const cmd = readFileSync(`/proc/${pid}/cmdline`, 'latin1');
      if (cmd.includes('-contentproc') && cmd.includes('tab')) {
        cpu[pid] = (Number(fields[11]) + Number(fields[12])) / ticks;
      }
    } catch (e) { /* gone */ }
  }
  const under = (pid) => {
    for (let p = pid; p && p !== '0' && p !== '1'; p = parent[p]) if (Number(p) === root) return true;
    return false;
  };
  return Object.entries(cpu).filter(([pid]) => under(pid)).reduce((sum, [, v]) => sum + v, 0);
}

async function cpu(page, ms, during) {
  const start = Date.now();
  let used;
  if (firefox) {
    const before = contentCpu(page.browser());
    await (during ? during() : sleep(ms));
    used = contentCpu(page.browser()) - before;
  } else {
    const client = await page.createCDPSession();
    await client.send('Performance.enable');
    const task = async () => (await client.send('Performance.getMetrics')).metrics
      .find((m) => m.name === 'TaskDuration').value;
    const before = await task();
    await (during ? during() : sleep(ms));
    used = (await task()) - before;
    await client.detach();
  }
  const elapsed = (Date.now() - start) / 1000;
  return 100 * used / elapsed;
}
const percent = (v) => v.toFixed(2) + ' %';

const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];

// 600 moves on a circle, each at its own time on a 60 Hz schedule (a late move goes at once and
// the next keeps the schedule), with the button held; returns the moves a second reached.
async function drag(page, at) {
  const start = performance.now();
  for (let i = 0; i < 600; ++i) {
    const due = start + i * 1000 / 60;
    const wait = due - performance.now();
    if (wait > 0) await sleep(wait);
    const a = i / 30;
    const p = at(185 + 60 * Math.cos(a), 67 + 50 * Math.sin(a));
    await page.mouse.move(p.x, p.y);
  }
  return 600 / ((performance.now() - start) / 1000);
}

// A plain page that draws an 8x8 square at each move, on a canvas of MORVIN's size.
const drawingPage = `<!DOCTYPE html><body style="margin:0;background:#000">
<canvas id="c" width="960" height="720" style="width:960px;height:720px"></canvas><script>
const c = document.getElementById('c'), g = c.getContext('2d', { alpha: false });
g.fillStyle = '#fff';
c.addEventListener('pointermove', (e) => g.fillRect(e.offsetX, e.offsetY, 8, 8));
</script></body>`;

const server = await serve();
const url = `http://127.0.0.1:${server.address().port}/`;
const rows = [];

// The first frame: each cold visit in a fresh profile (its browser already showing a plain
// page), then a warm one in the same profile.
const cold = [], warm = [];
for (let i = 0; i < runs; ++i) {
  const browser = await launch();
  try {
    const plain = await browser.newPage();
    await plain.setContent('<!DOCTYPE html><canvas width="320" height="240"></canvas>');
    await plain.close();
    for (const list of [cold, warm]) {
      const page = await browser.newPage();
      await page.setViewport({ width: 1232, height: 720 });
      await page.evaluateOnNewDocument(instrument);
      await page.goto(url);
      await page.waitForFunction(() => window.morvinBench.firstFrame !== null);
      list.push(await page.evaluate(() => window.morvinBench.firstFrame));
      await page.close();
    }
  } finally {
    await close(browser);
  }
}
rows.push(['First frame after navigation, cold (median of ' + runs + ')', median(cold).toFixed(0) + ' ms']);
rows.push(['First frame after navigation, warm (median of ' + runs + ')', median(warm).toFixed(0) + ' ms']);

const browser = await launch();
try {
  const p = await browser.newPage();
  await p.setViewport({ width: 1232, height: 720 });
  await p.setContent('<!DOCTYPE html><canvas width="320" height="240"></canvas>');
  rows.push(['Plain page with a canvas, renderer idle', percent(await cpu(p, seconds * 1000))]);
  await p.setContent(drawingPage);
  const box = { x: 0, y: 0, w: 960, h: 600 };
  const plainAt = (x, y) => ({ x: box.x + x * box.w / 320, y: box.y + y * box.h / 200 });
  await p.mouse.move(plainAt(245, 67).x, plainAt(245, 67).y);
  await p.mouse.down();
  let pace = 0;
  const plainDrag = await cpu(p, 0, async () => { pace = await drag(p, plainAt); });
  await p.mouse.up();
  rows.push([`Plain page drawing 8x8 per move, 10 s drag (${pace.toFixed(1)} moves/s)`,
    percent(plainDrag)]);
  await p.close();

  const s = new Session(browser, url);
  s.page = await browser.newPage();
  await s.page.setViewport({ width: 1232, height: 720 });
  await s.page.evaluateOnNewDocument(instrument);
  s.errors = [];
  await s.page.goto(url);
  await s.pastWelcome();

  rows.push(['Renderer idle: the main loop', percent(await cpu(s.page, seconds * 1000))]);
  for (const b of Object.values(B)) {
    if (['Quit', 'Erase', 'Undo', 'Load'].includes(b.name)) continue;  // commands, not tools
    await s.move(b.at.x, b.at.y);
    await s.click(b.at.x, b.at.y);
    await s.move(150, 60);
    await sleep(300);
    rows.push([`Renderer idle: the ${b.name} tool`, percent(await cpu(s.page, seconds * 1000))]);
  }
  await s.click(B.Load.at.x, B.Load.at.y);
  await sleep(300);
  rows.push(['Renderer idle: a prompt (Load)', percent(await cpu(s.page, seconds * 1000))]);
  await s.key('Escape');
  await s.type('\r');
  await sleep(300);

  await s.click(B.Line.at.x, B.Line.at.y);
  await s.move(245, 67);
  await s.page.mouse.down();
  await s.page.evaluate(() => { window.morvinBench.latencies = []; });
  const lineDrag = await cpu(s.page, 0, async () => { pace = await drag(s.page, (x, y) => s.point(x, y)); });
  await s.page.mouse.up();
  rows.push([`10 s drag with the line tool (${pace.toFixed(1)} moves/s)`,
    `${percent(lineDrag)}, ${(lineDrag / plainDrag).toFixed(2)}x the drawing page`]);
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
  rows.push(['Renderer idle: the palette editor', percent(await cpu(s.page, seconds * 1000))]);
} finally {
  await close(browser);
  server.close();
}

const wasm = readFileSync(join(buildDir, 'morvin.wasm'));
rows.push(['morvin.wasm', `${wasm.length.toLocaleString('en')} B, ` +
  `${gzipSync(wasm, { level: 9 }).length.toLocaleString('en')} B gzip`]);
console.log(firefox ? 'Firefox ESR' : 'Chromium');
for (const [what, figure] of rows) console.log(`${what.padEnd(66)} ${figure}`);
