// The web page's idle CPU, input latency, load and bytes, in Debian's headless
// Chromium. Targets: at most 1% of one core while the user does nothing; a
// mouse press on the canvas shown within 5 ms; the load within 1.2 times its
// floor, in at most 58 KB.
//
//   node bench/web_page.mjs [--load] [WEB_DIR] [SECONDS]     (WEB_DIR: build-web/web)
//
// --load measures only the loads (a minute less), for work on the page's start.
//
// CPU is the page's renderer process as the kernel counts it (/proc, user and
// system time) over SECONDS, for two idle stretches: the mouse resting on the
// canvas, and the left button held down without moving (the editor repaints
// the same cell on every pass, which must not count as a change). Latency is
// from the press event's time stamp to the end of the putImageData that shows
// the painted cell, over 40 presses on different cells after 10 to warm up,
// split into the browser's delivery of the event to the page's handler and the
// page's own work (the program's passes and the canvas update). The page's part
// must never take more than 5 ms, the whole way 5 ms in 9 presses of 10.
//
// Load is from the start of the navigation to the first frame on the canvas,
// each load in a fresh browser context (nothing cached), served by the page's
// own server, on a desktop (1280 x 800) and as a phone (390 x 844, device
// pixel ratio 3, touch). The floor is a page that fetches and compiles
// ulpa.wasm as the page does and then puts a whole 640 x 480 frame on its
// canvas: the page's median over LOADS loads must stay within 1.2 times the
// floor's, measured in turns with it in the same run. A trivial page that only
// puts the frame shows what any page costs. The page's own load is split at
// the moments its files arrived and its steps began (medians), to show where
// the time goes. The bytes the page's load sends (its files compressed as its
// server sends them, and the heads) must stay within 58 KB.
import { cpSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { serve } from '../tests/web/serve.mjs';
import { browserOptions, playwrightChromium, screenPoint } from '../tests/web/chromium.mjs';

const chromium = await playwrightChromium();

const args = process.argv.slice(2).filter((a) => a !== '--load');
const loadOnly = args.length < process.argv.length - 2;
const webDir = resolve(args[0] || 'build-web/web');
const seconds = Number(args[1] || 5);
const TICKS = 100;  // clock ticks per second (USER_HZ) on Linux
const LOADS = 21;
const LOAD_GOAL = 1.2;      // times the floor: fetching and compiling ulpa.wasm alone
const BYTES_GOAL = 58 * 1024;
const VIEWS = [
  ['desktop 1280 x 800', { viewport: { width: 1280, height: 800 } }],
  ['phone 390 x 844, ratio 3', { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true }],
];

// The floor for loading: as little as a page can do to show a frame.
const TRIVIAL = `<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>trivial</title><link rel="icon" href="data:,"></head>
<body style="margin:0;background:#2a2a2a">
<canvas id="screen" width="640" height="480" style="display:block;margin:8px auto 0"></canvas>
<script>
  var context = document.getElementById('screen').getContext('2d', { alpha: false });
  var frame = new ImageData(640, 480);
  for (var i = 0; i < frame.data.length; i += 4) frame.data[i + 3] = 255;
  function put() {
    context.putImageData(frame, 0, 0);
    if (!window.firstFrameAt) window.firstFrameAt = performance.now();
  }
  document.addEventListener('pointermove', put);
  document.addEventListener('pointerdown', put);
  START
</script>
</body></html>
`;
const PAGES = [
  ['the page', '', 'window.ulpaStats && window.ulpaStats.firstPresentAt'],
  ['trivial page', 'trivial.html', 'window.firstFrameAt'],
  ['download and compile only', 'compile.html', 'window.firstFrameAt'],
];

function stat(pid) {
  const fields = readFileSync(`/proc/${pid}/stat`, 'utf8').replace(/^.*\) /, '').split(' ');
  return { ppid: Number(fields[1]), ticks: Number(fields[11]) + Number(fields[12]) };
}

// The renderer processes below the browser process `root`.
function renderers(root) {
  const found = [];
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const cmd = readFileSync(`/proc/${name}/cmdline`, 'utf8');
      if (!cmd.includes('--type=renderer')) continue;
      for (let pid = Number(name), hops = 0; pid > 1 && hops < 8; pid = stat(pid).ppid, hops++) {
        if (pid === root) {
          found.push(Number(name));
          break;
        }
      }
    } catch {
      // The process ended while we looked.
    }
  }
  return found;
}

