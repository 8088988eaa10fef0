// The web page's loading in headless Chromium: a failed download (an error from the server, a
// lost connection, a stalled one, the page opened from the disk) ends in the visitor's message
// with Retry, and Retry works once the file is back; input during loading changes nothing; the
// page reloads with no network through its service worker, and a new build replaces the copy it
// keeps; every refused address setting says which; each file is fetched once; the page's names,
// keys, manifest and icon; and the build's compressed copies are the files they sit beside.
//
//   node tests/web/load_test.mjs --site DIR [--only NAME]
//
// Exit codes: 0 all passed, 1 a failure, 77 skipped (no Chromium or playwright-core, and not
// run as root).
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { browserOrSkip, openPage, option, panelDiffers, runChecks, startServer, treeRoot as root } from './site.mjs';

const site = option('--site', path.join(root, 'build-web/site'));
const only = option('--only', null);

const { playwright, chromium } = browserOrSkip('load tests');
if (!fs.existsSync(path.join(site, 'index.html')) || !siteName(site, 'cafe-orsa.wasm')) {
  console.error(`load tests: no page in ${site} (tools/build-web builds it)`);
  process.exit(1);
}
const golden = path.join(root, 'tests/e2e/golden');
const introPng = fs.readFileSync(path.join(golden, 'tour/01-intro.png')).toString('base64');
const rightHandPng = fs.readFileSync(path.join(golden, 'tour/02-intro-right-hand.png')).toString('base64');
const instructionsPng = fs.readFileSync(path.join(golden, 'tour/03-instructions.png')).toString('base64');

// The site's name for one of its files: every file but index.html and sw.js is named after its
// contents (cafe-orsa.data is cafe-orsa.HASH.data).
function siteName(dir, plain) {
  const dot = plain.lastIndexOf('.');
  const pattern = new RegExp(`^${plain.slice(0, dot).replace(/[.-]/g, '\\$&')}\\.[0-9a-f]{16}\\${plain.slice(dot)}$`);
  return fs.readdirSync(dir).find((f) => pattern.test(f));
}
const isFile = (plain) => {
  const name = '/' + siteName(site, plain);
  return (url) => url.pathname === name;
};

// A copy of the site to change, without the compressed copies (a test's server sends each file
// as it is); removed by the returned function.
function siteCopy() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orsa-web-site-'));
  for (const f of fs.readdirSync(site)) if (!/\.(br|gz)$/.test(f)) fs.copyFileSync(path.join(site, f), path.join(dir, f));
  return dir;
}

// Another build of the page: the Emscripten build's own files (beside the site) with a style
// sheet that differs, finished as tools/build-web finishes them.
function anotherBuild() {
  const raw = path.join(site, '..', 'wasm', 'site');
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orsa-web-build-'));
  for (const f of fs.readdirSync(raw)) if (fs.statSync(path.join(raw, f)).isFile()) fs.copyFileSync(path.join(raw, f), path.join(dir, f));
  fs.appendFileSync(path.join(dir, 'page.css'), '\n#bar { border-bottom: 1px solid #303030; }\n');
  const env = { ...process.env, NODE_PATH: [process.env.NODE_PATH, '/usr/share/nodejs'].filter(Boolean).join(':') };
  const run = spawnSync(process.execPath, [path.join(root, 'web/finish-site.mjs'), dir], { encoding: 'utf8', env });
  if (run.status !== 0) throw new Error(`finish-site: ${run.stderr}`);
  return dir;
}

// Copies `names` of a build into a served folder, as a deploy does, dated a few seconds on (so
// that a server's Last-Modified moves on even within one second).
function deploy(from, to, names) {
  const later = new Date(Date.now() + 5000);
  for (const name of names) {
    fs.copyFileSync(path.join(from, name), path.join(to, name));
    fs.utimesSync(path.join(to, name), later, later);
  }
}

