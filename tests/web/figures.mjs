// The web version's figures, measured in Debian's headless Chromium with software WebGL
// (SwiftShader) at 540 x 960: the site's download size as a static host would serve it (gzip), the
// time from navigation to the first drawn frame, frames per second and CPU per frame with the bot
// on level 28, the share of a core a still screen takes, and the page's memory. Not a test: the
// figures depend on the machine; the README quotes one run.
//
//   node tests/web/figures.mjs [SITE_DIR]   (default build-web/site; scripts/build-web.sh builds it)
import { createServer } from "node:http";
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { extname, join, resolve, sep } from "node:path";
import { gzipSync, constants } from "node:zlib";
import puppeteer from "puppeteer-core";

const site = resolve(process.argv[2] || "build-web/site");
if (!existsSync(join(site, "index.html"))) { console.error(`figures: no site in ${site}`); process.exit(1); }
const sleep = ms => new Promise(done => setTimeout(done, ms));
const median = v => { const s = [...v].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };

// --- download size: every file the page loads, compressed as a static host would
const files = [];
const walk = dir => { for (const f of readdirSync(dir)) { const p = join(dir, f); statSync(p).isDirectory() ? walk(p) : files.push(p); } };
walk(site);
let raw = 0, gz = 0;
for (const f of files) {
  const data = readFileSync(f);
  raw += data.length;
  gz += gzipSync(data, { level: constants.Z_BEST_COMPRESSION }).length;
}
console.log(`site: ${files.length} files, ${(raw / 1048576).toFixed(2)} MB, ${(gz / 1048576).toFixed(2)} MB gzip-compressed`);

const types = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm", ".json": "application/json",
                ".webmanifest": "application/manifest+json", ".png": "image/png", ".txt": "text/plain" };
// The floor: a page that only clears its 540 x 960 WebGL 2 canvas every frame.
const clearPage = `<!doctype html><body style="margin:0"><canvas id="c" style="position:fixed;inset:0;width:100%;height:100%"></canvas>
<script>const c = document.getElementById("c"); c.width = 540; c.height = 960;
const gl = c.getContext("webgl2", { antialias: false, depth: false }); let n = 0;
window.qlStat = i => i < 3 ? n : 0; window.qlFirstFrameAt = 1;
(function f() { n++; gl.clearColor((n % 60) / 60, 0.5, 0.5, 1); gl.clear(gl.COLOR_BUFFER_BIT); requestAnimationFrame(f); })();</script>`;
const server = createServer((req, res) => {
  const path = decodeURIComponent(new URL(req.url, "http://x").pathname);
  if (path === "/clear-only.html") { res.writeHead(200, { "content-type": "text/html" }); res.end(clearPage); return; }
  const file = resolve(site, "." + (path.endsWith("/") ? path + "index.html" : path));
  if (!(file === site || file.startsWith(site + sep)) || !existsSync(file)) { res.writeHead(404); res.end(); return; }
  res.writeHead(200, { "content-type": types[extname(file)] || "application/octet-stream" });
  res.end(readFileSync(file));
});
await new Promise(done => server.listen(0, "127.0.0.1", done));
const origin = `http://127.0.0.1:${server.address().port}`;
const profile = mkdtempSync(join(tmpdir(), "ql-figures-"));
const browser = await puppeteer.launch({
  executablePath: process.env.CHROME || "/usr/bin/chromium", headless: true, userDataDir: profile,
  args: ["--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--mute-audio",
         ...(process.getuid && process.getuid() === 0 ? ["--no-sandbox"] : [])],
});
const cdp = await browser.target().createCDPSession();
// CPU seconds of every process of the browser (page, GPU, browser, helpers), and the pages' own.
async function cpu() {
  const { processInfo } = await cdp.send("SystemInfo.getProcessInfo");
  let all = 0, renderer = 0, gpu = 0;
  for (const p of processInfo) {
    all += p.cpuTime;
    if (p.type === "renderer") renderer += p.cpuTime;
    if (p.type === "GPU") gpu += p.cpuTime;
  }
  return { all, renderer, gpu, processInfo };
}
function rssMb(pid) {
  try { return +readFileSync(`/proc/${pid}/status`, "utf8").match(/VmRSS:\s+(\d+)/)[1] / 1024; } catch { return 0; }
}
async function openPage(query) {
  const context = await browser.createBrowserContext();  // a first visit: nothing cached
  const page = await context.newPage();
  await page.setViewport({ width: 540, height: 960, deviceScaleFactor: 1, isMobile: true, hasTouch: true });
  await page.goto(origin + "/" + query);
  await page.waitForFunction(() => window.qlFirstFrameAt, { timeout: 60000 });
  return { page, context };
}
async function measure(page, seconds) {
  const stats = () => page.evaluate(() => [0, 1, 2, 3].map(i => window.qlStat(i)));
  const c0 = await cpu(), s0 = await stats(), t0 = Date.now();
  await sleep(seconds * 1000);
  const c1 = await cpu(), s1 = await stats(), wall = (Date.now() - t0) / 1000;
  return { wall, callbacks: s1[0] - s0[0], ticks: s1[1] - s0[1], drawn: s1[2] - s0[2], mainMs: s1[3] - s0[3],
           all: c1.all - c0.all, renderer: c1.renderer - c0.renderer, gpu: c1.gpu - c0.gpu };
}
const pct = (s, w) => (100 * s / w).toFixed(1) + " %";

