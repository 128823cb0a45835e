// Opening a saved picture on the page, in headless Chromium: the Open control
// and a file dropped on the page start the editor again with the picture
// (the canvas as ulpa-sim --open shows it), after asking when the picture on
// the screen has changes not yet downloaded; a refused file is named under the
// canvas in ulpa-view's words and the editor goes on as it was; the download
// takes the opened file's name and bytes.
//
//   node open_test.mjs WEB_DIR ULPA_SIM ULPA_VIEW WORK_DIR
import { spawnSync } from 'node:child_process';
import { mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { checks } from './checks.mjs';
import { clickScreen, screenPoint, servedPage, showsScreen } from './chromium.mjs';

if (process.argv.length !== 6) {
  console.error('usage: node open_test.mjs WEB_DIR ULPA_SIM ULPA_VIEW WORK_DIR');
  process.exit(2);
}
const [webDir, simBinary, viewBinary, workDir] = process.argv.slice(2).map((p) => resolve(p));

const { check, done } = checks();

// A picture program as the editor saves it, every cell coloured by `colour`.
function pictureProgram(sizeText, colour) {
  const lines = ['SCREEN 12', `pistekoko =${sizeText} `, 'FOR y = 0 TO 43', '  FOR x = 0 TO 63', '    READ piste',
    '    LINE (x * pistekoko, y * pistekoko)-((x + 1) * pistekoko - 1, (y + 1) * pistekoko - 1), piste, BF',
    '  NEXT x', 'NEXT y', ''];
  for (let r = 0; r < 44; r++)
    lines.push('DATA ' + Array.from({ length: 64 }, (_, c) => String(colour(c, r)).padStart(2, '0')).join(','));
  return Buffer.from(lines.map((l) => l + '\r\n').join(''), 'latin1');
}

rmSync(workDir, { recursive: true, force: true });
mkdirSync(workDir, { recursive: true });
const pictures = {
  'cat.bas': pictureProgram(' 5', (c, r) => (c + 3 * r) % 16),
  'dog picture.bas': pictureProgram(' 10', (c, r) => (2 * c + r) % 16),
};
// The start-up screen of each on ulpa-sim --open.
const startScreens = {};
for (const [name, bytes] of Object.entries(pictures)) {
  writeFileSync(join(workDir, name), bytes);
  writeFileSync(join(workDir, 'start.txt'), 'dump screen.txt\nkey Esc\npass\n');
  const run = spawnSync(simBinary, ['--open', name, 'start.txt'], { cwd: workDir });
  if (run.status !== 0) throw new Error(`ulpa-sim --open ${name} exited with ${run.status}: ${run.stderr}`);
  startScreens[name] = readFileSync(join(workDir, 'screen.txt'), 'latin1').replace(/\n/g, '');
}
// A damaged file and ulpa-view's words for it.
const damaged = Buffer.from(pictures['cat.bas'].toString('latin1').replace('DATA 03,', 'DATA 03;'), 'latin1');
writeFileSync(join(workDir, 'bad.bas'), damaged);
const view = spawnSync(viewBinary, ['--check', 'bad.bas'], { cwd: workDir, encoding: 'utf8' });
const viewSays = view.stderr.replace(/^ulpa-view: /, '').trimEnd();
if (view.status !== 2 || !/^bad\.bas: line 11, column 6: /.test(viewSays)) throw new Error(`ulpa-view --check: ${view.stderr}`);

const file = (name, bytes = pictures[name]) => ({ name, mimeType: 'application/octet-stream', buffer: bytes });

// Drops `name` on the page, as a file dragged from the desktop.
async function drop(page, name, bytes = pictures[name]) {
  return page.evaluate(({ name, bytes }) => {
    const data = new DataTransfer();
    data.items.add(new File([new Uint8Array(bytes)], name));
    const over = new DragEvent('dragover', { dataTransfer: data, bubbles: true, cancelable: true });
    const allowed = !document.body.dispatchEvent(over);
    document.body.dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
    return allowed;
  }, { name, bytes: [...bytes] });
}

const canvasPixels = (page) => page.evaluate(() => {
  const c = ulpaPage.screen();
  return Array.from(c.getContext('2d').getImageData(0, 0, c.width, c.height).data).join();
});

// The page's answer to its question, and what it asked.
const dialogs = [];
let answer = 'dismiss';

const served = await servedPage(webDir);
const { server, page, errors } = served;
try {
  page.on('dialog', (d) => {
    dialogs.push(`${d.type()}: ${d.message()}`);
    (answer === 'accept' ? d.accept() : d.dismiss()).catch(() => {});
  });
  await page.goto(server.url);
  await page.waitForFunction(() => window.ulpaStats && window.ulpaStats.presents > 0, null, { timeout: 15000 });
  const box = await page.evaluate(() => ulpaPage.pictureBox());
  const openBox = await page.locator('#open').boundingBox();
  const clear = (b) => b && (b.y >= box.y + box.height - 1 || b.x >= box.x + box.width - 1);
  check(await page.locator('#open').isVisible() && clear(openBox), 'an Open control shows beside or under the picture');

  // Paint a cell: the picture now has changes not downloaded.
  await clickScreen(page, box, 105, 205);
  await page.mouse.move(...screenPoint(box, 300, 300));
  await page.waitForTimeout(300);
  const painted = await canvasPixels(page);

  // A refused file: the reader's words beside the canvas, nothing asked, the editor as it was.
  await page.setInputFiles('#picker', file('bad.bas', damaged));
  await page.locator('#refusal').waitFor({ state: 'visible', timeout: 5000 }).catch(() => {});
  const said = await page.locator('#refusal').innerText().catch(() => '');
  await page.waitForTimeout(300);
  check(said === viewSays, `a refused file is named in ulpa-view's words: "${said}"`);
  const refusalBox = await page.locator('#refusal').boundingBox();
  check(clear(refusalBox), 'the refusal shows beside or under the canvas');
  check(dialogs.length === 0 && await canvasPixels(page) === painted && await page.locator('#notice').isHidden(),
        'a refused file asks nothing and leaves the running editor as it was');

  // An accepted one over unsaved changes: asked first; staying keeps the picture.
  const chooser = page.waitForEvent('filechooser', { timeout: 5000 });
  await page.locator('#open').click();
  await (await chooser).setFiles(file('cat.bas'));
  await page.waitForTimeout(500);
  check(dialogs.length === 1 && /^confirm: .*not downloaded.*cat\.bas/.test(dialogs[0]) &&
        await canvasPixels(page) === painted,
        `opening over unsaved changes asks first, and no keeps the picture (${dialogs.join(' | ') || 'nothing asked'})`);
  check(await page.locator('#refusal').isHidden(), 'an accepted file takes the refusal away');

  answer = 'accept';
  await page.setInputFiles('#picker', file('cat.bas'));
  check(await showsScreen(page, startScreens['cat.bas']), 'yes starts the editor with the picture, as ulpa-sim --open shows it');
  check(dialogs.length === 2, 'and asked once more');

  // The round trip: saved with its own point size, the same file under its own name.
  const download = page.waitForEvent('download', { timeout: 15000 }).catch(() => null);
  for (const key of ['s', '5', 'Enter']) await page.keyboard.press(key);
  const saved = await download;
  const bytes = saved ? readFileSync(await saved.path()) : Buffer.alloc(0);
  check(saved && saved.suggestedFilename() === 'cat.bas', `the download takes the opened file's name (${saved && saved.suggestedFilename()})`);
  check(Buffer.compare(bytes, pictures['cat.bas']) === 0, `the download is the opened file again (${bytes.length} bytes)`);
  const told = await page.locator('#saved').innerText();
  check(told.startsWith('Saved cat.bas (' + bytes.length + ' bytes)'), `the notice names the opened file ("${told}")`);

  // A file dropped on the page, with nothing left to download: no question.
  check(await drop(page, 'dog picture.bas'), 'the page takes a dragged file');
  check(await showsScreen(page, startScreens['dog picture.bas']), 'a dropped file starts the editor with its picture');
  check(dialogs.length === 2, 'a downloaded picture is left without asking');

  // At the point-size prompt, and after the end.
  await page.keyboard.press('s');
  await page.waitForTimeout(200);
  await drop(page, 'cat.bas');
  check(await showsScreen(page, startScreens['cat.bas']), 'a file dropped while the prompt waits starts the editor with it');
  await page.keyboard.press('Escape');
  await page.locator('#again').waitFor({ state: 'visible', timeout: 5000 });
  await page.setInputFiles('#picker', file('dog picture.bas'));
  check(await showsScreen(page, startScreens['dog picture.bas']) && await page.locator('#notice').isHidden(),
        'after the end, an opened file starts the editor again with it');
  check(await page.evaluate(() => document.activeElement === document.getElementById('screen')),
        'the keys go to the editor again');
  check(errors.length === 0, `no script errors${errors.length ? ': ' + errors.join('; ') : ''}`);
} finally {
  await served.close();
}
done();
