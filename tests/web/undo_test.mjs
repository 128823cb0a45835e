// The page's Undo switch, in headless Chromium: the option --undo,
// described by its help line; off at first, when Ctrl+Z changes nothing;
// switched on, the editor starts again on the same picture, its changes kept
// and nothing asked, and Ctrl+Z, Ctrl+Shift+Z and Ctrl+Y undo and redo the
// strokes since; switched off, the picture stays again. Each session, saved
// as a script, says whether it had undo and replays in ulpa-sim to the canvas.
//
//   node undo_test.mjs WEB_DIR ULPA_SIM WORK_DIR
import { spawnSync } from 'node:child_process';
import { mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { checks } from './checks.mjs';
import { clickScreen, openServed, screenPoint, servedPage, settledDump as canvasDump } from './chromium.mjs';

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

const served = await servedPage(webDir, { acceptDialogs: true });
const { page, errors, dialogs } = served;
try {
  let box = await openServed(served);
  const undo = page.locator('#undo');
  const isOn = async () => await undo.getAttribute('aria-pressed') === 'true';
  // Switches undo, and waits for the editor to start again when it runs.
  const toggle = async (running = true) => {
    const starts = await page.evaluate(() => ulpaStats.starts);
    await undo.click();
    if (running) await page.waitForFunction((n) => ulpaStats.starts > n, starts, { timeout: 5000 }).catch(() => {});
    await page.waitForTimeout(200);
    box = await page.evaluate(() => ulpaPage.pictureBox());
  };
  check(!(await isOn()), 'the switch is off when the page loads');
  // The switch is the option --undo: described by its help line, word for
  // word as ulpa-sim --help gives it.
  const help = spawnSync(simBinary, ['--help']).stdout.toString();
  const line = help.match(/^  --undo +([^\n]*(?:\n {6,}[^\n]*)*)/m);
  const words = line ? line[1].replace(/\s+/g, ' ').trim() : '(no --undo in the help)';
  const described = await undo.getAttribute('aria-description');
  check(described === words && (await undo.getAttribute('title')).startsWith(words),
        `the switch is described by the option's help line ("${described}")`);

  // Without undo: Ctrl+Z is nothing to the editor.
  await click(page, box, 165, 20);    // colour 4
  await click(page, box, 100, 100);
  await page.mouse.move(...screenPoint(box, 320, 240));
  await page.keyboard.press('Control+z');
  const plain = await canvasDump(page);
  check(at(plain, 102, 102) === '4', 'without undo, Ctrl+Z leaves the cell painted');

  // Switched on, with changes on the screen: the editor starts again on the
  // same picture, still marked as changed, and nothing is asked.
  await toggle();
  const kept = await canvasDump(page);
  check(await isOn() && dialogs.length === 0 && at(kept, 102, 102) === '4' && (await page.title()).startsWith('*'),
        `switched on, the editor starts again on the picture, its changes kept, nothing asked (${dialogs.join() || 'no question'}; "${await page.title()}")`);
  check(await page.evaluate(() => document.activeElement === document.getElementById('screen')),
        'the keys go to the editor again');

  // Two strokes, each on its own cell: colour 4 at `first`, colour 10 at
  // (200, 200); then the arrow off them, and one Ctrl+Z.
  const twoStrokesAndUndo = async (first) => {
    await click(page, box, 165, 20);    // colour 4
    await click(page, box, ...first);
    await click(page, box, 405, 20);    // colour 10
    await click(page, box, 200, 200);
    await page.mouse.move(...screenPoint(box, 320, 240));
    await page.keyboard.press('Control+z');
  };
  await twoStrokesAndUndo([150, 150]);
  const one = await canvasDump(page);
  check(at(one, 202, 202) === '0' && at(one, 152, 152) === '4', 'Ctrl+Z takes the last stroke off');
  await page.keyboard.press('Control+Shift+Z');
  const two = await canvasDump(page);
  check(at(two, 152, 152) === '0' && at(two, 102, 102) === '4',
        'Ctrl+Shift+Z is Ctrl+Z: the stroke before goes too, and the picture from before the switch stays');
  await page.keyboard.press('Control+y');
  const back = await canvasDump(page);
  check(at(back, 152, 152) === '4' && at(back, 202, 202) === '0', 'Ctrl+Y paints it again');
  check(at(back, 300, 3) === 'a', 'the current colour stays the last one picked');

  // Switched off: the picture stays once more, and Ctrl+Z is nothing again.
  await toggle();
  const off = await canvasDump(page);
  check(!(await isOn()) && dialogs.length === 0 && at(off, 152, 152) === '4' && at(off, 102, 102) === '4',
        'switched off, the editor starts again on the same picture, nothing asked');
  await page.mouse.move(...screenPoint(box, 320, 240));
  await page.keyboard.press('Control+z');
  check(at(await canvasDump(page), 152, 152) === '4', 'and Ctrl+Z is nothing again');

  // A blank picture with undo, for a session that replays from its start.
  await page.locator('#new').click();
  await page.waitForFunction(() => document.title === 'ulpa.bas \u2014 ulpa', null, { timeout: 5000 }).catch(() => {});
  check(dialogs.length === 1 && /not downloaded/.test(dialogs[0]), `New asks first (${dialogs.join(' | ')})`);
  await toggle();
  await twoStrokesAndUndo([100, 100]);
  await page.keyboard.press('Control+z');
  const undone = await canvasDump(page);
  check(at(undone, 102, 102) === '0' && at(undone, 202, 202) === '0', 'on the blank picture, two Ctrl+Z take both strokes off');

  const withUndo = await endAndReplay(page, 'undo');
  check(withUndo.text.split('\n')[1] === 'undo', `the session says undo in its header (${JSON.stringify(withUndo.text.split('\n')[1])})`);
  check(withUndo.status === 0, `it replays in ulpa-sim (status ${withUndo.status}${withUndo.stderr ? ': ' + withUndo.stderr.trim() : ''})`);
  check(withUndo.final !== null && at(withUndo.final, 102, 102) === '0' && at(withUndo.final, 202, 202) === '0',
        'the replay undoes as the page did');

  // Switched off after the end: the next start has no undo, and asks nothing.
  await toggle(false);
  await page.locator('#again').click();
  await page.waitForFunction(() => document.getElementById('notice').hidden, null, { timeout: 5000 });
  await page.waitForTimeout(300);
  check(dialogs.length === 1 && !(await isOn()), 'nothing to lose after the end: no question');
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
