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

// The page of `webDir` on its own server, in a fresh headless Chromium: a
// first page, 1400 x 1100, taking downloads, whose script errors collect in
// `errors`. close() ends the browser and the server.
export async function servedPage(webDir) {
  const chromium = await playwrightChromium();
  const server = await serve(webDir);
  const browser = await chromium.launch(browserOptions());
  const page = await browser.newPage({ viewport: { width: 1400, height: 1100 }, acceptDownloads: true });
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  return { server, browser, page, errors, close: async () => { await browser.close(); await server.close(); } };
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
