// Loading and starting the demonstration, and the messages around the panel.
//
// Every download starts at once: index.html names the program (cafe-orsa.js, .wasm) and the
// resource container (cafe-orsa.data) in preload links, each with its size written by the build,
// and this file takes the same addresses: the wasm is compiled while it streams in, and the bar
// counts the bytes of all of them. A download that fails (an error from the server, a lost
// connection, a page opened from the disk) or stalls ends in a short message with Retry, which
// fetches again only what is not yet here; the detail goes to the browser's console.
//
// Page address settings (all optional, each at most once; a known one with a bad value is
// refused by name; any other, such as a campaign's utm_source or a social site's fbclid, is
// not the page's and is ignored with a warning in the console):
//   ?date=YYYY-MM-DD   the tablet clock's date      ?trace   write the call trace to /trace.txt
//   ?vector=N          the library's vector (0x60 to 0x67)
//   ?no-library        start without the library (the program's own refusal)
//   ?script=URL        a script from this site played in real time first (tour.script: the
//                      tour), then the pen is the visitor's
//   ?speed=X           the script X times as fast (0.1 to 10)
//   ?kiosk             a kiosk for a stand: the desktop kiosk's rules, the tour as its attract
//                      loop (page.js: the page's part)
//   ?clock=virtual     for tests: time passes only with input and queued waits
//   ?clock=fast        for tests of the kiosk: the clock twenty times as fast
//   ?fingers, ?fit=integer|sharp   the panel's own (page.js)
'use strict';

