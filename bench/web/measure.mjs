// Measures the web page (docs/web.md has the figures):
//   - size of the site's files, plain, gzip -9 and brotli (the build's .br copies where there are
//     some), and the bytes a first visit takes on the wire (the test server sends the .br copies);
//   - time from navigation start to the first panel drawn, in headless Chromium, on the local
//     server and on a slow mobile network (1.6 Mbit/s, 150 ms, the processor slowed four times),
//     with how often the progress bar moved before it;
//   - a reload after one visit with the server gone (the service worker's copy);
//   - time from a pen event to its ink on the screen (the frame after the panel was drawn);
//   - main-thread time an idle page uses over 10 s;
//   - the processor time of a 500-point pen stroke in a writing field and of 500 moves of a
//     hovering pen: the page's own process (the renderer's ProcessTime, from the DevTools
//     protocol's Performance metrics, with its script time) and all of Chromium's processes
//     together (from /proc), median of up to three tries.
// With --baseline DIR another build of the page is measured side by side (the loading figures
// and the stroke's).
//
//   node bench/web/measure.mjs [--site DIR] [--runs N] [--slow-runs N] [--baseline DIR]
//                              [--only stroke] [--screen WIDTHxHEIGHT@RATIO]
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { findChromium, launchChromium, loadPlaywright, openPage, option, startServer, treeRoot as root } from '../../tests/web/site.mjs';

const site = option('--site', path.join(root, 'build-web/site'));
const runs = Number(option('--runs', 5));
const slowRuns = Number(option('--slow-runs', 3));
const baseline = option('--baseline', null);
const onlyStroke = option('--only', null) === 'stroke';
// The screen of the stroke's figures: WIDTHxHEIGHT@RATIO (a phone: 390x844@3, a sharp scale).
const [, strokeWidth, strokeHeight, strokeRatio] = /^(\d+)x(\d+)@([\d.]+)$/.exec(option('--screen', '1320x900@2')) || [];
if (!strokeWidth) {
  console.error('--screen is WIDTHxHEIGHT@RATIO, such as 390x844@3');
  process.exit(1);
}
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

if (!onlyStroke) {
  await loadFigures(site, 'this build');
  if (baseline) await loadFigures(baseline, 'baseline');
}
await strokeFigures();

