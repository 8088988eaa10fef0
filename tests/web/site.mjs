// What the browser tests and the page measurements share: the tree's root and the command
// line's options, a small static server on 127.0.0.1 (a free port, started and stopped by the
// caller), finding Chromium, and launching it headless with a new empty profile.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

const require = createRequire(import.meta.url);

// The root of the source tree.
export const treeRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');

// The value after `name` on the command line, or `fallback` when it is not given.
export function option(name, fallback) {
  const args = process.argv.slice(2);
  const i = args.indexOf(name);
  return i >= 0 ? args[i + 1] : fallback;
}

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.data': 'application/octet-stream',
  '.webmanifest': 'application/manifest+json',
  '.script': 'text/plain; charset=utf-8',
};

// Serves each URL prefix from its folder ({'/': site, '/golden/': dir}); nothing outside them.
// Where the build wrote a brotli or gzip copy beside a file and the browser takes that encoding,
// the copy is sent, as a static server set up by docs/web.md does. Every answer says
// "Cache-Control: no-store", unless `caching` is 'default': then, as a static server does out of
// the box (nginx, say), it says nothing of caching but Last-Modified and ETag, answers a
// revalidation with 304, and leaves the browser to keep each file as long as its heuristics
// like; and 'immutable' is a server set up as docs/web.md says: index.html and sw.js "no-cache",
// every other file (named after its contents) kept for a year. `intercept(req, res, pathname)`, when given, sees each request first and may answer it
// itself (returning true); `requests` counts the requests for each path, the page's and its
// service worker's alike.
export async function startServer(mounts, { caching = 'no-store', intercept = null } = {}) {
  const requests = new Map();
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    let pathname = decodeURIComponent(url.pathname);
    requests.set(pathname, (requests.get(pathname) || 0) + 1);
    if (intercept && intercept(req, res, pathname)) return;
    if (pathname.endsWith('/')) pathname += 'index.html';
    const prefix = Object.keys(mounts)
      .sort((a, b) => b.length - a.length)
      .find((p) => pathname.startsWith(p));
    const dir = prefix && path.resolve(mounts[prefix]);
    const file = dir && path.resolve(dir, '.' + pathname.slice(prefix.length - 1));
    if (!file || (file !== dir && !file.startsWith(dir + path.sep))) {
      res.writeHead(404).end();
      return;
    }
    const accepts = String(req.headers['accept-encoding'] || '');
    const encoding = [['br', '.br'], ['gzip', '.gz']].find(
      ([name, ext]) => new RegExp(`\\b${name}\\b`).test(accepts) && fs.existsSync(file + ext),
    );
    const sent = encoding ? file + encoding[1] : file;
    fs.readFile(sent, (error, data) => {
      if (error) {
        res.writeHead(404).end();
        return;
      }
      const headers = {
        'content-type': kTypes[path.extname(file)] || 'application/octet-stream',
        vary: 'accept-encoding',
      };
      if (caching === 'default') {
        const stat = fs.statSync(sent);
        headers['last-modified'] = stat.mtime.toUTCString();
        headers.etag = `"${stat.mtimeMs.toString(16)}-${stat.size.toString(16)}"`;
        const since = Date.parse(req.headers['if-modified-since'] || '');
        if (req.headers['if-none-match'] === headers.etag || (!req.headers['if-none-match'] && since >= Math.floor(stat.mtimeMs / 1000) * 1000)) {
          res.writeHead(304, headers).end();
          return;
        }
      } else if (caching === 'immutable') {
        headers['cache-control'] = /(^|\/)(index\.html|sw\.js)$/.test(file) ? 'no-cache' : 'public, max-age=31536000, immutable';
      } else {
        headers['cache-control'] = 'no-store';
      }
      if (encoding) headers['content-encoding'] = encoding[0];
      res.writeHead(200, headers);
      res.end(data);
    });
  });
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', resolve);
  });
  return {
    origin: `http://127.0.0.1:${server.address().port}`,
    requests,
    // Stops at once, open connections included (a test's "network off").
    close: () =>
      new Promise((resolve) => {
        server.close(resolve);
        server.closeAllConnections();
      }),
  };
}

