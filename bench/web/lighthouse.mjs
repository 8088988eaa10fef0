// Lighthouse's mobile scores and metrics of the web page (docs/web.md, "Measured"): the site
// served from 127.0.0.1 as docs/web.md sets a server up (the .br copies, index.html and sw.js
// revalidated, every other file kept for good), Lighthouse 12.2.3 (pinned in
// bench/web/package.json: `npm ci --prefix bench/web` installs it) with its default mobile
// settings (a phone's screen, simulated slow 4G: 1.6 Mbit/s, 150 ms, the processor four times
// slower), on the system's Chromium, headless, a new profile each run. Medians of the runs.
//
//   node bench/web/lighthouse.mjs [--site DIR] [--runs N]
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';
import { findChromium, option, startServer, treeRoot as root } from '../../tests/web/site.mjs';

const site = option('--site', path.join(root, 'build-web/site'));
const runs = Number(option('--runs', 3));
const require = createRequire(import.meta.url);
let lighthouse, chromeLauncher;
try {
  lighthouse = (await import(require.resolve('lighthouse'))).default;
  chromeLauncher = await import(require.resolve('chrome-launcher'));
} catch {
  console.error('needs Lighthouse: npm ci --prefix bench/web');
  process.exit(1);
}
const chromium = findChromium();
if (!chromium) {
  console.error('needs Chromium (tools/setup-deps as root)');
  process.exit(1);
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const server = await startServer({ '/': site }, { caching: 'immutable' });
const categories = ['performance', 'accessibility', 'best-practices', 'seo'];
const metrics = ['first-contentful-paint', 'largest-contentful-paint', 'total-blocking-time', 'cumulative-layout-shift', 'speed-index'];
const scores = Object.fromEntries(categories.map((c) => [c, []]));
const values = Object.fromEntries(metrics.map((m) => [m, []]));
try {
  for (let i = 0; i < runs; ++i) {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'orsa-lighthouse-'));
    const chrome = await chromeLauncher.launch({
      chromePath: chromium,
      userDataDir: profile,
      chromeFlags: ['--headless=new', '--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync', ...(process.getuid?.() === 0 ? ['--no-sandbox'] : [])],
    });
    try {
      const result = await lighthouse(`${server.origin}/index.html?date=1990-03-15`, { port: chrome.port, onlyCategories: categories, logLevel: 'error' });
      const lhr = result.lhr;
      for (const c of categories) scores[c].push(Math.round(lhr.categories[c].score * 100));
      for (const m of metrics) values[m].push(lhr.audits[m].numericValue);
      const failed = Object.values(lhr.audits).filter((a) => a.score !== null && a.score < 1 && a.scoreDisplayMode !== 'informative' && a.scoreDisplayMode !== 'manual' && a.scoreDisplayMode !== 'notApplicable');
      console.log(`run ${i + 1}: ${categories.map((c) => `${c} ${scores[c][i]}`).join(', ')}; below 1: ${failed.map((a) => `${a.id} ${a.score}`).join(', ')}`);
    } finally {
      await chrome.kill();
      fs.rmSync(profile, { recursive: true, force: true });
    }
  }
} finally {
  await server.close();
}
console.log(`median of ${runs}: ${categories.map((c) => `${c} ${median(scores[c])}`).join(', ')}`);
console.log(
  `metrics (median): ${metrics
    .map((m) => `${m} ${m === 'cumulative-layout-shift' ? median(values[m]).toFixed(3) : `${(median(values[m]) / 1000).toFixed(2)} s`}`)
    .join(', ')}`,
);
