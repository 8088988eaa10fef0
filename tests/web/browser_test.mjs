// The web page in a real browser: the e2e visits (tests/e2e/scripts/ and examples/) played on
// the page in headless Chromium with pen Pointer Events and keys, every snapshot read back from
// the canvas and compared pixel for pixel with the native golden image, the trace lines and
// console text each script expects checked, and the exit code; with --native, the whole trace
// against the native headless run's. The tour is played again with the view turned a quarter
// (the button), the left-hand visit with the view turned half round (F9) and a hand-written tip
// with the view turned a quarter the other way (F7), as a visitor turns the tablet: the pen
// then follows the view. The tip is written once more in real time.
//
//   node tests/web/browser_test.mjs --site DIR [--out DIR] [--only NAME] [--native PROGRAM]
//
// Exit codes: 0 all passed, 1 a failure, 77 skipped (no Chromium or playwright-core, and not
// run as root: as root, what is missing is a failure).
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { browserOrSkip, launchChromium, openPage, option, startServer, treeRoot as root } from './site.mjs';

const site = option('--site', path.join(root, 'build-web/site'));
const out = option('--out', path.join(process.cwd(), 'web-actual'));
const only = option('--only', null);
// The native program (a build's cafe-orsa): each visit's whole call trace on the page must then
// be the one the native headless run of the same script gives.
const nativeProgram = option('--native', null);

const { playwright, chromium } = browserOrSkip('browser tests');
if (!fs.existsSync(path.join(site, 'index.html')) || !fs.readdirSync(site).some((f) => /^cafe-orsa\.[0-9a-f]+\.wasm$/.test(f))) {
  console.error(`browser tests: no page in ${site} (tools/build-web builds it)`);
  process.exit(1);
}

const e2e = path.join(root, 'tests/e2e');
function scriptPath(name) {
  for (const dir of [path.join(e2e, 'scripts'), path.join(root, 'examples')]) {
    const p = path.join(dir, name + '.script');
    if (fs.existsSync(p)) return p;
  }
  return null;
}
function scriptNames() {
  const names = [];
  for (const dir of [path.join(e2e, 'scripts'), path.join(root, 'examples')]) {
    if (!fs.existsSync(dir)) continue;
    for (const f of fs.readdirSync(dir)) if (f.endsWith('.script')) names.push(f.slice(0, -7));
  }
  return names.sort();
}