async function loadFigures(dir, label) {
  console.log(`-- ${label}: ${dir}`);
  // Sizes of the site's files (not the compressed copies themselves).
  let plain = 0;
  let gzipped = 0;
  let brotlied = 0;
  console.log('file                     bytes    gzip -9     brotli');
  for (const f of fs.readdirSync(dir).sort()) {
    if (/\.(br|gz)$/.test(f)) continue;
    const data = fs.readFileSync(path.join(dir, f));
    const z = zlib.gzipSync(data, { level: 9 }).length;
    const copy = path.join(dir, f + '.br');
    const b = fs.existsSync(copy)
      ? fs.statSync(copy).size
      : zlib.brotliCompressSync(data, { params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 11 } }).length;
    plain += data.length;
    gzipped += z;
    brotlied += b;
    console.log(`${f.padEnd(22)} ${String(data.length).padStart(8)} ${String(z).padStart(10)} ${String(b).padStart(10)}`);
  }
  console.log(`total                  ${kb(plain).padStart(8)} ${kb(gzipped).padStart(10)} ${kb(brotlied).padStart(10)}`);

  const server = await startServer({ '/': dir });
  const browser = await launchChromium(playwright, chromium);
  try {
    // Load to the first panel drawn, each time in a new context (nothing cached).
    const loads = [];
    let wire = 0;
    for (let i = 0; i < runs; ++i) {
      const { context, page } = await openPage(browser, server.origin, '?date=1990-03-15');
      loads.push(await page.evaluate(() => window.orsaPage.firstPresentMs));
      wire = await page.evaluate(() =>
        [...performance.getEntriesByType('navigation'), ...performance.getEntriesByType('resource')].reduce((n, e) => n + e.encodedBodySize, 0),
      );
      await context.close();
    }
    console.log(`first visit on the wire: ${kb(wire)} (bodies as sent, until the first page)`);
    console.log(`first page drawn: median ${median(loads).toFixed(0)} ms, max ${Math.max(...loads).toFixed(0)} ms (${runs} loads)`);

    // The same on a slow mobile network, with the processor slowed four times; the progress
    // bar's value is looked at every 50 ms until the first page.
    {
      const times = [];
      const moves = [];
      for (let i = 0; i < slowRuns; ++i) {
        const context = await browser.newContext({ viewport: { width: 1320, height: 900 }, deviceScaleFactor: 1 });
        await context.addInitScript(() => {
          window.orsaBarValues = [];
          const look = setInterval(() => {
            const bar = document.getElementById('progress');
            const values = window.orsaBarValues;
            if (bar && bar.value > 0 && bar.value !== values[values.length - 1]) values.push(bar.value);
            if (window.orsaPage && window.orsaPage.firstPresentMs >= 0) clearInterval(look);
          }, 50);
        });
        const page = await context.newPage();
        const cdp = await context.newCDPSession(page);
        await cdp.send('Network.enable');
        await cdp.send('Network.emulateNetworkConditions', {
          offline: false,
          latency: 150,
          downloadThroughput: 1.6e6 / 8,
          uploadThroughput: 750e3 / 8,
        });
        await cdp.send('Emulation.setCPUThrottlingRate', { rate: 4 });
        await page.goto(`${server.origin}/index.html?date=1990-03-15`);
        await page.waitForFunction(() => window.orsaPage && window.orsaPage.firstPresentMs >= 0, null, { timeout: 120000, polling: 100 });
        times.push(await page.evaluate(() => window.orsaPage.firstPresentMs));
        moves.push(await page.evaluate(() => window.orsaBarValues.length));
        await context.close();
      }
      console.log(
        `first page on slow 4G (1.6 Mbit/s, 150 ms, CPU x4): median ${(median(times) / 1000).toFixed(2)} s, ` +
          `max ${(Math.max(...times) / 1000).toFixed(2)} s (${slowRuns} loads); the progress bar moved ${median(moves)} times`,
      );
    }

    // A reload after one visit, with the server gone.
    {
      const own = await startServer({ '/': dir });
      const context = await browser.newContext({ viewport: { width: 1320, height: 900 }, deviceScaleFactor: 1 });
      const page = await context.newPage();
      await page.goto(`${own.origin}/index.html?date=1990-03-15`);
      await page.waitForFunction(() => window.orsaPage && window.orsaPage.firstPresentMs >= 0);
      const worker = await page.evaluate(async () => {
        if (!navigator.serviceWorker || !document.querySelector('meta[name="orsa-version"]')) return false;
        await navigator.serviceWorker.ready;
        for (let i = 0; i < 200 && !navigator.serviceWorker.controller; ++i) await new Promise((r) => setTimeout(r, 50));
        return !!navigator.serviceWorker.controller;
      });
      await own.close();
      const drawn = await page
        .reload()
        .then(() => page.waitForFunction(() => window.orsaPage && window.orsaPage.firstPresentMs >= 0, null, { timeout: 10000 }))
        .then(() => page.evaluate(() => window.orsaPage.firstPresentMs))
        .catch(() => null);
      console.log(
        `offline reload after one visit: ${drawn === null ? 'no first page' : `first page drawn in ${drawn.toFixed(0)} ms`}${worker ? '' : ' (no service worker)'}`,
      );
      await context.close();
    }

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
}

// The processor time (user and system) of Chromium's processes, all of them, in seconds.
function chromiumCpuSeconds(rootPid) {
  const parent = new Map();
  const cpu = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      parent.set(Number(entry), Number(fields[1]));
      cpu.set(Number(entry), Number(fields[11]) + Number(fields[12]));
    } catch {
      // gone meanwhile
    }
  }
  const inTree = (pid) => {
    for (let p = pid; p > 1; p = parent.get(p) || 0) if (p === rootPid) return true;
    return false;
  };
  let ticks = 0;
  for (const [pid, t] of cpu) if (pid !== rootPid && inTree(pid)) ticks += t;
  return ticks / 100; // USER_HZ
}