async function cpuOver(pids, page, ms) {
  const before = pids.map((p) => stat(p).ticks);
  const t0 = Date.now();
  await page.waitForTimeout(ms);
  const elapsed = (Date.now() - t0) / 1000;
  const ticks = pids.map((p, i) => stat(p).ticks - before[i]).reduce((a, b) => a + b, 0);
  return { percent: (100 * ticks) / TICKS / elapsed, ticks, elapsed };
}

// The built page and the trivial one in one folder, served by one server.
const served = mkdtempSync(join(tmpdir(), 'ulpa-bench-'));
cpSync(webDir, served, { recursive: true, preserveTimestamps: true });  // a FILE.gz stays no older than FILE
writeFileSync(join(served, 'trivial.html'), TRIVIAL.replace('START', 'put();'));
writeFileSync(join(served, 'compile.html'), TRIVIAL
  .replace('<link rel="icon" href="data:,">',
           '<link rel="icon" href="data:,"><link rel="preload" href="ulpa.wasm" as="fetch" type="application/wasm" crossorigin>')
  .replace('START', "WebAssembly.compileStreaming(fetch('ulpa.wasm', { credentials: 'same-origin' })).then(put);"));
const server = await serve(served);
const browserServer = await chromium.launchServer(browserOptions());
const browser = await chromium.connect(browserServer.wsEndpoint());
// Idle CPU and press latency on the page in a first window.
async function idleAndPresses() {
  const page = await browser.newPage({ viewport: { width: 1400, height: 1100 } });
  await page.goto(server.url);
  await page.waitForFunction(() => window.ulpaStats.presents > 0);
  const box = await page.evaluate(() => ulpaPage.pictureBox());
  const pids = renderers(browserServer.process().pid);
  if (pids.length === 0) throw new Error('no renderer process found');

  await page.mouse.move(...screenPoint(box, 320, 240));
  await page.waitForTimeout(1000);
  const resting = await cpuOver(pids, page, seconds * 1000);

  await page.mouse.move(...screenPoint(box, 325, 245));
  await page.mouse.down();
  await page.waitForTimeout(500);
  const held = await cpuOver(pids, page, seconds * 1000);
  await page.mouse.up();

  // Each press on a fresh cell: from the event's time stamp (the browser made
  // it) to the end of the putImageData that shows the cell, split at the
  // moment the page's handlers get the event.
  await page.evaluate(() => {
    window.ulpaPress = [];
    window.addEventListener('pointerdown', (e) => {
      window.ulpaPress.push({ made: e.timeStamp, handled: performance.now(), presents: window.ulpaStats.presents });
    }, { capture: true });
  });
  const presses = [];
  for (let i = 0; i < 50; i++) {
    const x = 15 + (i % 25) * 24, y = 300 + Math.floor(i / 25) * 30;
    await page.mouse.move(...screenPoint(box, x, y));
    await page.waitForTimeout(30);
    await page.mouse.down();
    const times = await page.waitForFunction(() => {
      const p = window.ulpaPress[window.ulpaPress.length - 1];
      const s = window.ulpaStats;
      return p && s.presents > p.presents && [p.handled - p.made, s.lastPresentAt - p.handled];
    });
    if (i >= 10) presses.push(await times.jsonValue());  // the first ten warm the page up
    await page.mouse.up();
    await page.waitForTimeout(30);
  }
  const figures = (pick) => {
    const v = presses.map(pick).sort((a, b) => a - b);
    const q = (f) => v[Math.min(v.length - 1, Math.floor(f * v.length))].toFixed(2);
    return {
      text: `median ${q(0.5)} ms, 90% ${q(0.9)} ms, max ${v[v.length - 1].toFixed(2)} ms`,
      p90: Number(q(0.9)),
      max: v[v.length - 1],
    };
  };
  return { resting, held, presses: presses.length, total: figures(([d, p]) => d + p),
           delivery: figures(([d]) => d), handling: figures(([, p]) => p) };
}

