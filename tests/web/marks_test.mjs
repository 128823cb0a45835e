// The page's tab title, in headless Chromium: it names the file the editor
// saves, shows the unsaved mark after a stroke and drops it after a save;
// painted back as saved, the picture has nothing to lose; starting again
// with undo asks nothing. Then, with undo, the session of
// tests/data/marks/undo.txt step by step, the mark after each as it says:
// the window plays the same session (tests/window/title_test.sh marks).
//
//   node marks_test.mjs WEB_DIR WORK_DIR
import { mkdirSync, readFileSync, rmSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { checks } from './checks.mjs';
import { clickScreen, openServed, screenPoint, servedPage, titleBecomes } from './chromium.mjs';

if (process.argv.length !== 4) {
  console.error('usage: node marks_test.mjs WEB_DIR WORK_DIR');
  process.exit(2);
}
const [webDir, workDir] = process.argv.slice(2).map((p) => resolve(p));
const marksFile = join(dirname(fileURLToPath(import.meta.url)), '..', 'data', 'marks', 'undo.txt');
const { check, done } = checks();
rmSync(workDir, { recursive: true, force: true });
mkdirSync(workDir, { recursive: true });

const title = (mark) => new RegExp('^' + (mark ? '\\*' : '') + 'ulpa\\.bas( \u2014 saved \\d\\d:\\d\\d, point size 5)? \u2014 ulpa$');

const click = clickScreen;

// S, 5, Enter: the editor asks for the point size and saves, which the page
// offers as a download.
async function save(page) {
  const download = page.waitForEvent('download', { timeout: 10000 });
  for (const key of ['s', '5', 'Enter']) await page.keyboard.press(key);
  return download;
}

const served = await servedPage(webDir, { acceptDialogs: true });
const { page, errors, dialogs } = served;
try {
  let box = await openServed(served);
  let shown = await titleBecomes(page, /^ulpa\.bas \u2014 ulpa$/);
  check(shown === 'ulpa.bas \u2014 ulpa', `the tab names the file, unmarked at the start ("${shown}")`);

  await click(page, box, 105, 105);
  await page.mouse.move(...screenPoint(box, 300, 300));
  shown = await titleBecomes(page, /^\*/);
  check(shown === '*ulpa.bas \u2014 ulpa', `a stroke marks it ("${shown}")`);
  const saved = await save(page);
  shown = await titleBecomes(page, title(false));
  check(saved && title(false).test(shown) && / saved /.test(shown), `the save drops the mark and says when ("${shown}")`);
  check(/^Saved ulpa\.bas \(\d+ bytes\) with the point size 5 to the browser's downloads at \d\d:\d\d\.$/.test(await page.locator('#saved').innerText()),
        'the notice under the picture is the session\'s');

  // Red over the saved cell, then white again: marked, then back as saved.
  await click(page, box, 165, 20);
  await click(page, box, 105, 105);
  shown = await titleBecomes(page, /^\*/);
  check(title(true).test(shown), `painted over after the save, marked again ("${shown}")`);
  await click(page, box, 625, 20);
  await click(page, box, 105, 105);
  shown = await titleBecomes(page, title(false));
  check(title(false).test(shown), `painted back as saved, unmarked ("${shown}")`);
  // Undo on starts the editor again on the same picture: nothing is asked.
  await page.locator('#undo').click();
  await page.waitForTimeout(300);
  check(dialogs.length === 0, `the Undo switch asks nothing (${dialogs.join(' | ') || 'nothing asked'})`);
  // The shared session starts on a blank picture.
  await page.locator('#new').click();
  await page.waitForTimeout(300);
  shown = await titleBecomes(page, /^ulpa\.bas \u2014 ulpa$/);
  check(shown === 'ulpa.bas \u2014 ulpa', `a new start is a new session, unmarked and unsaved ("${shown}")`);
  box = await page.evaluate(() => ulpaPage.pictureBox());
  await page.mouse.move(...screenPoint(box, 320, 240));
  const steps = readFileSync(marksFile, 'utf8').split('\n').filter((l) => l.trim() && !l.startsWith('#'));
  let n = 0, wrong = 0;
  for (const line of steps) {
    const [mark, step, x, y] = line.trim().split(/\s+/);
    n++;
    if (step === 'paint') await click(page, box, Number(x), Number(y));
    else if (step === 'move') await page.mouse.move(...screenPoint(box, Number(x), Number(y)));
    else if (step === 'undo') await page.keyboard.press('Control+z');
    else if (step === 'redo') await page.keyboard.press('Control+y');
    else if (step === 'save') await save(page);
    else throw new Error(`unknown step '${step}' in ${marksFile}`);
    const want = title(mark === '*');
    shown = await titleBecomes(page, want);
    // A mark that comes late is as wrong as one that never comes.
    await page.waitForTimeout(300);
    const later = await page.evaluate(() => document.title);
    if (!want.test(shown) || !want.test(later)) {
      wrong++;
      check(false, `step ${n} (${line.trim()}): the title is "${shown}", then "${later}"`);
    }
  }
  check(n > 0 && wrong === 0, `the page gives the mark of each of the ${n} steps of the shared session`);
  check(errors.length === 0, `no page errors${errors.length ? ': ' + errors.join('; ') : ''}`);
} finally {
  await served.close();
}
done();
