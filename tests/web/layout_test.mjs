// The page as a newcomer meets it, in headless Chromium, on two desktops and
// on a phone held upright and on its side (touch, device pixel ratio 3): the
// picture as large as the room lets it be and sharp; a heading that says what
// the page is; every control inside the window, also while the save question
// and its pad show; the save question in the page's own letters with its
// meaning; the first tap on a phone painting
// where it touched; the Undo switch on and off with the picture and its
// changes kept; New, asking first; the grid on and off, the screen's pixels
// and the PNG as they were.
//
//   node layout_test.mjs WEB_DIR
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { checks } from './checks.mjs';
import { clickScreen, crispPicture, devicePicture, screenPoint, screenshotLines, servedPage, started } from './chromium.mjs';

if (process.argv.length !== 3) {
  console.error('usage: node layout_test.mjs WEB_DIR');
  process.exit(2);
}
const webDir = resolve(process.argv[2]);
const { check, done } = checks();

const PHONE = { deviceScaleFactor: 3, isMobile: true, hasTouch: true };
// Each window, and the picture it must show in device pixels: exactly, or at
// least `least` times 640 x 480.
const VIEWS = [
  { name: 'desktop 1280 x 800', options: { viewport: { width: 1280, height: 800 } }, least: 1.4 },
  { name: 'desktop 1920 x 1080', options: { viewport: { width: 1920, height: 1080 } }, picture: [1280, 960] },
  { name: 'phone upright', options: { viewport: { width: 390, height: 844 }, ...PHONE }, picture: [1122, 841] },
  { name: 'phone on its side', options: { viewport: { width: 844, height: 390 }, ...PHONE }, picture: [1280, 960] },
];
const QUESTION = 'Pisteen koko ulpaa avatessa (1-10):';
const CELL = [105, 105];  // a screen pixel in the cell (10, 6)

