// The page's "Undo (Ctrl+Z)" box, in headless Chromium: the option --undo,
// described by its help line; off at first, when
// Ctrl+Z changes nothing; checked, the editor starts again (after asking, as
// the picture has changes) and Ctrl+Z, Ctrl+Shift+Z and Ctrl+Y undo and redo;
// a refused question leaves the box and the picture as they were. Each
// session, saved as a script, says whether it had undo and replays in
// ulpa-sim to the canvas.
//
//   node undo_test.mjs WEB_DIR ULPA_SIM WORK_DIR
import { spawnSync } from 'node:child_process';
import { mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { checks } from './checks.mjs';
import { clickScreen, screenPoint, servedPage, settledDump as canvasDump, started } from './chromium.mjs';

if (process.argv.length !== 5) {
  console.error('usage: node undo_test.mjs WEB_DIR ULPA_SIM WORK_DIR');
  process.exit(2);
}
const [webDir, simBinary, workDir] = process.argv.slice(2).map((p) => resolve(p));
const { check, done } = checks();
rmSync(workDir, { recursive: true, force: true });
mkdirSync(workDir, { recursive: true });

const at = (dump, x, y) => dump[y * 640 + x];

const click = clickScreen;

async function saveSession(page) {
  const download = page.waitForEvent('download', { timeout: 10000 });
  await page.locator('#record').click();
  return readFileSync(await (await download).path(), 'latin1');
}

// Ends the editor, saves its session and replays it: the replay's final screen.
async function endAndReplay(page, name) {
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => !document.getElementById('notice').hidden, null, { timeout: 5000 });
  const text = await saveSession(page);
  const dir = join(workDir, name);
  mkdirSync(dir);
  writeFileSync(join(dir, 'session.txt'), text, 'latin1');
  const run = spawnSync(simBinary, ['--final-dump', 'final.txt', 'session.txt'], { cwd: dir });
  let final = null;
  try { final = readFileSync(join(dir, 'final.txt'), 'latin1').replace(/\n/g, ''); } catch {}
  return { text, status: run.status, stderr: run.stderr.toString(), final };
}

const served = await servedPage(webDir);
const { page, errors } = served;
const dialogs = [];
let answer = true;
page.on('dialog', (d) => { dialogs.push(d.message()); answer ? d.accept() : d.dismiss(); });
try {
  await page.goto(served.server.url);
  await started(page);
  let box = await page.evaluate(() => ulpaPage.pictureBox());
  check(!(await page.locator('#undo').isChecked()), 'the box is off when the page loads');
  // The box is the option --undo: described by its help line, word for word
  // as ulpa-sim --help gives it.
  const help = spawnSync(simBinary, ['--help']).stdout.toString();
  const line = help.match(/^  --undo +([^\n]*(?:\n {6,}[^\n]*)*)/m);
  const words = line ? line[1].replace(/\s+/g, ' ').trim() : '(no --undo in the help)';
  const described = await page.locator('#undo').getAttribute('aria-description');
  check(described === words && (await page.locator('#undo-option').getAttribute('title')).startsWith(words),
        `the box is described by the option's help line ("${described}")`);

  // Without undo: Ctrl+Z is nothing to the editor.
  await click(page, box, 165, 20);    // colour 4
  await click(page, box, 100, 100);
  await page.mouse.move(...screenPoint(box, 320, 240));
  await page.keyboard.press('Control+z');
  const plain = await canvasDump(page);
  check(at(plain, 102, 102) === '4', 'without undo, Ctrl+Z leaves the cell painted');

  // Checked, with changes on the screen: asked, then a fresh editor.
  await page.locator('#undo').check();
  await page.waitForTimeout(300);
  check(dialogs.length === 1 && /with undo/.test(dialogs[0]), `the box asks first (${JSON.stringify(dialogs)})`);
  const fresh = await canvasDump(page);
  check(at(fresh, 102, 102) === '0', 'the editor started again, with a black canvas');
  check(await page.evaluate(() => document.activeElement === document.getElementById('screen')),
        'the keys go to the editor again');

  box = await page.evaluate(() => ulpaPage.pictureBox());
  await click(page, box, 165, 20);    // colour 4
  await click(page, box, 100, 100);
  await click(page, box, 405, 20);    // colour 10
  await click(page, box, 200, 200);
  await page.mouse.move(...screenPoint(box, 320, 240));
  await page.keyboard.press('Control+z');
  const one = await canvasDump(page);
  check(at(one, 202, 202) === '0' && at(one, 102, 102) === '4', 'Ctrl+Z takes the last stroke off');
  await page.keyboard.press('Control+Shift+Z');
  const two = await canvasDump(page);
  check(at(two, 102, 102) === '0', 'Ctrl+Shift+Z is Ctrl+Z: the stroke before goes too');
  await page.keyboard.press('Control+y');
  const back = await canvasDump(page);
  check(at(back, 102, 102) === '4' && at(back, 202, 202) === '0', 'Ctrl+Y paints it again');
  check(at(back, 300, 3) === 'a', 'the current colour stays the last one picked');

  // Unchecked, the question refused: nothing changes.
  answer = false;
  await page.locator('#undo').click();
  await page.waitForTimeout(300);
  check(dialogs.length === 2 && /without undo/.test(dialogs[1]), 'unchecking asks too');
  check(await page.locator('#undo').isChecked(), 'refused, the box stays checked');
  check((await canvasDump(page)) === back, 'and the picture stays as it was');
  await page.keyboard.press('Control+z');
  check(at(await canvasDump(page), 102, 102) === '0', 'and undo still works');

  const withUndo = await endAndReplay(page, 'undo');
  check(withUndo.text.split('\n')[1] === 'undo', `the session says undo in its header (${JSON.stringify(withUndo.text.split('\n')[1])})`);
  check(withUndo.status === 0, `it replays in ulpa-sim (status ${withUndo.status}${withUndo.stderr ? ': ' + withUndo.stderr.trim() : ''})`);
  check(withUndo.final !== null && at(withUndo.final, 102, 102) === '0' && at(withUndo.final, 202, 202) === '0',
        'the replay undoes as the page did');

  // Unchecked after the end: the next start has no undo, and asks nothing.
  answer = true;
  await page.locator('#undo').uncheck();
  await page.locator('#again').click();
  await page.waitForFunction(() => document.getElementById('notice').hidden, null, { timeout: 5000 });
  await page.waitForTimeout(300);
  check(dialogs.length === 2, 'nothing to lose after the end: no question');
  box = await page.evaluate(() => ulpaPage.pictureBox());
  await click(page, box, 165, 20);
  await click(page, box, 100, 100);
  await page.mouse.move(...screenPoint(box, 320, 240));
  await page.keyboard.press('Control+z');
  check(at(await canvasDump(page), 102, 102) === '4', 'unchecked, Ctrl+Z is nothing again');
  const without = await endAndReplay(page, 'plain');
  check(!without.text.split('\n').includes('undo') && without.status === 0 &&
        without.final !== null && at(without.final, 102, 102) === '4',
        'a session without undo says nothing of it and replays without');
  check(errors.length === 0, `no page errors${errors.length ? ': ' + errors.join('; ') : ''}`);
} finally {
  await served.close();
}
done();
