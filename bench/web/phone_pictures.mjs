// The pictures of the page in the readme and docs/web.md: a 390 x 844 phone at device pixel
// ratio 3, held sideways and upright, and a 1320 x 880 desktop window at ratio 1, each on the
// beef page with a dish ticked, at the screen's own device pixels (Chromium started with the
// screen's ratio as its own).
//
//   node bench/web/phone_pictures.mjs [--site DIR] [--out DIR]   (default: build-web/site, docs)
import path from 'node:path';
import { findChromium, launchChromium, loadPlaywright, option, startServer, treeRoot as root } from '../../tests/web/site.mjs';

const site = option('--site', path.join(root, 'build-web/site'));
const out = option('--out', path.join(root, 'docs'));
const playwright = loadPlaywright();
const chromium = findChromium();
if (!playwright || !chromium) {
  console.error('needs playwright-core (npm ci) and Chromium (tools/setup-deps as root)');
  process.exit(1);
}

const server = await startServer({ '/': site });
try {
  await pictures(3, [['web-phone-landscape.png', 844, 390], ['web-phone-portrait.png', 390, 844]]);
  await pictures(1, [['web-page.png', 1320, 880]]);
} finally {
  await server.close();
}

// The pictures of `screens` ([file, width, height]) on screens of that device pixel ratio.
async function pictures(ratio, screens) {
  const browser = await launchChromium(playwright, chromium, [`--force-device-scale-factor=${ratio}`]);
  try {
    for (const [name, width, height] of screens) {
      const context = await browser.newContext({ viewport: null });
      const page = await context.newPage();
      const cdp = await context.newCDPSession(page);
      await cdp.send('Emulation.setDeviceMetricsOverride', { width, height, deviceScaleFactor: 0, mobile: false });
      await cdp.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
      await page.goto(`${server.origin}/index.html?date=1990-03-15`);
      await page.waitForFunction(() => window.orsaPage && window.orsaPage.firstPresentMs >= 0);
      await page.evaluate(() => window.orsaPage.whenIdle());
      const box = await page.evaluate(() => {
        const r = document.getElementById('panel').getBoundingClientRect();
        return { left: r.left, top: r.top, s: r.width / 640 };
      });
      // The right hand, CONTINUE twice, the beef dishes, Boeuf Bourgignon.
      let sent = 0;
      for (const [x, y] of [[400, 150], [321, 372], [321, 372], [450, 250], [60, 98]]) {
        const point = { x: box.left + (x + 0.5) * box.s, y: box.top + (y + 0.5) * box.s, id: 1 };
        await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [point] });
        await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
        sent += 2;
        await page.waitForFunction((n) => window.orsaPage.received >= n, sent);
        await page.evaluate(() => window.orsaPage.whenIdle());
      }
      await page.screenshot({ path: path.join(out, name), scale: 'device' });
      console.log(`${name}: ${JSON.stringify(await page.evaluate(() => window.orsaPage.fit))}`);
      await context.close();
    }
  } finally {
    await browser.close();
  }
}
