// PNG in and out on the page, in headless Chromium: a PNG of the cells
// (written by ulpa-convert) opened or dropped starts the editor on its
// picture, as ulpa-sim --open shows the picture program it came from; a 640 x
// 480 shot of the editor starts it on the shot's canvas; an opened PNG is
// unsaved until its first download, as in the window: the tab's title carries
// the mark, and a reload or New asks first, through an Undo switch too;
// Download PNG gives
// the bytes ulpa-convert writes for the picture the editor then saves, with
// the arrow left out; a 640 x 480 photo, no shot, is fitted whole as
// ulpa-convert --fit fits it, its top rows too; a file that is no image is
// named under the canvas.
//
//   node png_test.mjs WEB_DIR ULPA_SIM ULPA_CONVERT WORK_DIR
import { spawnSync } from 'node:child_process';
import { mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { deflateSync } from 'node:zlib';
import { checks } from './checks.mjs';
import { clickScreen, screenPoint, servedPage, showsScreen, started, titleBecomes } from './chromium.mjs';

if (process.argv.length !== 6) {
  console.error('usage: node png_test.mjs WEB_DIR ULPA_SIM ULPA_CONVERT WORK_DIR');
  process.exit(2);
}
const [webDir, simBinary, convertBinary, workDir] = process.argv.slice(2).map((p) => resolve(p));
const { check, done } = checks();

function run(binary, args) {
  const r = spawnSync(binary, args, { cwd: workDir });
  if (r.status !== 0) throw new Error(`${binary} ${args.join(' ')} exited with ${r.status}: ${r.stderr}`);
}

// A picture program as the editor saves it, every cell coloured by `colour`.
function pictureProgram(sizeText, colour) {
  const lines = ['SCREEN 12', `pistekoko =${sizeText} `, 'FOR y = 0 TO 43', '  FOR x = 0 TO 63', '    READ piste',
    '    LINE (x * pistekoko, y * pistekoko)-((x + 1) * pistekoko - 1, (y + 1) * pistekoko - 1), piste, BF',
    '  NEXT x', 'NEXT y', ''];
  for (let r = 0; r < 44; r++)
    lines.push('DATA ' + Array.from({ length: 64 }, (_, c) => String(colour(c, r)).padStart(2, '0')).join(','));
  return Buffer.from(lines.map((l) => l + '\r\n').join(''), 'latin1');
}

// A chunk's CRC-32, as PNG has it: node:zlib has crc32 only from Node.js
// 20.15, and the page test runs on Debian 12's 18.
const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = crcTable[(c ^ b) & 255] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

// An 8-bit RGB PNG of `width` x `height` pixels, `rgb(x, y)` each.
function rgbPng(width, height, rgb) {
  const chunk = (type, data) => {
    const body = Buffer.concat([Buffer.from(type, 'latin1'), data]);
    const out = Buffer.alloc(body.length + 8);
    out.writeUInt32BE(data.length, 0);
    body.copy(out, 4);
    out.writeUInt32BE(crc32(body), body.length + 4);
    return out;
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 2, 0, 0, 0], 8);
  const rows = Buffer.alloc(height * (1 + width * 3));
  for (let y = 0; y < height; y++)
    for (let x = 0; x < width; x++) {
      const v = rgb(x, y);
      rows.set([v >> 16, (v >> 8) & 255, v & 255], y * (1 + width * 3) + 1 + x * 3);
    }
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', header),
    chunk('IDAT', deflateSync(rows)), chunk('IEND', Buffer.alloc(0))]);
}

// The start-up screen of ulpa-sim --open `name`.
function startScreen(name) {
  writeFileSync(join(workDir, 'start.txt'), 'dump screen.txt\nkey Esc\npass\n');
  run(simBinary, ['--open', name, 'start.txt']);
  return readFileSync(join(workDir, 'screen.txt'), 'latin1').replace(/\n/g, '');
}

rmSync(workDir, { recursive: true, force: true });
mkdirSync(workDir, { recursive: true });
writeFileSync(join(workDir, 'cat.bas'), pictureProgram(' 5', (c, r) => (c * 7 + r * 3) % 16));
run(convertBinary, ['--scale', '3', 'cat.bas', 'cat.png']);
const catScreen = startScreen('cat.bas');
// A shot of the editor with a few cells painted, and the picture it saved.
writeFileSync(join(workDir, 'paint.txt'), ['mouse 180 20 1', 'pass 2', 'mouse 55 75 1', 'pass 2', 'mouse 625 465 1',
  'pass 2', 'mouse 300 10', 'pass 2', 'shot shot.png', 'key s', 'pass', 'type 5', 'key Enter', 'pass 2', 'key Esc',
  'pass', ''].join('\n'));
run(simBinary, ['paint.txt']);
const shotScreen = startScreen('ulpa.bas');
// A photo of the screen's size, light red along its top 40 rows, where a shot
// has its palette bar, and bands of blue and green below; its picture as
// ulpa-convert --fit makes it.
writeFileSync(join(workDir, 'photo.png'), rgbPng(640, 480, (x, y) => (y < 40 ? 0xff5555 : (x >> 5) % 2 ? 0x2040c0 : 0x40a040)));
run(convertBinary, ['--fit', 'photo.png', 'fitted.bas']);
const photoScreen = startScreen('fitted.bas');

const file = (name, mimeType = 'image/png') => ({ name, mimeType, buffer: readFileSync(join(workDir, name)) });

