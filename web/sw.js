// The page's service worker: keeps one build's files so that a stand reloads the demonstration
// with no connection. tools/build-web writes the build's version and its files below, each with
// the SHA-256 hash of its contents; every file but index.html and sw.js is named after its
// contents, so an address always stands for the same bytes.
//
// - Installing copies every file of the build into the cache named after its version, all or
//   nothing, each checked against its hash: the copy the page already fetched (handed over in
//   the cache cafe-orsa-fetched-VERSION), else a copy an earlier build kept under the same name,
//   else the server's, asked past the browser's HTTP cache. One file missing or not the build's
//   (a deploy half done) and the build in use stays; the next look for an update tries again.
// - A new build waits while a page of the old one is open; the page lets it take over between
//   visits (the message "take-over"). The very first build takes over at once.
// - Activating keeps the build before (a page still showing it finds its files) and deletes
//   every older one.
// - The files named after their contents come from the cache first. The page itself comes from
//   the network first, revalidated, and from the cache when the network fails or is silent for a
//   few seconds.
'use strict';

const VERSION = '';
const FILES = [];

const CACHE = 'cafe-orsa-' + VERSION;
const FETCHED = 'cafe-orsa-fetched-' + VERSION;
const BUILDS = 'cafe-orsa-builds'; // the build in charge, under sw.js?build (no file's address)
const PAGE = 'index.html';
const NETWORK_WAIT_MS = 4000;

const scoped = (name) => new URL(name, self.registration.scope).href;

async function sha256(bytes) {
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
  return [...digest].map((b) => b.toString(16).padStart(2, '0')).join('');
}

// One file of the build as [address, response], checked against its hash; throws when no copy
// of it is the build's.
async function take(file, fetched) {
  const url = scoped(file.url);
  const copies = [() => fetched.match(url), () => caches.match(url), () => fetch(url, { cache: 'no-cache', credentials: 'same-origin' })];
  let why = 'not found';
  for (const copy of copies) {
    const response = await copy().catch((e) => {
      why = String(e);
      return null;
    });
    if (!response) continue;
    if (!response.ok) {
      why = 'status ' + response.status;
      continue;
    }
    const bytes = await response.arrayBuffer();
    if ((await sha256(bytes)) !== file.sha256) {
      why = 'not the contents this build has';
      continue;
    }
    const type = response.headers.get('content-type');
    return [url, new Response(bytes, { headers: type ? { 'content-type': type } : {} })];
  }
  throw new Error(url + ': ' + why);
}

async function install() {
  const fetched = await caches.open(FETCHED);
  const copies = await Promise.all(FILES.map((f) => take(f, fetched)));
  await caches.delete(CACHE);
  const cache = await caches.open(CACHE);
  try {
    for (const [url, response] of copies) await cache.put(url, response);
  } catch (e) {
    await caches.delete(CACHE);
    throw e;
  }
  await caches.delete(FETCHED);
  if (!self.registration.active) await self.skipWaiting();
}

self.addEventListener('install', (event) => event.waitUntil(install()));

self.addEventListener('message', (event) => {
  if (event.data === 'take-over') self.skipWaiting();
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
    (async () => {
      const builds = await caches.open(BUILDS);
      const current = await builds.match(scoped('sw.js?build'));
      const before = current ? await current.text() : '';
      await builds.put(scoped('sw.js?build'), new Response(VERSION));
      const keep = [CACHE, BUILDS, 'cafe-orsa-' + before];
      for (const name of await caches.keys()) {
        if (name.startsWith('cafe-orsa-') && !name.startsWith('cafe-orsa-fetched-') && !keep.includes(name)) await caches.delete(name);
      }
      await self.clients.claim();
    })(),
  );
});

// The network's answer, or null when it fails, is not a success, or takes longer than
// NETWORK_WAIT_MS.
function fromNetwork(url) {
  return new Promise((resolve) => {
    const timer = setTimeout(() => resolve(null), NETWORK_WAIT_MS);
    fetch(url, { cache: 'no-cache', credentials: 'same-origin' }).then(
      (response) => {
        clearTimeout(timer);
        resolve(response.ok ? response : null);
      },
      () => {
        clearTimeout(timer);
        resolve(null);
      },
    );
  });
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  if (url.origin !== self.location.origin) return;
  if (request.mode === 'navigate') {
    // The page with any settings is the one page.
    if (url.href.replace(/[?#].*$/, '') !== self.registration.scope && url.pathname !== new URL(scoped(PAGE)).pathname) return;
    event.respondWith(
      fromNetwork(request.url).then(async (response) => response || (await caches.open(CACHE).then((c) => c.match(scoped(PAGE)))) || Response.error()),
    );
    return;
  }
  // A file kept by this build or the one before (a query, such as a retry's, is no other file).
  const key = url.origin + url.pathname;
  event.respondWith(caches.match(key).then((hit) => hit || fetch(request)));
});
