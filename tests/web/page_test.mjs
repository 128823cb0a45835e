// The page in headless Chromium, served on 127.0.0.1: pick colours from the
// palette bar and the picture, paint cells by click and drag, export with
// point size 5 (an ä typed and taken back first), end with Esc. The downloaded ulpa.bas must be the file that ulpa-sim writes for the
// same input, and the canvas the screen that ulpa-sim shows.
//
//   node page_test.mjs WEB_DIR ULPA_SIM WORK_DIR
import { spawnSync } from 'node:child_process';
import { mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { serve } from './serve.mjs';
import { browserOptions, playwrightChromium, screenPoint } from './chromium.mjs';

const [webDir, simBinary, workDir] = process.argv.slice(2).map((p) => resolve(p));
if (process.argv.length !== 5) {
  console.error('usage: node page_test.mjs WEB_DIR ULPA_SIM WORK_DIR');
  process.exit(2);
}

// The user's mouse, one state at a time, each a move or a button change: the
// page and ulpa-sim get the same states in the same order.
const drag = [];
for (let x = 50; x <= 250; x += 10) drag.push([x, 200, 1]);
const MOUSE = [
  [165, 20, 0], [165, 20, 1], [165, 20, 0],                  // colour 4 from the palette bar
  [100, 100, 0], [100, 100, 1], [110, 100, 1], [110, 100, 0], // two cells, one drag
  [405, 20, 0], [405, 20, 1], [405, 20, 0],                  // colour 10
  [50, 200, 0], ...drag, [250, 200, 0],                      // a row of 21 cells in one drag
  [105, 105, 0], [105, 105, 2], [105, 105, 0],               // colour 4 picked from the picture
  [300, 250, 0], [300, 250, 1], [300, 250, 0],               // one more cell
  [300, 300, 0],
];

let checks = 0, failures = 0;
function check(ok, what) {
  checks++;
  console.log(`${ok ? 'ok' : 'FAIL'} - ${what}`);
  if (!ok) failures++;
}

// ulpa-sim with the same input: its ulpa.bas and the screens along the way.
// The second run breaks off the prompt with Ctrl+C.
function simulate(dir) {
  const lines = [];
  for (const [x, y, b] of MOUSE) lines.push(`mouse ${x} ${y} ${b}`, 'pass');
  lines.push('pass', 'key s', 'pass', 'dump prompt.txt', 'type ä', 'dump typed.txt', 'key Backspace', 'type 5',
             'key Enter', 'pass 2', 'dump screen.txt', 'key Esc', 'pass');
  writeFileSync(join(dir, 'input.txt'), lines.join('\n') + '\n');
  const run = spawnSync(simBinary, ['input.txt'], { cwd: dir });
  if (run.status !== 0) throw new Error(`ulpa-sim exited with ${run.status}: ${run.error || run.stderr}`);
  writeFileSync(join(dir, 'break.txt'), 'mouse 200 300 0\npass\nkey s\npass\nkey Ctrl+C\ndump hit.txt\nkey x\n');
  const broken = spawnSync(simBinary, ['break.txt'], { cwd: dir });
  if (broken.status !== 0) throw new Error(`ulpa-sim exited with ${broken.status}: ${broken.error || broken.stderr}`);
  const dump = (name) => readFileSync(join(dir, name), 'latin1').replace(/\n/g, '');
  return {
    hit: dump('hit.txt'),
    file: readFileSync(join(dir, 'ulpa.bas')),
    prompt: dump('prompt.txt'),
    typed: dump('typed.txt'),
    screen: dump('screen.txt'),
  };
}

// Waits until the canvas shows `dump` (ulpa-sim's colour indices, one hex digit
// a pixel) through the default palette; false when it does not within 10 s.
async function showsScreen(page, dump) {
  try {
    await page.waitForFunction((expected) => {
      const palette = [0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa, 0xaa5500, 0xaaaaaa,
                       0x555555, 0x5555ff, 0x55ff55, 0x55ffff, 0xff5555, 0xff55ff, 0xffff55, 0xffffff];
      const c = document.getElementById('screen');
      const shown = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
      for (let i = 0; i < expected.length; i++) {
        const rgb = palette[parseInt(expected[i], 16)];
        if (shown[4 * i] !== rgb >> 16 || shown[4 * i + 1] !== ((rgb >> 8) & 255) || shown[4 * i + 2] !== (rgb & 255))
          return false;
      }
      return true;
    }, dump, { timeout: 10000, polling: 50 });
    return true;
  } catch {
    return false;
  }
}

rmSync(workDir, { recursive: true, force: true });
const simDir = join(workDir, 'sim');
mkdirSync(simDir, { recursive: true });
const sim = simulate(simDir);

const chromium = await playwrightChromium();
const server = await serve(webDir);
const browser = await chromium.launch(browserOptions());
try {
  const page = await browser.newPage({ viewport: { width: 1400, height: 1100 }, acceptDownloads: true });
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(server.url);
  await page.waitForFunction(() => window.ulpaStats.presents > 0, null, { timeout: 15000 });

  const canvas = page.locator('#screen');
  const box = await canvas.boundingBox();
  check(box.width % 640 === 0 && box.width / 640 === box.height / 480, `canvas scaled by whole pixels (${box.width} x ${box.height})`);
  check(await canvas.evaluate((c) => getComputedStyle(c).cursor) === 'none', 'no browser cursor over the canvas');

  const button = (b) => (b === 2 ? 'right' : 'left');
  let held = 0;
  for (const [x, y, b] of MOUSE) {
    if (b !== held) {
      if (b) await page.mouse.down({ button: button(b) });
      else await page.mouse.up({ button: button(held) });
      held = b;
    } else {
      await page.mouse.move(...screenPoint(box, x, y));
    }
  }

  const download = page.waitForEvent('download', { timeout: 15000 }).catch(() => null);
  await page.keyboard.press('s');
  check(await showsScreen(page, sim.prompt), 'the point-size prompt shows in the picture as on ulpa-sim');
  // ä reaches the program as code page 437 (the prompt echoes it), then goes.
  // Typed on a Nordic layout: the key right of L gives ä.
  const cdp = await page.context().newCDPSession(page);
  for (const type of ['keyDown', 'keyUp'])
    await cdp.send('Input.dispatchKeyEvent', { type, key: 'ä', code: 'Quote', text: type === 'keyDown' ? 'ä' : undefined });
  check(await showsScreen(page, sim.typed), 'ä typed at the prompt shows as on ulpa-sim');
  await page.keyboard.press('Backspace');
  await page.keyboard.press('5');
  await page.keyboard.press('Enter');
  const file = await download;
  check(file && file.suggestedFilename() === 'ulpa.bas', `download named ${file && file.suggestedFilename()}`);
  const bytes = file ? readFileSync(await file.path()) : Buffer.alloc(0);
  check(Buffer.compare(bytes, sim.file) === 0, `download is ulpa-sim's ulpa.bas (${bytes.length} and ${sim.file.length} bytes)`);

  check(await showsScreen(page, sim.screen), 'after the export the canvas is ulpa-sim\'s screen');

  await page.keyboard.press('Escape');
  await page.waitForFunction(() => /exit code/.test(document.getElementById('status').textContent), null, { timeout: 5000 });
  const status = await page.locator('#status').textContent();
  check(/exit code 0\b/.test(status) && /[Rr]eload/.test(status), `end line: "${status}"`);
  check(await showsScreen(page, '0'.repeat(640 * 480)), 'the end clears the screen');

  // Reloading starts the editor again. Ctrl+C at the prompt breaks off with
  // the key wait of the end sequence.
  await page.reload();
  await page.waitForFunction(() => window.ulpaStats.presents > 0, null, { timeout: 15000 });
  await page.mouse.move(...screenPoint(box, 201, 300));
  await page.mouse.move(...screenPoint(box, 200, 300));
  await page.keyboard.press('s');
  await page.keyboard.press('Control+c');
  check(await showsScreen(page, sim.hit), '"*Break*" and the key wait show as on ulpa-sim');
  const before = await page.locator('#status').textContent();
  await page.keyboard.press('x');
  await page.waitForFunction(() => /exit code/.test(document.getElementById('status').textContent), null, { timeout: 5000 });
  check(!/exit code/.test(before) && /exit code 0\b/.test(await page.locator('#status').textContent()),
        'a key after "Hit any key to return to system" ends with exit code 0');

  // How the page shows an end on a failure (no failure is reachable through
  // this page's input: its disk never fails).
  await page.evaluate(() => ulpaPage.ended(255, '\nIllegal function call in line 0 of module ULPA     at address 0F4B:2A1C\n'));
  const report = page.locator('#report');
  check(await report.isVisible() && /Illegal function call/.test(await report.textContent()) &&
        /exit code 255/.test(await page.locator('#status').textContent()), 'a failure report stays readable under the canvas');
  check(errors.length === 0, `no page errors${errors.length ? ': ' + errors.join('; ') : ''}`);
} finally {
  await browser.close();
  await server.close();
}
console.log(`${checks - failures} passed, ${failures} failed`);
process.exit(failures ? 1 : 0);
