// The web page's panel and play in headless Chromium: the panel's size and sharpness at phone,
// tablet and desktop sizes (every panel pixel on the screen at whole scales, the picture
// scaled back down at sharp scales), a tap at phone size, palm rejection, the paced tour
// handing the pen to the visitor, and the page's kiosk.
//
//   node tests/web/play_test.mjs --site DIR [--only NAME] [--native PROGRAM]
//
// With --native, the played tour's call trace is checked against the native headless run's.
//
// Exit codes: 0 all passed, 1 a failure, 77 skipped (as browser_test.mjs).
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { browserOrSkip, launchChromium, openPage, option, panelDiffers, runChecks, treeRoot as root } from './site.mjs';

const site = option('--site', path.join(root, 'build-web/site'));
const only = option('--only', null);
// The native program (a build's cafe-orsa): the played tour's call trace must be its own.
const nativeProgram = option('--native', null);

// The call trace of the native headless run of a script, the program's own path written the
// same way as the page's.
function sameProgramPath(trace) {
  return trace.replace(/RscOpenResourceFile\("[^"]*"/g, 'RscOpenResourceFile("PROGRAM"');
}
function nativeTrace(script) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orsa-play-native-'));
  try {
    const trace = path.join(dir, 'trace.txt');
    spawnSync(nativeProgram, ['--headless', '--date', '1990-03-15', '--script', script, '--snapshots', dir, '--trace', trace], { stdio: 'ignore' });
    return sameProgramPath(fs.readFileSync(trace, 'utf8'));
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

const { playwright, chromium } = browserOrSkip('play tests');

// How many panel pixels differ between the panel as delivered and a golden image of the tour.
const differsFrom = (page, golden) => panelDiffers(page, `/golden/${golden}.png`);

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

// Every device pixel of the canvas's place on the screen against the picture it shows: at a
// whole scale each panel pixel must be its exact block (no column or row lost or doubled); at a
// sharp scale the screen scaled back down (the device pixel at the centre of each panel
// pixel's place) must give the picture. Returns the number of pixels that are wrong.
async function screenAgainstPicture(page) {
  const shot = await page.screenshot({ type: 'png', scale: 'device' });
  return page.evaluate(async (b64) => {
    const img = await createImageBitmap(await (await fetch('data:image/png;base64,' + b64)).blob());
    const c = document.createElement('canvas');
    c.width = img.width;
    c.height = img.height;
    c.getContext('2d').drawImage(img, 0, 0);
    const screen = c.getContext('2d').getImageData(0, 0, img.width, img.height).data;
    const o = window.orsaPage;
    const want = o.picture();
    const f = o.fit;
    const left = f.x;
    const top = f.y;
    const value = (x, y) => screen[4 * (y * img.width + x)];
    const wanted = (vx, vy) => want.data[4 * (vy * want.width + vx)] < 128;
    let wrong = 0;
    if (!f.sharp) {
      for (let y = 0; y < f.height; ++y) {
        for (let x = 0; x < f.width; ++x) {
          if (value(left + x, top + y) < 128 !== wanted(Math.floor(x / f.scale), Math.floor(y / f.scale))) wrong++;
        }
      }
      return wrong;
    }
    // Each panel pixel's place on the screen (fractions of device pixels at its edges), averaged.
    const sx = f.width / want.width;
    const sy = f.height / want.height;
    for (let vy = 0; vy < want.height; ++vy) {
      const y0 = top + vy * sy, y1 = y0 + sy;
      for (let vx = 0; vx < want.width; ++vx) {
        const x0 = left + vx * sx, x1 = x0 + sx;
        let sum = 0;
        for (let y = Math.floor(y0); y < y1; ++y) {
          const wy = Math.min(y + 1, y1) - Math.max(y, y0);
          for (let x = Math.floor(x0); x < x1; ++x) sum += wy * (Math.min(x + 1, x1) - Math.max(x, x0)) * value(x, y);
        }
        if (sum / (sx * sy) < 128 !== wanted(vx, vy)) wrong++;
      }
    }
    return wrong;
  }, shot.toString('base64'));
}

// A page on a screen of `width` x `height` CSS pixels at a device pixel ratio: Chromium started
// with that ratio as its own (as a phone's browser lays pages out in device pixels; the
// ratio's emulation lays them out in CSS pixels and scales the result), one browser a ratio.
const screenBrowsers = new Map();
async function openScreen(origin, width, height, ratio, query = '?date=1990-03-15') {
  if (!screenBrowsers.has(ratio)) {
    screenBrowsers.set(ratio, await launchChromium(playwright, chromium, [`--force-device-scale-factor=${ratio}`]));
  }
  const context = await screenBrowsers.get(ratio).newContext({ viewport: null });
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  await cdp.send('Emulation.setDeviceMetricsOverride', { width, height, deviceScaleFactor: 0, mobile: false });
  // Phones and tablets have a touch screen (a coarse pointer).
  if (ratio >= 2) await cdp.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
  await page.goto(`${origin}/index.html${query}`);
  await page.waitForFunction(() => window.orsaPage && window.orsaPage.firstPresentMs >= 0);
  await page.evaluate(() => window.orsaPage.whenIdle());
  return { context, page };
}

// The screens the panel must fill: CSS size and device pixel ratio.
const kScreens = [
  ['phone', 390, 844, 3],
  ['phone', 844, 390, 3],
  ['phone', 360, 640, 2.625],
  ['phone', 640, 360, 2.625],
  ['phone', 320, 568, 2],
  ['phone', 568, 320, 2],
  ['tablet', 1024, 1366, 2],
  ['laptop', 1366, 768, 1],
  ['laptop', 1366, 768, 1.25],
  ['screen', 1280, 720, 1],
  ['screen', 1920, 1080, 1],
  ['screen', 3840, 2160, 1],
];

const checks = [
  {
    // ?script=tour.script plays the tour at a visitor's pace (here ten times as fast) to QUIT,
    // with the native tour's trace; Start again is then the visitor's own visit.
    name: 'play-tour-paced-then-the-visitor',
    async run(browser, origin, problems) {
      const tour = fs.readFileSync(path.join(root, 'examples/tour.script'), 'utf8');
      const waits = [...tour.matchAll(/^wait (\d+)/gm)].reduce((sum, m) => sum + Number(m[1]), 0);
      if (waits < 20000) problems.push(`the tour pauses for only ${waits} ms in all`);
      const started = Date.now();
      const { context, page } = await openPage(browser, origin, '?date=1990-03-15&trace&script=tour.script&speed=10');
      await page.waitForFunction(() => window.orsaPage.ended, null, { timeout: 60000 });
      const elapsed = Date.now() - started;
      if (elapsed < (0.9 * waits) / 10) problems.push(`the tour took ${elapsed} ms, less than its pauses (${waits / 10} ms)`);
      const end = await page.evaluate(() => ({
        status: window.orsaPage.ended.status,
        trace: Module.FS.readFile('/trace.txt', { encoding: 'utf8' }),
      }));
      if (end.status !== 0) problems.push(`exit code ${end.status}`);
      if (nativeProgram) {
        const native = nativeTrace(path.join(root, 'examples/tour.script'));
        if (sameProgramPath(end.trace) !== native) problems.push("the page's trace is not the native tour's");
      }
      await Promise.all([page.waitForEvent('load'), page.click('#restart')]);
      if (new URL(page.url()).searchParams.has('script')) problems.push(`Start again plays the script again: ${page.url()}`);
      await page.waitForFunction(() => window.orsaPage && window.orsaPage.firstPresentMs >= 0);
      await page.evaluate(() => window.orsaPage.whenIdle());
      const { penTap, settle } = await inputOn(context, page);
      await penTap(400, 150);
      await settle(2);
      if (await differsFrom(page, 'tour/02-intro-right-hand')) problems.push("after Start again the visitor's tap did not choose the right hand");
      await context.close();
    },
  },
  {
    // ?kiosk on the fast clock (twenty times as fast): no tool bar; a visit left alone for two
    // minutes starts afresh; an introduction left alone for half a minute plays the tour, which
    // ends with QUIT and a fresh visit; a touch stops the next attract loop and is swallowed.
    name: 'play-kiosk',
    async run(browser, origin, problems) {
      const { context, page } = await openPage(browser, origin, '?kiosk&clock=fast&date=1990-03-15');
      const newVisit = async (timeout) => {
        await page.waitForEvent('load', { timeout });
        await page.waitForFunction(() => window.orsaPage && window.orsaPage.firstPresentMs >= 0);
        await page.evaluate(() => window.orsaPage.whenIdle());
        return page.evaluate(() => ({ why: window.orsaPage.kioskVisit, received: window.orsaPage.received }));
      };
      if (await page.evaluate(() => getComputedStyle(document.getElementById('bar')).display !== 'none')) {
        problems.push('the kiosk shows the tool bar');
      }
      const { penTap, settle } = await inputOn(context, page);
      await penTap(200, 150); // the left hand
      await settle(2);
      if (!(await differsFrom(page, 'tour/01-intro'))) problems.push('the left hand was not taken');
      const touched = Date.now();
      let visit = await newVisit(20000);
      const idle = Date.now() - touched;
      if (visit.why !== 'idle' || idle < 5000) problems.push(`the visit started again after ${idle} ms (${visit.why}), not the idle time`);
      if (await differsFrom(page, 'tour/01-intro')) problems.push('the fresh visit is not at the introduction');
      // Left alone: the attract loop plays the tour to QUIT, and a fresh visit follows; while it
      // plays, the page says how to begin.
      await page.waitForFunction(() => window.orsaPage.attracting, null, { timeout: 10000 });
      const sign = await page.evaluate(() => (document.getElementById('playing').hidden ? '' : document.getElementById('playing').textContent));
      if (!/Touch the screen/.test(sign)) problems.push(`during the attract loop the page says "${sign}"`);
      visit = await newVisit(20000);
      if (visit.why !== 'quit') problems.push(`after the attract loop's QUIT the visit began for "${visit.why}"`);
      // The next attract loop: a touch stops it, and nothing of the touch reaches the new visit.
      await page.waitForFunction(() => window.orsaPage.attracting && window.orsaPage.received === 0, null, { timeout: 10000 });
      await page.waitForTimeout(400);
      const pen = await inputOn(context, page);
      await Promise.all([page.waitForEvent('load'), pen.penTap(400, 150)]);
      await page.waitForFunction(() => window.orsaPage && window.orsaPage.firstPresentMs >= 0);
      await page.evaluate(() => window.orsaPage.whenIdle());
      const after = await page.evaluate(() => ({ why: window.orsaPage.kioskVisit, received: window.orsaPage.received, attracting: window.orsaPage.attracting }));
      if (after.why !== 'attract' || after.attracting) problems.push(`the touch did not stop the attract loop: ${JSON.stringify(after)}`);
      if (after.received !== 0) problems.push(`${after.received} pen entries of the stopping touch reached the fresh visit`);
      if (await differsFrom(page, 'tour/01-intro')) problems.push('after the touch the visit is not at the introduction');
      await context.close();
    },
  },
  {
    // On every screen of the table the panel's limiting side fills at least 95 % of the stage
    // (the space the tool bar leaves), the canvas's box is exactly the rule's size in device
    // pixels, and what reaches the screen is the picture (upright, and turned a quarter on the
    // phones).
    name: 'play-panel-fills-every-screen',
    async run(browser, origin, problems) {
      for (const [kind, width, height, ratio] of kScreens) {
        const { context, page } = await openScreen(origin, width, height, ratio);
        for (const turn of kind === 'phone' ? [0, 1] : [0]) {
          const where = `${width}x${height} at ${ratio}${turn ? ', turned' : ''}`;
          if (turn) {
            await page.evaluate(() => window.orsaPage.turn(1));
            await page.waitForFunction(() => window.orsaPage.viewWidth === 400);
          }
          await page.waitForFunction(() => {
            const o = window.orsaPage;
            return o.fit && o.deviceBox && o.deviceBox.width === o.fit.width && o.deviceBox.height === o.fit.height;
          }, null, { timeout: 3000 }).catch(() => {});
          const m = await page.evaluate(() => ({
            fit: window.orsaPage.fit,
            box: window.orsaPage.deviceBox,
            // The tool bar's buttons (CSS pixels) and whether a key hint shows.
            buttons: [...document.querySelectorAll('#tools button')].filter((b) => !b.hidden).map((b) => [b.getBoundingClientRect().width, b.getBoundingClientRect().height]),
            keyHints: [...document.querySelectorAll('#tools kbd')].some((k) => k.getBoundingClientRect().width > 0),
            bar: document.getElementById('bar').getBoundingClientRect().height,
          }));
          const f = m.fit;
          // On a touch screen the tool bar's targets are a fingertip's size, in one row (or, held
          // sideways, one column), with no key hints.
          if (ratio >= 2 && !turn) {
            if (m.buttons.some(([w, h]) => w < 44 || h < 44)) problems.push(`${where}: tool-bar buttons smaller than 44 CSS pixels: ${JSON.stringify(m.buttons)}`);
            if (m.keyHints) problems.push(`${where}: the tool bar shows key hints on a touch screen`);
            if (width < height && m.bar > 60) problems.push(`${where}: the tool bar is ${m.bar} CSS pixels high`);
          }
          // The panel's buttons (20 panel pixels high) at least 24 CSS pixels where the stage
          // leaves room for it (WCAG 2.5.8).
          const cssPerPixel = f.width / f.dpr / (turn ? 400 : 640);
          if (f.roomW / f.dpr >= (turn ? 400 : 640) * 1.2 && f.roomH / f.dpr >= (turn ? 640 : 400) * 1.2 && cssPerPixel * 20 < 24) {
            problems.push(`${where}: the panel's buttons are ${(cssPerPixel * 20).toFixed(1)} CSS pixels high`);
          }
          if (kind === 'phone' && width > height && f.y0 !== 0) problems.push(`${where}: the tool bar takes ${f.y0} device pixels of the height`);
          const fill = Math.max(f.width / f.roomW, f.height / f.roomH);
          if (fill < 0.95) problems.push(`${where}: the panel fills ${(fill * 100).toFixed(1)} % of the stage`);
          if (f.left < 0 || f.top < 0 || f.left + f.width > f.roomW || f.top + f.height > f.roomH) {
            problems.push(`${where}: the panel leaves the stage: ${JSON.stringify(f)}`);
          }
          if (!m.box || m.box.width !== f.width || m.box.height !== f.height) {
            problems.push(`${where}: the canvas is ${JSON.stringify(m.box)} device pixels, not ${f.width} x ${f.height}`);
          }
          // (Where the panel is smaller than one device pixel a panel pixel, as turned on a
          // phone held sideways, some pixels cannot show.)
          const shrunk = f.width < (turn ? 400 : 640);
          if (width * ratio <= 2000 && !shrunk) {
            const wrong = await screenAgainstPicture(page);
            if (wrong) problems.push(`${where} (${f.sharp ? 'sharp' : 'whole'} scale ${f.scale}): ${wrong} pixels on the screen are not the picture's`);
          }
        }
        await context.close();
      }
    },
  },
  {
    // A finger on a phone's panel (sharp scale) ticks the check box it touches.
    name: 'play-tap-at-phone-size',
    async run(browser, origin, problems) {
      const { context, page } = await openScreen(origin, 390, 844, 3);
      // Held upright: the page says once that turning the phone gives a larger panel.
      const hint = () => page.evaluate(() => !document.getElementById('turn-hint').hidden);
      if (!(await hint())) problems.push('the page does not say that turning the screen gives a larger panel');
      const words = await page.evaluate(() => document.getElementById('turn-hint').textContent);
      if (!/screen/.test(words) || /phone/.test(words)) problems.push(`the hint says "${words}"`);
      const { touch, settle } = await inputOn(context, page);
      let n = 0;
      for (const [x, y] of [[400, 150], [321, 372], [321, 372], [450, 250], [60, 98], [129, 372], [347, 199]]) {
        await touch('touchStart', [[x, y, 1]]);
        await touch('touchEnd', []);
        await settle((n += 2));
      }
      if (!(await page.evaluate(() => window.orsaPage.fit.sharp))) problems.push('the phone is not at a sharp scale');
      if (await differsFrom(page, 'tour/08-beef-ticked')) problems.push('the tap at phone size did not tick Boeuf Bourgignon');
      // The pages and the tick came as changed parts of the panel: the screen shows them all.
      const wrong = await screenAgainstPicture(page);
      if (wrong) problems.push(`after the taps ${wrong} pixels on the phone's screen are not the picture's`);
      await page.reload();
      await page.waitForFunction(() => window.orsaPage && window.orsaPage.firstPresentMs >= 0);
      if (await hint()) problems.push('the page says again after a reload that turning the phone gives a larger panel');
      await context.close();
    },
  },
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
        // Once the stylus has been away for a few seconds, fingers are the pen again.
        const { context, page } = await openPage(browser, origin, '?date=1990-03-15');
        const { pen, touch, settle } = await inputOn(context, page);
        await pen('mouseMoved', 500, 300, 0);
        await touch('touchStart', [[200, 150, 1]]);
        await touch('touchEnd', []);
        await page.waitForTimeout(3300);
        await touch('touchStart', [[400, 150, 1]]);
        await touch('touchEnd', []);
        await settle(2);
        if ((await page.evaluate(() => window.orsaPage.received)) !== 2) problems.push('the finger next to the hovering stylus reached the program');
        if (await differsFrom(page, 'tour/02-intro-right-hand')) problems.push('a finger was not the pen again once the stylus had gone');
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
  {
    // A stroke the browser cancels (a palm, an edge gesture) presses nothing, and in a writing
    // field it is taken back and not read.
    name: 'play-cancelled-stroke',
    async run(browser, origin, problems) {
      const { context, page } = await openPage(browser, origin, '?date=1990-03-15');
      const { touch, settle } = await inputOn(context, page);
      const fingerTap = async (x, y) => {
        await touch('touchStart', [[x, y, 1]]);
        await touch('touchEnd', []);
      };
      await fingerTap(400, 150);
      await touch('touchStart', [[321, 372, 1]]);
      await touch('touchCancel', []);
      await settle(4);
      if (await differsFrom(page, 'tour/02-intro-right-hand')) problems.push('a cancelled touch on CONTINUE pressed it');
      // To the check: the taps of tests/e2e/scripts/handwriting-tip-15.script.
      let n = 4;
      for (const [x, y] of [[321, 372], [321, 372], [450, 300], [100, 98], [321, 372], [100, 154], [100, 250], [400, 170], [400, 250], [321, 372], [321, 372]]) {
        await fingerTap(x, y);
        await settle((n += 2));
      }
      if (await differsFrom(page, 'handwriting-tip-15/01-check')) problems.push('the taps did not reach the check');
      // A "1" in the tip field, cancelled before it is lifted; then more than the pause.
      await touch('touchStart', [[335, 211, 1]]);
      for (let y = 213; y <= 223; y += 2) await touch('touchMove', [[335, y, 1]]);
      await touch('touchCancel', []);
      await settle(n + 8);
      await page.waitForTimeout(1200);
      await page.evaluate(() => window.orsaPage.whenIdle());
      if (await differsFrom(page, 'handwriting-tip-15/01-check')) problems.push('the cancelled stroke stayed on the check, or was read');
      await context.close();
    },
  },
  {
    // A finger's tap just beside a small control presses the nearest one (the library's reach of
    // a coarse pointer, 12 CSS pixels on the screen); the stylus's at the same place does not.
    name: 'play-finger-beside-a-control',
    async run(browser, origin, problems) {
      const { context, page } = await openScreen(origin, 390, 844, 3);
      const { touch, settle, penTap } = await inputOn(context, page);
      await touch('touchStart', [[400, 150, 1]]);
      await touch('touchEnd', []);
      await settle(2);
      // CONTINUE spans y 362 to 381: 11 panel pixels below it is about 7 CSS pixels here.
      await penTap(321, 392);
      await settle(4);
      await page.waitForTimeout(3100); // the stylus is away again: fingers are the pen
      if (await differsFrom(page, 'tour/02-intro-right-hand')) problems.push("the stylus's tap beside CONTINUE pressed it");
      await touch('touchStart', [[321, 392, 1]]);
      await touch('touchEnd', []);
      await settle(6);
      if (await differsFrom(page, 'tour/03-instructions')) problems.push("the finger's tap beside CONTINUE did not press it");
      await context.close();
    },
  },
  {
    // The stylus's barrel button and its eraser end are not the tip: they neither press nor
    // write; the tip then taps as usual.
    name: 'play-stylus-barrel-and-eraser',
    async run(browser, origin, problems) {
      const { context, page } = await openPage(browser, origin, '?date=1990-03-15');
      const { cdp, at, settle, penTap } = await inputOn(context, page);
      for (const type of ['mousePressed', 'mouseReleased']) {
        await cdp.send('Input.dispatchMouseEvent', { type, ...at(400, 150), button: 'right', buttons: type === 'mousePressed' ? 2 : 0, clickCount: 1, pointerType: 'pen' });
      }
      await page.evaluate(({ x, y }) => {
        const canvas = document.getElementById('panel');
        const send = (type, buttons) =>
          canvas.dispatchEvent(new PointerEvent(type, { pointerId: 77, pointerType: 'pen', isPrimary: true, button: buttons ? 5 : -1, buttons, clientX: x, clientY: y, bubbles: true, cancelable: true }));
        send('pointerdown', 32);
        send('pointermove', 32);
        send('pointerup', 0);
      }, at(400, 150));
      await page.evaluate(() => window.orsaPage.whenIdle());
      const received = await page.evaluate(() => window.orsaPage.received);
      if (received !== 0) problems.push(`the barrel button or the eraser gave the program ${received} pen entries`);
      await penTap(400, 150);
      await settle(2);
      if (await differsFrom(page, 'tour/02-intro-right-hand')) problems.push("the tip's tap after them was not taken");
      await context.close();
    },
  },
];

await runChecks(checks, {
  playwright,
  chromium,
  mounts: { '/': site, '/golden/': path.join(root, 'tests/e2e/golden') },
  only,
  cleanup: async () => {
    for (const b of screenBrowsers.values()) await b.close();
  },
});
