// The offline copy: the first visit caches the whole site under this build's name; later visits are
// served from it, and a new build (a new name) replaces it. The name is written in at build time.
"use strict";
const BUILD = "quarryleap-@BUILD@";

async function files() {
  const list = await (await fetch("files.txt", { cache: "no-store" })).text();
  return ["./", "index.html", "quarryleap.js", "quarryleap.wasm", "manifest.webmanifest", "icon-192.png",
          "icon-512.png", "files.txt", ...list.split("\n").filter(Boolean)];
}

self.addEventListener("install", event => {
  event.waitUntil((async () => {
    const cache = await caches.open(BUILD);
    await cache.addAll(await files());
    await self.skipWaiting();
  })());
});

self.addEventListener("activate", event => {
  event.waitUntil((async () => {
    for (const name of await caches.keys())
      if (name !== BUILD && name.startsWith("quarryleap-")) await caches.delete(name);
    await self.clients.claim();
  })());
});

self.addEventListener("fetch", event => {
  const url = new URL(event.request.url);
  if (event.request.method !== "GET" || url.origin !== location.origin) return;
  // The page's own address with its options (?level=...) is the cached page.
  const key = url.pathname.endsWith("/") || url.pathname.endsWith("/index.html") ? new URL("index.html", location.href).href : event.request;
  event.respondWith((async () => {
    const cache = await caches.open(BUILD);
    const hit = await cache.match(key);
    return hit || fetch(event.request);
  })());
});
