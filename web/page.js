// The page around the demonstration: the canvas the panel is drawn on, the pen (Pointer Events:
// pen, touch and mouse), the keys, the view turns, full screen, snapshots and the end of the run.
// The program runs in cafe-orsa.js/.wasm; its backend (web_backend.cpp) takes input from the
// queue kept here and sleeps, giving the browser its turn, while the queue is empty.
//
// Page address settings (all optional):
//   ?date=YYYY-MM-DD   the tablet clock's date      ?trace   write the call trace to /trace.txt
//   ?vector=N          the library's vector          ?no-library
//   ?script=URL        a script played in real time first (tour.script: the tour), then the
//                      pen is the visitor's
//   ?clock=virtual     time passes only with input and queued waits (for tests)
//   ?fingers           fingers write and press even after a stylus was seen (no palm rejection)
'use strict';

(function () {
  const params = new URLSearchParams(location.search);
  const canvas = document.getElementById('panel');
  const context = canvas.getContext('2d', { alpha: false });
  const stage = document.getElementById('stage');
  const endBox = document.getElementById('end');
  const consoleBox = document.getElementById('console');

  // Queue entries, as web_backend.cpp reads them: [kind, a, b].
  const PEN_DOWN = 1, PEN_MOVE = 2, PEN_UP = 3, KEY = 4, TURN = 5, WAIT = 6;
  const TURN_CW = 1, TURN_HALF = 2, TURN_CCW = 3;
  const KEY_NAMES = { Backspace: 8, Tab: 9, Enter: 13, Escape: 27 };

  const queue = [];
  let wakeUp = null;   // the sleeping program's resume, while it waits for input
  let wakeTimer = 0;
  let idleWaiters = [];
  let consoleLines = [];
  let snapshotNumber = 0;
  let lastPenStamp = -1;

  const page = {
    virtualClock: params.get('clock') === 'virtual',
    received: 0,        // pen and key entries queued so far
    idle: false,        // the program sleeps with nothing queued
    ended: null,        // {status} once the program has ended
    firstPresentMs: -1, // time since navigation start when the first panel was drawn
    viewWidth: 640,     // the turned picture's size in panel pixels
    viewHeight: 400,
    inkLatencyMs: [],   // pen event to its panel on the screen, one sample a presented panel

    next(out) {
      if (queue.length === 0) return 0;
      const entry = queue.shift();
      const i = out >> 2;
      Module.HEAP32[i] = entry[0];
      Module.HEAP32[i + 1] = entry[1] | 0;
      Module.HEAP32[i + 2] = entry[2] | 0;
      if (entry[0] <= PEN_UP && entry.length > 3) lastPenStamp = entry[3];
      return 1;
    },

    sleep(ms, resume) {
      if (queue.length > 0) {
        resume(1);
        return;
      }
      wakeUp = resume;
      page.idle = true;
      if (ms >= 0) {
        wakeTimer = setTimeout(() => {
          const r = wakeUp;
          wakeUp = null;
          page.idle = false;
          r(0);
        }, ms);
      }
      const waiters = idleWaiters;
      idleWaiters = [];
      waiters.forEach((w) => w());
    },

    show(pixels, width, height, presented) {
      page.viewWidth = width;
      page.viewHeight = height;
      if (canvas.width !== width || canvas.height !== height) {
        canvas.width = width;
        canvas.height = height;
        layout();
      }
      const bytes = new Uint8ClampedArray(Module.HEAPU8.buffer, pixels, width * height * 4);
      context.putImageData(new ImageData(new Uint8ClampedArray(bytes), width, height), 0, 0);
      if (presented && page.firstPresentMs < 0) {
        page.firstPresentMs = performance.now();
        document.getElementById('loading').hidden = true;
      }
      if (presented && lastPenStamp >= 0) {
        const stamp = lastPenStamp;
        lastPenStamp = -1;
        requestAnimationFrame(() => page.inkLatencyMs.push(performance.now() - stamp));
      }
    },

    // Resolves when the program waits for input with nothing queued, or has ended.
    whenIdle() {
      return new Promise((resolve) => {
        const check = () => {
          if (page.ended || (page.idle && queue.length === 0)) resolve();
          else idleWaiters.push(check);
        };
        check();
      });
    },

    // Virtual clock: ms milliseconds pass without input, in order with the queued input.
    wait(ms) {
      push([WAIT, ms, 0]);
      wake();
    },

    turn(how) {
      push([TURN, how, 0]);
      wake();
    },

    // The panel as delivered (never turned) as a 640 x 400 canvas.
    panelCanvas() {
      const out = document.createElement('canvas');
      out.width = 640;
      out.height = 400;
      const ptr = Module._orsa_web_panel();
      if (!ptr) return out;
      const image = new ImageData(640, 400);
      for (let i = 0; i < 640 * 400; ++i) {
        const v = Module.HEAPU8[ptr + i] ? 0 : 255;
        image.data[4 * i] = image.data[4 * i + 1] = image.data[4 * i + 2] = v;
        image.data[4 * i + 3] = 255;
      }
      out.getContext('2d').putImageData(image, 0, 0);
      return out;
    },

    // A script's steps (web_backend.cpp: orsa_web_expand_script), called directly: a ccall
    // while the program sleeps would take the program's own pending resume for its own.
    expandScript(text) {
      const ptr = Module.allocateUTF8(text);
      try {
        return JSON.parse(Module.UTF8ToString(Module._orsa_web_expand_script(ptr)));
      } finally {
        Module._free(ptr);
      }
    },

    consoleText() {
      return consoleLines.join('\n');
    },
  };

  function push(entry) {
    queue.push(entry);
    if (entry[0] === KEY || entry[0] <= PEN_UP) page.received++;
  }

  // Gives the sleeping program the queued input (after the event handler has queued all of it).
  function wake() {
    if (!wakeUp || queue.length === 0) return;
    clearTimeout(wakeTimer);
    const r = wakeUp;
    wakeUp = null;
    page.idle = false;
    r(1);
  }

  // The canvas as large as the stage allows at a whole number of device pixels per panel pixel,
  // centred, its corner on a device pixel: crisp at every size and devicePixelRatio.
  function layout() {
    const dpr = window.devicePixelRatio || 1;
    const box = stage.getBoundingClientRect();
    const availW = Math.floor(box.width * dpr);
    const availH = Math.floor(box.height * dpr);
    const scale = Math.floor(Math.min(availW / canvas.width, availH / canvas.height));
    if (scale < 1) {
      // Less room than one device pixel a panel pixel: the whole panel shrunk to fit, so every
      // control stays in reach (some rows and columns of pixels then do not show).
      const fit = Math.min(box.width / canvas.width, box.height / canvas.height);
      const w = Math.max(1, Math.floor(canvas.width * fit));
      const h = Math.max(1, Math.floor(canvas.height * fit));
      canvas.style.width = w + 'px';
      canvas.style.height = h + 'px';
      canvas.style.left = Math.floor(box.left + (box.width - w) / 2) + 'px';
      canvas.style.top = Math.floor(box.top + (box.height - h) / 2) + 'px';
      return;
    }
    const w = canvas.width * scale;
    const h = canvas.height * scale;
    canvas.style.width = w / dpr + 'px';
    canvas.style.height = h / dpr + 'px';
    canvas.style.left = place(box.left, box.width, w / dpr, dpr) + 'px';
    canvas.style.top = place(box.top, box.height, h / dpr, dpr) + 'px';
  }
  // Where the canvas goes along one side of the stage (CSS pixels): centred, at a whole CSS
  // pixel that is also a whole device pixel (browsers place boxes on whole CSS pixels), the
  // nearest such place that keeps the canvas inside the stage; else the nearest whole pixel.
  function place(start, room, size, dpr) {
    const centred = Math.round(start + (room - size) / 2);
    const last = start + room - size;
    for (let d = 0; d <= 64; ++d) {
      for (const at of [centred - d, centred + d]) {
        const device = at * dpr;
        if (at >= start && at <= last && Math.abs(device - Math.round(device)) < 1e-6) return at;
      }
    }
    return centred;
  }
  window.addEventListener('resize', layout);
  document.addEventListener('fullscreenchange', layout);
  let dprQuery = null;
  function watchDpr() {
    if (dprQuery) dprQuery.removeEventListener('change', onDprChange);
    dprQuery = matchMedia('(resolution: ' + (window.devicePixelRatio || 1) + 'dppx)');
    dprQuery.addEventListener('change', onDprChange);
  }
  function onDprChange() {
    watchDpr();
    layout();
  }
  watchDpr();
  layout();

  // The pen: the first pointer down (pen, touch or the mouse's main button) until it is lifted;
  // others are ignored. Points go to the picture's pixel under them; the backend turns them
  // back to the panel and keeps points off the picture on its edge.
  //
  // Palm rejection: once a stylus has been seen on the page (touching or hovering), touch
  // pointers neither write nor press until the page is reloaded, so a hand resting on the
  // screen leaves the pen to the stylus; a finger still works where no stylus has shown itself,
  // and ?fingers keeps fingers writing after a stylus too. A touch already down when the stylus
  // first appears hands its stroke over: the stroke moves to the stylus and goes on with it, so
  // what lay under the palm is not pressed.
  let penPointer = null;
  let penPointerType = null;
  let stylusSeen = false;
  const fingersAlways = params.has('fingers');
  function penEntry(kind, e) {
    const r = canvas.getBoundingClientRect();
    const vx = Math.floor(((e.clientX - r.left) * canvas.width) / r.width);
    const vy = Math.floor(((e.clientY - r.top) * canvas.height) / r.height);
    push([kind, vx, vy, e.timeStamp]);
  }
  function rejected(e) {
    return e.pointerType === 'touch' && stylusSeen && !fingersAlways;
  }
  function noteStylus(e) {
    if (e.pointerType === 'pen') stylusSeen = true;
  }
  document.addEventListener('pointerover', noteStylus, true);
  document.addEventListener('pointermove', noteStylus, true);
  document.addEventListener('pointerdown', noteStylus, true);
  canvas.addEventListener('pointerdown', (e) => {
    e.preventDefault();
    if (page.ended || rejected(e)) return;
    if (e.pointerType === 'mouse' && e.button !== 0) return;
    if (penPointer !== null) {
      // Only the stylus takes the pen from a touch that holds it (a palm that came first).
      if (e.pointerType !== 'pen' || penPointerType !== 'touch' || fingersAlways) return;
      const palm = penPointer;
      penPointer = e.pointerId;
      penPointerType = 'pen';
      if (canvas.hasPointerCapture(palm)) canvas.releasePointerCapture(palm);
      capture(e);
      penEntry(PEN_MOVE, e);
      wake();
      return;
    }
    penPointer = e.pointerId;
    penPointerType = e.pointerType;
    capture(e);
    penEntry(PEN_DOWN, e);
    wake();
  });
  function capture(e) {
    try {
      canvas.setPointerCapture(e.pointerId);
    } catch (err) {
      // The pointer is already gone: its up comes next.
    }
  }
  canvas.addEventListener('pointermove', (e) => {
    if (e.pointerId !== penPointer) return;
    e.preventDefault();
    const points = e.getCoalescedEvents ? e.getCoalescedEvents() : [];
    for (const p of points.length ? points : [e]) penEntry(PEN_MOVE, p);
    wake();
  });
  function penLifted(e) {
    if (e.pointerId !== penPointer) return;
    penPointer = null;
    penPointerType = null;
    penEntry(PEN_UP, e);
    wake();
  }
  canvas.addEventListener('pointerup', penLifted);
  canvas.addEventListener('pointercancel', penLifted);
  canvas.addEventListener('lostpointercapture', penLifted);
  for (const type of ['contextmenu', 'dragstart', 'selectstart']) {
    canvas.addEventListener(type, (e) => e.preventDefault());
  }
  // No scrolling or zooming by touch anywhere but in the console lines at the end.
  document.addEventListener(
    'touchmove',
    (e) => {
      if (!e.target.closest || !e.target.closest('#console')) e.preventDefault();
    },
    { passive: false },
  );

  // Keys as in the window: printable characters, Tab, Backspace, Enter, Escape to the library;
  // F7 and F8 turn the view a quarter, F9 half round, F11 full screen, F12 a snapshot.
  document.addEventListener('keydown', (e) => {
    const visitor = {
      F7: () => turn(TURN_CCW),
      F8: () => turn(TURN_CW),
      F9: () => turn(TURN_HALF),
      F11: toggleFullscreen,
      F12: snapshot,
    };
    if (visitor[e.key]) {
      e.preventDefault();
      visitor[e.key]();
      return;
    }
    if (e.ctrlKey || e.metaKey || (e.altKey && !e.getModifierState('AltGraph'))) return;
    let code = KEY_NAMES[e.key];
    if (code === undefined && e.key.length === 1) {
      const c = e.key.charCodeAt(0);
      if (c >= 32 && c <= 126) code = c;
    }
    if (code === undefined || page.ended) return;
    e.preventDefault();
    push([KEY, code, 0]);
    wake();
  });

  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else if (document.documentElement.requestFullscreen) document.documentElement.requestFullscreen();
  }
  function turn(how) {
    page.turn(how);
  }
  function snapshot() {
    page.panelCanvas().toBlob((blob) => {
      if (!blob) return;
      snapshotNumber++;
      const link = document.createElement('a');
      link.href = URL.createObjectURL(blob);
      link.download = 'snapshot-' + String(snapshotNumber).padStart(3, '0') + '.png';
      link.click();
      setTimeout(() => URL.revokeObjectURL(link.href), 10000);
    }, 'image/png');
  }
  function button(id, action) {
    const b = document.getElementById(id);
    b.addEventListener('click', () => {
      action();
      b.blur();
    });
  }
  button('turn-ccw', () => turn(TURN_CCW));
  button('turn-half', () => turn(TURN_HALF));
  button('turn-cw', () => turn(TURN_CW));
  button('snapshot', snapshot);
  button('fullscreen', toggleFullscreen);
  document.getElementById('restart').addEventListener('click', () => location.reload());

  function ended(status, reason) {
    if (page.ended) return;
    page.ended = { status };
    page.idle = false;
    document.getElementById('loading').hidden = true;
    let text = 'The demonstration has ended.';
    if (reason) text = 'The demonstration could not run: ' + reason;
    else if (status !== 0) text = 'The demonstration ended with exit code ' + status + '.';
    document.getElementById('end-text').textContent = text;
    consoleBox.textContent = page.consoleText();
    consoleBox.hidden = consoleLines.length === 0;
    endBox.hidden = false;
    const waiters = idleWaiters;
    idleWaiters = [];
    waiters.forEach((w) => w());
  }

  // The host's options from the page's address: ?date=1990-03-15 is --date=1990-03-15. Only
  // the settings listed here are taken; any other ends the run with its name on the page, so an
  // address can never hand the host an option the page does not offer.
  const SETTINGS = {
    date: (value) => '--date=' + value,
    vector: (value) => '--vector=' + value,
    'no-library': () => '--no-library',
    trace: () => '--trace=/trace.txt',
    script: () => '--script=/script.txt',
    clock: null,  // read by the page itself
    fingers: null, // read by the page itself: touch writes even after a stylus was seen
  };

  function programArguments() {
    const args = ['/cafe-orsa'];
    for (const [key, value] of params) {
      if (!Object.prototype.hasOwnProperty.call(SETTINGS, key)) {
        throw new Error('the page does not know the setting "' + key.slice(0, 40) + '"');
      }
      if (SETTINGS[key]) args.push(SETTINGS[key](value));
    }
    return args;
  }

  // A script named in the address is fetched from the page's own site only (beside the page or
  // below it), never from another address, into the program's file system first.
  async function start() {
    let args;
    try {
      args = programArguments();
    } catch (e) {
      ended(2, e.message);
      return;
    }
    const script = params.get('script');
    if (script) {
      try {
        const url = new URL(script, location.href);
        if (url.origin !== location.origin) throw new Error('not on this page\'s site');
        const response = await fetch(url, { credentials: 'same-origin' });
        if (!response.ok) throw new Error(response.status + ' ' + response.statusText);
        Module.FS.writeFile('/script.txt', new Uint8Array(await response.arrayBuffer()));
      } catch (e) {
        ended(2, 'the script ' + script.slice(0, 200) + ' could not be read (' + e.message + ')');
        return;
      }
    }
    const argv = Module._malloc(4 * (args.length + 1));
    args.forEach((a, i) => (Module.HEAP32[(argv >> 2) + i] = Module.allocateUTF8(a)));
    Module.HEAP32[(argv >> 2) + args.length] = 0;
    const onError = (e) => {
      if (e && e.name === 'ExitStatus') ended(e.status);
      else if (!page.ended) ended(1, String((e && e.message) || e));
    };
    try {
      Promise.resolve(
        Module.ccall('main', 'number', ['number', 'number'], [args.length, argv], { async: true })
      ).then((status) => ended(status & 0xff), onError);
    } catch (e) {
      onError(e);
    }
  }

  function line(text) {
    consoleLines.push(text);
  }

  window.orsaPage = page;
  window.Module = {
    orsaPage: page,
    print: line,
    printErr: line,
    // The program's key read without echo returns at once: the page has no console keyboard.
    stdin: () => null,
    onRuntimeInitialized: start,
    onExit: (status) => ended(status),
    onAbort: (what) => ended(1, String(what)),
    locateFile: (path) => path,
  };
})();
