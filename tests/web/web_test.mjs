// The browser build played in Debian's headless Chromium (SwiftShader WebGL 2) through the DevTools
// protocol, as a phone: a 540 x 960 touch viewport, real touch events at the screen points of the
// board's cells and the game's buttons.
//
//   node web_test.mjs CASE --site DIR [--game QUARRYLEAP --levels QUARRYLEAP-LEVELS --work DIR]
//
// Cases: play (level 1 won by touch, a second finger ignored, sound started by the first touch; the menu and the board look like the
// game), progress (coins and the next level kept over a reload), landscape (the phone turned, a
// level won there), storage (a browser that keeps nothing: the player is told, play goes on),
// offline (the kept copy starts with the host gone; a new build replaces it),
// script (a scripted run in the page prints the same event lines as the desktop's headless run),
// verdict (the editor's verdict on a level the solver thinks long about: the page keeps drawing
// meanwhile, and the verdict is the desktop's), start (between the window's opening and the first
// drawn frame, the game's start-up work is cut into pieces: the page keeps getting display frames).
// Exit code 0 when every check holds; each failure is printed.
import { createServer } from "node:http";
import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync, cpSync, mkdirSync } from "node:fs";
import { tmpdir } from "node:os";
import { extname, join, resolve, sep } from "node:path";
import { decodePng } from "./png.mjs";

const args = process.argv.slice(2);
const testCase = args[0];
const option = name => { const i = args.indexOf("--" + name); return i > 0 ? args[i + 1] : undefined; };
const site = resolve(option("site") || "");
const failures = [];
const check = (ok, what) => { console.log((ok ? "ok: " : "FAILED: ") + what); if (!ok) failures.push(what); };
const sleep = ms => new Promise(done => setTimeout(done, ms));

function which(program) {
  for (const dir of (process.env.PATH || "").split(":")) if (dir && existsSync(join(dir, program))) return join(dir, program);
  return null;
}

let puppeteer;
try {
  puppeteer = (await import("puppeteer-core")).default;
} catch (e) {
  console.error("web test: puppeteer-core is missing (run scripts/install-deps.sh, which runs npm ci in tests/web)");
  process.exit(1);
}
const chrome = process.env.CHROME || which("chromium");
if (!chrome) { console.error("web test: chromium is missing (package chromium; run scripts/install-deps.sh)"); process.exit(1); }
if (!existsSync(join(site, "index.html"))) { console.error(`web test: no site in ${site} (scripts/build-web.sh builds it)`); process.exit(1); }

// --- the site, served on this machine only

const types = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm", ".json": "application/json",
                ".webmanifest": "application/manifest+json", ".png": "image/png", ".txt": "text/plain" };
const extra = new Map();  // files a test adds to the served site (a script), or puts in place of one
let offline = false;      // the site's host gone: every request fails
const server = createServer((req, res) => {
  if (offline) { res.writeHead(503); res.end(); return; }
  const path = decodeURIComponent(new URL(req.url, "http://x").pathname);
  if (extra.has(path)) {
    res.writeHead(200, { "content-type": types[extname(path)] || "text/plain", "cache-control": "no-cache" });
    res.end(extra.get(path));
    return;
  }
  const file = resolve(site, "." + (path.endsWith("/") ? path + "index.html" : path));
  if (!(file === site || file.startsWith(site + sep)) || !existsSync(file)) { res.writeHead(404); res.end(); return; }
  res.writeHead(200, { "content-type": types[extname(file)] || "application/octet-stream", "cache-control": "no-cache" });
  res.end(readFileSync(file));
});
await new Promise(done => server.listen(0, "127.0.0.1", done));
const origin = `http://127.0.0.1:${server.address().port}`;