(function () {
  const page = window.orsaPage;
  const loadingBox = document.getElementById('loading');
  const loadingText = document.getElementById('loading-text');
  const progressBar = document.getElementById('progress');
  const progressBytes = document.getElementById('progress-bytes');
  const endBox = document.getElementById('end');
  const endText = document.getElementById('end-text');
  const detailsBox = document.getElementById('details');
  const consoleBox = document.getElementById('console');
  const actionButton = document.getElementById('restart');

  // How long a download may go without a byte, and how long all of it may take (milliseconds);
  // a test may set window.orsaLoadLimits before the page's scripts run.
  const limits = Object.assign({ stallMs: 20000, totalMs: 180000 }, window.orsaLoadLimits || {});

  const consoleLines = [];
  page.consoleText = () => consoleLines.join('\n');

  // ---- Messages: one live region holds the loading line and the end or error message ----

  // A failure the visitor can read: `text` for the page, `detail` for the developer's console,
  // `retry` whether trying again can help (a download) or not (a setting refused).
  class Failure extends Error {
    constructor(text, detail, retry) {
      super(text);
      this.detail = detail || '';
      this.retry = retry;
    }
  }

  function showEnd(text, button, action, withConsole) {
    loadingBox.hidden = true;
    endText.textContent = text;
    consoleBox.textContent = page.consoleText();
    detailsBox.hidden = !withConsole || consoleLines.length === 0;
    actionButton.textContent = button;
    actionButton.onclick = action;
    endBox.hidden = false;
  }

  function showFailure(failure) {
    console.error('cafe-orsa: ' + failure.message + (failure.detail ? ' (' + failure.detail + ')' : ''));
    if (failure.retry) {
      showEnd(failure.message, 'Retry', retry, false);
    } else {
      showEnd(failure.message, 'Start without these settings', () => location.assign(location.pathname), false);
    }
  }

  // The run is over: QUIT, or the program stopped.
  function ended(status, failure) {
    if (page.ended) return;
    page.stop(status);
    if (failure) {
      showFailure(failure);
      return;
    }
    if (status === 0 && page.kiosk) {
      // After QUIT the kiosk's next visit begins at once.
      page.newVisit(3);
      return;
    }
    if (status === 0) {
      showEnd('The demonstration has ended.', 'Start again', page.startAgain, false);
      return;
    }
    console.error('cafe-orsa: the program ended with exit code ' + status + '\n' + page.consoleText());
    const visit = files.find((f) => f.kind === 'visit');
    let text;
    if (status === EXIT_USAGE && visit) {
      // The host's refusal of a script: its line and reason are under Details.
      text = 'The visit to play (' + visit.name + ') has a mistake and cannot be played.';
    } else if (status === EXIT_USAGE && page.firstPresentMs < 0) {
      text = 'The demonstration could not start with the settings in the page\'s address.';
    } else {
      text = page.firstPresentMs < 0 ? 'The demonstration could not start' : 'The demonstration stopped';
      text += ' because of a fault (code ' + status + ').';
    }
    showEnd(text, 'Start again', page.startAgain, true);
  }

  // The host's exit code for a refused option or script (host/core/run_end.h: kExitScriptError).
  const EXIT_USAGE = 2;

  // ---- Settings from the page's address ----

  const NO_VALUE = (name) => (value) => (value === '' ? null : 'The setting "' + name + '" takes no value.');
  const SETTINGS = {
    date: {
      check: (v) =>
        validDate(v) ? null : 'The setting "date" needs a date from 1980 on, such as date=1990-03-15.',
      args: (v) => ['--date=' + v],
    },
    vector: {
      check: (v) =>
        /^(0x6[0-7]|9[6-9]|10[0-3])$/i.test(v) ? null : 'The setting "vector" needs a vector from 0x60 to 0x67.',
      args: (v) => ['--vector=' + v],
    },
    'no-library': { check: NO_VALUE('no-library'), args: () => ['--no-library'] },
    trace: { check: NO_VALUE('trace'), args: () => ['--trace=/trace.txt'] },
    script: {
      check: (v) => (v.trim() ? null : 'The setting "script" needs the address of a script, such as script=tour.script.'),
      args: () => ['--script=/script.txt'],
    },
    speed: {
      check: (v) =>
        /^(\d+\.?\d*|\.\d+)$/.test(v) && Number(v) >= 0.1 && Number(v) <= 10
          ? null
          : 'The setting "speed" needs a number from 0.1 to 10, such as speed=2.',
      args: (v) => ['--speed=' + v],
    },
    clock: {
      check: (v) =>
        v === 'virtual' || v === 'fast' ? null : 'The setting "clock" can only be "virtual" or "fast" (for tests).',
      args: () => [],
    },
    kiosk: {
      check: (v, params) =>
        v !== '' ? 'The setting "kiosk" takes no value.'
          : params.has('script') ? 'A kiosk plays its own tour: the setting "script" does not go with "kiosk".'
          : null,
      args: () => [],
    },
    // Read by page.js.
    fingers: { check: NO_VALUE('fingers'), args: () => [] },
    fit: {
      check: (v) => (v === 'integer' || v === 'sharp' ? null : 'The setting "fit" is "integer" or "sharp".'),
      args: () => [],
    },
  };

  function validDate(text) {
    const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text);
    if (!m) return false;
    const [y, mo, d] = [Number(m[1]), Number(m[2]), Number(m[3])];
    const date = new Date(Date.UTC(y, mo - 1, d));
    return y >= 1980 && date.getUTCMonth() === mo - 1 && date.getUTCDate() === d;
  }

  const quoted = (s) => '"' + (s.length > 40 ? s.slice(0, 40) + '…' : s) + '"';

  // The host's arguments for the address's settings; a Failure for the first one refused.
  function readSettings(params) {
    const args = ['/cafe-orsa'];
    const seen = new Set();
    for (const [name, value] of params) {
      if (!Object.prototype.hasOwnProperty.call(SETTINGS, name)) {
        // A link from a mail, a QR code or a social site carries settings of its own.
        console.warn('cafe-orsa: the setting ' + quoted(name) + ' in the address is not the page\'s; it is ignored');
        continue;
      }
      if (seen.has(name)) {
        throw new Failure('The setting ' + quoted(name) + ' is given twice in the page\'s address.', '', false);
      }
      seen.add(name);
      const refusal = SETTINGS[name].check(value, params);
      if (refusal) throw new Failure(refusal, name + '=' + value, false);
      args.push(...SETTINGS[name].args(value));
    }
    return args;
  }

  // ---- Downloads ----

  // The files to fetch, from index.html's preload links (so the addresses are the ones the
  // browser already asked for), with the sizes the build wrote beside them.
  const files = [...document.querySelectorAll('link[rel=preload][data-file]')].map((link) => ({
    kind: link.dataset.file,
    url: link.href,
    name: link.getAttribute('href').replace(/\?.*$/, ''),
    size: Number(link.dataset.size) || 0,
    received: 0,
    result: null, // the compiled wasm, the container's bytes, or true for the script
  }));
  const file = (kind) => files.find((f) => f.kind === kind);

  let attempt = null; // {controller, failed} of the downloads under way
  let lastByteMs = 0;

  function showProgress() {
    const total = files.reduce((n, f) => n + Math.max(f.size, f.received), 0);
    const done = files.reduce((n, f) => n + (f.result ? Math.max(f.size, f.received) : f.received), 0);
    const mb = (n) => (n / 1e6).toFixed(1);
    if (total > 0) {
      progressBar.max = total;
      progressBar.value = done;
      progressBytes.textContent = mb(done) + ' of ' + mb(total) + ' MB';
    }
  }

  // What went wrong with a download, in the visitor's words.
  function downloadFailure(f, error) {
    const what = f.kind === 'visit' ? 'the visit to play (' + f.name + ')' : 'a part of the demonstration (' + f.name + ')';
    if (location.protocol === 'file:') {
      return new Failure(
        'This page was opened as a file. The demonstration runs only from a web server: serve the folder and open its address.',
        String(error),
        true,
      );
    }
    if (error && error.status === 404) return new Failure('The server does not have ' + what + '.', f.url + ': 404', true);
    if (error && error.status) return new Failure('The server could not send ' + what + '.', f.url + ': ' + error.status, true);
    if (attempt && attempt.stalled) {
      return new Failure('The connection stopped while loading the demonstration.', f.url + ': no data for ' + limits.stallMs + ' ms', true);
    }
    if (attempt && attempt.timedOut) {
      return new Failure('Loading the demonstration took too long.', f.url + ': over ' + limits.totalMs + ' ms', true);
    }
    if (error instanceof WebAssembly.CompileError) {
      return new Failure('This browser could not start the demonstration\'s program.', String(error), true);
    }
    return new Failure('The connection was lost while loading the demonstration.', f.url + ': ' + String(error), true);
  }

  // Reads a response's body, counting its bytes; the whole body.
  async function readCounting(f, response) {
    const reader = response.body.getReader();
    const parts = [];
    let length = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      parts.push(value);
      length += value.length;
      count(f, value.length);
    }
    const bytes = new Uint8Array(length);
    let at = 0;
    for (const p of parts) {
      bytes.set(p, at);
      at += p.length;
    }
    return bytes;
  }

  function count(f, n) {
    f.received += n;
    lastByteMs = performance.now();
    showProgress();
  }

  async function fetchOk(f, signal, options) {
    const response = await fetch(f.url, Object.assign({ credentials: 'same-origin', signal }, options));
    if (!response.ok) throw Object.assign(new Error(response.status + ' ' + response.statusText), { status: response.status });
    return response;
  }

  // The wasm, compiled as it arrives where the server names its type (application/wasm).
  async function loadWasm(f, signal) {
    const response = await fetchOk(f, signal);
    const streaming =
      WebAssembly.compileStreaming && /^application\/wasm\b/.test(response.headers.get('content-type') || '');
    if (!streaming) return WebAssembly.compile(await readCounting(f, response));
    const counted = readCounting(f, response.clone());
    const [module] = await Promise.all([WebAssembly.compileStreaming(response), counted]);
    return module;
  }

  async function loadBytes(f, signal, options) {
    return readCounting(f, await fetchOk(f, signal, options));
  }

  // The program's JavaScript, as a script element (the browser takes it from its preload).
  function loadScript(f) {
    return new Promise((resolve, reject) => {
      const old = document.querySelector('script[data-program]');
      if (old) old.remove();
      const s = document.createElement('script');
      s.src = f.url;
      s.dataset.program = '';
      s.onload = () => {
        count(f, Math.max(0, f.size - f.received));
        resolve(true);
      };
      // The element tells nothing of why: a second look at the address tells a missing file
      // from a lost connection.
      s.onerror = () =>
        fetch(f.url, { method: 'HEAD', cache: 'no-store' }).then(
          (r) => reject(Object.assign(new Error('the script did not load'), r.ok ? {} : { status: r.status })),
          (e) => reject(e),
        );
      document.body.appendChild(s);
    });
  }

  // Fetches what is not yet here; resolves when all of it is, or shows why not.
  function load() {
    const controller = new AbortController();
    const current = { controller, stalled: false, timedOut: false, failed: false };
    attempt = current;
    lastByteMs = performance.now();
    const startedMs = lastByteMs;
    const watch = setInterval(() => {
      const now = performance.now();
      if (now - lastByteMs > limits.stallMs) current.stalled = true;
      else if (now - startedMs > limits.totalMs) current.timedOut = true;
      else return;
      controller.abort();
    }, Math.min(1000, limits.stallMs / 4));
    const jobs = files
      .filter((f) => !f.result)
      .map(async (f) => {
        f.received = 0;
        try {
          if (f.kind === 'wasm') f.result = await loadWasm(f, controller.signal);
          else if (f.kind === 'data') f.result = await loadBytes(f, controller.signal);
          else if (f.kind === 'js') f.result = await loadScript(f);
          else if (f.kind === 'visit') f.result = await loadVisit(f, controller.signal);
          else f.result = await loadBytes(f, controller.signal);
        } catch (e) {
          if (current.failed) return;
          current.failed = true;
          controller.abort();
          throw e instanceof Failure ? e : downloadFailure(f, e);
        }
      });
    return Promise.all(jobs).finally(() => clearInterval(watch));
  }

  // ---- The script named by ?script= ----

  // Fetched from this site only: the address asked for and the one the answer came from (after
  // any redirect) must both be on the page's own origin. A same-origin request already refuses a
  // redirect to another site; the final address is looked at all the same.
  const OFF_SITE = 'The visit to play must come from this page\'s own site.';
  async function loadVisit(f, signal) {
    let response;
    try {
      response = await fetchOk(f, signal, { mode: 'same-origin' });
    } catch (e) {
      if (e.status || signal.aborted) throw e;
      // A lost connection, or a redirect off the site: a look at the first answer tells which.
      const first = await fetch(f.url, { mode: 'same-origin', redirect: 'manual', signal }).catch(() => null);
      if (first && first.type === 'opaqueredirect') throw new Failure(OFF_SITE, f.url + ' redirects off the site', false);
      throw e;
    }
    if (new URL(response.url).origin !== location.origin) throw new Failure(OFF_SITE, response.url, false);
    return readCounting(f, response);
  }

  function addVisit(params) {
    const script = params.get('script');
    if (!script) return;
    let url;
    try {
      url = new URL(script, location.href);
    } catch (e) {
      throw new Failure('The setting "script" is not an address.', script, false);
    }
    if (url.origin !== location.origin) {
      throw new Failure(OFF_SITE, url.href, false);
    }
    files.push({ kind: 'visit', url: url.href, name: script, size: 0, received: 0, result: null });
  }

  // ---- Starting ----

  let wasmReady = null; // Emscripten's instantiation callback, once cafe-orsa.js has run
  let args = null;

  function startRuntime() {
    // cafe-orsa.js has run and waits for the instance.
    const { imports, receive } = wasmReady;
    WebAssembly.instantiate(file('wasm').result, imports).then(
      (instance) => receive(instance),
      (e) => ended(1, new Failure('This browser could not start the demonstration\'s program.', String(e), true)),
    );
  }

  function runMain() {
    try {
      Module.FS.writeFile('/cafe-orsa', file('data').result);
      const visit = files.find((f) => f.kind === 'visit');
      if (visit) Module.FS.writeFile('/script.txt', visit.result);
      const attract = file('attract');
      if (attract) Module.FS.writeFile('/attract.txt', attract.result);
      const argv = Module._malloc(4 * (args.length + 1));
      args.forEach((a, i) => (Module.HEAP32[(argv >> 2) + i] = Module.allocateUTF8(a)));
      Module.HEAP32[(argv >> 2) + args.length] = 0;
      loadingText.textContent = 'Starting the demonstration…';
      Promise.resolve(
        Module.ccall('main', 'number', ['number', 'number'], [args.length, argv], { async: true }),
      ).then((status) => ended(status & 0xff), onProgramError);
    } catch (e) {
      onProgramError(e);
    }
  }

  function onProgramError(e) {
    if (e && e.name === 'ExitStatus') ended(e.status);
    else if (!page.ended) ended(1, new Failure('The demonstration stopped because of a fault.', String((e && e.stack) || e), true));
  }

  function retry() {
    endBox.hidden = true;
    loadingBox.hidden = false;
    loadingText.textContent = 'Loading the demonstration…';
    go();
  }

  function go() {
    load().then(
      () => {
        if (wasmReady && !page.ended) startRuntime();
      },
      (failure) => {
        if (failure.retry) showFailure(failure);
        else ended(2, failure);
      },
    );
  }

  window.Module = {
    orsaPage: page,
    print: (text) => {
      consoleLines.push(text);
      console.log(text);
    },
    printErr: (text) => {
      consoleLines.push(text);
      console.warn(text);
    },
    // The program's key read without echo returns at once: the page has no console keyboard.
    stdin: () => null,
    instantiateWasm(imports, receive) {
      wasmReady = { imports, receive: (instance) => receive(instance, file('wasm').result) };
      if (files.every((f) => f.result) && !page.ended) startRuntime();
      return {};
    },
    onRuntimeInitialized: runMain,
    onExit: (status) => ended(status),
    onAbort: (what) => ended(1, new Failure('The demonstration stopped because of a fault.', String(what), true)),
  };

  page.onFirstPanel = () => {
    loadingBox.hidden = true;
    registerServiceWorker();
  };

  // ---- Offline: the service worker (sw.js) keeps this build's files ----

  function registerServiceWorker() {
    const version = document.querySelector('meta[name="orsa-version"]');
    if (!('serviceWorker' in navigator) || !version || !version.content || location.protocol === 'file:') return;
    navigator.serviceWorker.register('sw.js').catch((e) => console.info('cafe-orsa: no offline copy: ' + e));
  }

  const params = new URLSearchParams(location.search);
  try {
    args = readSettings(params);
    page.virtualClock = params.get('clock') === 'virtual';
    page.clockRate = params.get('clock') === 'fast' ? 20 : 1;
    addVisit(params);
    if (params.has('kiosk')) {
      // The kiosk's attract loop is the tour the page ships.
      page.kiosk = true;
      page.startKiosk();
      files.push({ kind: 'attract', url: new URL('tour.script', location.href).href, name: 'tour.script', size: 0, received: 0, result: null });
    }
  } catch (failure) {
    ended(2, failure);
    return;
  }
  if (!files.some((f) => f.kind === 'wasm') || !file('data') || !file('js')) {
    ended(1, new Failure('This copy of the page is incomplete.', 'index.html lacks its preload links', true));
    return;
  }
  showProgress();
  go();
})();