// Chromium from the ORSA_CHROMIUM setting, else the first of the usual names on PATH.
export function findChromium() {
  if (process.env.ORSA_CHROMIUM) return process.env.ORSA_CHROMIUM;
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
      const candidate = path.join(dir || '.', name);
      try {
        fs.accessSync(candidate, fs.constants.X_OK);
        return candidate;
      } catch {
        // not here
      }
    }
  }
  return null;
}

export function loadPlaywright() {
  try {
    return require('playwright-core');
  } catch {
    return null;
  }
}

// Headless Chromium with its own new, empty profile (playwright makes one for each launch and
// passes --no-sandbox itself, which Chromium needs when run as root); `extraArgs` go on its
// command line too.
export async function launchChromium(playwright, executablePath, extraArgs = []) {
  return playwright.chromium.launch({
    executablePath,
    headless: true,
    args: [
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      ...extraArgs,
    ],
  });
}

// Opens the page and waits until the first panel is drawn and the program waits for input.
export async function openPage(browser, origin, query, viewport = { width: 1320, height: 900 }) {
  const context = await browser.newContext({ viewport, deviceScaleFactor: 1 });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(`${origin}/index.html${query}`);
  await page.waitForFunction(
    () => window.orsaPage && (window.orsaPage.firstPresentMs >= 0 || window.orsaPage.ended),
    null,
    { timeout: 30000 },
  );
  await page.evaluate(() => window.orsaPage.whenIdle());
  return { context, page, errors };
}

// Playwright and Chromium for a file of browser tests ({playwright, chromium}). Without one of
// them the tests are skipped (exit code 77) with a message, except as root (CI, where
// tools/setup-deps installs them): there a missing one fails.
export function browserOrSkip(label) {
  const skipOrFail = (reason) => {
    if (process.getuid?.() === 0) {
      console.error(`${label}: ${reason} (tools/setup-deps installs it)`);
      process.exit(1);
    }
    console.log(`SKIPPED: ${label}: ${reason}; run tools/setup-deps as root to install it`);
    process.exit(77);
  };
  const playwright = loadPlaywright();
  if (!playwright) skipOrFail('the node package playwright-core is not installed');
  const chromium = findChromium();
  if (!chromium) skipOrFail('Chromium is not installed');
  return { playwright, chromium };
}

// Runs the checks ({name, run(browser, origin, problems)}, each adding what is wrong to
// `problems`; only the one named `only` when given) against a server of `mounts` and one
// headless Chromium, a line each, then exits: 0 when all passed, else 1. `cleanup` runs at the
// end, before the browser and the server stop.
export async function runChecks(checks, { playwright, chromium, mounts, only, cleanup }) {
  const server = await startServer(mounts);
  const browser = await launchChromium(playwright, chromium);
  let passed = 0;
  let failed = 0;
  try {
    for (const check of checks) {
      if (only && check.name !== only) continue;
      const started = Date.now();
      const problems = [];
      try {
        await check.run(browser, server.origin, problems);
      } catch (e) {
        problems.push(String(e.stack || e));
      }
      const seconds = ((Date.now() - started) / 1000).toFixed(1);
      if (problems.length === 0) {
        passed++;
        console.log(`ok   ${check.name} (${seconds} s)`);
      } else {
        failed++;
        console.log(`FAIL ${check.name} (${seconds} s)`);
        for (const p of problems) console.log(`     ${p}`);
      }
    }
  } finally {
    if (cleanup) await cleanup();
    await browser.close();
    await server.close();
  }
  console.log(`${passed} passed, ${failed} failed`);
  process.exit(failed ? 1 : 0);
}

// How many pixels of the panel as delivered (never turned) differ from a 640 x 400 picture at
// `imageUrl` (a golden image on the test server, or a data: address).
export async function panelDiffers(page, imageUrl) {
  return page.evaluate(async (url) => {
    const image = await createImageBitmap(await (await fetch(url)).blob());
    const g = document.createElement('canvas');
    g.width = 640;
    g.height = 400;
    g.getContext('2d').drawImage(image, 0, 0);
    const want = g.getContext('2d').getImageData(0, 0, 640, 400).data;
    const have = window.orsaPage.panelCanvas().getContext('2d').getImageData(0, 0, 640, 400).data;
    let n = 0;
    for (let i = 0; i < want.length; i += 4) if (want[i] < 128 !== have[i] < 128) n++;
    return n;
  }, imageUrl);
}