const profile = mkdtempSync(join(tmpdir(), "ql-web-"));
const browser = await puppeteer.launch({
  executablePath: chrome, headless: true, userDataDir: profile,
  args: ["--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--disable-dev-shm-usage",
         ...(process.getuid && process.getuid() === 0 ? ["--no-sandbox"] : [])],
});
// A context of its own: no activation or storage left from the browser's own start page.
const page = await (await browser.createBrowserContext()).newPage();
const protocol = await page.createCDPSession();
// Runs a function in the page and gives back its value, as a script of the page would: unlike
// puppeteer's own evaluate, not as a user gesture (the page's sound must wait for a real touch).
async function run(fn, ...values) {
  const r = await protocol.send("Runtime.evaluate", {
    expression: `(${fn})(...${JSON.stringify(values)})`, returnByValue: true, awaitPromise: true, userGesture: false });
  if (r.exceptionDetails) throw new Error(r.exceptionDetails.exception ? r.exceptionDetails.exception.description : r.exceptionDetails.text);
  return r.result.value;
}
const logs = [];
page.on("console", m => logs.push(m.text()));
page.on("pageerror", e => logs.push("page error: " + e.message));
let width = 540, height = 960;
const viewport = () => page.setViewport({ width, height, deviceScaleFactor: 1, isMobile: true, hasTouch: true, isLandscape: width > height });

