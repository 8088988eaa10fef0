// The page's service worker: keeps one build's files so that a stand reloads the demonstration
// with no connection. tools/build-web writes the build's version and its files below.
//
// - Installing copies every file of the build into the cache named after its version (all or
//   nothing: one failed download and the old build stays in use).
// - Activating deletes every other build's cache, so a new build replaces the old one cleanly.
// - The versioned files (their address ends in ?v=VERSION) come from the cache first: they never
//   change under their address. The page itself, the tour and the icons come from the network
//   first, and from the cache when the network fails or is silent for a few seconds.
'use strict';

const VERSION = '';
const FILES = [];

const CACHE = 'cafe-orsa-' + VERSION;
const NETWORK_WAIT_MS = 4000;

self.addEventListener('install', (event) => {
  event.waitUntil(
    caches
      .open(CACHE)
      .then((cache) => cache.addAll(FILES))
      .then(() => self.skipWaiting()),
  );
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
    caches
      .keys()
      .then((names) => Promise.all(names.filter((n) => n.startsWith('cafe-orsa-') && n !== CACHE).map((n) => caches.delete(n))))
      .then(() => self.clients.claim()),
  );
});

// The network's answer, or null when it fails or takes longer than NETWORK_WAIT_MS.
function fromNetwork(request) {
  return new Promise((resolve) => {
    const timer = setTimeout(() => resolve(null), NETWORK_WAIT_MS);
    fetch(request).then(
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
  if (url.searchParams.get('v') === VERSION) {
    event.respondWith(caches.open(CACHE).then((cache) => cache.match(request).then((hit) => hit || fetch(request))));
    return;
  }
  // The page with any settings is the one page; other files by their own address.
  const key = request.mode === 'navigate' ? new URL('index.html', self.registration.scope).href : url.href.replace(/[?#].*$/, '');
  if (!FILES.some((f) => new URL(f, self.registration.scope).href === key)) return;
  event.respondWith(
    fromNetwork(request).then(async (response) => {
      const cache = await caches.open(CACHE);
      return response || (await cache.match(key)) || Response.error();
    }),
  );
});
