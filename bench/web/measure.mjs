// Measures the web page (docs/web.md has the figures):
//   - transfer size of what the page loads (wasm, js, data, page files), plain and gzip -9;
//   - time from navigation start to the first panel drawn, in headless Chromium;
//   - time from a pen event to its ink on the screen (the frame after the panel was drawn);
//   - main-thread time an idle page uses over 10 s.
//
//   node bench/web/measure.mjs [--site DIR] [--runs N]
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { findChromium, launchChromium, loadPlaywright, openPage, option, startServer, treeRoot as root } from '../../tests/web/site.mjs';

const site = option('--site', path.join(root, 'build-web/site'));
const runs = Number(option('--runs', 5));
const playwright = loadPlaywright();
const chromium = findChromium();
if (!playwright || !chromium) {
  console.error('needs playwright-core (npm ci) and Chromium (tools/setup-deps as root)');
  process.exit(1);
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length ? s[Math.floor(s.length / 2)] : NaN;
};
const kb = (n) => (n / 1024).toFixed(0) + ' KiB';

// Transfer size.
let plain = 0;
let gzipped = 0;
console.log('file                  bytes      gzip -9');
for (const f of fs.readdirSync(site).sort()) {
  const data = fs.readFileSync(path.join(site, f));
  const z = zlib.gzipSync(data, { level: 9 }).length;
  plain += data.length;
  gzipped += z;
  console.log(`${f.padEnd(20)} ${String(data.length).padStart(8)} ${String(z).padStart(10)}`);
}
console.log(`total                ${kb(plain).padStart(8)} ${kb(gzipped).padStart(10)}`);

const server = await startServer({ '/': site });
const browser = await launchChromium(playwright, chromium);
try {
  // Load to the first panel drawn, each time in a new context (nothing cached).
  const loads = [];
  for (let i = 0; i < runs; ++i) {
    const { context, page } = await openPage(browser, server.origin, '?date=1990-03-15');
    loads.push(await page.evaluate(() => window.orsaPage.firstPresentMs));
    await context.close();
  }
  console.log(`first page drawn: median ${median(loads).toFixed(0)} ms, max ${Math.max(...loads).toFixed(0)} ms (${runs} loads)`);

  // Pen to ink: to the check page, then strokes in the tip field, each move drawn as it comes.
  {
    const { context, page } = await openPage(browser, server.origin, '?date=1990-03-15');
    const cdp = await context.newCDPSession(page);
    const box = await page.evaluate(() => {
      const r = document.getElementById('panel').getBoundingClientRect();
      return { left: r.left, top: r.top, s: r.width / 640 };
    });
    const at = (x, y) => ({ x: box.left + (x + 0.5) * box.s, y: box.top + (y + 0.5) * box.s });
    const pen = (type, x, y, buttons) =>
      cdp.send('Input.dispatchMouseEvent', { type, ...at(x, y), button: 'left', buttons, clickCount: 1, pointerType: 'pen' });
    const tap = async (x, y) => {
      await pen('mousePressed', x, y, 1);
      await pen('mouseReleased', x, y, 0);
      await page.evaluate(() => window.orsaPage.whenIdle());
    };
    for (const [x, y] of [[321, 372], [321, 372], [450, 300], [100, 98], [321, 372], [321, 372], [321, 372]]) await tap(x, y);
    await page.evaluate(() => (window.orsaPage.inkLatencyMs.length = 0));
    for (let stroke = 0; stroke < 4; ++stroke) {
      const x0 = 336 + stroke * 6;
      await pen('mousePressed', x0, 212, 1);
      for (let k = 1; k <= 10; ++k) {
        await pen('mouseMoved', x0 + (k % 3), 212 + k, 1);
        await page.waitForTimeout(20);
      }
      await pen('mouseReleased', x0 + 1, 222, 0);
      await page.waitForTimeout(50);
    }
    await page.waitForTimeout(100);
    const samples = await page.evaluate(() => window.orsaPage.inkLatencyMs.slice());
    console.log(
      `pen event to ink on screen: median ${median(samples).toFixed(1)} ms, max ${Math.max(...samples).toFixed(1)} ms (${samples.length} panels drawn)`,
    );
    await context.close();
  }

  // Idle: the page waits for the pen; main-thread task time over 10 s.
  {
    const { context, page } = await openPage(browser, server.origin, '?date=1990-03-15');
    const cdp = await context.newCDPSession(page);
    await cdp.send('Performance.enable');
    const task = async () => (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value;
    const before = await task();
    await new Promise((r) => setTimeout(r, 10000));
    const after = await task();
    console.log(`idle page: ${((after - before) * 1000).toFixed(1)} ms of main-thread tasks in 10 s (${(((after - before) / 10) * 100).toFixed(3)} % of one core)`);
    await context.close();
  }
} finally {
  await browser.close();
  await server.close();
}