async function waitFor(what, fn, seconds = 60, ...values) {
  const end = Date.now() + seconds * 1000;
  for (;;) {
    const value = await run(fn, ...values).catch(() => undefined);
    if (value) return value;
    if (Date.now() > end) throw new Error("timed out waiting for " + what);
    await sleep(100);
  }
}
const state = async () => Object.fromEntries((await run(() => window.qlQuery("state"))).split(" ").map(kv => kv.split("=")));
async function waitState(what, test, seconds = 60) {
  const end = Date.now() + seconds * 1000;
  for (;;) {
    const s = await state();
    if (test(s)) return s;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what} (state: ${JSON.stringify(s)})`);
    await sleep(100);
  }
}
// Until nothing on screen has moved for a second (the game draws no frame then).
async function waitStill(seconds = 30) {
  const end = Date.now() + seconds * 1000;
  let drawn = -1, since = Date.now();
  for (;;) {
    const now = await run(() => window.qlStat(2));
    if (now !== drawn) { drawn = now; since = Date.now(); }
    else if (Date.now() - since > 1000) return;
    if (Date.now() > end) throw new Error("the screen never came to rest");
    await sleep(100);
  }
}
async function open(query = "") {
  await viewport();
  // Navigated through the protocol itself: the page starts without a user gesture, as a person's
  // visit does (sound then waits for the first touch).
  await protocol.send("Page.navigate", { url: origin + "/" + query });
  await waitFor("the first drawn frame", () => window.qlFirstFrameAt);
}
// A game screen point (canvas pixels, bottom-left origin) as a point of the page.
async function toPage([x, y]) {
  return run((x, y) => {
    const c = document.getElementById("canvas");
    const r = c.getBoundingClientRect();
    return [r.left + x * r.width / c.width, r.top + (c.height - y) * r.height / c.height];
  }, x, y);
}
async function where(question) {
  const answer = await run(q => window.qlQuery(q), question);
  if (answer === "none") return null;
  return toPage(answer.split(" ").map(Number));
}
// One finger down and lifted at once: a quick tap. (A tap is a press and release within 0.2 s of
// game time; software WebGL draws a frame in tens of milliseconds, so a finger held longer could
// span enough slow frames to count as a hold.)
async function tap([x, y]) {
  await page.touchscreen.touchStart(x, y);
  await page.touchscreen.touchEnd();
}
// Two fingers: the first down on one point, a second down on another, lifted first; then the first
// lifted. Only the first finger plays.
async function twoFingerTap([x1, y1], [x2, y2]) {
  const cdp = await page.createCDPSession();
  const send = touchPoints => cdp.send("Input.dispatchTouchEvent", touchPoints);
  await send({ type: "touchStart", touchPoints: [{ x: x1, y: y1, id: 1 }] });
  await send({ type: "touchStart", touchPoints: [{ x: x1, y: y1, id: 1 }, { x: x2, y: y2, id: 2 }] });
  await send({ type: "touchEnd", touchPoints: [{ x: x1, y: y1, id: 1 }] });
  await send({ type: "touchEnd", touchPoints: [] });
  await cdp.detach();
}
async function tapObject(name) {
  await waitFor(`${name} on screen`, n => window.qlQuery("object " + n) !== "none", 30, name);
  await tap(await where("object " + name));
}
async function shot(name) {
  const file = join(profile, name + ".png");
  writeFileSync(file, await page.screenshot({ type: "png" }));
  return decodePng(readFileSync(file));
}
// Pixels of the picture within `tolerance` of a colour.
function count(picture, rgb, tolerance = 30) {
  let n = 0;
  for (let y = 0; y < picture.height; y += 2)
    for (let x = 0; x < picture.width; x += 2) {
      const p = picture.pixel(x, y);
      if (Math.abs(p[0] - rgb[0]) <= tolerance && Math.abs(p[1] - rgb[1]) <= tolerance && Math.abs(p[2] - rgb[2]) <= tolerance) n += 4;
    }
  return n;
}
const saturated = p => Math.max(...p) - Math.min(...p) > 60;

function levelDinosaurs(n) {
  const level = JSON.parse(readFileSync(join(site, `Assets/Resources/Levels/level_${n}.json`), "utf8"));
  return level.dinosaurs.map(d => [d.x, d.y]);
}
// A winning order of taps for level n, from the level tool's solver.
function winningTaps(n) {
  const tool = option("levels");
  if (!tool || !existsSync(tool)) throw new Error("the level tool is missing (--levels)");
  const text = execFileSync(tool, ["solve", join(site, `Assets/Resources/Levels/level_${n}.json`)], { encoding: "utf8" });
  return [...text.matchAll(/^tap (\d+) (\d+)$/gm)].map(m => [+m[1], +m[2]]);
}

// A board packed with four colours and, in the far corner, the one red the first ship wants: the
// path to it is longer than the bench, so it can never be won, and only a whole search of the
// bench's orders shows it (about 145,000 states, a few tenths of a second of the desktop
// solver's time).
function hardLevel(columns = 9, rows = 10, bench = 8) {
  const dinosaurs = [], counts = [0, 0, 0, 0, 0];
  for (let y = 0; y < rows; y++)
    for (let x = 0; x < columns; x++) {
      const color = x === columns - 1 && y === rows - 1 ? 0 : 1 + (x * 3 + y * 5 + x * y) % 4;
      counts[color]++;
      dinosaurs.push({ x, y, color, isHidden: false });
    }
  const busSequence = [{ color: 0, arrivalOrder: 0, capacity: 1 }];
  for (let c = 1; c < 5; c++) busSequence.push({ color: c, arrivalOrder: c, capacity: counts[c] });
  return JSON.stringify({ levelNumber: 1, gridSize: { x: columns, y: rows }, invalidCells: [],
                          dinosaurs, tunnels: [], busSequence, timeLimit: 120.0, benchSlots: bench }, null, 4) + "\n";
}

// From the menu: Play, tap to start, then each cell in turn, waiting for the board to settle. With
// `secondFinger`, the first tap has a second finger on the next cell, which must not count.
async function playLevel(taps, { pictures = false, secondFinger = false } = {}) {
  await tapObject("StartButton");
  await waitState("the level", s => s.scene === "Gameplay");
  await tapObject("TapToStart");
  await waitState("the level under way", s => s.result === "Playing");
  await sleep(500);
  let board = null;
  if (pictures) board = await shot("level");
  const cells = [];
  for (const [x, y] of taps) {
    const p = await where(`cell ${x} ${y}`);
    if (!p) throw new Error(`cell (${x}, ${y}) is not on screen`);
    cells.push(p);
  }
  // Each tap is seen to start a walk before the next one; the coins earned by each are kept.
  const earned = [];
  for (let i = 0; i < cells.length; i++) {
    const before = +(await waitState("a settled board", s => s.idle === "1" || s.result !== "Playing", 30)).coins;
    if (secondFinger && i === 0) await twoFingerTap(cells[0], cells[1]);
    else await tap(cells[i]);
    await waitState(`the tap on (${taps[i].join(", ")}) under way`, s => s.idle === "0" || s.result !== "Playing", 20);
    const after = +(await waitState("a settled board", s => s.idle === "1" || s.result !== "Playing", 30)).coins;
    earned.push(after - before);
  }
  const end = await waitState("the level's end", s => s.result !== "Playing", 60);
  if (end.result !== "Won") await shot("end");
  return { end, board, cells, earned };
}

try {
  if (testCase === "play") {
    await open();
    const sound = () => run(() => window.Module.SDL2 && window.Module.SDL2.audioContext && window.Module.SDL2.audioContext.state);
    check(await sound() === "suspended", `sound waits for the first touch (${await sound()})`);
    await waitStill();
    const menu = await shot("menu");
    check(count(menu, [234, 222, 181], 25) > 60000, "menu: the sand backdrop fills much of the screen");
    check(count(menu, [77, 191, 89], 30) > 5000, "menu: the green Play button is drawn");
    check(count(menu, [255, 212, 64], 30) > 1500, "menu: the yellow title is drawn");
    check(count(menu, [89, 140, 217], 30) > 5000, "menu: the blue Level Editor button is drawn");
    const { end, board, cells, earned } = await playLevel(levelDinosaurs(1), { pictures: true, secondFinger: true });
    check(await sound() === "running", `sound runs after the first touch (${await sound()})`);
    check(end.result === "Won", `level 1 won by touch (${end.result})`);
    // Each dinosaur that boards pays the same: the two-finger tap moved one, as the next tap did.
    check(earned[0] > 0 && earned[0] === earned[1],
          `a second finger on another dinosaur is ignored (coins earned by each tap: ${earned.join(", ")})`);
    check(count(board, [232, 226, 193], 25) > 20000, "level: the board's tiles are drawn");
    check(count(board, [74, 81, 99], 25) > 10000, "level: the dark top bar is drawn");
    const tints = cells.map(([x, y]) => board.pixel(Math.round(x), Math.round(y)));
    check(tints.every(saturated), `level: a coloured dinosaur stands on each of level 1's cells (${JSON.stringify(tints)})`);
  } else if (testCase === "progress") {
    await open();
    const { end } = await playLevel(levelDinosaurs(1));
    check(end.result === "Won", "level 1 won");
    const won = await state();
    check(+won.coins > 0 && won.level === "2", `coins earned and level 2 next (${won.coins} coins, level ${won.level})`);
    await sleep(1500);  // the page writes the save to the browser's storage
    await page.reload();
    await waitFor("the first drawn frame after the reload", () => window.qlFirstFrameAt);
    const after = await state();
    check(after.coins === won.coins, `coins kept over the reload (${after.coins}, were ${won.coins})`);
    check(after.level === "2", `the next level kept over the reload (level ${after.level})`);
    await tapObject("StartButton");
    const played = await waitState("the level", s => s.scene === "Gameplay");
    check(played.level === "2", "Play opens level 2 after the reload");
  } else if (testCase === "landscape") {
    await open();
    [width, height] = [height, width];
    await viewport();
    await waitFor("a landscape canvas", () => { const c = document.getElementById("canvas"); return c.width > c.height; });
    const size = (await run(() => window.qlQuery("size"))).split(" ").map(Number);
    check(size[0] === 960 && size[1] === 540, `the game sees the turned screen (${size.join(" x ")})`);
    const { end } = await playLevel(levelDinosaurs(1), { pictures: true });
    check(end.result === "Won", `level 1 won in landscape (${end.result})`);
  } else if (testCase === "storage") {
    // A browser that keeps nothing for the page (storage refused, as private browsing may).
    await page.evaluateOnNewDocument(() => Object.defineProperty(window, "indexedDB", { value: undefined }));
    await open();
    const { end } = await playLevel(levelDinosaurs(1));
    check(end.result === "Won", "the level plays on without storage");
    const notice = await waitFor("the save notice", () => { const n = window.qlQuery("notice"); return n !== "none" && n; }, 30);
    check(notice.startsWith("Progress could not be saved: the browser keeps no storage"), `the player is told: "${notice}"`);
  } else if (testCase === "offline") {
    await open();
    const build = readFileSync(join(site, "sw.js"), "utf8").match(/"(quarryleap-[0-9a-f]+)"/)[1];
    await waitFor("the offline copy", async () => navigator.serviceWorker.controller !== null &&
      (await caches.keys()).length > 0 && (await (await caches.open((await caches.keys())[0])).keys()).length > 10, 60);
    check((await run(() => caches.keys())).includes(build), `the site is kept as ${build}`);
    offline = true;
    await page.reload();
    await waitFor("the first drawn frame with the host gone", () => window.qlFirstFrameAt, 60);
    await tapObject("StartButton");
    const played = await waitState("the level", s => s.scene === "Gameplay");
    check(played.scene === "Gameplay", "with the host gone the game starts and opens a level");
    // A new build: the next visit takes it, and the old copy goes.
    offline = false;
    extra.set("/sw.js", readFileSync(join(site, "sw.js"), "utf8").replace(build, "quarryleap-0000000000000000"));
    await page.reload();
    await waitFor("the first drawn frame", () => window.qlFirstFrameAt);
    const kept = await waitFor("the new build's copy alone", async () => {
      const keys = await caches.keys();
      return keys.length === 1 && keys[0] === "quarryleap-0000000000000000" && keys;
    }, 60);
    check(kept.length === 1, `a new build replaces the kept copy (${kept.join(", ")})`);
  } else if (testCase === "script") {
    const game = option("game"), work = option("work");
    if (!game || !existsSync(game)) throw new Error("the desktop game is missing (--game)");
    rmSync(work, { recursive: true, force: true });
    mkdirSync(work, { recursive: true });
    const level = 4, seed = 7;
    let script = execFileSync(option("levels"), ["solve", "--script", join(site, `Assets/Resources/Levels/level_${level}.json`)], { encoding: "utf8" });
    script += "coins\nplan\ntime\nstars 4\n";
    writeFileSync(join(work, "script.txt"), script);
    cpSync(join(site, "Assets"), join(work, "content", "Assets"), { recursive: true });
    const desktop = execFileSync(game, ["--headless", "--data", join(work, "data"), "--content", join(work, "content"),
                                        "--level", String(level), "--seed", String(seed), "--script", join(work, "script.txt")],
                                 { encoding: "utf8" }).trimEnd().split("\n");
    extra.set("/test-script.txt", script);
    await viewport();
    await page.goto(`${origin}/?script=test-script.txt&level=${level}&seed=${seed}`);
    await waitFor("the scripted run's end", () => window.qlDone, 120);
    const browserLines = await run(() => window.qlOutput);
    check(desktop.length > 5 && desktop.some(l => l === "won"), `the desktop run wins level ${level} (${desktop.length} lines)`);
    check(JSON.stringify(browserLines) === JSON.stringify(desktop),
          "the page prints the desktop's event lines\n  desktop: " + desktop.join(" | ") + "\n  page:    " + browserLines.join(" | "));
  } else if (testCase === "verdict") {
    // A level the solver thinks long about, first in the editor's list, and the desktop editor's
    // verdict on it (its scripted runner, headless, editing the content folder in place).
    const game = option("game"), work = option("work");
    if (!game || !existsSync(game)) throw new Error("the desktop game is missing (--game)");
    rmSync(work, { recursive: true, force: true });
    mkdirSync(work, { recursive: true });
    const hard = hardLevel();
    cpSync(join(site, "Assets"), join(work, "content", "Assets"), { recursive: true });
    writeFileSync(join(work, "content", "Assets/Resources/Levels/level_1.json"), hard);
    writeFileSync(join(work, "script.txt"), "click EditButton\nwaitidle\nshow VerdictText\n");
    const desktopLines = execFileSync(game, ["--headless", "--data", join(work, "data"), "--content", join(work, "content"),
                                             "--scene", "LevelEditor", "--script", join(work, "script.txt")], { encoding: "utf8" });
    const desktop = (desktopLines.match(/^VerdictText: (.*)$/m) || [])[1];
    check(desktop === "Cannot be won", `the desktop editor proves the level unwinnable ("${desktop}")`);

    await open();
    // The page's editor works on the player's own levels: the level is one of them, as a level
    // made on an earlier visit would be.
    await run(text => { FS.mkdirTree("/data/Resources/Levels"); FS.writeFile("/data/Resources/Levels/level_1.json", text); return true; }, hard);
    await tapObject("EditorButton");
    await waitState("the level editor", s => s.scene === "LevelEditor");
    await waitFor("the level list", () => window.qlQuery("element EditButton") !== "none", 30);
    await waitStill();
    // Every display frame the page gets, timed in the page itself, from before the tap on.
    await run(() => {
      window.qlGaps = { last: performance.now(), gaps: [], on: true };
      const frame = t => { const g = window.qlGaps; if (!g.on) return; g.gaps.push(t - g.last); g.last = t; requestAnimationFrame(frame); };
      requestAnimationFrame(frame);
    });
    await tap(await where("element EditButton"));
    const pending = "Checking whether it can be won...";
    await waitFor("the verdict pending", p => window.qlQuery("text VerdictText") === p, 10, pending);
    // The editing screen's first frame is done (a frame of its own, as on the desktop); the frames
    // from here on are the solver's.
    await run(() => { window.qlGaps.gaps = []; window.qlGaps.last = performance.now(); });
    const ticks0 = await run(() => window.qlStat(1)), drawn0 = await run(() => window.qlStat(2));
    const verdict = await waitFor("the verdict", p => { const t = window.qlQuery("text VerdictText"); return t !== p && t !== "none" && t; }, 30, pending);
    const { gaps } = await run(() => { window.qlGaps.on = false; return window.qlGaps; });
    console.log("display frame gaps while pending (ms): " + gaps.map(g => g.toFixed(0)).join(" "));
    const ticks = await run(() => window.qlStat(1)) - ticks0, drawn = await run(() => window.qlStat(2)) - drawn0;
    const longest = Math.max(...gaps);
    const spent = gaps.reduce((a, b) => a + b, 0);
    check(verdict === desktop, `the page's verdict is the desktop's ("${verdict}")`);
    check(spent > 200 && gaps.length >= 10 && ticks >= 10,
          `the verdict took long enough to show the page kept going (${spent.toFixed(0)} ms, ${gaps.length} display frames, ${ticks} game frames, ${drawn} drawn)`);
    // The search in one go stops the page for the whole of it: one gap nearly as long as the wait.
    // In slices, a frame that only thinks keeps the display's pace, and the longest gaps are the
    // frames that draw the editor's board (up to 100-220 ms of software WebGL on a busy machine,
    // slice or no slice), so the longest is measured against the wait rather than a fixed figure.
    const typical = [...gaps].sort((a, b) => a - b)[Math.floor(gaps.length / 2)];
    check(longest < spent / 3 && typical < 50,
          `display frames kept coming while the solver thought: the longest gap ${longest.toFixed(0)} ms of ${spent.toFixed(0)} ms, the median ${typical.toFixed(0)} ms`);
  } else if (testCase === "start") {
    // Every display frame the page gets, from its first script until the game's first frame.
    await page.evaluateOnNewDocument(() => {
      window.qlStartFrames = [];
      const frame = t => { window.qlStartFrames.push(t); if (!window.qlFirstFrameAt) requestAnimationFrame(frame); };
      requestAnimationFrame(frame);
    });
    await open();
    const { frames, openAt, firstAt } = await run(() => ({ frames: window.qlStartFrames, openAt: window.qlWindowOpenAt,
                                                           firstAt: window.qlFirstFrameAt }));
    check(typeof openAt === "number" && openAt < firstAt, `the window opened before the first frame (${openAt} ms, ${firstAt} ms)`);
    // The frames from the window's opening on: in one go, the sounds and the first scene would take
    // one gap as long as the whole span.
    const times = [openAt, ...frames.filter(t => t > openAt && t <= firstAt), firstAt];
    const gaps = times.slice(1).map((t, i) => t - times[i]);
    const span = firstAt - openAt, longest = Math.max(...gaps);
    check(gaps.length >= 5 && longest < span / 2,
          `the start came in pieces: ${gaps.length} display frames in ${span.toFixed(0)} ms, the longest gap ${longest.toFixed(0)} ms`);
  } else {
    throw new Error("unknown case " + testCase);
  }
} catch (e) {
  check(false, e.message);
  console.log("page log:\n  " + logs.slice(-30).join("\n  "));
} finally {
  await browser.close();
  server.close();
  if (!process.env.QL_WEB_KEEP) rmSync(profile, { recursive: true, force: true }); else console.log("kept " + profile);
}
console.log(`${failures.length === 0 ? "passed" : "failed"}: ${testCase}`);
process.exit(failures.length === 0 ? 0 : 1);