// The service worker's state seen from a page: the build the page shows, whether a worker
// controls it, the worker waiting to take over, and the caches.
function workerState(page) {
  return page.evaluate(async () => {
    const r = await navigator.serviceWorker.getRegistration();
    return {
      shown: document.querySelector('meta[name="orsa-version"]').content,
      controlled: !!navigator.serviceWorker.controller,
      installing: !!(r && r.installing),
      waiting: !!(r && r.waiting),
      caches: (await caches.keys()).filter((n) => /^cafe-orsa-[0-9a-f]+$/.test(n)).sort(),
    };
  });
}
// Waits until `ready(state)` holds (at most 20 s); the last state.
async function waitForWorker(page, ready) {
  let state;
  for (const deadline = Date.now() + 20000; Date.now() < deadline; await page.waitForTimeout(100)) {
    state = await workerState(page);
    if (ready(state)) break;
  }
  return state;
}
const versionOf = (dir) => fs.readFileSync(path.join(dir, 'index.html'), 'utf8').match(/name="orsa-version" content="(\w+)"/)[1];

// A page opened without waiting for the panel, its console errors collected.
async function newPage(browser, init) {
  const context = await browser.newContext({ viewport: { width: 1320, height: 900 }, deviceScaleFactor: 1 });
  if (init) await context.addInitScript(init);
  const page = await context.newPage();
  const consoleErrors = [];
  page.on('console', (m) => m.type() === 'error' && consoleErrors.push(m.text()));
  return { context, page, consoleErrors };
}

// The message the page ends its loading with: {text, button}.
async function messageOf(page) {
  await page.waitForFunction(() => !document.getElementById('end').hidden, null, { timeout: 15000 });
  return page.evaluate(() => ({
    text: document.getElementById('end-text').textContent,
    button: document.getElementById('restart').textContent,
    live: !!document.getElementById('end').closest('[aria-live]'),
  }));
}

async function waitForPanel(page) {
  await page.waitForFunction(() => window.orsaPage.firstPresentMs >= 0, null, { timeout: 30000 });
  await page.evaluate(() => window.orsaPage.whenIdle());
}

// A stylus's tap at the centre of panel pixel x, y, through the DevTools protocol; resolves once
// the program has taken it and waits again.
async function penOn(context, page) {
  const cdp = await context.newCDPSession(page);
  const box = await page.evaluate(() => {
    const r = document.getElementById('panel').getBoundingClientRect();
    return { left: r.left, top: r.top, s: r.width / 640 };
  });
  const tap = async (x, y) => {
    const n = await page.evaluate(() => window.orsaPage.received);
    for (const type of ['mousePressed', 'mouseReleased']) {
      await cdp.send('Input.dispatchMouseEvent', { type, x: box.left + (x + 0.5) * box.s, y: box.top + (y + 0.5) * box.s, button: 'left', buttons: type === 'mousePressed' ? 1 : 0, clickCount: 1, pointerType: 'pen' });
    }
    await page.waitForFunction((n) => window.orsaPage.received >= n + 2 || window.orsaPage.ended, n, { timeout: 10000 });
    await page.evaluate(() => window.orsaPage.whenIdle());
  };
  return { tap };
}

// Whether the panel is the golden picture given as base64 PNG (read before any server is gone).
async function panelIs(page, pngBase64) {
  return (await panelDiffers(page, 'data:image/png;base64,' + pngBase64)) === 0;
}

// A download that stalls after its first bytes, from a server that lets the browser keep what it
// sends, then Retry.
async function stallThenRetry(browser, stalled, problems) {
  const stalledName = '/' + siteName(site, stalled);
  const hung = [];
  const own = await startServer({ '/': site }, {
    caching: 'default',
    intercept: (req, res, pathname) => {
      if (pathname !== stalledName || hung.length) return false;
      res.writeHead(200, { 'content-type': 'application/octet-stream', 'last-modified': new Date(0).toUTCString(), 'content-length': String(fs.statSync(path.join(site, stalledName)).size) });
      res.write(fs.readFileSync(path.join(site, stalledName)).subarray(0, 1000));
      hung.push(res);
      return true;
    },
  });
  const { context, page } = await newPage(browser, () => {
    window.orsaLoadLimits = { stallMs: 800 };
  });
  try {
    await page.goto(`${own.origin}/index.html?date=1990-03-15`, { waitUntil: 'commit' });
    const message = await messageOf(page);
    if (!message.text.includes('The connection stopped')) problems.push(`${stalled}: the stalled download says "${message.text}"`);
    const started = Date.now();
    await page.click('#restart');
    await waitForPanel(page).catch((e) => problems.push(`${stalled}: Retry did not start the demonstration: ${e.message.split('\n')[0]}`));
    if (Date.now() - started > 5000) problems.push(`${stalled}: Retry took ${Date.now() - started} ms`);
    if (own.requests.get(stalledName) !== 2) problems.push(`${stalled} was asked for ${own.requests.get(stalledName)} times, not twice`);
  } finally {
    await context.close();
    for (const res of hung) res.destroy();
    await own.close();
  }
}

