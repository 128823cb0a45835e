// A session recorded on the page, in headless Chromium, replayed by ulpa-sim:
// picks from the palette bar and the picture, paint by click and drag, a
// rejected answer at the prompt, an export, Esc; then Save session. The
// replay must end on the canvas's last screen pixel for pixel and write the
// downloaded ulpa.bas byte for byte. A session saved half-way replays to the
// canvas as it was then; one on an opened picture names it.
//
//   node record_test.mjs WEB_DIR ULPA_SIM WORK_DIR
import { spawnSync } from 'node:child_process';
import { copyFileSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { checks } from './checks.mjs';
import { screenPoint, servedPage, settledDump as settled } from './chromium.mjs';

if (process.argv.length !== 5) {
  console.error('usage: node record_test.mjs WEB_DIR ULPA_SIM WORK_DIR');
  process.exit(2);
}
const [webDir, simBinary, workDir] = process.argv.slice(2).map((p) => resolve(p));
const { check, done } = checks();
rmSync(workDir, { recursive: true, force: true });
mkdirSync(workDir, { recursive: true });

async function saveSession(page) {
  const download = page.waitForEvent('download', { timeout: 10000 });
  await page.locator('#record').click();
  const file = await download;
  return { name: file.suggestedFilename(), text: readFileSync(await file.path(), 'latin1') };
}

// Runs ulpa-sim on `script` in `dir` (with the files it needs there): its
// status, what it wrote, and its final screen.
function replay(dir, script) {
  writeFileSync(join(dir, 'session.txt'), script, 'latin1');
  const run = spawnSync(simBinary, ['--final-dump', 'final.txt', 'session.txt'], { cwd: dir });
  const read = (name) => { try { return readFileSync(join(dir, name), 'latin1').replace(/\n/g, ''); } catch { return null; } };
  return { status: run.status, stdout: run.stdout.toString('latin1'), stderr: run.stderr.toString(), read };
}

async function press(page, box, [x, y, b], held) {
  await page.mouse.move(...screenPoint(box, x, y));
  if (b !== held) {
    if (b) await page.mouse.down({ button: b === 2 ? 'right' : 'left' });
    else await page.mouse.up({ button: held === 2 ? 'right' : 'left' });
  }
  return b;
}

const drag = [];
for (let x = 50; x <= 250; x += 10) drag.push([x, 200 + (x % 30), 1]);
const MOUSE = [
  [165, 20, 0], [165, 20, 1], [165, 20, 0],                  // colour 4 from the palette bar
  [100, 100, 0], [100, 100, 1], [110, 100, 1], [110, 100, 0], // two cells
  [405, 20, 0], [405, 20, 1], [405, 20, 0],                  // colour 10
  [50, 200, 0], ...drag, [250, 200, 0],                      // a drag
  [105, 105, 0], [105, 105, 2], [105, 105, 0],               // colour 4 picked from the picture
  [300, 250, 0], [300, 250, 1], [300, 250, 0],
];

const served = await servedPage(webDir);
const { page, errors } = served;
try {
  await page.goto(served.server.url);
  await page.waitForFunction(() => window.ulpaStats && window.ulpaStats.presents > 0, null, { timeout: 15000 });
  const box = await page.evaluate(() => ulpaPage.pictureBox());
  let held = 0;
  for (const m of MOUSE.slice(0, 11)) held = await press(page, box, m, held);

  // Half-way: what was saved replays to the canvas as it is now, and then
  // runs out (status 3).
  const now = await settled(page);
  const half = await saveSession(page);
  mkdirSync(join(workDir, 'half'));
  const h = replay(join(workDir, 'half'), half.text + 'dump now.txt\n');
  check(half.name === 'ulpa-session.txt' && /^# recorded by the ulpa page \d/.test(half.text),
        `the session downloads as ${half.name}, its first line naming what recorded it`);
  check(h.status === 3 && h.read('now.txt') === now,
        `a session saved half-way replays to the canvas as it was then (status ${h.status}${h.stderr ? ': ' + h.stderr.trim() : ''})`);
  check(await page.evaluate(() => document.activeElement === document.getElementById('screen')),
        'after Save session the keys go to the editor again');

  for (const m of MOUSE.slice(11)) held = await press(page, box, m, held);
  await page.mouse.move(...screenPoint(box, 320, 240));
  await page.keyboard.press('s');
  await page.waitForTimeout(300);
  await page.keyboard.type('x5');
  await page.keyboard.press('Enter');  // rejected: Redo from start
  await page.waitForTimeout(200);
  const exported = page.waitForEvent('download', { timeout: 10000 });
  await page.keyboard.type('5');
  await page.keyboard.press('Enter');
  const picture = readFileSync(await (await exported).path());
  await page.mouse.move(...screenPoint(box, 450, 351));
  const last = await settled(page);
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => !document.getElementById('notice').hidden, null, { timeout: 5000 });
  const whole = await saveSession(page);

  mkdirSync(join(workDir, 'whole'));
  const w = replay(join(workDir, 'whole'), whole.text);
  check(w.status === 0, `the whole session replays to its end (status ${w.status}${w.stderr ? ': ' + w.stderr.trim() : ''})`);
  check(/Redo from start/.test(w.stdout), 'the replay rejects the first answer as the page did');
  check(w.read('final.txt') === last, 'the replay ends on the canvas\'s last screen, pixel for pixel');
  const replayed = (() => { try { return readFileSync(join(workDir, 'whole', 'ulpa.bas')); } catch { return Buffer.alloc(0); } })();
  check(picture.length > 0 && Buffer.compare(picture, replayed) === 0,
        `the replay writes the downloaded ulpa.bas byte for byte (${picture.length} and ${replayed.length} bytes)`);

  // An opened picture: the recording names it, and the replay on a copy of
  // it as it was ends on the same screen.
  await page.locator('#again').click();
  mkdirSync(join(workDir, 'opened'));
  const name = 'my cat.bas';
  copyFileSync(join(workDir, 'whole', 'ulpa.bas'), join(workDir, 'opened', name));
  await page.locator('#picker').setInputFiles({ name, mimeType: 'application/octet-stream', buffer: picture });
  await page.waitForTimeout(500);
  for (const m of [[200, 300, 0], [200, 300, 1], [260, 330, 1], [260, 330, 0], [10, 10, 0]]) held = await press(page, box, m, held);
  const openedScreen = await settled(page);
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => !document.getElementById('notice').hidden, null, { timeout: 5000 });
  const opened = await saveSession(page);
  const o = replay(join(workDir, 'opened'), opened.text);
  check(opened.text.split('\n')[1] === `open ${name}`, `the recording opens ${name} first (${JSON.stringify(opened.text.split('\n')[1])})`);
  check(o.status === 0 && o.read('final.txt') === openedScreen,
        `the session on the opened picture replays to the same screen (status ${o.status}${o.stderr ? ': ' + o.stderr.trim() : ''})`);
  check(errors.length === 0, `no page errors${errors.length ? ': ' + errors.join('; ') : ''}`);
} finally {
  await served.close();
}
done();
