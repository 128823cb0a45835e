// The page on a phone, in headless Chromium with a touch screen at device
// pixel ratio 3, upright (390 x 844) and on its side (844 x 390): the picture
// as large as the rule for each makes it and sharp; the editor's arrow moved
// by a finger's motion, not to the finger; Paint, a tap and Pick; Save with
// the number pad, a rejected answer first; End, which asks only while changes
// are not downloaded; with the Undo box checked, Undo and Redo, which only
// then show. Every touch is a touch event. The screens along the way and the
// download must be what ulpa-sim shows and writes for the same mouse states
// and keys.
//
//   node phone_test.mjs WEB_DIR ULPA_SIM WORK_DIR
import { spawnSync } from 'node:child_process';
import { mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { checks } from './checks.mjs';
import { PALETTE, crispPicture, devicePicture, hex, notice, runs, screenshotLines, servedPage, showsScreen, started } from './chromium.mjs';

if (process.argv.length !== 5) {
  console.error('usage: node phone_test.mjs WEB_DIR ULPA_SIM WORK_DIR');
  process.exit(2);
}
const [webDir, simBinary, workDir] = process.argv.slice(2).map((p) => resolve(p));
const { check, done } = checks();

// What the user does, in screen pixels: the arrow's tip steered to a point,
// then Paint or Pick tapped, the picture tapped, or Paint held while a finger
// slides the arrow along a row. `strip` is the current colour afterwards,
// `cell` a cell that must show `colour` afterwards (its top half, clear of the
// arrow).
const STEPS = [
  { to: [485, 20], then: 'pick', strip: 12 },                   // colour 12 from the palette bar
  { to: [305, 255], then: 'paint', cell: [300, 250, 1], colour: 12 },
  { to: [405, 20], then: 'tap', strip: 10 },                    // a tap on the bar picks colour 10
  { to: [105, 105], then: 'slide', slide: 205, cell: [100, 100, 11], colour: 10 },  // 11 cells in one stroke
  { to: [455, 305], then: 'tap', cell: [450, 300, 1], colour: 10 },
  { to: [302, 252], then: 'pick', strip: 12 },                  // colour 12 back, from the picture
  { to: [505, 405], then: 'paint', cell: [500, 400, 1], colour: 12 },
];
const REJECTED = '1.2.3';

// With undo on, after the editor starts again: two strokes on one cell, each
// taken back and painted again from the controls. `colour` is what the cell
// (its top half, clear of the arrow) shows afterwards.
const UNDO_CELL = [300, 250];
const UNDO_STEPS = [
  { to: [485, 20], then: 'pick' },                 // colour 12
  { to: [305, 255], then: 'paint', colour: 12 },
  { to: [405, 20], then: 'pick' },                 // colour 10
  { to: [305, 255], then: 'paint', colour: 10 },   // a second stroke on the same cell
  { then: 'undo', colour: 12 },                    // the colour before the second stroke
  { then: 'undo', colour: 0 },                     // the empty picture's
  { then: 'redo', colour: 12 },
  { then: 'redo', colour: 10 },
];

// The script's lines run by ulpa-sim in `dir` with `options`: what it dumped
// there, by name, and its ulpa.bas if it wrote one.
function runSim(dir, lines, options = []) {
  mkdirSync(dir, { recursive: true });
  writeFileSync(join(dir, 'input.txt'), lines.join('\n') + '\n');
  const run = spawnSync(simBinary, [...options, 'input.txt'], { cwd: dir });
  if (run.status !== 0) throw new Error(`ulpa-sim exited with ${run.status}: ${run.error || run.stderr}`);
  return {
    dump: (name) => readFileSync(join(dir, name), 'latin1').replace(/\n/g, ''),
    file: () => readFileSync(join(dir, 'ulpa.bas')),
  };
}

// The same mouse states and keys on ulpa-sim: its ulpa.bas, and its screens
// with the arrow at its first place, after the rejected answer and at the end.
function simulate(dir) {
  const lines = [];
  const state = (x, y, b) => lines.push(`mouse ${x} ${y} ${b}`, 'pass');
  STEPS.forEach(({ to: [x, y], then, slide }, i) => {
    state(x, y, 0);
    if (i === 0) lines.push('pass', 'dump arrow.txt');
    if (then === 'pick') state(x, y, 2);
    if (then === 'paint' || then === 'tap') state(x, y, 1);
    if (then === 'slide') for (let sx = x; sx <= slide; sx += 10) state(sx, y, 1);
    state(then === 'slide' ? slide : x, y, 0);
  });
  lines.push('pass', 'key s', 'pass', `type ${REJECTED}`, 'key Enter', 'dump redo.txt', 'type 5', 'key Enter',
             'pass 2', 'dump screen.txt', 'key Esc', 'pass');
  const run = runSim(dir, lines);
  // The undo steps on ulpa-sim --undo: its screen at the end.
  const undoLines = [];
  const undoState = (x, y, b) => undoLines.push(`mouse ${x} ${y} ${b}`, 'pass');
  for (const { to, then } of UNDO_STEPS) {
    if (then === 'undo' || then === 'redo') undoLines.push(`key ${then === 'undo' ? 'Ctrl+Z' : 'Ctrl+Y'}`, 'pass');
    else for (const b of [0, then === 'pick' ? 2 : 1, 0]) undoState(...to, b);
  }
  undoLines.push('pass', 'dump undo.txt', 'key Esc', 'pass');
  return { file: run.file(), arrow: run.dump('arrow.txt'), redo: run.dump('redo.txt'), screen: run.dump('screen.txt'),
           undo: runSim(join(dir, 'undo'), undoLines, ['--undo']).dump('undo.txt') };
}

rmSync(workDir, { recursive: true, force: true });
mkdirSync(workDir, { recursive: true });
const sim = simulate(workDir);

// The phones, and the size of the picture that the rule gives each, in device
// pixels. Upright, whole device pixels give at most 1 a screen pixel (2 would
// take 1280 of the 1170 device pixels across): 640, 55% of the width, too
// little; so the largest size that fits, the width but two margins of 8 px,
// 374 CSS px. On its side 2 device pixels a screen pixel give 960 of the 1170
// device pixels high, 82%.
const PHONES = [
  { name: 'upright', viewport: { width: 390, height: 844 }, picture: [1122, 841] },
  { name: 'on its side', viewport: { width: 844, height: 390 }, picture: [1280, 960] },
];

async function phone(browser, { name, viewport, picture }) {
  const context = await browser.newContext({ viewport, deviceScaleFactor: 3, isMobile: true, hasTouch: true, acceptDownloads: true });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  const dialogs = [];
  page.on('dialog', (d) => { dialogs.push(d.message()); d.dismiss().catch(() => {}); });
  const cdp = await context.newCDPSession(page);
  const touch = (type, touchPoints) => cdp.send('Input.dispatchTouchEvent', { type, touchPoints });
  try {
    await page.goto(server.url);
    await started(page);
    const what = `${name} (${viewport.width} x ${viewport.height})`;

    // The picture, the controls and the help.
    const p = await devicePicture(page);
    const box = p.box;
    check(p.width === picture[0] && p.height === picture[1] && box.x >= 0 && box.y >= 0 &&
          box.x + box.width <= viewport.width && box.y + box.height <= viewport.height,
          `${what}: the picture is ${p.width} x ${p.height} device pixels (${picture.join(' x ')} wanted), wholly on the screen`);
    await crispPicture(page, what, check, { nearest: true });
    const controls = {};
    for (const id of ['paint', 'pick', 'save', 'end']) controls[id] = await page.locator('#' + id).boundingBox();
    const all = Object.values(controls);
    const placed = viewport.width > viewport.height
      ? all.every((c) => c.x >= box.x + box.width)
      : all.every((c) => c.y >= box.y + box.height);
    const scrolls = await page.evaluate(() => document.documentElement.scrollWidth > window.innerWidth);
    check(placed && !scrolls && all.every((c) => c.y + c.height <= viewport.height && c.width >= 44 && c.height >= 44),
          `${what}: Paint, Pick, Save and End ${viewport.width > viewport.height ? 'beside' : 'under'} the picture, ` +
          `each at least 44 px, all on the screen (${all.map((c) => `${c.x.toFixed(0)},${c.y.toFixed(0)}`).join(' ')})`);
    const help = (await page.locator('#touch-help').textContent()).replace(/\s+/g, ' ');
    check(/touchpad way is on/.test(help) && /finger/.test(help) && /pad/.test(help) && /ulpa\.bas/.test(help) &&
          await page.locator('#undo-said').getAttribute('hidden') !== null && await page.locator('#help').isHidden(),
          `${what}: the help speaks of fingers and the controls and says which way is on; the mouse and key help is hidden: "${help}"`);
    check(await page.locator('#undo-stroke').isHidden() && await page.locator('#redo-stroke').isHidden(),
          `${what}: without undo there are no Undo and Redo controls`);

    // Taps on the controls, by their id or a pad key's data-key.
    const tap = async (selector) => {
      const b = await page.locator(selector).boundingBox();
      await page.touchscreen.tap(b.x + b.width / 2, b.y + b.height / 2);
    };
    // The arrow as the page moves it: from the corner, in screen pixels.
    const arrow = { x: 0, y: 0 };
    const middle = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
    let lastFinger = null;
    // Strokes from the middle of the picture that bring the arrow's tip to
    // the middle of screen pixel (x, y), each no longer than a third of the
    // picture, as a finger moves on a touchpad, lifting between strokes.
    // `others` are fingers held meanwhile.
    const steer = async (x, y, others = [], steps = 6) => {
      while (Math.abs(x + 0.5 - arrow.x) > 1e-3 || Math.abs(y + 0.5 - arrow.y) > 1e-3) {
        const dx = Math.max(-210, Math.min(210, x + 0.5 - arrow.x)), dy = Math.max(-160, Math.min(160, y + 0.5 - arrow.y));
        const finger = (i) => ({ id: 7, x: middle.x + dx * box.width / 640 * i / steps, y: middle.y + dy * box.height / 480 * i / steps });
        await touch('touchStart', [...others, finger(0)]);
        for (let i = 1; i <= steps; i++) await touch('touchMove', [...others, finger(i)]);
        await touch('touchEnd', [finger(steps)]);
        lastFinger = finger(steps);
        arrow.x += dx;
        arrow.y += dy;
      }
    };
    const screenColour = (x, y, width, height) => page.evaluate(({ x, y, width, height }) => {
      const d = ulpaPage.screen().getContext('2d').getImageData(x, y, width, height).data;
      const colours = new Set();
      for (let i = 0; i < d.length; i += 4) colours.add((d[i] << 16) | (d[i + 1] << 8) | d[i + 2]);
      return colours.size === 1 ? [...colours][0] : -1;
    }, { x, y, width, height });
    const shows = async (x, y, width, height, colour) => page.waitForFunction(
      ({ x, y, width, height, colour }) => {
        const d = ulpaPage.screen().getContext('2d').getImageData(x, y, width, height).data;
        for (let i = 0; i < d.length; i += 4) if (((d[i] << 16) | (d[i + 1] << 8) | d[i + 2]) !== colour) return false;
        return true;
      }, { x, y, width, height, colour }, { timeout: 5000, polling: 50 }).then(() => true, () => false);
    const PALETTE_RGB = { 10: 0x55ff55, 12: 0xff5555 };

    for (const [i, step] of STEPS.entries()) {
      const [x, y] = step.to;
      await steer(x, y);
      if (i === 0) {
        const under = [Math.floor((lastFinger.x - box.x) * 640 / box.width), Math.floor((lastFinger.y - box.y) * 480 / box.height)];
        check(await showsScreen(page, sim.arrow) && Math.abs(under[0] - x) + Math.abs(under[1] - y) > 40,
              `${what}: strokes of a finger move the arrow as far as the finger moves, to (${x}, ${y}) as on ulpa-sim, ` +
              `while the finger is over (${under.join(', ')})`);
      }
      if (step.then === 'pick') await tap('#pick');
      if (step.then === 'paint') await tap('#paint');
      if (step.then === 'tap') {
        // A finger wobbles a little in a tap; the click is where the arrow was.
        const at = (d) => [{ id: 5, x: middle.x + d, y: middle.y + d / 2 }];
        await touch('touchStart', at(0));
        await touch('touchMove', at(2));
        await touch('touchEnd', at(2));
      }
      if (step.then === 'slide') {
        // Paint held by one finger while another slides the arrow along the row.
        const b = controls.paint;
        const held = { id: 3, x: b.x + b.width / 2, y: b.y + b.height / 2 };
        await touch('touchStart', [held]);
        await steer(step.slide, y, [held], 16);
        await touch('touchEnd', [held]);
      }
      if (step.strip !== undefined) {
        check(await shows(0, 0, 640, 6, PALETTE_RGB[step.strip]),
              `${what}: ${step.then === 'pick' ? 'Pick' : 'a tap'} at (${x}, ${y}) makes colour ${step.strip} the current one`);
      }
      if (step.cell) {
        const [cx, cy, n] = step.cell;
        check(await shows(cx, cy, 10 * n, 5, PALETTE_RGB[step.colour]),
              `${what}: ${step.then === 'slide' ? 'Paint held while a finger slides' : step.then === 'tap' ? 'a tap on the picture' : 'Paint'} ` +
              `paints ${n === 1 ? `the cell (${cx}, ${cy})` : `${n} cells from (${cx}, ${cy})`} under the arrow's tip in colour ${step.colour}` +
              ` (${hex(await screenColour(cx, cy, 10 * n, 5))})`);
      }
    }

    // End with changes not downloaded asks first; staying keeps the editor.
    await tap('#end');
    await page.waitForTimeout(300);
    check(dialogs.length === 1 && /not downloaded/.test(dialogs[0]) && await page.locator('#notice').isHidden(),
          `${what}: End on a picture with changes not downloaded asks first, and staying keeps the editor (${dialogs.join() || 'no question'})`);

    // Save: the pad instead of the controls; a rejected answer is asked again.
    const download = page.waitForEvent('download', { timeout: 15000 }).catch(() => null);
    await tap('#save');
    check(await page.locator('#pad').isVisible() && await page.locator('#buttons').isHidden(),
          `${what}: Save shows the number pad in place of the controls`);
    for (const k of [...REJECTED, 'Enter']) await tap(`#pad [data-key="${k}"]`);
    check(await showsScreen(page, sim.redo) && await page.locator('#pad').isVisible(),
          `${what}: ${REJECTED} and Enter on the pad give "Redo from start" and the question again, as on ulpa-sim`);
    for (const k of ['5', 'Enter']) await tap(`#pad [data-key="${k}"]`);
    const file = await download;
    const bytes = file ? readFileSync(await file.path()) : Buffer.alloc(0);
    check(file && file.suggestedFilename() === 'ulpa.bas' && Buffer.compare(bytes, sim.file) === 0,
          `${what}: 5 and Enter on the pad download ulpa-sim's ulpa.bas (${bytes.length} and ${sim.file.length} bytes)`);
    check(await showsScreen(page, sim.screen) && await page.locator('#pad').isHidden() && await page.locator('#buttons').isVisible(),
          `${what}: after the save the screen is ulpa-sim's, and the controls are back`);

    // The cell painted with Paint, in device pixels: one sharp block, as wide
    // and high as ten screen pixels make at this scale (one device pixel more
    // or less where the scale is not whole), black around it.
    const k = p.width / 640, kh = p.height / 480;
    const across = p.top + Math.floor(255 * kh), down = p.left + Math.floor(305 * k);
    const [row, column] = await screenshotLines(page, [
      { x: p.left + Math.floor(280 * k), y: across, dx: 1, dy: 0, n: Math.ceil(50 * k) },
      { x: down, y: p.top + Math.floor(230 * kh), dx: 0, dy: 1, n: Math.ceil(50 * kh) },
    ]);
    const block = (line, scale) => {
      const r = runs(line);
      return r.length === 3 && r[0][0] === 0 && r[2][0] === 0 && r[1][0] === 0xff5555 &&
             r[1][1] >= Math.floor(10 * scale) && r[1][1] <= Math.ceil(10 * scale);
    };
    check(block(row, k) && block(column, kh),
          `${what}: the painted cell is one sharp block of ${runs(row).map(([c, n]) => hex(c) + 'x' + n).join(' ')} across, ` +
          `${runs(column).map(([c, n]) => hex(c) + 'x' + n).join(' ')} down`);

    await crispPicture(page, `${what}, after painting and saving`, check, { nearest: true });

    // End after the download ends at once.
    dialogs.length = 0;
    await tap('#end');
    check(/^The editor has ended\./.test(await notice(page).catch(() => '')) && dialogs.length === 0,
          `${what}: End after the download ends the editor without a question`);

    // Undo checked after the end, then Start again: the editor with undo, and
    // Undo and Redo among the controls, as a finger wants them.
    await page.locator('#undo').tap();
    await page.locator('#again').tap();
    await page.waitForFunction(() => document.getElementById('notice').hidden, null, { timeout: 10000 });
    arrow.x = arrow.y = 0;  // a fresh editor's mouse is at the corner
    const history = [];
    for (const id of ['undo-stroke', 'redo-stroke']) history.push(await page.locator('#' + id).boundingBox());
    const historyPlaced = viewport.width > viewport.height
      ? history.every((c) => c.x >= box.x + box.width)
      : history.every((c) => c.y >= box.y + box.height);
    const after = await devicePicture(page);
    check(historyPlaced && history.every((c) => c.y >= 0 && c.y + c.height <= viewport.height && c.width >= 44 && c.height >= 44) &&
          after.width === picture[0] && after.height === picture[1] &&
          /Take back takes the last stroke back/.test(await page.locator('#undo-said').textContent()) &&
          await page.locator('#undo-said').getAttribute('hidden') === null,
          `${what}: with undo, Undo and Redo ${viewport.width > viewport.height ? 'beside' : 'under'} the picture, each at least ` +
          `44 px, on the screen (${history.map((c) => `${c.x.toFixed(0)},${c.y.toFixed(0)} ${c.width.toFixed(0)}x${c.height.toFixed(0)}`).join(' ')}), ` +
          `the picture still ${after.width} x ${after.height}, and the help tells of them`);
    const [ux, uy] = UNDO_CELL;
    for (const { to, then, colour } of UNDO_STEPS) {
      if (to) await steer(...to);
      await tap({ pick: '#pick', paint: '#paint', undo: '#undo-stroke', redo: '#redo-stroke' }[then]);
      if (colour === undefined) continue;
      check(await shows(ux, uy, 10, 5, PALETTE[colour]),
            `${what}: ${then === 'paint' ? 'Paint paints' : then === 'undo' ? 'Undo leaves' : 'Redo paints'} the cell ` +
            `(${ux}, ${uy}) in colour ${colour} (${hex(await screenColour(ux, uy, 10, 5))})`);
    }
    check(await showsScreen(page, sim.undo) && await shows(0, 0, 640, 6, PALETTE[10]),
          `${what}: after the undos and redos the screen is ulpa-sim --undo's, and the current colour is still 10`);
    check(errors.length === 0, `${what}: no page errors${errors.length ? ': ' + errors.join('; ') : ''}`);
  } finally {
    await context.close();
  }
}

// A desktop: no touch controls until asked for, then Paint answers the mouse.
async function desktop(browser) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  const page = await context.newPage();
  try {
    await page.goto(server.url);
    await started(page);
    const before = await page.evaluate(() => ulpaPage.pictureBox());
    check(await page.locator('#controls').isHidden() && await page.locator('#help').isVisible() &&
          await page.locator('#touch').isVisible() && before.width > 640,
          'on a desktop the touch controls are hidden, and a Touch controls button offers them');
    await page.locator('#touch').click();
    const box = await page.evaluate(() => ulpaPage.pictureBox());
    await page.mouse.move(box.x + 305.5 * box.width / 640, box.y + 255.5 * box.height / 480);
    await page.locator('#paint').click();
    const painted = await page.waitForFunction(() => {
      const d = ulpaPage.screen().getContext('2d').getImageData(300, 250, 10, 5).data;
      return d.every((v, i) => v === [255, 255, 255, 255][i % 4]);
    }, null, { timeout: 5000 }).then(() => true, () => false);
    await page.locator('#help-switch').click();
    check(await page.locator('#controls').isVisible() && await page.locator('#touch-help').isVisible() && painted,
          'Touch controls shows them and their help behind Help, and Paint clicked with the mouse paints under the arrow');
  } finally {
    await context.close();
  }
}

const served = await servedPage(webDir);
const { server, browser } = served;
try {
  for (const p of PHONES) await phone(browser, p);
  await desktop(browser);
} finally {
  await served.close();
}
done();
