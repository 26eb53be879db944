// Keeps the whole game on the device so it starts without a network once it has been loaded.
// The cache is named after this build (a hash of its files, written in when the site is built),
// so a new build installs a fresh copy and removes the old one. Files come from the network
// while there is one, and from the kept copy when the network fails.
'use strict';
var VERSION = '@TILT_SITE_VERSION@';
var CACHE = 'tiltball-' + VERSION;
var FILES = [
  './', 'index.html', 'page.js', 'phone.js', 'tiltball.js', 'tiltball.wasm', 'tiltball.data',
  'manifest.webmanifest', 'icon.png', 'icons/icon-180.png', 'icons/icon-192.png', 'icons/icon-512.png',
  'later.json', '@TILT_LATER_BUNDLE@',
];

self.addEventListener('install', function (event) {
  event.waitUntil(caches.open(CACHE).then(function (cache) {
    // A file whose name carries its hash may come from the browser's cache (the page has just
    // downloaded it); the others are checked with the server.
    return cache.addAll(FILES.map(function (f) {
      return new Request(f, { cache: /\.[0-9a-f]{16}\./.test(f) ? 'default' : 'no-cache' });
    }));
  }).then(function () { return self.skipWaiting(); }));
});

self.addEventListener('activate', function (event) {
  event.waitUntil(caches.keys().then(function (names) {
    return Promise.all(names.filter(function (n) { return n.indexOf('tiltball-') === 0 && n !== CACHE; })
                            .map(function (n) { return caches.delete(n); }));
  }).then(function () { return self.clients.claim(); }));
});

self.addEventListener('fetch', function (event) {
  var request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(fetch(request).catch(function () {
    // The page itself is kept once, whatever its query string (the game's flags).
    var options = request.mode === 'navigate' ? { ignoreSearch: true } : {};
    return caches.open(CACHE).then(function (cache) {
      return cache.match(request, options);
    }).then(function (kept) {
      // Nothing kept (a download cut short as the page is left, say): the page sees the
      // network's own failure.
      return kept || Response.error();
    });
  }));
});