const checks = [
  {
    name: 'load-compressed-copies',
    async run(browser, origin, problems) {
      // Every file of the site has its brotli and gzip copies, and they decompress to it.
      const files = fs.readdirSync(site).filter((f) => !/\.(br|gz)$/.test(f));
      for (const f of files) {
        const plain = fs.readFileSync(path.join(site, f));
        for (const [ext, inflate] of [['.br', zlib.brotliDecompressSync], ['.gz', zlib.gunzipSync]]) {
          const copy = path.join(site, f + ext);
          if (!fs.existsSync(copy)) problems.push(`${f}${ext} is missing`);
          else if (!inflate(fs.readFileSync(copy)).equals(plain)) problems.push(`${f}${ext} is not ${f}`);
        }
      }
    },
  },
  {
    name: 'load-failed-download-and-retry',
    async run(browser, origin, problems) {
      // The container not on the server, cut off or stalled, the program's script not on the
      // server, its wasm cut off: each time the visitor's message with Retry, and Retry once the
      // file is back starts the demonstration.
      const missing = (route) => route.fulfill({ status: 404, body: '' });
      const cut = (route) => route.abort('internetdisconnected');
      const cases = [
        ['cafe-orsa.data', '404', missing, 'The server does not have a part of the demonstration (cafe-orsa.data)'],
        ['cafe-orsa.data', 'network drop', cut, 'The connection was lost'],
        ['cafe-orsa.data', 'stall', () => {}, 'The connection stopped'],
        ['cafe-orsa.js', '404', missing, 'The server does not have a part of the demonstration (cafe-orsa.js)'],
        ['cafe-orsa.wasm', 'network drop', cut, 'The connection was lost'],
      ];
      for (const [file, how, fail, expected] of cases) {
        const what = `${file}, ${how}`;
        const matches = isFile(file);
        const { context, page, consoleErrors } = await newPage(browser, () => {
          window.orsaLoadLimits = { stallMs: 600 };
        });
        await page.route(matches, fail);
        await page.goto(`${origin}/index.html?date=1990-03-15`);
        const message = await messageOf(page);
        if (!message.text.includes(expected)) problems.push(`${what}: the page says "${message.text}"`);
        if (message.button !== 'Retry') problems.push(`${what}: the button is "${message.button}"`);
        if (!message.live) problems.push(`${what}: the message is not in a live region`);
        if (!consoleErrors.some((e) => e.includes(siteName(site, file)))) problems.push(`${what}: no detail in the console: ${consoleErrors}`);
        await page.unroute(matches);
        await page.click('#restart');
        await waitForPanel(page).catch((e) => problems.push(`${what}: Retry did not start the demonstration: ${e.message}`));
        if (!(await panelIs(page, introPng))) problems.push(`${what}: after Retry the introduction is not shown`);
        await context.close();
      }
    },
  },
  {
    name: 'load-from-disk',
    async run(browser, origin, problems) {
      const { context, page } = await newPage(browser);
      await page.goto('file://' + path.resolve(site, 'index.html'));
      const message = await messageOf(page);
      const button = await page.evaluate(() => !document.getElementById('restart').hidden);
      if (!message.text.includes('opened as a file') || !message.text.includes('http.server') || button) {
        problems.push(`the page opened from the disk says "${message.text}"${button ? ' with a button' : ''}`);
      }
      await context.close();
    },
  },
  {
    name: 'load-input-waits-for-the-program',
    async run(browser, origin, problems) {
      // While the program is still downloading: a tap where the right hand will be, a key, a
      // view turn and the Snapshot button change nothing once it runs.
      const { context, page } = await newPage(browser);
      let release;
      const released = new Promise((r) => (release = r));
      await page.route(isFile('cafe-orsa.wasm'), async (route) => {
        await released;
        await route.continue();
      });
      const downloads = [];
      page.on('download', (d) => downloads.push(d));
      await page.goto(`${origin}/index.html?date=1990-03-15`);
      await page.waitForFunction(() => !!window.orsaPage);
      const cdp = await context.newCDPSession(page);
      const box = await page.evaluate(() => {
        const r = document.getElementById('panel').getBoundingClientRect();
        return { left: r.left, top: r.top, s: r.width / 640 };
      });
      const x = box.left + 400.5 * box.s, y = box.top + 150.5 * box.s;
      for (const type of ['mousePressed', 'mouseReleased']) {
        await cdp.send('Input.dispatchMouseEvent', { type, x, y, button: 'left', buttons: type === 'mousePressed' ? 1 : 0, clickCount: 1, pointerType: 'pen' });
      }
      await page.keyboard.press('Enter');
      await page.keyboard.press('F8');
      await page.keyboard.press('F12');
      const disabled = await page.evaluate(() => ['snapshot', 'turn-cw'].map((id) => document.getElementById(id).disabled));
      if (disabled.some((d) => !d)) problems.push(`the Snapshot and turn buttons are not disabled while loading: ${disabled}`);
      const loading = await page.evaluate(() => ({
        shown: !document.getElementById('loading').hidden,
        bar: document.getElementById('progress').max > 1,
        background: getComputedStyle(document.getElementById('panel')).visibility,
      }));
      if (!loading.shown || !loading.bar) problems.push(`no progress bar while loading: ${JSON.stringify(loading)}`);
      if (loading.background !== 'hidden') problems.push('the empty canvas shows while loading');
      release();
      await waitForPanel(page);
      const after = await page.evaluate(() => ({ received: window.orsaPage.received, width: window.orsaPage.viewWidth }));
      if (after.received !== 0) problems.push(`${after.received} inputs from before the program ran were taken`);
      if (after.width !== 640) problems.push('a view turn from before the program ran was taken');
      if (!(await panelIs(page, introPng))) problems.push('the first page is not the introduction');
      if (downloads.length) problems.push('a snapshot was taken before the program ran');
      const enabled = await page.evaluate(() => !document.getElementById('snapshot').disabled);
      if (!enabled) problems.push('the Snapshot button stays disabled once the program runs');
      await context.close();
    },
  },
  {
    name: 'load-deploy-while-open-then-offline',
    async run(browser, origin, problems) {
      // A server that, as a default nginx does, sends Last-Modified and no Cache-Control. One
      // visit of a build; while its tab is open a new build is deployed, its index.html and
      // sw.js first: the new worker refuses the half-deployed build and the old one stays. Once
      // all of it is there, the new build waits and the open visit goes on with the old one; the
      // next load is the new build, and so is a load with the server gone, styled and drawn.
      const served = siteCopy();
      const next = anotherBuild();
      const own = await startServer({ '/': served }, { caching: 'default' });
      const { context, page } = await newPage(browser);
      const [a, b] = [versionOf(served), versionOf(next)];
      try {
        await page.goto(`${own.origin}/index.html?date=1990-03-15`);
        await waitForPanel(page);
        let state = await waitForWorker(page, (st) => st.controlled && st.caches.length === 1);
        if (!state.controlled || state.caches.join() !== `cafe-orsa-${a}`) problems.push(`the first visit is not kept: ${JSON.stringify(state)}`);
        const { tap } = await penOn(context, page);
        const update = () => page.evaluate(() => navigator.serviceWorker.getRegistration().then((r) => r.update()).catch(() => {}));

        deploy(next, served, ['index.html', 'sw.js']);
        await update();
        state = await waitForWorker(page, (st) => !st.installing);
        if (state.waiting || state.caches.join() !== `cafe-orsa-${a}`) problems.push(`a half-deployed build was taken: ${JSON.stringify(state)}`);
        await tap(400, 150);
        if (!(await panelIs(page, rightHandPng))) problems.push('the open visit stopped answering after a half deploy');

        deploy(next, served, fs.readdirSync(next).filter((f) => f !== 'index.html' && f !== 'sw.js'));
        await update();
        state = await waitForWorker(page, (st) => st.waiting);
        if (!state.waiting || state.shown !== a) problems.push(`the new build does not wait for the visit to end: ${JSON.stringify(state)}`);
        await tap(321, 372);
        if (!(await panelIs(page, instructionsPng))) problems.push('the open visit stopped answering once the new build waited');

        await page.reload();
        await waitForPanel(page);
        state = await waitForWorker(page, (st) => st.controlled && st.caches.includes(`cafe-orsa-${b}`) && !st.waiting);
        if (state.shown !== b) problems.push(`the next load shows build ${state.shown}, not the new ${b}`);
        if (!state.caches.includes(`cafe-orsa-${b}`) || state.waiting) problems.push(`the next load did not take the new build: ${JSON.stringify(state)}`);

        await own.close();
        await page.reload();
        await waitForPanel(page).catch((e) => problems.push(`offline: ${e.message.split('\n')[0]}`));
        const offline = await page.evaluate(() => ({
          shown: document.querySelector('meta[name="orsa-version"]').content,
          styled: getComputedStyle(document.getElementById('bar')).display === 'flex',
        }));
        if (offline.shown !== b || !offline.styled) problems.push(`the offline load: ${JSON.stringify(offline)}`);
        if (!(await panelIs(page, introPng))) problems.push('the offline load does not show the introduction');
      } catch (e) {
        problems.push(`deploy: ${e.message}`);
      } finally {
        await context.close();
        await own.close().catch(() => {});
        for (const dir of [served, next]) fs.rmSync(dir, { recursive: true, force: true });
      }
    },
  },
  {
    name: 'load-deploy-kiosk-takes-it-at-the-idle-reset',
    async run(browser, origin, problems) {
      // A kiosk's visit in progress keeps its build; the new one is taken when the idle time
      // starts a fresh visit.
      const served = siteCopy();
      const next = anotherBuild();
      const own = await startServer({ '/': served }, { caching: 'default' });
      const { context, page } = await newPage(browser);
      try {
        await page.goto(`${own.origin}/index.html?kiosk&clock=fast&date=1990-03-15`);
        await waitForPanel(page);
        await waitForWorker(page, (st) => st.controlled);
        const { tap } = await penOn(context, page);
        await tap(200, 150);
        deploy(next, served, fs.readdirSync(next).filter((f) => f !== 'index.html' && f !== 'sw.js'));
        deploy(next, served, ['index.html', 'sw.js']);
        await page.evaluate(() => navigator.serviceWorker.getRegistration().then((r) => r.update()));
        let state = await waitForWorker(page, (st) => st.waiting);
        if (!state.waiting || state.shown === versionOf(next)) {
          problems.push(`the kiosk's visit did not keep its build while the new one waited: ${JSON.stringify(state)}`);
        }
        await page.waitForEvent('load', { timeout: 20000 });
        await waitForPanel(page);
        state = await workerState(page);
        const why = await page.evaluate(() => window.orsaPage.kioskVisit);
        if (why !== 'idle' || state.shown !== versionOf(next)) problems.push(`after the idle reset: ${why}, ${JSON.stringify(state)}`);
      } catch (e) {
        problems.push(`kiosk deploy: ${e.message}`);
      } finally {
        await context.close();
        await own.close().catch(() => {});
        for (const dir of [served, next]) fs.rmSync(dir, { recursive: true, force: true });
      }
    },
  },
  {
    name: 'load-stalled-then-retry',
    async run(browser, origin, problems) {
      // A server that, as a default nginx does, lets the browser keep what it sends stalls the
      // container, then the program's script, after their first bytes; Retry reaches the server
      // again at once and starts.
      for (const stalled of ['cafe-orsa.data', 'cafe-orsa.js']) await stallThenRetry(browser, stalled, problems);
    },
  },

  {
    name: 'load-writing-before-the-hand-writing-reader',
    async run(browser, origin, problems) {
      // The recogniser's weights come after the first page. A visitor who writes the tip before
      // they are here sees the ink, waits for them with a line that says so, and nothing is
      // lost: the entry is read once they arrive, and a tap given meanwhile (GRAND TOTAL) is
      // taken after it.
      const { context, page } = await newPage(browser);
      let release;
      const released = new Promise((r) => (release = r));
      let asked = false;
      await page.route(isFile('ink-model.bin'), async (route) => {
        asked = true;
        await released;
        await route.continue();
      });
      await page.goto(`${origin}/index.html?date=1990-03-15&clock=virtual`);
      await waitForPanel(page);
      const script = fs.readFileSync(path.join(root, 'tests/e2e/scripts/handwriting-tip-15.script'), 'utf8');
      const { steps } = await page.evaluate((t) => window.orsaPage.expandScript(t), script);
      const cdp = await context.newCDPSession(page);
      const box = await page.evaluate(() => {
        const r = document.getElementById('panel').getBoundingClientRect();
        return { left: r.left, top: r.top, s: r.width / 640 };
      });
      const golden = (name) => fs.readFileSync(path.join(root, `tests/e2e/golden/handwriting-tip-15/${name}.png`)).toString('base64');
      let sent = 0;
      let waited = false;
      for (const step of steps) {
        const [kind] = step;
        if (kind === 'down' || kind === 'move' || kind === 'up') {
          await cdp.send('Input.dispatchMouseEvent', {
            type: kind === 'down' ? 'mousePressed' : kind === 'move' ? 'mouseMoved' : 'mouseReleased',
            x: box.left + (step[1] + 0.5) * box.s,
            y: box.top + (step[2] + 0.5) * box.s,
            button: 'left',
            buttons: kind === 'up' ? 0 : 1,
            clickCount: 1,
            pointerType: 'pen',
          });
          sent++;
          if (!waited) {
            await page.waitForFunction((n) => window.orsaPage.received >= n, sent);
            await page.evaluate(() => window.orsaPage.whenIdle());
          }
        } else if (kind === 'wait') {
          await page.evaluate((ms) => window.orsaPage.wait(ms), step[1]);
          waited = true;
        } else if (kind === 'snapshot' && step[1] === '02-ink') {
          if (!(await panelIs(page, golden('02-ink')))) problems.push('the ink is not shown while the reader is away');
        } else if (kind === 'snapshot' && step[1] === '04-total') {
          // GRAND TOTAL was tapped while the program waits for the reader.
          await page.waitForTimeout(300);
          const waiting = await page.evaluate(() => ({
            shown: !document.getElementById('loading').hidden,
            text: document.getElementById('loading-text').textContent,
          }));
          if (!asked || !waiting.shown || !/hand-writing/.test(waiting.text)) problems.push(`while the reader is away the page says ${JSON.stringify(waiting)}`);
          if (!(await panelIs(page, golden('02-ink')))) problems.push('the entry changed before the reader arrived');
          release();
          await page.waitForFunction((n) => window.orsaPage.received >= n, sent);
          await page.evaluate(() => window.orsaPage.whenIdle());
          if (!(await panelIs(page, golden('04-total')))) problems.push('once the reader came, the entry and the tap after it did not give the total');
          if (await page.evaluate(() => !document.getElementById('loading').hidden)) problems.push('the line about the reader stays');
          break;
        }
      }
      await context.close();
    },
  },
  {
    name: 'load-refused-settings',
    async run(browser, origin, problems) {
      // Each setting the page refuses, with the words that name it, before the program starts.
      const cases = [
        ['?speed=0.05', '"speed" needs a number'],
        ['?speed=1e1', '"speed" needs a number'],
        ['?date=1990-03-15&date=1991-01-01', '"date" is given twice'],
        ['?no-library=0', '"no-library" takes no value'],
        ['?trace=yes', '"trace" takes no value'],
        ['?clock=bogus', '"clock" can only be'],
        ['?date=1990-02-30', '"date" needs a date'],
        ['?date=1979-12-31', '"date" needs a date'],
        ['?vector=0x70', '"vector" needs a vector'],
        ['?script=', '"script" needs the address'],
        ['?script=http://192.0.2.1/visit.script', "this page's own site"],
        ['?script=/extra/elsewhere.script', "this page's own site"],
      ];
      for (const [query, expected] of cases) {
        const { context, page } = await newPage(browser);
        // A script on this site that sends the browser on to another origin (localhost is not
        // 127.0.0.1).
        await page.route((url) => url.pathname === '/extra/elsewhere.script', (route) =>
          route.fulfill({ status: 302, headers: { location: origin.replace('127.0.0.1', 'localhost') + '/tour.script' } }),
        );
        await page.goto(`${origin}/index.html${query}`);
        const message = await messageOf(page).catch((e) => ({ text: `(no message: ${e.message.split('\n')[0]})` }));
        const status = await page.evaluate(() => window.orsaPage.ended && window.orsaPage.ended.status);
        if (!message.text.includes(expected)) problems.push(`${query}: the page says "${message.text}"`);
        if (status !== 2) problems.push(`${query}: ended with ${status}, expected 2`);
        await context.close();
      }
      // Settings that are not the page's (a campaign's, a social site's, a host option the page
      // does not offer) are ignored, each with a warning, and a speed written as .5 is taken.
      {
        const { context, page } = await newPage(browser);
        const warnings = [];
        page.on('console', (m) => m.type() === 'warning' && warnings.push(m.text()));
        const foreign = ['utm_source', 'utm_campaign', 'fbclid', 'gclid', 'record', 'headless'];
        await page.goto(`${origin}/index.html?${foreign.map((n) => n + '=x').join('&')}&date=1990-03-15&speed=.5&trace`);
        await waitForPanel(page).catch((e) => problems.push(`with foreign settings the page did not start: ${e.message.split('\n')[0]}`));
        for (const name of foreign) {
          if (!warnings.some((w) => w.includes(`"${name}"`))) problems.push(`no warning for the ignored setting "${name}"`);
        }
        const args = await page.evaluate(() => Module.FS.readFile('/trace.txt', { encoding: 'utf8' }).length > 0);
        if (!args) problems.push('the known settings beside the foreign ones were not taken');
        await context.close();
      }
      // A script with a mistake: the host refuses it, and the page says so in its words.
      {
        const { context, page } = await newPage(browser);
        await page.goto(`${origin}/index.html?date=1990-03-15&script=/extra/broken.script`);
        const message = await messageOf(page);
        if (!message.text.includes('has a mistake')) problems.push(`a script with a mistake: the page says "${message.text}"`);
        await context.close();
      }
      // A script past the native player's limit (256 MiB) is refused as soon as its size shows.
      {
        const sent = [];
        const own = await startServer({ '/': site }, {
          intercept: (req, res, pathname) => {
            if (pathname !== '/huge.script') return false;
            res.writeHead(200, { 'content-type': 'text/plain', 'content-length': String(300 * 1024 * 1024) });
            res.write('tap 400 150\n'.repeat(1000));
            sent.push(res);
            return true;
          },
        });
        const { context, page } = await newPage(browser);
        await page.goto(`${own.origin}/index.html?date=1990-03-15&script=huge.script`);
        const message = await messageOf(page).catch((e) => ({ text: `(no message: ${e.message.split('\n')[0]})` }));
        if (!message.text.includes('too large to play')) problems.push(`a script of 300 MiB: the page says "${message.text}"`);
        await context.close();
        for (const res of sent) res.destroy();
        await own.close();
      }
      // A script sent on within the site is taken and played.
      const { context, page } = await newPage(browser);
      await page.route((url) => url.pathname === '/extra/moved.script', (route) => route.fulfill({ status: 302, headers: { location: '/extra/short.script' } }));
      await page.goto(`${origin}/index.html?date=1990-03-15&script=/extra/moved.script`);
      const played = await page
        .waitForFunction(() => window.orsaPage.consoleText && window.orsaPage.consoleText().includes('the pen is yours'), null, { timeout: 15000 })
        .then(() => true, () => false);
      if (!played || !(await panelIs(page, rightHandPng))) problems.push('a script moved within the site was not played');
      await context.close();
    },
  },
  {
    name: 'load-page-basics',
    async run(browser, origin, problems) {
      // The preload links and the loader ask for the same addresses, and the service worker
      // keeps what the page fetched: from a server that lets nothing be kept (no-store), each
      // file of the program is fetched once.
      {
        const own = await startServer({ '/': site });
        const { context, page } = await newPage(browser);
        await page.goto(`${own.origin}/index.html?date=1990-03-15`);
        await waitForPanel(page);
        const state = await waitForWorker(page, (st) => st.controlled);
        if (!state.controlled) problems.push('no service worker took the page');
        for (const plain of ['cafe-orsa.wasm', 'cafe-orsa.data', 'cafe-orsa.js']) {
          const name = '/' + siteName(site, plain);
          if (own.requests.get(name) !== 1) problems.push(`${plain} was asked for ${own.requests.get(name) || 0} times`);
        }
        await context.close();
        await own.close();
      }
      const { context, page } = await openPage(browser, origin, '?date=1990-03-15');
      const basics = await page.evaluate(async () => {
        const canvas = document.getElementById('panel');
        const manifest = await (await fetch(document.querySelector('link[rel=manifest]').href)).json();
        const icon = await fetch(document.querySelector('link[rel=icon]').href);
        return {
          role: canvas.getAttribute('role'),
          name: canvas.getAttribute('aria-label'),
          description: (document.getElementById(canvas.getAttribute('aria-describedby')) || {}).textContent || '',
          meta: (document.querySelector('meta[name=description]') || {}).content || '',
          noscript: !!document.querySelector('noscript'),
          keys: [...document.querySelectorAll('#tools button')].map((b) => [b.tabIndex, b.getAttribute('aria-keyshortcuts')]),
          manifest: [manifest.name, manifest.display, manifest.orientation, manifest.icons.map((i) => i.sizes).join(' ')],
          heading: (document.querySelector('h1') || {}).textContent,
          icon: icon.ok && icon.headers.get('content-type'),
        };
      });
      if (basics.role !== 'img' || !basics.name || basics.description.length < 40) problems.push(`the canvas: ${JSON.stringify(basics)}`);
      if (basics.meta.length < 40 || !basics.noscript) problems.push('no meta description or noscript text');
      if (basics.keys.some(([tab, key]) => tab < 0 || !key)) problems.push(`buttons out of the Tab order or without keys: ${JSON.stringify(basics.keys)}`);
      if (basics.manifest.join('|') !== 'Le Cafe Orsa|fullscreen|landscape|192x192 512x512') problems.push(`manifest: ${basics.manifest}`);
      if (basics.icon !== 'image/png') problems.push(`favicon: ${basics.icon}`);
      if (basics.heading !== 'Le Cafe Orsa') problems.push(`the page's heading: ${basics.heading}`);
      // The kiosk links the kiosk's manifest: installed from there, the app starts as the kiosk.
      {
        const kiosk = await newPage(browser);
        await kiosk.page.goto(`${origin}/index.html?kiosk&clock=fast&date=1990-03-15`);
        const installed = await kiosk.page.evaluate(async () => {
          const m = await (await fetch(document.querySelector('link[rel=manifest]').href)).json();
          return [m.start_url, m.id, m.display];
        });
        if (!/\?kiosk$/.test(installed[0]) || !/kiosk/.test(installed[1]) || installed[2] !== 'fullscreen') problems.push(`the kiosk's manifest: ${installed}`);
        await kiosk.context.close();
      }
      // From the keyboard: Shift+Tab reaches the tool bar, Enter presses the focused button.
      await page.keyboard.press('Shift+Tab');
      const focused = await page.evaluate(() => document.activeElement && document.activeElement.id);
      if (focused !== 'snapshot') problems.push(`Shift+Tab gave the focus to "${focused}"`);
      const [download] = await Promise.all([page.waitForEvent('download', { timeout: 20000 }).catch(() => null), page.keyboard.press('Enter')]);
      if (!download) problems.push('Enter on the focused Snapshot button took no snapshot');
      await context.close();
    },
  },
];

// Scripts the checks fetch: a short one, and one with a mistake.
const extra = fs.mkdtempSync(path.join(os.tmpdir(), 'orsa-web-load-'));
fs.writeFileSync(path.join(extra, 'short.script'), 'tap 400 150\nwait 100\n');
fs.writeFileSync(path.join(extra, 'broken.script'), 'tap 1\n');
await runChecks(checks, {
  playwright,
  chromium,
  mounts: { '/': site, '/extra/': extra },
  only,
  cleanup: () => fs.rmSync(extra, { recursive: true, force: true }),
});
