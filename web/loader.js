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
    actionButton.hidden = !action;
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
  // browser already asked for), with the sizes the build wrote beside them. Each file's name
  // holds a hash of its contents, so an address never stands for other contents.
  const files = [...document.querySelectorAll('link[rel=preload][data-file]')].map((link) => ({
    kind: link.dataset.file,
    url: link.href,
    name: link.getAttribute('href').replace(/\?.*$/, '').replace(/\.[0-9a-f]{16}(?=\.)/, ''),
    size: Number(link.dataset.size) || 0,
    received: 0,
    bytes: null,  // the file as it came (for the offline copy, sw.js)
    result: null, // the compiled wasm, the container's bytes, or true for the script
  }));
  const file = (kind) => files.find((f) => f.kind === kind);

  let attempt = null; // {controller, stalled, timedOut, failed} of the downloads under way
  let attempts = 0;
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

  // Reads a response's body, counting its bytes; the whole body. `limit`: the most bytes taken
  // (a larger body throws a Failure made by `tooLarge`).
  async function readCounting(f, response, limit, tooLarge) {
    const declared = Number(response.headers.get('content-length'));
    if (limit && declared > limit && !response.headers.get('content-encoding')) throw tooLarge();
    const reader = response.body.getReader();
    const parts = [];
    let length = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      length += value.length;
      if (limit && length > limit) {
        reader.cancel().catch(() => {});
        throw tooLarge();
      }
      parts.push(value);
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

  // A try after a failed one goes past the browser's cache: a request still hanging there (a
  // stalled download the browser keeps for its cache) would hold the new one behind it.
  async function fetchOk(f, signal, options) {
    const cache = attempts > 1 ? { cache: 'no-store' } : {};
    const response = await fetch(f.url, Object.assign({ credentials: 'same-origin', signal }, cache, options));
    if (!response.ok) throw Object.assign(new Error(response.status + ' ' + response.statusText), { status: response.status });
    return response;
  }

  // The wasm, compiled as it arrives where the server names its type (application/wasm).
  async function loadWasm(f, signal) {
    const response = await fetchOk(f, signal);
    const streaming =
      WebAssembly.compileStreaming && /^application\/wasm\b/.test(response.headers.get('content-type') || '');
    if (!streaming) {
      f.bytes = await readCounting(f, response);
      return WebAssembly.compile(f.bytes);
    }
    const counted = readCounting(f, response.clone());
    const [module, bytes] = await Promise.all([WebAssembly.compileStreaming(response), counted]);
    f.bytes = bytes;
    return module;
  }

  async function loadBytes(f, signal) {
    f.bytes = await readCounting(f, await fetchOk(f, signal));
    return f.bytes;
  }

  // The program's JavaScript: fetched like the rest (from its preload), then run as a script.
  async function loadScript(f, signal) {
    f.bytes = await readCounting(f, await fetchOk(f, signal));
    return new Promise((resolve, reject) => {
      const old = document.querySelector('script[data-program]');
      if (old) old.remove();
      const s = document.createElement('script');
      s.src = URL.createObjectURL(new Blob([f.bytes], { type: 'text/javascript' }));
      s.dataset.program = '';
      s.onload = () => {
        URL.revokeObjectURL(s.src);
        resolve(true);
      };
      s.onerror = () => reject(new Error('the script did not run'));
      document.body.appendChild(s);
    });
  }

  // Fetches what is not yet here; resolves when all of it is, or shows why not. A stalled or
  // failed try is aborted whole, so nothing of it is left hanging when Retry fetches again.
  function load() {
    const controller = new AbortController();
    const current = { controller, stalled: false, timedOut: false, failed: false };
    attempt = current;
    attempts++;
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
          else if (f.kind === 'js') f.result = await loadScript(f, controller.signal);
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
    // The native player's limit: a script's texts up to 256 MiB (docs/script-format.md).
    return readCounting(f, response, SCRIPT_LIMIT, () =>
      new Failure('The visit to play (' + f.name + ') is too large to play.', f.url + ': over ' + SCRIPT_LIMIT + ' bytes', false),
    );
  }
  const SCRIPT_LIMIT = 256 * 1024 * 1024;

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
    // The tour the page ships, by the name it is known by (its file is named after its contents).
    if (url.href === new URL('tour.script', location.href).href) url = new URL(tourUrl());
    files.push({ kind: 'visit', url: url.href, name: script, size: 0, received: 0, bytes: null, result: null });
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
    // The recogniser's weights come after the first page; the offline copy once they are here.
    loadModel().then(keepOffline);
  };

  // ---- The recogniser's weights (web/model_weights.cpp), after the first page ----
  // Most of the program's size is the hand-writing recogniser's model, which only the check's
  // fields need: its weights are a file of their own, fetched once the first page is shown. A
  // visitor who writes before they are here waits for them (a line says so), and nothing of the
  // writing or of what comes meanwhile is lost: it waits in the queue.
  const modelMeta = document.querySelector('meta[name="orsa-model"]');
  const model = { url: modelMeta ? new URL(modelMeta.content, location.href).href : null, bytes: null, waiting: null, loading: null, tries: 0 };

  function loadModel() {
    if (!model.url || model.bytes) return Promise.resolve();
    if (!model.loading) {
      model.loading = (async () => {
        for (;;) {
          try {
            const response = await fetch(model.url, Object.assign({ credentials: 'same-origin' }, model.tries++ ? { cache: 'no-store' } : {}));
            if (!response.ok) throw new Error(model.url + ': ' + response.status);
            model.bytes = new Uint8Array(await response.arrayBuffer());
            break;
          } catch (e) {
            console.warn('cafe-orsa: the hand-writing reader did not load (' + e + '); trying again');
            await new Promise((resolve) => setTimeout(resolve, Math.min(30000, 2000 * model.tries)));
          }
        }
        const resume = model.waiting;
        model.waiting = null;
        if (resume) {
          loadingBox.hidden = true;
          resume();
        }
      })();
    }
    return model.loading;
  }

  // The weights in the program's memory once `size` bytes of them are here, else 0.
  page.model = (size) => {
    if (!model.bytes) return 0;
    if (model.bytes.length !== size) {
      console.error('cafe-orsa: the hand-writing reader has ' + model.bytes.length + ' bytes, not ' + size);
      return 0;
    }
    const at = Module._malloc(size);
    Module.HEAPU8.set(model.bytes, at);
    return at;
  };
  // The program waits for the weights: `resume` when they are here.
  page.waitModel = (resume) => {
    model.waiting = resume;
    loadingBox.hidden = false;
    progressBar.hidden = true;
    progressBytes.hidden = true;
    loadingText.textContent = 'Loading the hand-writing reader…';
    loadModel();
  };

  // ---- Offline: the service worker (sw.js) keeps this build's files ----
  // After the first page of a visit the worker is registered (or asked to look for a new build)
  // and handed the files this page already fetched, so that it need not fetch them again. A new
  // build that the worker finds while a visit is under way waits: it is taken between visits
  // only, at the next load of the page, or when the kiosk or Start again begins a fresh visit.

  const version = (document.querySelector('meta[name="orsa-version"]') || {}).content || '';
  const offlineAllowed = 'serviceWorker' in navigator && !!version && location.protocol !== 'file:';

  function tourUrl() {
    const tour = document.querySelector('meta[name="orsa-tour"]');
    return new URL((tour && tour.content) || 'tour.script', location.href).href;
  }

  const TYPES = { wasm: 'application/wasm', data: 'application/octet-stream', js: 'text/javascript' };
  async function keepOffline() {
    if (!offlineAllowed) return;
    try {
      if (window.caches) {
        // What this page fetched, for the worker's copy of this build (it checks each file).
        const fetched = await caches.open('cafe-orsa-fetched-' + version);
        for (const f of files) {
          if (!f.bytes || !TYPES[f.kind] || (await caches.match(f.url))) continue;
          await fetched.put(f.url, new Response(f.bytes, { headers: { 'content-type': TYPES[f.kind] } }));
          f.bytes = null;
        }
        if (model.bytes && !(await caches.match(model.url))) {
          await fetched.put(model.url, new Response(model.bytes, { headers: { 'content-type': 'application/octet-stream' } }));
        }
      }
      const registration = await navigator.serviceWorker.register('sw.js', { updateViaCache: 'none' });
      registration.update().catch(() => {});
    } catch (e) {
      console.info('cafe-orsa: no offline copy: ' + e);
    }
  }

  // A new build the worker holds ready is taken now (between visits); resolves once it is in
  // charge, or at once when there is none (at most a second's wait).
  page.applyUpdate = () => {
    if (!offlineAllowed) return Promise.resolve();
    return navigator.serviceWorker.getRegistration().then((registration) => {
      const waiting = registration && registration.waiting;
      if (!waiting) return;
      return new Promise((resolve) => {
        navigator.serviceWorker.addEventListener('controllerchange', resolve, { once: true });
        setTimeout(resolve, 1000);
        waiting.postMessage('take-over');
      });
    }).catch(() => {});
  };

  const params = new URLSearchParams(location.search);
  try {
    args = readSettings(params);
    page.virtualClock = params.get('clock') === 'virtual';
    page.clockRate = params.get('clock') === 'fast' ? 20 : 1;
    addVisit(params);
    page.scriptPlaying = params.has('script');
    if (params.has('kiosk')) {
      // The kiosk's attract loop is the tour the page ships.
      page.kiosk = true;
      page.startKiosk();
      files.push({ kind: 'attract', url: tourUrl(), name: 'tour.script', size: 0, received: 0, bytes: null, result: null });
      // Installed from here, the app is the kiosk (its manifest starts at index.html?kiosk).
      const manifest = document.querySelector('link[rel=manifest][data-kiosk]');
      if (manifest) manifest.setAttribute('href', manifest.dataset.kiosk);
    }
  } catch (failure) {
    ended(2, failure);
    return;
  }
  if (location.protocol === 'file:') {
    // Browsers run the program only from a web server; no Retry can change that.
    showEnd(
      'This page was opened as a file from the disk. The demonstration runs only from a web server: in its folder run "python3 -m http.server 8000" and open http://localhost:8000/ in the browser.',
      '',
      null,
      false,
    );
    return;
  }
  // This is a new load: a new build found during the last visit is taken now.
  page.applyUpdate();
  if (!files.some((f) => f.kind === 'wasm') || !file('data') || !file('js')) {
    ended(1, new Failure('This copy of the page is incomplete.', 'index.html lacks its preload links', true));
    return;
  }
  showProgress();
  go();
})();