// --- navigation to the first drawn frame, first visits
const firsts = [], starts = [];
for (let i = 0; i < 5; i++) {
  const { page, context } = await openPage("");
  firsts.push(await page.evaluate(() => window.qlFirstFrameAt));
  starts.push(await page.evaluate(() => window.qlFirstFrameAt - window.qlMainAt));
  await context.close();
}
console.log(`navigation to first drawn frame: median ${median(firsts).toFixed(0)} ms (${firsts.map(v => v.toFixed(0)).join(", ")}); ` +
            `of it the game's own start (sounds, fonts, window, first scene and frame): median ${median(starts).toFixed(0)} ms`);

// --- level 28, the bot playing
{
  const { page, context } = await openPage("?level=28&autoplay=1&seed=3");
  await sleep(2000);
  const w = await measure(page, 8);
  console.log(`level 28, bot playing: ${(w.ticks / w.wall).toFixed(1)} fps (${(w.drawn / w.wall).toFixed(1)} drawn a second); ` +
              `CPU per frame: ${(1000 * w.all / w.ticks).toFixed(1)} ms all processes (page ${(1000 * w.renderer / w.ticks).toFixed(1)} ms, ` +
              `GPU process ${(1000 * w.gpu / w.ticks).toFixed(1)} ms; wall time inside the frame callback, waits for the GPU process included, ${(w.mainMs / w.ticks).toFixed(1)} ms); ` +
              `${pct(w.all, w.wall)} of a core`);
  const { processInfo } = await cpu();
  const heap = await page.evaluate(() => window.qlHeapBytes());
  const metrics = await page.metrics();
  const rss = Object.fromEntries(["renderer", "GPU"].map(t => [t, processInfo.filter(p => p.type === t).reduce((a, p) => a + rssMb(p.id), 0)]));
  console.log(`memory while playing: wasm heap ${(heap / 1048576).toFixed(0)} MB, JS heap ${(metrics.JSHeapUsedSize / 1048576).toFixed(1)} MB, ` +
              `page process ${rss.renderer.toFixed(0)} MB resident, GPU process ${rss.GPU.toFixed(0)} MB resident`);
  await context.close();
}

// --- still screens: the tap-to-start overlay, then the untouched board
{
  const { page, context } = await openPage("?level=28&seed=3");
  await sleep(3000);
  const w = await measure(page, 8);
  console.log(`still screen, tap to start (level 28): ${pct(w.all, w.wall)} of a core, all processes (page ${pct(w.renderer, w.wall)}, ` +
              `GPU ${pct(w.gpu, w.wall)}); ${(w.drawn / w.wall).toFixed(1)} frames drawn, ${(w.callbacks / w.wall).toFixed(1)} frame callbacks a second`);
  await context.close();
}
{
  const { page, context } = await openPage("");
  await sleep(4000);
  const w = await measure(page, 8);
  console.log(`still screen, main menu: ${pct(w.all, w.wall)} of a core, all processes (page ${pct(w.renderer, w.wall)}, ` +
              `GPU ${pct(w.gpu, w.wall)}); ${(w.drawn / w.wall).toFixed(1)} frames drawn, ${(w.callbacks / w.wall).toFixed(1)} frame callbacks a second`);
  await context.close();
}

{
  const { page, context } = await openPage("clear-only.html");
  await sleep(2000);
  const w = await measure(page, 5);
  console.log(`floor, a page that only clears its canvas: ${(w.ticks / w.wall).toFixed(1)} fps, ` +
              `${(1000 * w.gpu / w.ticks).toFixed(1)} ms of GPU process CPU a frame, ${pct(w.all, w.wall)} of a core`);
  await context.close();
}

await browser.close();
server.close();
rmSync(profile, { recursive: true, force: true });
