// The page around the demonstration: the canvas the panel is drawn on, the pen (Pointer Events:
// pen, touch and mouse), the keys, the view turns, full screen and snapshots. The program runs in
// cafe-orsa.js/.wasm; its backend (web_backend.cpp) takes input from the queue kept here and
// sleeps, giving the browser its turn, while the queue is empty. loader.js downloads and starts
// the program, checks the page's address settings (the list is there) and shows the messages
// around the panel; this file reads the settings of the panel itself:
//   ?fingers           fingers write and press even after a stylus was seen (no palm rejection)
//   ?fit=integer       whole numbers of device pixels a panel pixel only (default: sharp)
// and does the page's part of the kiosk (?kiosk, read by loader.js).
//
// Input waits for the program: until its first panel is drawn (and after its end) pen, keys and
// the buttons that act on the panel are ignored, never queued.
'use strict';

(function () {
  const params = new URLSearchParams(location.search);
  const canvas = document.getElementById('panel');
  const context = canvas.getContext('2d', { alpha: false });
  const stage = document.getElementById('stage');

  // Queue entries, as web_backend.cpp reads them: [kind, a, b].
  const PEN_DOWN = 1, PEN_MOVE = 2, PEN_UP = 3, KEY = 4, TURN = 5, WAIT = 6, PEN_CANCEL = 7;
  const TURN_CW = 1, TURN_HALF = 2, TURN_CCW = 3;
  const KEY_NAMES = { Backspace: 8, Tab: 9, Enter: 13, Escape: 27 };

  const queue = [];
  let wakeUp = null;   // the sleeping program's resume, while it waits for input
  let wakeTimer = 0;
  let idleWaiters = [];
  let snapshotNumber = 0;
  let lastPenStamp = -1;

  const page = {
    virtualClock: false, // set by loader.js from the address (?clock=virtual)
    clockRate: 1,        // set by loader.js: the clock this many times as fast (?clock=fast)
    kiosk: false,        // set by loader.js (?kiosk)
    attracting: false,   // the kiosk's attract loop plays
    scriptPlaying: false, // the script given with the page (?script=) plays; set by loader.js
    kioskVisit: null,    // why the kiosk's visit began: 'idle', 'attract', 'quit' (null: the first)
    received: 0,        // pen and key entries queued so far
    idle: false,        // the program sleeps with nothing queued
    running: false,     // the first panel is drawn and the program has not ended
    ended: null,        // {status} once the program has ended
    firstPresentMs: -1, // time since navigation start when the first panel was drawn
    onFirstPanel: null, // called once, when the first panel is drawn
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
      Module.HEAP32[i + 3] = entry[4] | 0; // a pen-down's reach
      if ((entry[0] <= PEN_UP || entry[0] === PEN_CANCEL) && entry.length > 3) lastPenStamp = entry[3];
      return 1;
    },

    sleep(ms, resume) {
      // A kiosk's visit that is over sleeps until the page is loaded again.
      if (page.restarting) return;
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

    // A part of the turned picture (web_backend.cpp: orsa_web_show) onto the screen.
    show(pixels, x, y, w, h, width, height, quarters, presented) {
      showPicture(pixels, x, y, w, h, width, height, quarters);
      if (presented && page.firstPresentMs < 0) {
        page.firstPresentMs = performance.now();
        canvas.classList.add('drawn');
        setRunning(true);
        if (page.onFirstPanel) page.onFirstPanel();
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

    // The turned picture as shown, one pixel a panel pixel (ImageData).
    picture() {
      return pictureContext.getImageData(0, 0, picture.width, picture.height);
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

    // The program has ended (loader.js says so): input is ignored from now on.
    stop(status) {
      if (page.ended) return;
      page.ended = { status };
      page.idle = false;
      setRunning(false);
      const waiters = idleWaiters;
      idleWaiters = [];
      waiters.forEach((w) => w());
    },

    startAgain,

    // The kiosk's attract loop starts or stops (web_backend.cpp).
    attract(on) {
      page.attracting = on;
      showPlaying();
    },
    // The script given with the page is played: the pen is the visitor's (web_backend.cpp).
    scriptPlayed() {
      page.scriptPlaying = false;
      showPlaying();
    },
  };

  // While a tour plays (the page's script, or the kiosk's attract loop) a line over the panel says
  // so, and how to take the page over: a tap (the kiosk: any touch) starts the visitor's own visit.
  const playing = document.getElementById('playing');
  function showPlaying() {
    if (!playing) return;
    playing.textContent = page.attracting
      ? 'Touch the screen to begin.'
      : 'A tour is playing. Tap the panel to take over.';
    playing.hidden = !(page.attracting || (page.scriptPlaying && page.running));
  }

  // Pen, keys and the buttons that act on the panel only while the program runs.
  function setRunning(on) {
    page.running = on && !page.ended;
    for (const b of document.querySelectorAll('button[data-needs-program]')) b.disabled = !page.running;
    showPlaying();
  }
  setRunning(false);

  function push(entry) {
    queue.push(entry);
    if (entry[0] === KEY || entry[0] <= PEN_UP || entry[0] === PEN_CANCEL) page.received++;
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

  // ---- The panel on the screen ----
  // The fit rule (host/core/view.cpp through web_backend.cpp: orsa_web_fit) places the turned picture
  // in the stage, in device pixels: at a whole number of device pixels a panel pixel where that
  // fills the stage well, else filling it with sharp scaling. The picture is kept one pixel a
  // panel pixel in `picture`, and only the part that changed is drawn again. At a whole scale
  // the canvas's backing store is the picture, shown nearest-pixel (`pixelated`) in a box of the
  // rule's size; at a sharp scale the backing store is the picture enlarged nearest-pixel by the
  // rule's whole scale, and the browser brings it down to the rule's size with linear filtering.
  // ?fit=integer keeps whole numbers only.
  const picture = document.createElement('canvas');
  picture.width = canvas.width;
  picture.height = canvas.height;
  const pictureContext = picture.getContext('2d', { alpha: false });
  let quartersShown = 0;
  let fit = null; // the rule's layout: {roomW, roomH, left, top, width, height, scale, sharp}
  let fitOut = 0; // 8 ints in the program's memory for the rule's answers
  const wholeOnly = params.get('fit') === 'integer' ? 1 : 0;

  function showPicture(pixels, x, y, w, h, width, height, quarters) {
    page.viewWidth = width;
    page.viewHeight = height;
    if (picture.width !== width || picture.height !== height || quarters !== quartersShown || !fit) {
      picture.width = width;
      picture.height = height;
      quartersShown = quarters;
      if (w > 0) putPart(pixels, x, y, w, h);
      layout(true);
      return;
    }
    if (w === 0) return;
    putPart(pixels, x, y, w, h);
    drawPart(x, y, w, h);
  }
  function putPart(pixels, x, y, w, h) {
    const bytes = new Uint8ClampedArray(Module.HEAPU8.buffer, pixels, w * h * 4);
    pictureContext.putImageData(new ImageData(bytes, w, h), x, y);
  }
  // The picture's part x, y, w, h onto the canvas: at a sharp scale enlarged nearest-pixel by
  // the rule's scale, at a whole scale as it is (the browser enlarges it nearest-pixel to the
  // canvas's box, a whole number of device pixels a pixel: the least to copy each frame).
  function backingScale() {
    return fit.sharp ? fit.scale : 1;
  }
  function drawPart(x, y, w, h) {
    const k = backingScale();
    context.imageSmoothingEnabled = false;
    context.drawImage(picture, x, y, w, h, x * k, y * k, w * k, h * k);
  }

  // The stage's own device pixels: from its first whole device pixel to its last.
  function stageRoom(dpr) {
    const box = stage.getBoundingClientRect();
    const x0 = Math.ceil(box.left * dpr - 1e-3);
    const y0 = Math.ceil(box.top * dpr - 1e-3);
    return { x0, y0, w: Math.floor(box.right * dpr + 1e-3) - x0, h: Math.floor(box.bottom * dpr + 1e-3) - y0 };
  }

  // Lays the canvas out by the rule for the stage as it is now; `force` draws the whole picture
  // again even when the layout is the same (a new picture).
  function layout(force) {
    if (!window.Module || !Module._orsa_web_fit || !Module.HEAP32) return;
    if (!fitOut) fitOut = Module._malloc(8 * 4);
    const dpr = window.devicePixelRatio || 1;
    const room = stageRoom(dpr);
    Module._orsa_web_fit(room.w, room.h, quartersShown, wholeOnly, 0, fitOut);
    const o = fitOut >> 2;
    const next = {
      dpr, x0: room.x0, y0: room.y0, roomW: room.w, roomH: room.h,
      left: Module.HEAP32[o], top: Module.HEAP32[o + 1], width: Module.HEAP32[o + 2], height: Module.HEAP32[o + 3],
      scale: Module.HEAP32[o + 4], sharp: Module.HEAP32[o + 5] === 1,
    };
    const same = fit && Object.keys(next).every((key) => next[key] === fit[key]);
    if (same) {
      if (force) drawPart(0, 0, picture.width, picture.height);
      return;
    }
    fit = next;
    page.fit = next;
    canvas.width = picture.width * backingScale();
    canvas.height = picture.height * backingScale();
    canvas.style.imageRendering = fit.sharp ? 'auto' : 'pixelated';
    fit.x = place(fit.x0, fit.roomW, fit.left, fit.width, dpr);
    fit.y = place(fit.y0, fit.roomH, fit.top, fit.height, dpr);
    canvas.style.left = fit.x / dpr + 'px';
    canvas.style.top = fit.y / dpr + 'px';
    sizeCanvas(fit.width, fit.height);
    drawPart(0, 0, picture.width, picture.height);
    canvas.classList.add('placed');
    turnHint();
  }

  // Once a visit, on a touch screen (a phone, a tablet) held upright with the panel landscape: a
  // line below the panel says that turning the screen gives a larger panel, and fades after a
  // few seconds.
  const hint = document.getElementById('turn-hint');
  let hintShown = false;
  function turnHint() {
    const upright = fit.roomH > fit.roomW && picture.width > picture.height;
    const touchScreen = window.matchMedia && matchMedia('(pointer: coarse)').matches;
    if (!hint || !upright || !touchScreen || page.kiosk) {
      if (hint) hint.hidden = true;
      return;
    }
    if (hintShown) return;
    try {
      if (sessionStorage.getItem('orsa-turn-hint')) return;
      sessionStorage.setItem('orsa-turn-hint', '1');
    } catch (e) {
      // No storage (a private window): said once in this page.
    }
    hintShown = true;
    hint.style.top = (fit.y + fit.height) / fit.dpr - stage.getBoundingClientRect().top + 10 + 'px';
    hint.hidden = false;
    setTimeout(() => hint.classList.add('fading'), 8000);
    setTimeout(() => (hint.hidden = true), 9000);
  }
  // Where the canvas goes along one side of the stage, in device pixels: at the rule's place
  // (`at` in the room from `start`, `room` long) or the nearest place that is a whole CSS pixel
  // as well as a whole device pixel (browsers put boxes on whole CSS pixels) and keeps the canvas
  // inside the stage; else at the rule's place.
  function place(start, room, at, size, dpr) {
    for (let d = 0; d <= 64; ++d) {
      for (const device of [start + at - d, start + at + d]) {
        const css = device / dpr;
        if (device >= start && device + size <= start + room && Math.abs(css - Math.round(css)) < 1e-6) return device;
      }
    }
    return start + at;
  }

  // The canvas's box exactly `width` x `height` device pixels. The browser rounds a box's edges to
  // device pixels its own way; where that makes the box a device pixel larger or smaller than
  // asked (the device pixel box tells), the CSS size is moved by that much, so that no column or
  // row of device pixels is doubled or dropped.
  let cssWidth = 0;
  let cssHeight = 0;
  let sizeTries = 0;
  function sizeCanvas(width, height) {
    cssWidth = width / fit.dpr;
    cssHeight = height / fit.dpr;
    sizeTries = 0;
    canvas.style.width = cssWidth + 'px';
    canvas.style.height = cssHeight + 'px';
  }
  if (window.ResizeObserver) {
    const boxWatch = new ResizeObserver((entries) => {
      const entry = entries[entries.length - 1];
      const device = entry.devicePixelContentBoxSize && entry.devicePixelContentBoxSize[0];
      if (!device || !fit) return;
      page.deviceBox = { width: device.inlineSize, height: device.blockSize };
      const dw = fit.width - device.inlineSize;
      const dh = fit.height - device.blockSize;
      // A larger difference is a size from before the last layout: its own report follows.
      if ((dw === 0 && dh === 0) || Math.abs(dw) > 2 || Math.abs(dh) > 2 || sizeTries >= 4) return;
      sizeTries++;
      cssWidth += dw / fit.dpr;
      cssHeight += dh / fit.dpr;
      canvas.style.width = cssWidth + 'px';
      canvas.style.height = cssHeight + 'px';
    });
    try {
      boxWatch.observe(canvas, { box: 'device-pixel-content-box' });
    } catch (e) {
      boxWatch.observe(canvas);
    }
    new ResizeObserver(() => layout(false)).observe(stage);
  }
  window.addEventListener('resize', () => layout(false));
  document.addEventListener('fullscreenchange', () => layout(false));
  let dprQuery = null;
  function watchDpr() {
    if (dprQuery) dprQuery.removeEventListener('change', onDprChange);
    dprQuery = matchMedia('(resolution: ' + (window.devicePixelRatio || 1) + 'dppx)');
    dprQuery.addEventListener('change', onDprChange);
  }
  function onDprChange() {
    watchDpr();
    layout(false);
  }
  watchDpr();

  // The pen: the first pointer down (pen, touch or the mouse's main button) until it is lifted;
  // others are ignored. Points go to the picture's pixel under them; the backend turns them
  // back to the panel and keeps points off the picture on its edge.
  //
  // Only the tip writes: a stylus's eraser end or barrel button (any button but the main one, as
  // for the mouse) neither writes nor presses.
  //
  // Palm rejection: while a stylus is about (touching or hovering, and for STYLUS_AWAY_MS after
  // it was last seen), touch pointers neither write nor press, so a hand resting on the screen
  // leaves the pen to the stylus; once the stylus has been away that long, fingers are the pen
  // again, as on a tablet. ?fingers keeps fingers writing beside a stylus too. A touch already
  // down when the stylus appears (the palm came first) has its stroke cancelled, and the stylus
  // begins its own.
  //
  // A stroke the browser cancels (pointercancel: a palm, an edge gesture, a long press) is
  // cancelled for the library too: it presses nothing, and its ink is taken back unread.
  //
  // A finger is a coarse pointer: its pen-down carries the reach within which the library takes
  // a tap beside a control for a tap on the nearest one, FINGER_REACH_CSS CSS pixels (about 2 mm
  // on phones and tablets, which lay pages out at about 160 CSS pixels an inch) in panel pixels.
  const STYLUS_AWAY_MS = 3000;
  const FINGER_REACH_CSS = 12;
  let penPointer = null;
  let penAt = [0, 0]; // the last point given to the program, in pixels of the turned picture
  let penPointerType = null;
  let stylusSeenMs = -Infinity;
  const fingersAlways = params.has('fingers');
  // The pixel of the picture under a pointer: its place on the canvas as a device point of the
  // stage, turned back by the fit rule's inverse (the pixel drawn there, at any scale).
  function penEntry(kind, e) {
    const r = canvas.getBoundingClientRect();
    const x = fit.left + ((e.clientX - r.left) * fit.width) / r.width;
    const y = fit.top + ((e.clientY - r.top) * fit.height) / r.height;
    Module._orsa_web_view_point(fit.roomW, fit.roomH, quartersShown, wholeOnly, 0, x, y, fitOut);
    penAt = [Module.HEAP32[fitOut >> 2], Module.HEAP32[(fitOut >> 2) + 1]];
    const reach = kind === PEN_DOWN && e.pointerType === 'touch' ? fingerReach() : 0;
    push([kind, penAt[0], penAt[1], e.timeStamp, reach]);
  }
  // FINGER_REACH_CSS in panel pixels at the panel's scale now (at least one).
  function fingerReach() {
    const devicePerPanel = fit.width / picture.width;
    return Math.max(1, Math.round((FINGER_REACH_CSS * fit.dpr) / devicePerPanel));
  }
  // The stroke under way ends cancelled, where it last was.
  function penCancelled(stamp) {
    penPointer = null;
    penPointerType = null;
    push([PEN_CANCEL, penAt[0], penAt[1], stamp]);
  }
  function rejected(e) {
    if (e.pointerType !== 'touch' || fingersAlways) return false;
    return penPointerType === 'pen' || e.timeStamp - stylusSeenMs < STYLUS_AWAY_MS;
  }
  function noteStylus(e) {
    if (e.pointerType === 'pen') stylusSeenMs = e.timeStamp;
  }
  for (const type of ['pointerover', 'pointermove', 'pointerdown', 'pointerup', 'pointerout']) {
    document.addEventListener(type, noteStylus, true);
  }
  // The main button alone: a mouse's other buttons, a stylus's barrel button or its eraser end
  // (button 5, buttons bit 32) are not the tip.
  function tip(e) {
    return e.button === 0 && !(e.buttons & 32);
  }
  canvas.addEventListener('pointerdown', (e) => {
    e.preventDefault();
    if (!page.running || !fit || rejected(e) || !tip(e)) return;
    if (page.scriptPlaying) {
      // The visitor takes the page over from the tour: a visit of their own begins.
      page.scriptPlaying = false;
      startAgain();
      return;
    }
    if (penPointer !== null) {
      // Only the stylus takes the pen from a touch that holds it (a palm that came first).
      if (e.pointerType !== 'pen' || penPointerType !== 'touch' || fingersAlways) return;
      const palm = penPointer;
      penCancelled(e.timeStamp);
      if (canvas.hasPointerCapture(palm)) canvas.releasePointerCapture(palm);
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
  canvas.addEventListener('lostpointercapture', penLifted);
  canvas.addEventListener('pointercancel', (e) => {
    if (e.pointerId !== penPointer) return;
    penCancelled(e.timeStamp);
    wake();
  });
  for (const type of ['contextmenu', 'dragstart', 'selectstart']) {
    canvas.addEventListener(type, (e) => e.preventDefault());
  }
  // No scrolling or zooming by a touch on the panel (for browsers that do not know touch-action);
  // the visitor may zoom the page around it.
  document.addEventListener(
    'touchmove',
    (e) => {
      if (e.target === canvas) e.preventDefault();
    },
    { passive: false },
  );

  // Keys as in the window: printable characters, Tab, Backspace, Enter, Escape to the library;
  // F7 and F8 turn the view a quarter, F9 half round, F11 full screen, F12 a snapshot.
  // Keys typed on one of the page's own controls (a focused button) stay the browser's, and so
  // does Shift+Tab, which leaves the panel for the tool bar.
  document.addEventListener('keydown', (e) => {
    const onControl = e.target && e.target.closest && e.target.closest('button, summary, a, pre');
    if (onControl && !/^F\d+$/.test(e.key)) return;
    if (e.key === 'Tab' && e.shiftKey) return;
    const visitor = {
      F7: () => turn(TURN_CCW),
      F8: () => turn(TURN_CW),
      F9: () => turn(TURN_HALF),
      F11: toggleFullscreen,
      F12: snapshot,
    };
    if (visitor[e.key]) {
      e.preventDefault();
      if (page.running || e.key === 'F11') visitor[e.key]();
      return;
    }
    if (e.ctrlKey || e.metaKey || (e.altKey && !e.getModifierState('AltGraph'))) return;
    let code = KEY_NAMES[e.key];
    if (code === undefined && e.key.length === 1) {
      const c = e.key.charCodeAt(0);
      if (c >= 32 && c <= 126) code = c;
    }
    if (code === undefined || !page.running) return;
    e.preventDefault();
    push([KEY, code, 0]);
    wake();
  });

  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else if (document.documentElement.requestFullscreen) document.documentElement.requestFullscreen();
  }
  function turn(how) {
    if (page.running) page.turn(how);
  }
  function snapshot() {
    if (!page.running) return;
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
    b.addEventListener('click', (e) => {
      action();
      // A click with the pointer gives the keys back to the panel; from the keyboard the focus
      // stays on the button.
      if (e.detail > 0) b.blur();
    });
  }
  button('turn-ccw', () => turn(TURN_CCW));
  button('turn-half', () => turn(TURN_HALF));
  button('turn-cw', () => turn(TURN_CW));
  button('snapshot', snapshot);
  button('fullscreen', toggleFullscreen);
  // Where the browser has no full screen for pages (as on some phones), no button for it.
  if (!document.fullscreenEnabled) document.getElementById('fullscreen').hidden = true;

  // Start again is a visit of the visitor's own: a script the page played (the tour) is not
  // played again, so the same address without it (and without its speed).
  function startAgain() {
    const next = new URL(location.href);
    next.searchParams.delete('script');
    next.searchParams.delete('speed');
    betweenVisits(() => {
      if (next.href === location.href) location.reload();
      else location.assign(next.href);
    });
  }
  // A fresh visit: a new build found meanwhile is taken first (loader.js: applyUpdate).
  function betweenVisits(load) {
    page.restarting = true;
    (page.applyUpdate ? page.applyUpdate() : Promise.resolve()).then(load, load);
  }

  // ---- The kiosk (?kiosk) ----
  // The desktop kiosk's rules run in the backend (host/core/kiosk.cpp through web_backend.cpp): a
  // visit starts afresh after QUIT and after two minutes without input, and an introduction left
  // alone for half a minute plays the tour as an attract loop until a touch. The page's part: no
  // tool bar, full screen at the first touch where the browser allows it, the screen kept on
  // (Screen Wake Lock), and a fresh visit as the page loaded again. ?clock=fast runs the clock
  // twenty times as fast, for tests.
  const VISIT_REASONS = { 1: 'idle', 2: 'attract', 3: 'quit' };
  page.newVisit = (why) => {
    try {
      sessionStorage.setItem('orsa-kiosk-visit', VISIT_REASONS[why] || 'idle');
    } catch (e) {
      // No storage: the reason is only for tests.
    }
    betweenVisits(() => location.reload());
  };
  function startKiosk() {
    try {
      page.kioskVisit = sessionStorage.getItem('orsa-kiosk-visit');
      sessionStorage.removeItem('orsa-kiosk-visit');
    } catch (e) {
      // No storage.
    }
    document.body.classList.add('kiosk');
    document.addEventListener(
      'pointerdown',
      () => {
        if (!document.fullscreenElement && document.fullscreenEnabled) {
          document.documentElement.requestFullscreen().catch(() => {});
        }
      },
      true,
    );
    let wakeLock = null;
    const keepAwake = () => {
      if (!navigator.wakeLock || wakeLock || document.visibilityState !== 'visible') return;
      navigator.wakeLock
        .request('screen')
        .then((lock) => {
          wakeLock = lock;
          lock.addEventListener('release', () => (wakeLock = null));
        })
        .catch(() => {});
    };
    document.addEventListener('visibilitychange', keepAwake);
    keepAwake();
  }
  page.startKiosk = startKiosk;

  window.orsaPage = page;
})();
