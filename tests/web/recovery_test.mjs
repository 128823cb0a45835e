// The page keeps its picture in the browser's own storage while it differs
// from its last download, in headless Chromium: painted, reloaded and
// restored, the picture has the same cells and is marked unsaved; a closed
// tab and an end with Esc leave it to restore the same way; Start afresh
// forgets it; a download makes it stale, and nothing is offered after it.
//
//   node recovery_test.mjs WEB_DIR WORK_DIR
import { mkdirSync, rmSync } from 'node:fs';
import { resolve } from 'node:path';
import { checks } from './checks.mjs';
import { canvasDump, clickScreen, notice, screenPoint, servedPage, started } from './chromium.mjs';

if (process.argv.length !== 4) {
  console.error('usage: node recovery_test.mjs WEB_DIR WORK_DIR');
  process.exit(2);
}
const [webDir, workDir] = process.argv.slice(2).map((p) => resolve(p));
const { check, done } = checks();
rmSync(workDir, { recursive: true, force: true });
mkdirSync(workDir, { recursive: true });

// The colour index of every cell, from its top-left pixel on the screen.
async function cells(page) {
  const dump = await canvasDump(page);
  let out = '';
  for (let r = 0; r < 44; r++)
    for (let c = 0; c < 64; c++) out += dump[(40 + r * 10) * 640 + c * 10];
  return out;
}

const black = '0'.repeat(64 * 44);

// Strokes in three colours, a line among them; the arrow then rests on the
// palette bar, where it covers no cell.
async function paint(page) {
  const box = await page.evaluate(() => ulpaPage.pictureBox());
  await clickScreen(page, box, 180, 20);  // red
  await clickScreen(page, box, 105, 105);
  await clickScreen(page, box, 60, 20);   // blue
  await page.mouse.move(...screenPoint(box, 55, 245));
  await page.mouse.down();
  for (const x of [65, 75, 85, 95]) await page.mouse.move(...screenPoint(box, x, 245));
  await page.mouse.up();
  await clickScreen(page, box, 420, 20);  // colour 10
  await clickScreen(page, box, 635, 475);
  await page.mouse.move(...screenPoint(box, 620, 20));
  await page.waitForFunction(() => /^\*/.test(document.title), null, { timeout: 5000 });
  return cells(page);
}

async function offer(page) {
  return page.evaluate(() => {
    const line = document.getElementById('recovered');
    return line.hidden ? '' : line.innerText;
  });
}
const stored = (page) => page.evaluate(() => localStorage.getItem('ulpa.recovery'));
const offerText = /^The picture ulpa\.bas from \d\d:\d\d was not downloaded\.\s*Restore\s*Start afresh$/;

// Restore: the editor starts again on the picture, marked unsaved.
async function restore(page) {
  await page.locator('#restore').click();
  await page.waitForFunction(() => document.title === '*ulpa.bas \u2014 ulpa', null, { timeout: 5000 })
    .catch(() => {});
  const box = await page.evaluate(() => ulpaPage.pictureBox());
  await page.mouse.move(...screenPoint(box, 620, 20));
  await page.waitForTimeout(200);
  return { title: await page.title(), cells: await cells(page) };
}

const served = await servedPage(webDir);
const { errors } = served;
// A context of its own, where a second tab shares the first one's storage.
const context = await served.browser.newContext({ viewport: { width: 1400, height: 1100 }, acceptDownloads: true });
const opened = async () => {
  const p = await context.newPage();
  p.on('dialog', (d) => d.accept());  // the question before a reload or a restore
  p.on('pageerror', (e) => errors.push(e.message));
  return p;
};
const page = await opened();
try {
  await page.goto(served.server.url);
  await started(page);
  check(await offer(page) === '', 'a first visit offers nothing');
  const painted = await paint(page);
  check(painted !== black, 'the strokes are on the screen');
  check(JSON.parse(await stored(page) || '{}').name === 'ulpa.bas', 'the strokes are kept in the browser\'s storage');

  // A reload: the editor starts afresh, and the line offers the picture.
  await page.reload();
  await started(page);
  check(offerText.test(await offer(page)), `after a reload the line offers the picture ("${await offer(page)}")`);
  check(await cells(page) === black, 'the editor itself starts black');
  const box = await page.evaluate(() => ulpaPage.pictureBox());
  const line = await page.locator('#recovered').boundingBox();
  check(line && line.y + line.height <= box.y, 'the line is above the picture');
  let back = await restore(page);
  check(back.cells === painted, 'restored after the reload, the picture has the same cells');
  check(back.title === '*ulpa.bas \u2014 ulpa', `and is marked unsaved ("${back.title}")`);
  check(await offer(page) === '', 'the line is gone once the picture is restored');

  // A closed tab: a new one in the same browser offers it too.
  await page.close({ runBeforeUnload: false });
  const second = await opened();
  await second.goto(served.server.url);
  await started(second);
  check(offerText.test(await offer(second)), 'after a closed tab a new one offers the picture');
  back = await restore(second);
  check(back.cells === painted, 'restored after a closed tab, the picture has the same cells');

  // An end with Esc keeps it, and the line offers it at once.
  const more = await (async () => {
    const b = await second.evaluate(() => ulpaPage.pictureBox());
    await clickScreen(second, b, 300, 20);  // colour 7
    await clickScreen(second, b, 305, 305);
    await second.mouse.move(...screenPoint(b, 620, 20));
    await second.waitForTimeout(200);
    return cells(second);
  })();
  await second.keyboard.press('Escape');
  await notice(second);
  check(offerText.test(await offer(second)), 'an end with Esc offers the picture at once');
  back = await restore(second);
  check(back.cells === more && more !== painted, 'restored after Esc, the picture has the same cells, the last stroke too');

  // A download makes it stale: nothing is offered after it.
  const download = second.waitForEvent('download', { timeout: 10000 });
  for (const key of ['s', '5', 'Enter']) await second.keyboard.press(key);
  await download;
  await second.waitForFunction(() => !/^\*/.test(document.title), null, { timeout: 5000 }).catch(() => {});
  check(await stored(second) === null, 'a download removes what was kept');
  await second.reload();
  await started(second);
  check(await offer(second) === '', 'after a download a reload offers nothing');

  // Start afresh forgets it.
  await paint(second);
  await second.reload();
  await started(second);
  check(offerText.test(await offer(second)), 'painted again and reloaded, the line offers it');
  await second.locator('#afresh').click();
  check(await offer(second) === '' && await stored(second) === null, 'Start afresh forgets the picture');
  check(await cells(second) === black, 'and the editor goes on as it started');
  await second.reload();
  await started(second);
  check(await offer(second) === '', 'after Start afresh a reload offers nothing');
  check(errors.length === 0, `no page errors${errors.length ? ': ' + errors.join('; ') : ''}`);
} finally {
  await served.close();
}
done();
