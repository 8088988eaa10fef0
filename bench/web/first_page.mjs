// How long the web page takes to show its first page on slow networks (docs/web.md, "Measured"):
// from navigation start to the program's first panel drawn (orsaPage.firstPresentMs), and to the
// hand-writing reader's weights arrived, in headless Chromium with the network and the processor
// throttled through the DevTools protocol, a new empty profile each load, the site served from
// 127.0.0.1 as docs/web.md sets a server up (the .br copies). Medians of the loads.
//
//   node bench/web/first_page.mjs [--site DIR] [--runs N]
import path from 'node:path';
import { findChromium, launchChromium, loadPlaywright, option, startServer, treeRoot as root } from '../../tests/web/site.mjs';

const site = option('--site', path.join(root, 'build-web/site'));
const runs = Number(option('--runs', 3));
const playwright = loadPlaywright();
const chromium = findChromium();
if (!playwright || !chromium) {
  console.error('needs playwright-core (npm ci) and Chromium (tools/setup-deps as root)');
  process.exit(1);
}
const kProfiles = [
  { name: 'slow 3G (400 kbit/s, 400 ms, CPU x4)', kbits: 400, rttMs: 400, cpu: 4 },
  { name: 'slow 4G (1.6 Mbit/s, 150 ms, CPU x4)', kbits: 1600, rttMs: 150, cpu: 4 },
];
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const server = await startServer({ '/': site }, { caching: 'immutable' });
const browser = await launchChromium(playwright, chromium);
try {
  for (const profile of kProfiles) {
    const first = [];
    const reader = [];
    for (let i = 0; i < runs; ++i) {
      const context = await browser.newContext({ viewport: { width: 412, height: 823 }, deviceScaleFactor: 1, hasTouch: true });
      const page = await context.newPage();
      const cdp = await context.newCDPSession(page);
      await cdp.send('Network.enable');
      await cdp.send('Network.emulateNetworkConditions', {
        offline: false,
        latency: profile.rttMs,
        downloadThroughput: (profile.kbits * 1000) / 8,
        uploadThroughput: (profile.kbits * 1000) / 8,
      });
      await cdp.send('Emulation.setCPUThrottlingRate', { rate: profile.cpu });
      let modelMs = null;
      page.on('requestfinished', (r) => {
        if (/\/ink-model\.[0-9a-f]+\.bin$/.test(new URL(r.url()).pathname)) {
          page.evaluate(() => performance.now()).then((t) => (modelMs = t), () => {});
        }
      });
      await page.goto(`${server.origin}/index.html?date=1990-03-15`);
      await page.waitForFunction(() => window.orsaPage && window.orsaPage.firstPresentMs >= 0, null, { timeout: 120000, polling: 100 });
      first.push(await page.evaluate(() => window.orsaPage.firstPresentMs));
      for (let t = 0; modelMs === null && t < 600; ++t) await page.waitForTimeout(100);
      if (modelMs !== null) reader.push(modelMs);
      await context.close();
    }
    const s = (ms) => (ms / 1000).toFixed(2) + ' s';
    console.log(
      `${profile.name}: first page median ${s(median(first))} (${first.map(s).join(', ')}); ` +
        (reader.length ? `the hand-writing reader's weights here at ${s(median(reader))}` : 'the reader did not arrive'),
    );
  }
} finally {
  await browser.close();
  await server.close();
}
