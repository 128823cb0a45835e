// The page in headless Chromium, served by the page's own server on
// 127.0.0.1: pick colours from the palette bar and the picture, paint cells by
// click and drag, export with point size 5 (an ä typed and taken back first),
// end with Esc, start again. The downloaded ulpa.bas must be the file that
// ulpa-sim writes for the same input, and the canvas the screen that ulpa-sim
// shows. Then what a newcomer meets: the help, each way loading can fail, small
// and dense screens, the focus and the keys that stay the browser's.
//
//   node page_test.mjs WEB_DIR ULPA_SIM WORK_DIR
import { spawnSync } from 'node:child_process';
import { mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { checks } from './checks.mjs';
import { crispPicture as crisp, devicePicture, notice, screenPoint, servedPage, showsScreen, started } from './chromium.mjs';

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

const { check, done } = checks();
const crispPicture = (page, what) => crisp(page, what, check);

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

rmSync(workDir, { recursive: true, force: true });
const simDir = join(workDir, 'sim');
mkdirSync(simDir, { recursive: true });
const sim = simulate(simDir);

// A fresh page in a context of its own; `open` goes to the page and returns
// what the check needs.
async function inContext(browser, options, open) {
  const context = await browser.newContext(options);
  try {
    const page = await context.newPage();
    return await open(page, context);
  } finally {
    await context.close();
  }
}

// `open` on the page with the editor started, in a fresh context made with `options`.
function inStartedPage(browser, options, open) {
  return inContext(browser, options, async (page, context) => {
    await page.goto(server.url);
    await started(page);
    return open(page, context);
  });
}

// Each way the program can fail to load, and the words that must say what to
// do. The page must never stay at "Loading..." nor show build jargon.
const LOAD_FAILURES = [
  { what: 'ulpa.wasm missing (404)', route: ['**/ulpa.wasm', (r) => r.fulfill({ status: 404, body: 'no' })],
    says: [/ulpa\.wasm/, /missing/, /404/, /python3 -m http\.server/], reload: true },
  { what: 'ulpa.wasm blocked', route: ['**/ulpa.wasm', (r) => r.abort('blockedbyclient')],
    says: [/could not fetch/, /blocks/], reload: true },
  { what: 'ulpa.wasm damaged', route: ['**/ulpa.wasm', (r) => r.fulfill({ status: 200, contentType: 'application/wasm', body: 'not a program' })],
    says: [/would not start/, /damaged/], reload: true },
  { what: 'ulpa.js missing (404)', route: ['**/ulpa.js', (r) => r.fulfill({ status: 404, body: 'no' })],
    says: [/ulpa\.js/, /did not load/, /python3 -m http\.server/], reload: true },
  { what: 'opened as a file:// URL', url: () => pathToFileURL(join(webDir, 'index.html')).href,
    says: [/web server/, /python3 -m http\.server/, /127\.0\.0\.1:8000/], reload: false },
  { what: 'no WebAssembly in the browser', init: () => { delete window.WebAssembly; },
    says: [/cannot run WebAssembly/], reload: false },
  { what: 'scripts switched off', options: { javaScriptEnabled: false },
    says: [/needs JavaScript/, /reload/], reload: false },
];

async function loadFailures(browser) {
  for (const f of LOAD_FAILURES) {
    await inContext(browser, f.options || {}, async (page) => {
      if (f.route) await page.route(...f.route);
      if (f.init) await page.addInitScript(f.init);
      await page.goto(f.url ? f.url() : server.url);
      let text;
      if (f.options && f.options.javaScriptEnabled === false) {
        text = await page.locator('#notice').innerText();
      } else {
        text = await notice(page).catch(() => page.locator('#notice').innerText());
      }
      const missing = f.says.filter((re) => !re.test(text));
      const reload = await page.locator('#again').isVisible();
      check(missing.length === 0 && !/Loading|ASSERTIONS/.test(text) && reload === f.reload &&
            await page.locator('#notice').isVisible(),
            `${f.what}: "${text.replace(/\s+/g, ' ').trim()}"${missing.length ? ' lacks ' + missing.join(', ') : ''}`);
      // The help waits for the program's first frame; with no program coming
      // it is there to read.
      check(await page.locator('#tools-help p').isVisible(), `${f.what}: the help is shown`);
    });
  }
}

// What someone meets who has never seen the page.
async function newcomer(browser) {
  // The heading and the help beside the picture, all of it on screen
  // without scrolling.
  await inStartedPage(browser, { viewport: { width: 1280, height: 800 } }, async (page) => {
    const help = await page.locator('#help').boundingBox();
    const heading = await page.locator('h1').boundingBox();
    const picture = await page.locator('#screen').boundingBox();
    const text = await page.locator('#help').innerText();
    const about = await page.locator('#head').innerText();
    const scrolls = await page.evaluate(() => document.documentElement.scrollHeight > window.innerHeight);
    check(help && heading && help.x >= picture.x + picture.width && heading.x >= picture.x + picture.width &&
          help.y + help.height <= 800 && !scrolls && /pixel picture editor/.test(about) &&
          [/left button paints/, /right button picks/, /S saves/, /1-10/, /ulpa\.bas/, /Esc ends/].every((re) => re.test(text)),
          `at 1280 x 800 the heading and the help show beside the picture without scrolling: "${about}" "${text}"`);
  });

  await loadFailures(browser);

  // A phone: laid out at its own width, the picture whole, centred, crisp.
  // (The touch controls are tested in phone_test.mjs.)
  await inStartedPage(browser, { viewport: { width: 375, height: 667 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true }, async (page) => {
    const p = await devicePicture(page);
    const width = await page.evaluate(() => window.innerWidth);
    const margins = [p.box.x, width - p.box.x - p.box.width];
    check(width === 375 && margins[0] >= 0 && margins[1] >= 0 && Math.abs(margins[0] - margins[1]) <= 1.001,
          `a 375 px phone at ratio 3 lays the page out ${width} px wide, the picture wholly in it and centred (${margins.map((m) => m.toFixed(2)).join(' and ')} px beside it)`);
    await crisp(page, 'phone at ratio 3', check, { nearest: true });
    // In the direct way a finger picks colour 12 from the palette bar and
    // paints a cell with it where it touches.
    const mode = await page.locator('#mode').boundingBox();
    await page.touchscreen.tap(mode.x + mode.width / 2, mode.y + mode.height / 2);
    check(/Direct touch is on/.test(await page.locator('#touch-help').innerText()), 'the help says that direct touch is on');
    await page.touchscreen.tap(...screenPoint(p.box, 485, 20));
    await page.touchscreen.tap(...screenPoint(p.box, 105, 105));
    const painted = await page.waitForFunction(() => {
      const d = ulpaPage.screen().getContext('2d').getImageData(100, 100, 5, 5).data;  // the arrow covers the rest
      return d.every((v, i) => v === [255, 85, 85, 255][i % 4]);
    }, null, { timeout: 5000 }).then(() => true, () => false);
    check(painted, 'on the phone a tap on a swatch and one on a cell paint the cell in that colour');
  });
  for (const dpr of [1.5, 1.75, 2]) {
    await inStartedPage(browser, { viewport: { width: 1000, height: 760 }, deviceScaleFactor: dpr }, async (page) => {
      await crisp(page, `ratio ${dpr}`, check, { nearest: true });
    });
  }
  // Narrower than the picture: the largest whole fraction, said in the help.
  await inStartedPage(browser, { viewport: { width: 375, height: 667 } }, async (page) => {
    const box = await page.evaluate(() => ulpaPage.pictureBox());
    const help = await page.locator('#help').innerText();
    check(box.width === 320 && box.height === 240 && box.x >= 0 && box.x + box.width <= 375 && /1\/2 of its size/.test(help),
          `a 375 px window at ratio 1 shows the picture at half size, and says so (${box.width} x ${box.height}; "${help}")`);
    await crispPicture(page, 'half size');
  });
  // From whole pixels to a fraction and back: the picture goes along.
  await inStartedPage(browser, { viewport: { width: 1280, height: 800 } }, async (page) => {
    const box = await page.evaluate(() => ulpaPage.pictureBox());
    for (const [x, y, b] of [[485, 20, 1], [485, 20, 0], [105, 105, 1], [105, 105, 0], [300, 300, 0]]) {
      await page.mouse.move(...screenPoint(box, x, y));
      if (b) await page.mouse.down(); else await page.mouse.up();
    }
    const cell = () => page.evaluate(() => Array.from(ulpaPage.screen().getContext('2d').getImageData(100, 100, 1, 1).data).join());
    const shown = [await cell()];
    for (const size of [{ width: 375, height: 667 }, { width: 1280, height: 800 }]) {
      await page.setViewportSize(size);
      await page.waitForFunction((w) => ulpaPage.pictureBox().width === w, size.width === 375 ? 320 : box.width, { timeout: 5000 }).catch(() => {});
      shown.push(await cell());
      await crisp(page, `resized to ${size.width} x ${size.height}, the painted cell`, check, { nearest: true });
    }
    check(shown.every((c) => c === '255,85,85,255'), `a painted cell stays through resizes (${shown.join(' / ')})`);
  });

  // A low window: the end is told over the picture, where it is seen.
  await inStartedPage(browser, { viewport: { width: 900, height: 420 } }, async (page) => {
    await page.keyboard.press('Escape');
    await notice(page);
    const n = await page.locator('#notice').boundingBox();
    const b = await page.locator('#again').boundingBox();
    const picture = await page.locator('#screen').boundingBox();
    check(n.y >= picture.y && n.y + n.height <= picture.y + picture.height && b.y + b.height <= 420,
          'in a window 420 px high the end and its button show over the picture');
  });

  // Focus: Tab leaves the canvas; the browser's own keys stay the browser's.
  await inStartedPage(browser, { viewport: { width: 1280, height: 800 } }, async (page) => {
    const taken = (key, init = {}) => page.evaluate(({ key, init }) => {
      const e = new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true, ...init });
      return !document.getElementById('screen').dispatchEvent(e);
    }, { key, init });
    const kept = [];
    for (const [key, init] of [['Tab'], ['F5'], ['F11'], ['F12'], ['r', { ctrlKey: true }], ['ArrowLeft', { altKey: true }]])
      if (await taken(key, init)) kept.push(key);
    check(kept.length === 0 && await taken('x'), `Tab, F5, F11, F12, Ctrl+R, Alt+Left stay the browser's${kept.length ? ' (taken: ' + kept.join() + ')' : ''}`);
    await page.keyboard.press('Tab');
    check(await page.evaluate(() => document.activeElement !== document.getElementById('screen')), 'Tab moves the focus off the canvas');
  });
}

