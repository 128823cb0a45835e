// Debian's Chromium, headless, as the page's test and measurements drive it.
// Playwright gives every launch a fresh profile of its own.
import { serve } from './serve.mjs';

export function browserOptions() {
  return {
    executablePath: process.env.ULPA_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: [
      '--disable-gpu',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      '--no-first-run',
    ],
  };
}

// The page coordinates of the middle of screen pixel (x, y) on the canvas at `box`.
export function screenPoint(box, x, y) {
  return [box.x + (x + 0.5) * box.width / 640, box.y + (y + 0.5) * box.height / 480];
}

// A click of the left button on screen pixel (x, y) of the canvas at `box`.
export async function clickScreen(page, box, x, y) {
  await page.mouse.move(...screenPoint(box, x, y));
  await page.mouse.down();
  await page.mouse.up();
}

// The page of `webDir` on its own server, in a fresh headless Chromium: a
// first page, 1400 x 1100, taking downloads, whose script errors collect in
// `errors`. With `acceptDialogs`, every question the page asks is answered
// OK and its text kept in `dialogs`. close() ends the browser and the server.
export async function servedPage(webDir, { acceptDialogs = false } = {}) {
  const chromium = await playwrightChromium();
  const server = await serve(webDir);
  const browser = await chromium.launch(browserOptions());
  const page = await browser.newPage({ viewport: { width: 1400, height: 1100 }, acceptDownloads: true });
  const errors = [];
  const dialogs = [];
  page.on('pageerror', (e) => errors.push(e.message));
  if (acceptDialogs) page.on('dialog', (d) => { dialogs.push(d.message()); d.accept(); });
  return { server, browser, page, errors, dialogs, close: async () => { await browser.close(); await server.close(); } };
}

// Opens the served page and waits for the editor's first frame; the
// picture's box on the page.
export async function openServed(served) {
  await served.page.goto(served.server.url);
  await started(served.page);
  return served.page.evaluate(() => ulpaPage.pictureBox());
}

// Playwright's Chromium driver, from the source tree's node_modules.
export async function playwrightChromium() {
  try {
    return (await import('playwright-core')).chromium;
  } catch (e) {
    throw new Error(`playwright-core is missing: run "npm ci" in the source tree (${e.message})`);
  }
}

// Waits until the canvas shows `dump` (ulpa-sim's colour indices, one hex digit
// a pixel) through the default palette; false when it does not within 10 s.
export async function showsScreen(page, dump) {
  try {
    await page.waitForFunction((expected) => {
      const palette = [0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa, 0xaa5500, 0xaaaaaa,
                       0x555555, 0x5555ff, 0x55ff55, 0x55ffff, 0xff5555, 0xff55ff, 0xffff55, 0xffffff];
      const c = ulpaPage.screen();
      const shown = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
      for (let i = 0; i < expected.length; i++) {
        const rgb = palette[parseInt(expected[i], 16)];
        if (shown[4 * i] !== rgb >> 16 || shown[4 * i + 1] !== ((rgb >> 8) & 255) || shown[4 * i + 2] !== (rgb & 255))
          return false;
      }
      return true;
    }, dump, { timeout: 10000, polling: 50 });
    return true;
  } catch {
    return false;
  }
}

export const PALETTE = [0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa, 0xaa5500, 0xaaaaaa,
                        0x555555, 0x5555ff, 0x55ff55, 0x55ffff, 0xff5555, 0xff55ff, 0xffff55, 0xffffff];
const BACKGROUND = 0x2a2a2a;  // the page around the picture
export const hex = (c) => c.toString(16).padStart(6, '0');

// Waits (bounded) for the tab's title to match; the title either way.
export async function titleBecomes(page, pattern) {
  try {
    await page.waitForFunction((source) => new RegExp(source).test(document.title), pattern.source, { timeout: 5000 });
  } catch {}
  return page.evaluate(() => document.title);
}

export async function started(page) {
  await page.waitForFunction(() => window.ulpaStats && window.ulpaStats.presents > 0, null, { timeout: 15000 });
}

// The notice over the canvas, once it says something.
export async function notice(page) {
  await page.waitForFunction(() => {
    const n = document.getElementById('notice');
    return !n.hidden && n.innerText.trim() !== '' && !/Loading/.test(n.innerText);
  }, null, { timeout: 10000 });
  return page.locator('#notice').innerText();
}

// The colours (0xRRGGBB) of a screenshot in device pixels along each of
// `lines`, { x, y, dx, dy, n }: n pixels from (x, y) in steps of (dx, dy).
export async function screenshotLines(page, lines) {
  const png = (await page.screenshot()).toString('base64');
  return page.evaluate(async ({ png, lines }) => {
    const bytes = Uint8Array.from(atob(png), (c) => c.charCodeAt(0));
    const image = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
    const c = new OffscreenCanvas(image.width, image.height);
    const g = c.getContext('2d');
    g.drawImage(image, 0, 0);
    const d = g.getImageData(0, 0, image.width, image.height).data;
    return lines.map(({ x, y, dx, dy, n }) => Array.from({ length: n }, (_, i) => {
      const o = 4 * ((y + i * dy) * image.width + x + i * dx);
      return (d[o] << 16) | (d[o + 1] << 8) | d[o + 2];
    }));
  }, { png, lines });
}

