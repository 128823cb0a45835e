// Debian's Chromium, headless, as the page's test and measurements drive it.
// Playwright gives every launch a fresh profile of its own.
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

// Playwright's Chromium driver, from the source tree's node_modules.
export async function playwrightChromium() {
  try {
    return (await import('playwright-core')).chromium;
  } catch (e) {
    throw new Error(`playwright-core is missing: run "npm ci" in the source tree (${e.message})`);
  }
}