const served = await servedPage(webDir);
const { server, browser, page, errors } = served;
try {
  const headers = {};
  page.on('response', (r) => { headers[new URL(r.url()).pathname] = r.headers(); });
  // Counts the program's streaming compilations.
  await page.addInitScript(() => {
    const compile = WebAssembly.compileStreaming;
    window.ulpaStreamed = 0;
    WebAssembly.compileStreaming = function (...args) {
      window.ulpaStreamed++;
      return compile.apply(this, args);
    };
  });
  await page.goto(server.url);
  await started(page);

  for (const [path, type] of [['/', 'text/html'], ['/ulpa.js', 'text/javascript'], ['/ulpa.wasm', 'application/wasm']]) {
    const h = headers[path] || {};
    check((h['content-type'] || '').startsWith(type) && h['content-encoding'] === 'gzip',
          `${path} served as ${h['content-type']}, ${h['content-encoding'] || 'uncompressed'}`);
  }
  check(await page.evaluate(() => window.ulpaStreamed) === 1, 'the program compiled while it streamed in');
  const guarded = () => page.evaluate(() => !window.dispatchEvent(new Event('beforeunload', { cancelable: true })));
  check(!await guarded(), 'an untouched picture leaves the page without asking');

  const canvas = page.locator('#screen');
  const box = await page.evaluate(() => ulpaPage.pictureBox());
  check(box.width % 640 === 0 && box.width / 640 === box.height / 480, `canvas scaled by whole pixels (${box.width} x ${box.height})`);
  check(await canvas.evaluate((c) => getComputedStyle(c).cursor) === 'none', 'no browser cursor over the canvas');
  await crispPicture(page, 'scale 2 at ratio 1');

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

  // A painted picture: leaving asks first, and staying keeps it. (Closing the
  // tab asks too, but automation closes without asking.)
  const dialogs = [];
  page.on('dialog', (d) => { dialogs.push(d.type()); d.dismiss().catch(() => {}); });
  await page.evaluate(() => { window.ulpaStayed = true; setTimeout(() => location.reload(), 0); });
  await page.waitForTimeout(500);
  check(dialogs.join() === 'beforeunload' && await page.evaluate(() => window.ulpaStayed === true),
        `reloading a painted picture asks first, and staying keeps it (${dialogs.join() || 'no question'})`);

  // Keys reach the editor after a click beside the canvas, and the canvas
  // shows the focus.
  await page.mouse.move(box.x + box.width + 40, box.y + box.height / 2);
  await page.mouse.down();
  await page.mouse.up();
  check(await canvas.evaluate((c) => document.activeElement === c && getComputedStyle(c).outlineStyle !== 'none'),
        'a click beside the canvas gives it the focus, with a ring');
  const savedNote = page.locator('#saved');
  const quietBefore = await savedNote.isHidden();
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
  check(!await guarded(), 'a downloaded picture leaves the page without asking');
  // The download is told beside the picture: the file's name, its size, the time.
  const told = await savedNote.isVisible() ? await savedNote.innerText() : '';
  const toldBox = await savedNote.boundingBox();
  const viewport = page.viewportSize();
  check(quietBefore && told.startsWith('Saved ulpa.bas (' + sim.file.length + ' bytes)') && /at \d\d:\d\d\.$/.test(told) &&
        toldBox && toldBox.y >= box.y + box.height && toldBox.y + toldBox.height <= viewport.height,
        `after the download a notice under the picture names it ("${told}")`);

  check(await showsScreen(page, sim.screen), 'after the export the canvas is ulpa-sim\'s screen');

  await page.keyboard.press('Escape');
  const end = await notice(page);
  const again = page.locator('#again');
  check(/^The editor has ended\. Start again starts it on a blank picture\./.test(end) && !/exit code/.test(end) &&
        await again.isVisible() && await again.innerText() === 'Start again',
        `end notice in words: "${end.replace(/\s+/g, ' ')}"`);
  check(await showsScreen(page, '0'.repeat(640 * 480)), 'the end clears the screen');

  // Start again: a fresh editor, as ulpa-sim's. Ctrl+C at the prompt breaks
  // off with the key wait of the end sequence.
  const presents = await page.evaluate(() => window.ulpaStats.presents);
  await again.click();
  await page.waitForFunction((n) => window.ulpaStats.presents > n, presents, { timeout: 5000 });
  check(await page.locator('#notice').isHidden() && await canvas.evaluate((c) => document.activeElement === c),
        'Start again hides the notice and gives the canvas the focus');
  await page.mouse.move(...screenPoint(box, 201, 300));
  await page.mouse.move(...screenPoint(box, 200, 300));
  await page.keyboard.press('s');
  await page.keyboard.press('Control+c');
  check(await showsScreen(page, sim.hit), 'after Start again, "*Break*" and the key wait show as on ulpa-sim');
  const before = await page.locator('#notice').isVisible();
  await page.keyboard.press('x');
  check(!before && /^The editor has ended\./.test(await notice(page)),
        'a key after "Hit any key to return to system" ends the editor as it ends normally');

  // How the page shows an end on a failure (no failure is reachable through
  // this page's input: its disk never fails).
  await page.evaluate(() => ulpaPage.ended(255, '\nIllegal function call in line 0 of module ULPA     at address 0F4B:2A1C\n'));
  const report = page.locator('#report');
  check(await report.isVisible() && /Illegal function call/.test(await report.textContent()) &&
        /stopped on a failure/.test(await notice(page)), 'a failure report stays readable over the canvas, said to be one');
  check(errors.length === 0, `no page errors${errors.length ? ': ' + errors.join('; ') : ''}`);
  dialogs.length = 0;
  await page.reload();
  await started(page);
  check(dialogs.length === 0, 'after the end a reload asks nothing and starts the editor again');
  await page.close();

  await newcomer(browser);
} finally {
  await served.close();
}
done();