// The picture in device pixels: where it starts, how many device pixels it
// covers, and `scale` device pixels a screen pixel across.
export async function devicePicture(page) {
  const dpr = await page.evaluate(() => window.devicePixelRatio);
  const box = await page.evaluate(() => ulpaPage.pictureBox());
  const width = Math.round(box.width * dpr), height = Math.round(box.height * dpr);
  return { dpr, box, left: Math.round(box.x * dpr), top: Math.round(box.y * dpr), width, height,
           scale: Math.round(width / 640 * 1e6) / 1e6 };
}

// A line of device pixels as runs of one colour: [[colour, length], ...].
export function runs(line) {
  const found = [];
  for (const c of line) {
    if (found.length && found[found.length - 1][0] === c) found[found.length - 1][1]++;
    else found.push([c, 1]);
  }
  return found;
}

// Every swatch of the palette bar along screen row 30, each a run of its own
// colour as wide as 40 screen pixels make (one device pixel more or less where
// the scale is not whole), and the picture's edges sharp: the device pixels
// just inside are the screen's colours and those just outside the page's
// background. The scale must be whole or a whole fraction unless `nearest`
// allows any, drawn nearest-neighbour.
export async function crispPicture(page, what, check, { nearest = false } = {}) {
  await page.evaluate(() => document.activeElement && document.activeElement.blur());  // no focus ring
  const p = await devicePicture(page);
  const w = p.width, h = p.height, k = w / 640;
  const [row, leftIn, leftOut, rightIn, rightOut, topIn, topOut, bottomIn, bottomOut] = await screenshotLines(page, [
    { x: p.left, y: p.top + Math.floor(30 * h / 480), dx: 1, dy: 0, n: w },
    { x: p.left, y: p.top, dx: 0, dy: 1, n: h }, { x: p.left - 1, y: p.top, dx: 0, dy: 1, n: h },
    { x: p.left + w - 1, y: p.top, dx: 0, dy: 1, n: h }, { x: p.left + w, y: p.top, dx: 0, dy: 1, n: h },
    { x: p.left, y: p.top, dx: 1, dy: 0, n: w }, { x: p.left, y: p.top - 1, dx: 1, dy: 0, n: w },
    { x: p.left, y: p.top + h - 1, dx: 1, dy: 0, n: w }, { x: p.left, y: p.top + h, dx: 1, dy: 0, n: w },
  ]);
  const swatches = runs(row);
  const low = Math.floor(40 * k + 1e-9), high = Math.ceil(40 * k - 1e-9);
  const wrong = swatches.findIndex(([c, n], i) => c !== PALETTE[i] || n < low || n > high);
  const scaleKept = nearest || Number.isInteger(k) || Number.isInteger(1 / k);
  check(scaleKept && swatches.length === 16 && wrong < 0,
        `${what}: ${p.scale} device pixels a screen pixel, every swatch whole` +
        (wrong >= 0 || swatches.length !== 16 ? ` (runs ${swatches.map(([c, n]) => hex(c) + 'x' + n).join(' ')})` : ''));
  const blended = [...leftIn, ...rightIn, ...topIn, ...bottomIn].find((c) => !PALETTE.includes(c));
  const outside = [...leftOut, ...rightOut, ...topOut, ...bottomOut].find((c) => c !== BACKGROUND);
  check(blended === undefined && outside === undefined,
        `${what}: no seam at the canvas edge${blended !== undefined ? `, ${hex(blended)} inside` : ''}` +
        `${outside !== undefined ? `, ${hex(outside)} outside` : ''} (${JSON.stringify(p)})`);
}

// The canvas as ulpa-sim's dump: a colour index a pixel, through the default
// palette ('?' for a colour outside it).
export function canvasDump(page) {
  return page.evaluate(() => {
    const palette = [0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa, 0xaa5500, 0xaaaaaa,
                     0x555555, 0x5555ff, 0x55ff55, 0x55ffff, 0xff5555, 0xff55ff, 0xffff55, 0xffffff];
    const d = ulpaPage.screen().getContext('2d').getImageData(0, 0, 640, 480).data;
    let out = '';
    for (let i = 0; i < d.length; i += 4) {
      const index = palette.indexOf((d[i] << 16) | (d[i + 1] << 8) | d[i + 2]);
      out += index < 0 ? '?' : index.toString(16);
    }
    return out;
  });
}

// The canvas's dump once it has settled: the same twice, a little apart.
export async function settledDump(page) {
  let last = await canvasDump(page);
  for (let i = 0; i < 20; i++) {
    await page.waitForTimeout(100);
    const now = await canvasDump(page);
    if (now === last) return now;
    last = now;
  }
  return last;
}