// The comments of a script that say what the visit must give (as tests/e2e reads them).
function expectations(text) {
  const e = { exit: 0, trace: [], output: [] };
  const unescape = (s) => s.replace(/\\([nrta\\])/g, (m, c) => ({ n: '\n', r: '\r', t: '\t', a: '\x07', '\\': '\\' })[c]);
  for (const line of text.split('\n').map((l) => l.replace(/\r$/, ''))) {
    let m;
    if ((m = line.match(/^# expect-exit: (.*)$/))) e.exit = parseInt(m[1], 10);
    if ((m = line.match(/^# expect-trace: (.*)$/))) e.trace.push(m[1]);
    if ((m = line.match(/^# expect-output: (.*)$/))) e.output.push(unescape(m[1]));
  }
  return e;
}

// The program's own path in the trace (the page's is /cafe-orsa) written the same way.
function sameProgramPath(trace) {
  return trace.replace(/RscOpenResourceFile\("[^"]*"/g, 'RscOpenResourceFile("PROGRAM"');
}

// The call trace of the native headless run of a script, as lines.
const nativeTraces = new Map();
function nativeTrace(script) {
  if (!nativeTraces.has(script)) {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orsa-web-native-'));
    try {
      const trace = path.join(dir, 'trace.txt');
      spawnSync(nativeProgram, ['--headless', '--date', '1990-03-15', '--script', scriptPath(script),
        '--snapshots', dir, '--trace', trace], { stdio: 'ignore' });
      nativeTraces.set(script, sameProgramPath(fs.readFileSync(trace, 'utf8')).split('\n'));
    } finally {
      fs.rmSync(dir, { recursive: true, force: true });
    }
  }
  return nativeTraces.get(script);
}

// Panel point to the pixel of the turned picture that shows it (the inverse of the view's turn).
function panelToView(quarters, x, y) {
  switch (quarters) {
    case 1:
      return [399 - y, x];
    case 2:
      return [639 - x, 399 - y];
    case 3:
      return [y, 639 - x];
    default:
      return [x, y];
  }
}

const kKeyNames = { 8: 'Backspace', 9: 'Tab', 13: 'Enter', 27: 'Escape' };

// One visit: a fresh page, the script's steps as real input, the snapshots compared.
async function playVisit(browser, origin, visit) {
  const text = fs.readFileSync(scriptPath(visit.script), 'utf8');
  const expect = expectations(text);
  const steps = [];
  const problems = [];
  // Visits that wait for the hand-writing pause run on virtual time, as the native visits do,
  // so a busy machine cannot let the pause pass before a snapshot of the ink is read; a visit
  // played in real time skips the pictures taken just before a pause and gives the pictures
  // after one a few seconds to come.
  const virtual = !visit.realTime && /^wait /m.test(text);
  let afterPause = false;
  const query = `?date=1990-03-15&trace${virtual ? '&clock=virtual' : ''}`;
  const { context, page, errors } = await openPage(browser, origin, query);
  const cdp = await context.newCDPSession(page);
  try {
    const expanded = await page.evaluate((t) => window.orsaPage.expandScript(t), text);
    if (expanded.error) throw new Error(`script: ${expanded.error}`);
    steps.push(...expanded.steps);

    let quarters = 0;
    if (visit.turn === 'button-cw') {
      await page.click('#turn-cw');
      quarters = 1;
    } else if (visit.turn === 'F9') {
      await page.keyboard.press('F9');
      quarters = 2;
    } else if (visit.turn === 'F7') {
      await page.keyboard.press('F7');
      quarters = 3;
    }
    let sent = 0;
    const settle = async () => {
      await page.waitForFunction((n) => window.orsaPage.received >= n || window.orsaPage.ended, sent);
      await page.evaluate(() => window.orsaPage.whenIdle());
    };
    await settle();
    const panelBox = () =>
      page.evaluate(() => {
        const c = document.getElementById('panel');
        const r = c.getBoundingClientRect();
        const o = window.orsaPage;
        return { left: r.left, top: r.top, sx: r.width / o.viewWidth, sy: r.height / o.viewHeight };
      });
    const box = await panelBox();
    let penDown = false;
    for (let index = 0; index < steps.length; ++index) {
      const step = steps[index];
      const [kind] = step;
      if (kind === 'down' || kind === 'move' || kind === 'up') {
        const [vx, vy] = panelToView(quarters, step[1], step[2]);
        penDown = kind !== 'up';
        await cdp.send('Input.dispatchMouseEvent', {
          type: kind === 'down' ? 'mousePressed' : kind === 'move' ? 'mouseMoved' : 'mouseReleased',
          x: box.left + (vx + 0.5) * box.sx,
          y: box.top + (vy + 0.5) * box.sy,
          button: 'left',
          buttons: penDown ? 1 : 0,
          clickCount: 1,
          pointerType: 'pen',
        });
        sent++;
        afterPause = false;
      } else if (kind === 'key') {
        const code = step[1];
        if (kKeyNames[code]) await page.keyboard.press(kKeyNames[code]);
        else await page.keyboard.type(String.fromCharCode(code));
        sent++;
      } else if (kind === 'wait') {
        await settle();
        await page.evaluate((ms) => window.orsaPage.wait(ms), step[1]);
        if (!virtual) {
          await page.waitForTimeout(step[1]);
          afterPause = true;
        }
      } else if (kind === 'view') {
        // The view to step[1] quarter turns clockwise, as the window's view keys do.
        await settle();
        const how = (step[1] - quarters + 4) % 4;
        if (how) await page.evaluate((h) => window.orsaPage.turn(h), how);
        quarters = step[1];
        await settle();
        Object.assign(box, await panelBox());
      } else if (kind === 'close') {
        problems.push('a close step: the page has no window to close');
        break;
      } else if (kind === 'snapshot') {
        await settle();
        const name = step[1];
        const following = steps.slice(index + 1).find((st) => st[0] !== 'snapshot');
        if (!virtual && following && following[0] === 'wait') continue;
        let result = await compareWithGolden(page, `/golden/${visit.script}/${name}.png`, quarters);
        for (let tries = 0; afterPause && result.differ && tries < 50; ++tries) {
          await page.waitForTimeout(100);
          result = await compareWithGolden(page, `/golden/${visit.script}/${name}.png`, quarters);
        }
        afterPause = false;
        if (result.error || result.missing) {
          problems.push(`snapshot ${name}: no golden image tests/e2e/golden/${visit.script}/${name}.png`);
        } else if (result.differ) {
          const file = path.join(out, visit.name, name + '.png');
          fs.mkdirSync(path.dirname(file), { recursive: true });
          fs.writeFileSync(file, Buffer.from(result.png.split(',')[1], 'base64'));
          problems.push(`snapshot ${name}: ${result.differ} pixels differ from the golden image; the page's is ${file}`);
        }
      }
    }
    await page.waitForFunction(() => window.orsaPage.ended, null, { timeout: 30000 }).catch(() => {});
    const end = await page.evaluate(() => ({
      ended: window.orsaPage.ended,
      console: window.orsaPage.consoleText(),
      shownEnd: !document.getElementById('end').hidden,
      endText: document.getElementById('end-text').textContent,
      trace: (() => {
        try {
          return Module.FS.readFile('/trace.txt', { encoding: 'utf8' });
        } catch {
          return null;
        }
      })(),
    }));
    if (!end.ended) {
      problems.push('the demonstration did not end');
    } else {
      if (end.ended.status !== expect.exit) problems.push(`exit code ${end.ended.status}, expected ${expect.exit}`);
      if (!end.shownEnd || (expect.exit === 0 && end.endText !== 'The demonstration has ended.')) {
        problems.push(`the page does not say the demonstration has ended: "${end.endText}"`);
      }
    }
    let next = 0;
    for (const line of (end.trace || '').split('\n')) if (next < expect.trace.length && line === expect.trace[next]) next++;
    if (next < expect.trace.length) problems.push(`trace lacks (in order): ${expect.trace[next]}`);
    for (const t of expect.output) if (!end.console.includes(t)) problems.push(`console lacks: ${JSON.stringify(t)}`);
    if (nativeProgram && end.trace !== null) {
      const native = nativeTrace(visit.script);
      const web = sameProgramPath(end.trace).split('\n');
      const line = native.findIndex((l, i) => l !== web[i]);
      if (line >= 0 || native.length !== web.length) {
        const at = line >= 0 ? line : Math.min(native.length, web.length);
        problems.push(
          `trace line ${at + 1} differs from the native run's: page ${JSON.stringify(web[at])}, native ${JSON.stringify(native[at])}`,
        );
      }
    }
    problems.push(...errors.map((e) => `page error: ${e}`));
  } finally {
    await context.close();
  }
  return problems;
}


// The canvas (showing the panel turned by `quarters`) against a golden image of the panel:
// {differ, png} with the page's panel as a PNG data URL when they differ, {missing} without one.
async function compareWithGolden(page, golden, quarters) {
  return page
    .evaluate(
      async ({ golden, quarters }) => {
        const shown = window.orsaPage.picture();
        const response = await fetch(golden);
        if (!response.ok) return { missing: true };
        const image = await createImageBitmap(await response.blob());
        if (image.width !== 640 || image.height !== 400) return { missing: true };
        const g = document.createElement('canvas');
        g.width = 640;
        g.height = 400;
        g.getContext('2d').drawImage(image, 0, 0);
        const want = g.getContext('2d').getImageData(0, 0, 640, 400).data;
        let differ = 0;
        for (let y = 0; y < 400; ++y) {
          for (let x = 0; x < 640; ++x) {
            // The canvas shows the turned picture: find the pixel that shows panel x, y.
            let vx = x, vy = y;
            if (quarters === 1) [vx, vy] = [399 - y, x];
            if (quarters === 2) [vx, vy] = [639 - x, 399 - y];
            if (quarters === 3) [vx, vy] = [y, 639 - x];
            const ink = shown.data[4 * (vy * shown.width + vx)] < 128;
            if (ink !== want[4 * (y * 640 + x)] < 128) differ++;
          }
        }
        return { differ, png: differ ? window.orsaPage.panelCanvas().toDataURL('image/png') : null };
      },
      { golden, quarters },
    )
    .catch((e) => ({ error: e.message }));
}

// Whether the canvas shows the golden image.
async function shows(page, golden, quarters = 0) {
  const r = await compareWithGolden(page, golden, quarters);
  return !(r.differ || r.missing || r.error);
}

// A pen on the upright panel through the DevTools protocol: `send(type, x, y, buttons)` at a page
// point, `at(x, y)` the page point at the centre of a panel pixel, `tap(x, y)` a tap there; `box`
// is the canvas's place and CSS pixels a panel pixel, `cdp` the protocol session.
async function penOn(context, page) {
  const cdp = await context.newCDPSession(page);
  const box = await page.evaluate(() => {
    const r = document.getElementById('panel').getBoundingClientRect();
    return { left: r.left, top: r.top, s: r.width / 640 };
  });
  const send = (type, x, y, buttons) =>
    cdp.send('Input.dispatchMouseEvent', { type, x, y, button: 'left', buttons, clickCount: 1, pointerType: 'pen' });
  const at = (x, y) => [box.left + (x + 0.5) * box.s, box.top + (y + 0.5) * box.s];
  const tap = async (x, y) => {
    await send('mousePressed', ...at(x, y), 1);
    await send('mouseReleased', ...at(x, y), 0);
  };
  return { cdp, box, send, at, tap };
}

// The end of a run the page shows: its exit code and the text it says.
async function endOf(page) {
  await page.waitForFunction(() => window.orsaPage.ended, null, { timeout: 10000 });
  return page.evaluate(() => ({
    status: window.orsaPage.ended.status,
    text: document.getElementById('end-text').textContent,
    console: document.getElementById('console').hidden ? '' : document.getElementById('console').textContent,
  }));
}

// What the page does around the visits: a start-up failure, starting again, a second finger
// (the panel's size and sharpness are tried in play_test.mjs).
const pageChecks = [
  {
    name: 'page-startup-failure',
    async run(browser, origin, problems) {
      const { context, page } = await openPage(browser, origin, '?no-library');
      const end = await endOf(page);
      if (end.status !== 255) problems.push(`exit code ${end.status}, expected 255`);
      if (!end.text.includes('255')) problems.push(`the page says "${end.text}"`);
      if (!end.console.includes('library not present or initialized')) {
        problems.push(`the program's console lines are not on the page: "${end.console}"`);
      }
      await context.close();
    },
  },
  {
    name: 'page-start-again',
    async run(browser, origin, problems) {
      const { context, page } = await openPage(browser, origin, '?date=1990-03-15');
      const pen = await penOn(context, page);
      const tap = async (x, y) => {
        await pen.tap(x, y);
        await page.evaluate(() => window.orsaPage.whenIdle());
      };
      // Through the pages to the last one and QUIT.
      for (let i = 0; i < 2; ++i) await tap(321, 372);
      await tap(450, 300);
      await tap(100, 98);
      for (let i = 0; i < 5; ++i) await tap(321, 372);
      await tap(129, 372);
      const ended = await page.evaluate(() => window.orsaPage.ended);
      if (!ended || ended.status !== 0) {
        problems.push(`QUIT did not end the demonstration: ${JSON.stringify(ended)}`);
      } else {
        await page.click('#restart');
        await page.waitForFunction(() => window.orsaPage && window.orsaPage.firstPresentMs >= 0 && !window.orsaPage.ended);
        await page.evaluate(() => window.orsaPage.whenIdle());
        if (!(await shows(page, '/golden/tour/01-intro.png'))) problems.push('after Start again the introduction is not shown');
      }
      await context.close();
    },
  },
  {
    name: 'page-snapshot-button',
    async run(browser, origin, problems) {
      const { context, page } = await openPage(browser, origin, '?date=1990-03-15');
      // Turned a quarter: the snapshot is still the panel as delivered.
      await page.click('#turn-cw');
      await page.waitForFunction(() => window.orsaPage.viewWidth === 400);
      for (const how of ['button', 'F12']) {
        const [download] = await Promise.all([
          page.waitForEvent('download'),
          how === 'button' ? page.click('#snapshot') : page.keyboard.press('F12'),
        ]);
        const bytes = fs.readFileSync(await download.path());
        const differ = await page.evaluate(async (b64) => {
          const shot = await createImageBitmap(await (await fetch('data:image/png;base64,' + b64)).blob());
          const gold = await createImageBitmap(await (await fetch('/golden/tour/01-intro.png')).blob());
          const read = (img) => {
            const c = document.createElement('canvas');
            c.width = img.width;
            c.height = img.height;
            c.getContext('2d').drawImage(img, 0, 0);
            return c.getContext('2d').getImageData(0, 0, img.width, img.height).data;
          };
          if (shot.width !== 640 || shot.height !== 400) return -1;
          const a = read(shot), g = read(gold);
          let n = 0;
          for (let i = 0; i < a.length; i += 4) if (a[i] < 128 !== g[i] < 128) n++;
          return n;
        }, bytes.toString('base64'));
        if (differ !== 0) problems.push(`the ${how}'s snapshot ${download.suggestedFilename()} is not the panel (${differ})`);
        if (!/^snapshot-\d{3}\.png$/.test(download.suggestedFilename())) {
          problems.push(`snapshot named ${download.suggestedFilename()}`);
        }
      }
      await context.close();
    },
  },
  {
    name: 'page-script-then-the-visitor',
    async run(browser, origin, problems) {
      // A script that ends with the demonstration still running hands the pen to the visitor;
      // while it plays, a line says that a tour plays and how to take over.
      {
        const { context, page } = await openPage(browser, origin, '?date=1990-03-15&script=/extra/handover.script');
        const sign = () => page.evaluate(() => (document.getElementById('playing').hidden ? '' : document.getElementById('playing').textContent));
        if (!(await sign()).includes('take over')) problems.push(`while the script plays the page says "${await sign()}"`);
        await page.waitForFunction(() => window.orsaPage.consoleText().includes('the pen is yours'), null, { timeout: 30000 });
        await page.evaluate(() => window.orsaPage.whenIdle());
        if (await sign()) problems.push(`after the script the page still says "${await sign()}"`);
        if (!(await shows(page, '/golden/tour/02-intro-right-hand.png'))) problems.push('the script did not choose the right hand');
        const { tap } = await penOn(context, page);
        await tap(321, 372);
        await page.waitForFunction(() => window.orsaPage.received >= 2);
        await page.evaluate(() => window.orsaPage.whenIdle());
        if (!(await shows(page, '/golden/tour/03-instructions.png'))) problems.push("the visitor's CONTINUE after the script did not go on");
        await context.close();
      }
      // A tap while the script plays takes the page over: the visitor's own visit begins (the
      // same address without the script), and the tap after it is the visitor's.
      {
        const { context, page } = await openPage(browser, origin, '?date=1990-03-15&script=/extra/long.script');
        const { tap } = await penOn(context, page);
        await Promise.all([page.waitForEvent('load'), tap(200, 150)]);
        await page.waitForFunction(() => window.orsaPage && window.orsaPage.firstPresentMs >= 0);
        await page.evaluate(() => window.orsaPage.whenIdle());
        if (new URL(page.url()).searchParams.has('script')) problems.push(`the tap did not take the page over: ${page.url()}`);
        if (!(await shows(page, '/golden/tour/01-intro.png'))) problems.push('after the take-over the introduction is not shown');
        const again = await penOn(context, page);
        await again.tap(200, 150);
        await page.waitForFunction(() => window.orsaPage.received >= 2);
        await page.evaluate(() => window.orsaPage.whenIdle());
        if (!(await shows(page, '/golden/left-hand/01-left-hand-mode.png'))) problems.push("the visitor's tap after the take-over was not taken");
        await context.close();
      }
    },
  },
  {
    name: 'page-fullscreen-button',
    async run(browser, origin, problems) {
      const { context, page } = await openPage(browser, origin, '?date=1990-03-15');
      await page.click('#fullscreen');
      await page.waitForFunction(() => !!document.fullscreenElement, null, { timeout: 5000 }).catch(() => {
        problems.push('the Full screen button did not fill the screen');
      });
      await page.click('#fullscreen');
      await page.waitForFunction(() => !document.fullscreenElement, null, { timeout: 5000 }).catch(() => {
        problems.push('the Full screen button did not leave full screen');
      });
      await context.close();
    },
  },
  {
    name: 'page-stroke-leaving-the-canvas',
    async run(browser, origin, problems) {
      // Pointer capture: a stroke that leaves the canvas keeps its pointer and its pen up
      // arrives, so the next tap is taken as usual.
      const { context, page } = await openPage(browser, origin, '?date=1990-03-15');
      const { box, send: pen, at } = await penOn(context, page);
      await pen('mousePressed', ...at(600, 200), 1);
      await pen('mouseMoved', ...at(620, 100), 1);
      await pen('mouseMoved', box.left + 5, Math.max(1, box.top - 20), 1);
      await pen('mouseReleased', box.left + 5, Math.max(1, box.top - 20), 0);
      await page.waitForFunction(() => window.orsaPage.received >= 4, null, { timeout: 5000 }).catch(() => {
        problems.push('the pen up outside the canvas did not arrive');
      });
      await pen('mousePressed', ...at(400, 150), 1);
      await pen('mouseReleased', ...at(400, 150), 0);
      await page.waitForFunction(() => window.orsaPage.received >= 6, null, { timeout: 5000 }).catch(() => {});
      await page.evaluate(() => window.orsaPage.whenIdle());
      if (!(await shows(page, '/golden/tour/02-intro-right-hand.png'))) {
        problems.push('the tap after a stroke that left the canvas was not taken');
      }
      await context.close();
    },
  },
  {
    name: 'page-second-finger-ignored',
    async run(browser, origin, problems) {
      const { context, page } = await openPage(browser, origin, '?date=1990-03-15');
      const { cdp, at } = await penOn(context, page);
      const touch = (x, y, id) => {
        const [px, py] = at(x, y);
        return { x: px, y: py, id };
      };
      // A finger down on blank paper stays down while a second finger taps the right hand.
      const first = touch(600, 200, 1);
      const second = touch(400, 150, 2);
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [first] });
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [first, second] });
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [first] });
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
      await page.waitForFunction(() => window.orsaPage.received >= 2);
      await page.evaluate(() => window.orsaPage.whenIdle());
      const received = await page.evaluate(() => window.orsaPage.received);
      if (received !== 2) problems.push(`${received} pen events from two fingers, expected the first finger's 2`);
      if (!(await shows(page, '/golden/tour/01-intro.png'))) problems.push('the second finger was taken as the pen');
      await context.close();
    },
  },
];

const visits = scriptNames().map((script) => ({ name: script, script }));
visits.push({ name: 'tour-quarter-turn', script: 'tour', turn: 'button-cw' });
visits.push({ name: 'left-hand-half-turn', script: 'left-hand', turn: 'F9' });
visits.push({ name: 'handwriting-tip-15-quarter-turn', script: 'handwriting-tip-15', turn: 'F7' });
visits.push({ name: 'handwriting-tip-15-real-time', script: 'handwriting-tip-15', realTime: true });

// Scripts the page checks fetch, beside the golden images.
const extra = fs.mkdtempSync(path.join(os.tmpdir(), 'orsa-web-extra-'));
fs.writeFileSync(path.join(extra, 'handover.script'), 'wait 300\ntap 400 150\nwait 200\n');
fs.writeFileSync(path.join(extra, 'long.script'), 'wait 20000\ntap 400 150\n');
const server = await startServer({ '/': site, '/golden/': path.join(e2e, 'golden'), '/extra/': extra });
const browser = await launchChromium(playwright, chromium);
let passed = 0;
let failed = 0;
// Runs one test, `run(problems)` adding what is wrong to the list, and prints its line.
async function report(name, run) {
  if (only && name !== only) return;
  const started = Date.now();
  const problems = [];
  try {
    await run(problems);
  } catch (e) {
    problems.push(String(e.stack || e));
  }
  const seconds = ((Date.now() - started) / 1000).toFixed(1);
  if (problems.length === 0) {
    passed++;
    console.log(`ok   ${name} (${seconds} s)`);
  } else {
    failed++;
    console.log(`FAIL ${name} (${seconds} s)`);
    for (const p of problems) console.log(`     ${p}`);
  }
}
try {
  for (const visit of visits) {
    await report(visit.name, async (problems) => problems.push(...(await playVisit(browser, server.origin, visit))));
  }
  for (const check of pageChecks) await report(check.name, (problems) => check.run(browser, server.origin, problems));
} finally {
  await browser.close();
  await server.close();
  fs.rmSync(extra, { recursive: true, force: true });
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