const served = await servedPage(webDir);
try {
  let desktopScale = 0;
  for (const view of VIEWS) {
    const context = await served.browser.newContext({ ...view.options, acceptDownloads: true });
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    const dialogs = [];
    let answer = false;
    page.on('dialog', (d) => { dialogs.push(d.message()); (answer ? d.accept() : d.dismiss()).catch(() => {}); });
    const { width, height } = view.options.viewport;
    const touch = !!view.options.hasTouch;
    const what = view.name;
    // Each display frame from the page's start: how many frames the program
    // had put on the canvas, whether the help's words could be read, where
    // the picture was.
    await page.addInitScript(() => {
      window.seenFrames = [];
      const each = () => {
        const words = document.querySelector('#tools-help p');
        const presents = window.ulpaStats ? window.ulpaStats.presents : 0;
        window.seenFrames.push({ presents, words: !!words && words.checkVisibility(),
                                 box: presents ? JSON.stringify(window.ulpaPage.pictureBox()) : '' });
        if (window.seenFrames.length < 300) requestAnimationFrame(each);
      };
      requestAnimationFrame(each);
    });
    try {
      await page.goto(served.server.url);
      await started(page);
      await page.waitForTimeout(200);

      // The help's words may come after the first picture, within two frames,
      // and nothing moves the picture when they come.
      const seen = await page.evaluate(() => window.seenFrames);
      const first = seen.findIndex((f) => f.presents > 0), read = seen.findIndex((f) => f.words);
      const moved = seen.filter((f) => f.box && f.box !== seen[first].box).length;
      check(first >= 0 && moved === 0 && (touch ? true : read >= 0 && read <= first + 2),
            `${what}: ${touch ? 'the help folded' : `the help readable ${read - first} frames after the first picture`}, the picture never moved (${moved} frames elsewhere)`);

      // The picture's size and sharpness.
      const p = await devicePicture(page);
      const sized = view.picture ? p.width === view.picture[0] && p.height === view.picture[1]
                                 : p.box.width >= view.least * 640 && p.box.height >= view.least * 480;
      check(sized && p.box.x >= 0 && p.box.y >= 0 && p.box.x + p.box.width <= width && p.box.y + p.box.height <= height,
            `${what}: the picture is ${p.width} x ${p.height} device pixels (${view.picture ? view.picture.join(' x ') : `at least ${view.least}x`} wanted), wholly in the window`);
      if (view.name === 'desktop 1280 x 800') desktopScale = p.scale;
      if (view.name === 'desktop 1920 x 1080')
        check(p.scale > desktopScale, `${what}: larger than at 1280 x 800 (${p.scale} against ${desktopScale})`);
      await crispPicture(page, what, check, { nearest: true });

      // What the page is, and every control in the window.
      const heading = await page.locator('h1').innerText();
      const about = await page.locator('#head p').innerText();
      check(heading === 'ulpa' && /pixel picture editor/.test(about) && await page.locator('#head').isVisible(),
            `${what}: a heading and a line on what the page is ("${heading}: ${about}")`);
      const outside = async () => page.evaluate(({ touch }) => {
        const wrong = [];
        for (const b of document.querySelectorAll('button, input')) {
          if (b.offsetParent === null) continue;  // not shown
          const r = b.getBoundingClientRect();
          if (r.left < 0 || r.top < 0 || r.right > innerWidth || r.bottom > innerHeight ||
              (touch && (r.width < 44 || r.height < 44)))
            wrong.push(`${b.id || b.textContent} at ${Math.round(r.left)},${Math.round(r.top)} ${Math.round(r.width)}x${Math.round(r.height)}`);
        }
        return wrong;
      }, { touch });
      const scrolling = () => page.evaluate(() => document.documentElement.scrollHeight > innerHeight ||
                                                  document.documentElement.scrollWidth > innerWidth);
      const scrolls = await scrolling();
      let wrong = await outside();
      check(wrong.length === 0 && !scrolls,
            `${what}: every control inside the window${touch ? ', a fingertip large' : ''}, nothing to scroll${wrong.length ? ' (' + wrong.join('; ') + ')' : ''}`);
      // The help: shown beside a keyboard, folded under the touch controls.
      const helpShown = await page.locator('#help-text').isVisible();
      await page.locator('#help-switch').click();
      check(helpShown === !touch && await page.locator('#help-text').isVisible() === touch &&
            await page.locator('#help-switch').getAttribute('aria-expanded') === String(touch),
            `${what}: the help ${touch ? 'folded, and Help unfolds it' : 'shown, and Help folds it'}`);
      await page.locator('#help-switch').click();

      // Paint a cell: on a phone the first tap puts the arrow there and paints.
      const box = p.box;
      const cellColour = () => page.evaluate(([x, y]) => Array.from(ulpaPage.screen().getContext('2d').getImageData(x - 5, y - 5, 10, 1).data.slice(0, 4)).join(), CELL);
      const blank = await cellColour();
      if (touch) await page.touchscreen.tap(...screenPoint(box, ...CELL));
      else await clickScreen(page, box, ...CELL);
      await page.waitForFunction((b) => Array.from(ulpaPage.screen().getContext('2d').getImageData(100, 100, 10, 1).data.slice(0, 4)).join() !== b,
                                 blank, { timeout: 5000 }).catch(() => {});
      const painted = await cellColour();
      check(painted !== blank, `${what}: ${touch ? 'the first tap on the picture paints the cell it touched' : 'a click paints'} (${blank} to ${painted})`);
      const marked = () => page.waitForFunction(() => document.title.startsWith('*'), null, { timeout: 5000 }).then(() => true, () => false);
      check(await marked(), `${what}: the picture has changes (${await page.title()})`);

      // Undo on and off: the editor starts again, on the same picture, its
      // changes still changes; nothing asked.
      for (const on of [true, false]) {
        const starts = await page.evaluate(() => ulpaStats.starts);
        await page.locator('#undo').click();
        await page.waitForFunction((n) => ulpaStats.starts > n && ulpaStats.presents > 0, starts, { timeout: 5000 }).catch(() => {});
        await page.waitForTimeout(200);
        const pressed = await page.locator('#undo').getAttribute('aria-pressed');
        check(pressed === String(on) && await page.evaluate(() => ulpaStats.starts) > starts && await cellColour() === painted &&
              await marked() && dialogs.length === 0,
              `${what}: Undo switched ${on ? 'on' : 'off'} (aria-pressed ${pressed}) starts the editor again with the picture and its changes kept, asking nothing (${dialogs.join() || 'no question'})`);
      }
      check(await page.locator('#history').isVisible() === false, `${what}: with undo off, no Take back and Redo`);

      // The save question, in the page's letters, with its meaning; above the
      // pad. Asked twice: the second time the first save's notice shows, and
      // a refused file's line.
      const q = page.locator('#question');
      for (const again of [false, true]) {
        const when = again ? 'asked again after a save and a refused file' : 'asked';
        if (again) {
          await page.setInputFiles('#picker', { name: 'notes.bas', mimeType: 'text/plain', buffer: Buffer.from('not a picture') });
          await page.locator('#refusal').waitFor({ state: 'visible', timeout: 5000 }).catch(() => {});
        }
        if (touch) await page.locator('#save').tap();
        else await page.keyboard.press('s');
        await q.waitFor({ state: 'visible', timeout: 5000 }).catch(() => {});
        const text = await q.innerText().catch(() => '');
        const fontSize = await page.evaluate(() => Math.min(...[...document.querySelectorAll('#question, #question *')]
          .map((e) => parseFloat(getComputedStyle(e).fontSize))));
        const qBox = await q.boundingBox();
        const padBox = touch ? await page.locator('#pad').boundingBox() : null;
        check(text.includes(QUESTION) && /Point size when opening ulpa \(1-10\)/.test(text) && fontSize >= 14 &&
              qBox && qBox.y >= 0 && qBox.y + qBox.height <= height && (!touch || (padBox && qBox.y + qBox.height <= padBox.y)),
              `${what}: ${when}, the save question shows in the page, ${fontSize} px, with its English meaning${touch ? ', above the pad' : ''}: "${text.replace(/\s+/g, ' ')}"`);
        // Nothing the user may want while answering goes below the edge.
        wrong = await outside();
        check(wrong.length === 0 && !await scrolling() && (!touch || await page.locator('#pad').isVisible()),
              `${what}: ${when}, while the question ${touch ? 'and the pad show' : 'shows'}, every control inside the window, nothing to scroll${wrong.length ? ' (' + wrong.join('; ') + ')' : ''}`);
        const download = page.waitForEvent('download', { timeout: 10000 }).catch(() => null);
        for (const k of ['5', 'Enter']) {
          if (touch) await page.locator(`#pad [data-key="${k}"]`).tap();
          else await page.keyboard.press(k);
        }
        await download;
        await q.waitFor({ state: 'hidden', timeout: 5000 }).catch(() => {});
        check(await q.isHidden() && await page.locator('#saved').isVisible(),
              `${what}: ${when}, the question goes once the picture is saved, and the notice says so`);
      }

      // The grid: lines over the cells, drawn beside the screen's pixels.
      const screenBefore = await page.evaluate(() => ulpaPage.screen().getContext('2d').getImageData(0, 0, 640, 480).data.join());
      const png = async () => {
        const d = page.waitForEvent('download', { timeout: 10000 });
        await page.locator('#png').click();
        return readFileSync(await (await d).path());
      };
      const pngBefore = await png();
      // Device pixels along a row inside the canvas, across the first cells.
      const line = { x: p.left, y: p.top + Math.floor(305 * p.height / 480), dx: 1, dy: 0, n: Math.ceil(60 * p.width / 640) };
      const [off] = await screenshotLines(page, [line]);
      await page.locator('#grid-switch').click();
      const [on] = await screenshotLines(page, [line]);
      const screenOn = await page.evaluate(() => ulpaPage.screen().getContext('2d').getImageData(0, 0, 640, 480).data.join());
      const pngOn = await png();
      const lines = on.filter((c, i) => c !== off[i]).length;
      check(off.every((c) => c === 0) && lines >= 6 && lines <= 7 &&
            await page.locator('#grid-switch').getAttribute('aria-pressed') === 'true',
            `${what}: Grid on draws a line on each cell edge it crosses (${lines} device pixels changed in a row across 6 cells)`);
      check(screenOn === screenBefore && Buffer.compare(pngOn, pngBefore) === 0,
            `${what}: with the grid on, the canvas's pixels and Download PNG are as they were`);
      await page.locator('#grid-switch').click();
      const [again] = await screenshotLines(page, [line]);
      check(again.every((c, i) => c === off[i]) && await page.locator('#grid-switch').getAttribute('aria-pressed') === 'false',
            `${what}: Grid off takes the lines away`);

      // New: asks first while the picture has changes; refused, nothing
      // happens; taken, a blank picture saved as ulpa.bas.
      if (touch) await page.touchscreen.tap(...screenPoint(box, CELL[0] + 100, CELL[1]));
      else await clickScreen(page, box, CELL[0] + 100, CELL[1]);
      await marked();
      await page.locator('#new').click();
      await page.waitForTimeout(300);
      check(dialogs.length === 1 && /not downloaded/.test(dialogs[0]) && await cellColour() === painted,
            `${what}: New asks first while the picture has changes, and refused keeps it (${dialogs.join() || 'no question'})`);
      answer = true;
      const starts = await page.evaluate(() => ulpaStats.starts);
      await page.locator('#new').click();
      await page.waitForFunction((n) => ulpaStats.starts > n, starts, { timeout: 5000 }).catch(() => {});
      await page.waitForFunction(() => document.title === 'ulpa.bas \u2014 ulpa', null, { timeout: 5000 }).catch(() => {});
      await page.waitForTimeout(200);
      check(dialogs.length === 2 && await cellColour() === blank && await page.title() === 'ulpa.bas \u2014 ulpa',
            `${what}: New taken, a blank picture, unmarked ("${await page.title()}")`);
      wrong = await outside();
      check(wrong.length === 0, `${what}: after all that, every control still inside the window${wrong.length ? ' (' + wrong.join('; ') + ')' : ''}`);
      check(errors.length === 0, `${what}: no page errors${errors.length ? ': ' + errors.join('; ') : ''}`);
    } finally {
      await context.close();
    }
  }
} finally {
  await served.close();
}
done();
