// The web page's panel and play in headless Chromium: the panel's size and sharpness at phone,
// tablet and desktop sizes (every panel pixel on the screen at whole scales, the picture
// scaled back down at sharp scales), a tap at phone size, palm rejection, the paced tour
// handing the pen to the visitor, and the page's kiosk.
//
//   node tests/web/play_test.mjs --site DIR [--only NAME] [--native PROGRAM]
//
// Exit codes: 0 all passed, 1 a failure, 77 skipped (as browser_test.mjs).
import fs from 'node:fs';
import path from 'node:path';
import { findChromium, launchChromium, loadPlaywright, openPage, option, startServer, treeRoot as root } from './site.mjs';

const site = option('--site', path.join(root, 'build-web/site'));
const only = option('--only', null);

function skipOrFail(reason) {
  if (process.getuid?.() === 0) {
    console.error(`play tests: ${reason} (tools/setup-deps installs it)`);
    process.exit(1);
  }
  console.log(`SKIPPED: play tests: ${reason}; run tools/setup-deps as root to install it`);
  process.exit(77);
}
const playwright = loadPlaywright();
if (!playwright) skipOrFail('the node package playwright-core is not installed');
const chromium = findChromium();
if (!chromium) skipOrFail('Chromium is not installed');

// How many panel pixels differ between the panel as delivered and a golden image of the tour.
async function differsFrom(page, golden) {
  return page.evaluate(async (golden) => {
    const image = await createImageBitmap(await (await fetch(`/golden/${golden}.png`)).blob());
    const g = document.createElement('canvas');
    g.width = 640;
    g.height = 400;
    g.getContext('2d').drawImage(image, 0, 0);
    const want = g.getContext('2d').getImageData(0, 0, 640, 400).data;
    const have = window.orsaPage.panelCanvas().getContext('2d').getImageData(0, 0, 640, 400).data;
    let n = 0;
    for (let i = 0; i < want.length; i += 4) if (want[i] < 128 !== have[i] < 128) n++;
    return n;
  }, golden);
}

// Input on the upright panel through the DevTools protocol, at the centre of panel pixels: a
// stylus (`pen`), touches (`touch` with the touch points' panel places), and `settle(n)`, which
// waits until n pen and key entries have reached the page and the program is idle again.
async function inputOn(context, page) {
  const cdp = await context.newCDPSession(page);
  const box = await page.evaluate(() => {
    const r = document.getElementById('panel').getBoundingClientRect();
    const sideways = window.orsaPage.viewWidth === 400;
    return { left: r.left, top: r.top, s: r.width / (sideways ? 400 : 640) };
  });
  const at = (x, y) => ({ x: box.left + (x + 0.5) * box.s, y: box.top + (y + 0.5) * box.s });
  const pen = (type, x, y, buttons) =>
    cdp.send('Input.dispatchMouseEvent', { type, ...at(x, y), button: 'left', buttons, clickCount: 1, pointerType: 'pen' });
  const touch = (type, points) =>
    cdp.send('Input.dispatchTouchEvent', { type, touchPoints: points.map(([x, y, id]) => ({ ...at(x, y), id })) });
  const settle = async (n) => {
    await page.waitForFunction((n) => window.orsaPage.received >= n || window.orsaPage.ended, n, { timeout: 10000 });
    await page.evaluate(() => window.orsaPage.whenIdle());
  };
  const penTap = async (x, y) => {
    await pen('mousePressed', x, y, 1);
    await pen('mouseReleased', x, y, 0);
  };
  return { cdp, box, at, pen, touch, settle, penTap };
}

const checks = [
  {
    // Once a stylus has been seen, a resting palm neither presses nor writes; before that, and
    // with ?fingers, a finger is the pen.
    name: 'play-palm-rejection',
    async run(browser, origin, problems) {
      {
        const { context, page } = await openPage(browser, origin, '?date=1990-03-15');
        const { pen, touch, settle, penTap } = await inputOn(context, page);
        // The stylus hovers, then the palm lands on CONTINUE and drags over the panel: nothing.
        await pen('mouseMoved', 500, 300, 0);
        await touch('touchStart', [[321, 372, 1]]);
        await touch('touchMove', [[300, 300, 1]]);
        await touch('touchEnd', []);
        await penTap(400, 150);
        await settle(2);
        if ((await page.evaluate(() => window.orsaPage.received)) !== 2) problems.push('the palm reached the program');
        if (await differsFrom(page, 'tour/02-intro-right-hand')) problems.push("the stylus's tap did not choose the right hand alone");
        // The palm on CONTINUE again while the stylus taps it: only the stylus's tap counts.
        await touch('touchStart', [[200, 360, 1]]);
        await penTap(321, 372);
        await touch('touchEnd', []);
        await settle(4);
        if (await differsFrom(page, 'tour/03-instructions')) problems.push("with a palm down the stylus's CONTINUE was not taken");
        await context.close();
      }
      {
        // A palm down before any stylus showed itself: the stylus takes its stroke over, so the
        // CONTINUE under the palm is not pressed and the palm's lifting does nothing.
        const { context, page } = await openPage(browser, origin, '?date=1990-03-15');
        const { touch, settle, penTap } = await inputOn(context, page);
        await touch('touchStart', [[321, 372, 1]]);
        await penTap(600, 300);
        await touch('touchEnd', []);
        await settle(3);
        if (await differsFrom(page, 'tour/01-intro')) problems.push('the palm that came before the stylus pressed CONTINUE');
        await context.close();
      }
      {
        // ?fingers: a finger taps after the stylus was seen.
        const { context, page } = await openPage(browser, origin, '?date=1990-03-15&fingers');
        const { touch, settle, penTap } = await inputOn(context, page);
        await penTap(600, 300);
        await touch('touchStart', [[400, 150, 1]]);
        await touch('touchEnd', []);
        await settle(4);
        if (await differsFrom(page, 'tour/02-intro-right-hand')) problems.push("with ?fingers the finger's tap was not taken");
        await context.close();
      }
    },
  },
];

const server = await startServer({ '/': site, '/golden/': path.join(root, 'tests/e2e/golden') });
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
  await browser.close();
  await server.close();
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