const served = await servedPage(webDir);
const { server, page, errors } = served;
try {
  // The questions before the picture is lost, answered as `stay` says.
  const dialogs = [];
  let stay = false;
  page.on('dialog', (d) => {
    dialogs.push(d.type() === 'beforeunload' ? 'beforeunload' : d.message());
    (stay || d.type() === 'beforeunload' ? d.dismiss() : d.accept()).catch(() => {});
  });
  await page.goto(server.url);
  await started(page);
  check(await page.locator('#png').isVisible(), 'a Download PNG control shows under the picture');

  await page.setInputFiles('#picker', file('cat.png'));
  check(await showsScreen(page, catScreen), 'an opened PNG of the cells starts the editor on its picture');
  // No picture program holds it yet: unsaved from the start, nothing painted.
  let title = await titleBecomes(page, /^\*cat\.bas \u2014 ulpa$/);
  check(title === '*cat.bas \u2014 ulpa', `the opened PNG is marked unsaved before any stroke ("${title}")`);
  await page.evaluate(() => { window.ulpaStayed = true; setTimeout(() => location.reload(), 0); });
  await page.waitForTimeout(500);
  check(dialogs.join() === 'beforeunload' && await page.evaluate(() => window.ulpaStayed === true),
        `reloading it asks first, and staying keeps it (${dialogs.join() || 'no question'})`);
  stay = true;
  dialogs.length = 0;
  await page.locator('#new').click();
  await page.waitForTimeout(300);
  check(dialogs.length === 1 && /not downloaded/.test(dialogs[0]) && await showsScreen(page, catScreen),
        `New asks first, and refused keeps it (${dialogs.join() || 'no question'})`);
  // Undo on and off starts the editor again on it: still unsaved.
  for (const on of [true, false]) {
    const starts = await page.evaluate(() => ulpaStats.starts);
    await page.locator('#undo').click();
    await page.waitForFunction((n) => ulpaStats.starts > n, starts, { timeout: 5000 }).catch(() => {});
    await page.waitForTimeout(200);
    title = await page.title();
    check(title === '*cat.bas \u2014 ulpa' && await page.evaluate(() => ulpaStats.starts) > starts,
          `with Undo switched ${on ? 'on' : 'off'} it is still unsaved ("${title}")`);
  }
  const leaves = () => page.evaluate(() => window.dispatchEvent(new Event('beforeunload', { cancelable: true })));
  const download = page.waitForEvent('download', { timeout: 15000 }).catch(() => null);
  for (const key of ['s', '5', 'Enter']) await page.keyboard.press(key);
  const saved = await download;
  check(saved && saved.suggestedFilename() === 'cat.bas', `it saves under the PNG's name with .bas (${saved && saved.suggestedFilename()})`);
  check(saved && Buffer.compare(readFileSync(await saved.path()), readFileSync(join(workDir, 'cat.bas'))) === 0,
        'and saves the picture program the PNG came from');
  title = await titleBecomes(page, /^cat\.bas \u2014 saved/);
  check(/^cat\.bas \u2014 saved \d\d:\d\d, point size 5 \u2014 ulpa$/.test(title) && await leaves(),
        `downloaded, it is unmarked and leaving asks nothing ("${title}")`);
  stay = false;

  // The screenshot, dropped on the page.
  await page.evaluate((bytes) => {
    const data = new DataTransfer();
    data.items.add(new File([new Uint8Array(bytes)], 'shot.png', { type: 'image/png' }));
    document.body.dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
  }, [...readFileSync(join(workDir, 'shot.png'))]);
  check(await showsScreen(page, shotScreen), "a dropped shot of the editor starts it on the shot's canvas");

  // Paint a cell, leave the arrow's tip on its top-left pixel, and take the PNG.
  const box = await page.evaluate(() => ulpaPage.pictureBox());
  await clickScreen(page, box, 205, 305);
  await page.mouse.move(...screenPoint(box, 200, 300));
  await page.waitForTimeout(300);
  const png = page.waitForEvent('download', { timeout: 15000 }).catch(() => null);
  await page.locator('#png').click();
  const offered = await png;
  check(offered && offered.suggestedFilename() === 'shot.png', `the PNG is named after the saved file (${offered && offered.suggestedFilename()})`);
  const pngBytes = offered ? readFileSync(await offered.path()) : Buffer.alloc(0);
  const program = page.waitForEvent('download', { timeout: 15000 }).catch(() => null);
  for (const key of ['s', '5', 'Enter']) await page.keyboard.press(key);
  const programFile = await program;
  if (programFile) writeFileSync(join(workDir, 'page.bas'), readFileSync(await programFile.path()));
  run(convertBinary, ['--scale', '8', 'page.bas', 'page.png']);
  check(Buffer.compare(pngBytes, readFileSync(join(workDir, 'page.png'))) === 0,
        `Download PNG gives what ulpa-convert writes for the saved picture, the arrow left out (${pngBytes.length} bytes)`);

  await page.setInputFiles('#picker', file('photo.png'));
  check(await showsScreen(page, photoScreen), 'an opened 640 x 480 photo is fitted whole, as ulpa-convert --fit fits it');
  check(photoScreen.slice(40 * 640, 41 * 640).includes('c'), "the photo's top rows are in the picture");

  await page.setInputFiles('#picker', { name: 'notes.png', mimeType: 'image/png', buffer: Buffer.from('not a picture') });
  await page.locator('#refusal').waitFor({ state: 'visible', timeout: 5000 }).catch(() => {});
  const said = await page.locator('#refusal').innerText().catch(() => '');
  check(/^notes\.png: not an image the browser can read/.test(said), `a file that is no image is named: "${said}"`);
  check(errors.length === 0, `no script errors${errors.length ? ': ' + errors.join('; ') : ''}`);
} finally {
  await served.close();
}
done();
