// The recogniser's time in the web page's wasm (docs/ink.md, "Size and speed"). Loads the module
// of bench/web/ink_time.cpp (the recogniser compiled and linked as the page's program is; built
// by tools/ink-web-time) under this Node.js and in headless Chromium, and times the reading of
// the inks build/ink_bench reads natively: the test writers' first 200 digits in a 16-pixel
// field, and an entry of three of them. For each place it prints the milliseconds one
// character and one entry take, the median of the runs with the fastest and the slowest, in
// wall time and in processor time (Node.js: its process's; Chromium: the page's process's, the
// ProcessTime of the DevTools protocol). A first run of each, not counted, lets the engine
// compile the wasm fully and the recogniser decode its model.
//
//   node bench/web/ink_time.mjs [--module DIR] [--in node|chromium|both] [--runs N]
//                               [--characters N] [--entries N]
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';
import { findChromium, launchChromium, loadPlaywright, option, startServer, treeRoot as root } from '../../tests/web/site.mjs';

const moduleDir = path.resolve(option('--module', path.join(root, 'build-web/wasm/bench')));
const where = option('--in', 'both');
const runs = Number(option('--runs', 11));
const characters = Number(option('--characters', 1000));
const entries = Number(option('--entries', 300));
const data = path.join(root, 'data/pendigits');
const dataFile = 'pendigits-orig.tes';
const moduleFile = path.join(moduleDir, 'orsa-ink-time.js');
if (!fs.existsSync(moduleFile)) {
  console.error(`ink_time: no ${moduleFile} (tools/ink-web-time builds it)`);
  process.exit(1);
}
if (!['node', 'chromium', 'both'].includes(where) || !(runs > 0 && characters > 0 && entries > 0)) {
  console.error('ink_time: --in is node, chromium or both; --runs, --characters and --entries are counts');
  process.exit(1);
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const ms = (x) => x.toFixed(3);

// Times `runs` runs of `act(count)` ({wallMs, cpuMs, result}) after one not counted, and prints
// the figures for one item.
async function series(label, count, act) {
  await act(count);
  const wall = [];
  const cpu = [];
  let result;
  for (let run = 0; run < runs; ++run) {
    const r = await act(count);
    wall.push(r.wallMs / count);
    cpu.push(r.cpuMs / count);
    result = r.result;
  }
  console.log(
    `  ${label}: median ${ms(median(wall))} ms (${ms(Math.min(...wall))} to ${ms(Math.max(...wall))}), ` +
      `processor ${ms(median(cpu))} ms`,
  );
  return result;
}

// Measures through `call(name, arg)`, which runs one of the module's calls where the module is.
async function measure(title, call) {
  const loaded = await call('load');
  if (loaded < 3) throw new Error(`the module read fewer than three digits from ${dataFile}`);
  console.log(`${title}: ${runs} runs of ${characters} characters and of ${entries} entries`);
  const digits = await series('one character (16-pixel field)', characters, (n) => call('characters', n));
  const read = await series('an entry of three digits', entries, (n) => call('entries', n));
  const text = await call('text');
  console.log(`  (${digits} of ${characters} read as digits; the entry reads "${text}", ${read / entries} characters)`);
  const hex = async (which) => (await call('digest', which)).toString(16).padStart(8, '0');
  console.log(`  characters ${await hex(0)} probabilities ${await hex(1)} (native: the label of ` +
              "ink_bench's BmRecognizeCharacter)");
}

// Runs one of the calls inside the module `m`; the same source runs in Node.js and in the page.
function callInModule(m, name, arg, file) {
  if (name === 'load') return m.ccall('orsa_ink_time_load', 'number', ['string'], [file]);
  if (name === 'text') return m.UTF8ToString(m._orsa_ink_time_entry_text());
  if (name === 'digest') return m._orsa_ink_time_digest(arg) >>> 0;
  const fn = name === 'characters' ? m._orsa_ink_time_characters : m._orsa_ink_time_entries;
  const t0 = performance.now();
  const result = fn(arg);
  return { wallMs: performance.now() - t0, result };
}

async function inNode() {
  const factory = createRequire(import.meta.url)(moduleFile);
  // The wasm handed over: this Emscripten's loader would fetch() a file path under Node.js 18+.
  const m = await factory({ wasmBinary: fs.readFileSync(path.join(moduleDir, 'orsa-ink-time.wasm')) });
  m.FS.writeFile('/' + dataFile, fs.readFileSync(path.join(data, dataFile)));
  await measure(`node ${process.version} (V8 ${process.versions.v8})`, async (name, arg) => {
    const cpu0 = process.cpuUsage();
    const r = callInModule(m, name, arg, '/' + dataFile);
    if (typeof r !== 'object') return r;
    const cpu = process.cpuUsage(cpu0);
    return { ...r, cpuMs: (cpu.user + cpu.system) / 1000 };
  });
}

async function inChromium() {
  const playwright = loadPlaywright();
  const chromium = findChromium();
  if (!playwright || !chromium) {
    console.error('ink_time: Chromium needs playwright-core (npm ci) and Chromium (tools/setup-deps as root)');
    process.exit(1);
  }
  const server = await startServer({ '/': moduleDir, '/data/': data });
  const browser = await launchChromium(playwright, chromium);
  try {
    const context = await browser.newContext();
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    // A bare page that loads the module, and the pen data into its file system.
    await page.route(`${server.origin}/ink-time.html`, (route) =>
      route.fulfill({
        contentType: 'text/html; charset=utf-8',
        body: '<!doctype html><title>ink time</title><script src="orsa-ink-time.js"></script>',
      }),
    );
    await page.goto(`${server.origin}/ink-time.html`);
    await page.evaluate(async (file) => {
      const m = await window.OrsaInkTime();
      const bytes = new Uint8Array(await (await fetch('/data/' + file)).arrayBuffer());
      m.FS.writeFile('/' + file, bytes);
      window.inkTime = m;
    }, dataFile);
    const cdp = await context.newCDPSession(page);
    await cdp.send('Performance.enable');
    const processMs = async () =>
      1000 * (await cdp.send('Performance.getMetrics')).metrics.find((x) => x.name === 'ProcessTime').value;
    await page.addScriptTag({ content: `window.inkTimeCall = ${callInModule};` });
    await measure(`headless Chromium ${browser.version()}`, async (name, arg) => {
      const cpu0 = await processMs();
      const r = await page.evaluate(
        ([name, arg, file]) => window.inkTimeCall(window.inkTime, name, arg, file),
        [name, arg, '/' + dataFile],
      );
      if (typeof r !== 'object') return r;
      return { ...r, cpuMs: (await processMs()) - cpu0 };
    });
    if (errors.length) throw new Error(`the page reported: ${errors.join('; ')}`);
  } finally {
    await browser.close();
    await server.close();
  }
}

if (where !== 'chromium') await inNode();
if (where !== 'node') await inChromium();