// The page's steps in one load: when its files had arrived, and when its
// script ran, the program was compiled and instantiated, the editor started
// and its first frame was put on the canvas.
const STEPS = [
  ['index.html in', 'html'], ['ulpa.wasm in', 'ulpa.wasm'], ['ulpa.js in', 'ulpa.js'], ['ulpa.js runs', 'scriptAt'],
  ['compiled', 'compiledAt'], ['instantiated', 'instantiatedAt'], ['editor starts', 'startedAt'], ['first frame', 'firstPresentAt'],
];
const steps = () => {
  const t = Object.assign({ html: performance.getEntriesByType('navigation')[0].responseEnd }, window.ulpaStats);
  for (const e of performance.getEntriesByType('resource')) t[e.name.split('/').pop()] = e.responseEnd;
  return t;
};

try {
  const idle = loadOnly ? null : await idleAndPresses();
  // Cold loads, the pages in turns, for each view.
  const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];
  const results = [];
  for (const [view, options] of VIEWS) {
    const loads = {};
    const sent = {};
    const split = [];
    for (let i = 0; i < LOADS; i++) {
      for (const [name, path, first] of PAGES) {
        loads[name] = loads[name] || [];
        const context = await browser.newContext(options);
        const p = await context.newPage();
        await p.goto(server.url + path);
        await p.waitForFunction(first);
        loads[name].push(await p.evaluate(first));
        if (path === '') split.push(await p.evaluate(steps));
        sent[name] = await p.evaluate(() => performance.getEntriesByType('navigation').concat(performance.getEntriesByType('resource'))
          .reduce((bytes, e) => bytes + e.transferSize, 0));
        await context.close();
      }
    }
    results.push({ view, loads, sent, split,
                   ratio: median(loads['the page']) / median(loads['download and compile only']) });
  }

  const show = (what, c) => console.log(`${what}: ${c.percent.toFixed(2)}% of one core (${c.ticks} ticks in ${c.elapsed.toFixed(1)} s)`);
  if (idle) {
    show('idle, mouse resting on the canvas', idle.resting);
    show('idle, left button held still on the canvas', idle.held);
  }
  let ok = true;
  for (const { view, loads, sent, split, ratio } of results) {
    console.log(`${view}:`);
    for (const [name] of PAGES)
      console.log(`  load to first frame, ${name} (${LOADS} cold loads): median ` +
                  `${median(loads[name]).toFixed(1)} ms, min ${Math.min(...loads[name]).toFixed(1)} ms, ` +
                  `${(sent[name] / 1024).toFixed(1)} KB sent, ` +
                  `${(median(loads[name]) / median(loads['trivial page'])).toFixed(2)}x the trivial page`);
    console.log(`  the page's load, medians in ms from the navigation: ` +
                STEPS.filter(([, key]) => split.every((t) => t[key] !== undefined))
                  .map(([what, key]) => `${what} ${median(split.map((t) => t[key])).toFixed(1)}`).join(', '));
    console.log(`  load ratio: ${ratio.toFixed(2)}x fetching and compiling ulpa.wasm alone (goal at most ${LOAD_GOAL}x)`);
    console.log(`  page bytes: ${(sent['the page'] / 1024).toFixed(1)} KB sent (goal at most ${BYTES_GOAL / 1024} KB)`);
    ok = ok && ratio <= LOAD_GOAL && sent['the page'] <= BYTES_GOAL;
  }
  if (idle) {
    console.log(`press to canvas (${idle.presses} presses): ${idle.total.text}`);
    console.log(`  browser, event made to the page's handler: ${idle.delivery.text}`);
    console.log(`  page, handler to the canvas updated: ${idle.handling.text}`);
    // The page's own part must always be in time; the browser's delivery under
    // automation has rare slow ones, so the whole way is judged at 90%.
    ok = ok && idle.resting.percent <= 1 && idle.held.percent <= 1 && idle.total.p90 <= 5 && idle.handling.max <= 5;
  }
  console.log(ok ? 'targets met' : 'TARGETS MISSED');
  process.exitCode = ok ? 0 : 1;
} finally {
  await browser.close();
  await browserServer.close();
  await server.close();
  rmSync(served, { recursive: true, force: true });
}