// One build of the page: a 500-point stroke in the check's tip field, and 500 moves of a pen
// hovering over the panel; the processor time of each, as the median of `runs` tries.
async function strokeCpu(dir, label) {
  const server = await startServer({ '/': dir });
  const browser = await launchChromium(playwright, chromium);
  const browserPid = process.pid; // Chromium's processes are this one's descendants
  const figures = { stroke: [], hover: [], strokeScript: [], hoverScript: [], strokeAll: [], hoverAll: [] };
  try {
    for (let run = 0; run < Math.max(1, Math.min(runs, 3)); ++run) {
      const context = await browser.newContext({
        viewport: { width: Number(strokeWidth), height: Number(strokeHeight) },
        deviceScaleFactor: Number(strokeRatio),
      });
      const page = await context.newPage();
      await page.goto(`${server.origin}/index.html?date=1990-03-15`);
      await page.waitForFunction(() => window.orsaPage && window.orsaPage.firstPresentMs >= 0);
      await page.evaluate(() => window.orsaPage.whenIdle());
      const cdp = await context.newCDPSession(page);
      await cdp.send('Performance.enable');
      // The page's process, and its script (the page's JavaScript and the program).
      const processTime = async () => {
        const metrics = (await cdp.send('Performance.getMetrics')).metrics;
        const value = (name) => metrics.find((m) => m.name === name).value;
        return [value('ProcessTime'), value('ScriptDuration')];
      };
      const box = await page.evaluate(() => {
        const r = document.getElementById('panel').getBoundingClientRect();
        return { left: r.left, top: r.top, s: r.width / 640 };
      });
      const pen = (type, x, y, buttons) =>
        cdp.send('Input.dispatchMouseEvent', {
          type, x: box.left + (x + 0.5) * box.s, y: box.top + (y + 0.5) * box.s, button: type === 'mouseMoved' && !buttons ? 'none' : 'left', buttons, clickCount: 1, pointerType: 'pen',
        });
      let sent = 0;
      for (const [x, y] of [[321, 372], [321, 372], [450, 300], [100, 98], [321, 372], [321, 372], [321, 372]]) {
        await pen('mousePressed', x, y, 1);
        await pen('mouseReleased', x, y, 0);
        sent += 2;
        await page.waitForFunction((n) => window.orsaPage.received >= n, sent);
        await page.evaluate(() => window.orsaPage.whenIdle());
      }
      const pace = () => new Promise((r) => setTimeout(r, 8)); // a pen at 125 points a second
      const measure = async (act) => {
        const [process0, script0] = await processTime();
        const all0 = chromiumCpuSeconds(browserPid);
        await act();
        await page.evaluate(() => window.orsaPage.whenIdle());
        await page.waitForTimeout(100);
        const [process1, script1] = await processTime();
        return [process1 - process0, script1 - script0, chromiumCpuSeconds(browserPid) - all0];
      };
      // The stroke: down in the tip field, 499 moves up and down across it, up.
      const at = (k) => [336 + (k % 60), 206 + Math.abs((k % 24) - 12)];
      const [stroke, strokeScript, strokeAll] = await measure(async () => {
        await pen('mousePressed', ...at(0), 1);
        for (let k = 1; k < 499; ++k) {
          await pen('mouseMoved', ...at(k), 1);
          await pace();
        }
        await pen('mouseReleased', ...at(499), 0);
      });
      await page.waitForTimeout(2000); // the hand-writing pause passes, the entry is read
      const [hover, hoverScript, hoverAll] = await measure(async () => {
        for (let k = 0; k < 500; ++k) {
          await pen('mouseMoved', 100 + (k % 400), 100 + ((k * 7) % 200), 0);
          await pace();
        }
      });
      figures.stroke.push(stroke);
      figures.strokeScript.push(strokeScript);
      figures.hoverScript.push(hoverScript);
      figures.strokeAll.push(strokeAll);
      figures.hover.push(hover);
      figures.hoverAll.push(hoverAll);
      await context.close();
    }
  } finally {
    await browser.close();
    await server.close();
  }
  const s = (xs) => median(xs).toFixed(2) + ' s';
  console.log(
    `${label.padEnd(10)} 500-point stroke: page ${s(figures.stroke)} (script ${s(figures.strokeScript)}), ` +
      `all of Chromium ${s(figures.strokeAll)}; 500 hovering moves: page ${s(figures.hover)} ` +
      `(script ${s(figures.hoverScript)}), all of Chromium ${s(figures.hoverAll)}`,
  );
}

async function strokeFigures() {
  console.log(`processor time (median of up to 3 tries; viewport ${strokeWidth} x ${strokeHeight}, scale ${strokeRatio}; a point every 8 ms):`);
  await strokeCpu(site, 'this build');
  if (baseline) await strokeCpu(baseline, 'baseline');
}
