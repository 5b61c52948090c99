// The player's own levels in the browser build: a level made by touch in the page's editor is kept
// in the browser's storage over a reload (it is on the level map's "My levels" again), and a level
// deleted there stays deleted over the next one. Played in Debian's headless Chromium as a phone.
//
//   node mylevels_test.mjs --site DIR
//
// Exit code 0 when every check holds; each failure is printed.
import { createServer } from "node:http";
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { extname, join, resolve, sep } from "node:path";

const args = process.argv.slice(2);
const option = name => { const i = args.indexOf("--" + name); return i >= 0 ? args[i + 1] : undefined; };
const site = resolve(option("site") || "");
const failures = [];
const check = (ok, what) => { console.log((ok ? "ok: " : "FAILED: ") + what); if (!ok) failures.push(what); };
const sleep = ms => new Promise(done => setTimeout(done, ms));
const which = program => (process.env.PATH || "").split(":").map(d => d && join(d, program)).find(p => p && existsSync(p));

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

const types = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm", ".json": "application/json",
                ".webmanifest": "application/manifest+json", ".png": "image/png", ".txt": "text/plain" };
const server = createServer((req, res) => {
  const path = decodeURIComponent(new URL(req.url, "http://x").pathname);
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
const page = await (await browser.createBrowserContext()).newPage();
const protocol = await page.createCDPSession();
async function run(fn, ...values) {
  const r = await protocol.send("Runtime.evaluate", {
    expression: `(${fn})(...${JSON.stringify(values)})`, returnByValue: true, awaitPromise: true, userGesture: false });
  if (r.exceptionDetails) throw new Error(r.exceptionDetails.exception ? r.exceptionDetails.exception.description : r.exceptionDetails.text);
  return r.result.value;
}
const logs = [];
page.on("console", m => logs.push(m.text()));
page.on("pageerror", e => logs.push("page error: " + e.message));

async function waitFor(what, fn, seconds = 60, ...values) {
  const end = Date.now() + seconds * 1000;
  for (;;) {
    const value = await run(fn, ...values).catch(() => undefined);
    if (value) return value;
    if (Date.now() > end) throw new Error("timed out waiting for " + what);
    await sleep(100);
  }
}
const query = q => run(q => window.qlQuery(q), q);
const scene = async () => (await query("state")).split(" ")[0].replace("scene=", "");
async function load(reload) {
  await page.setViewport({ width: 540, height: 960, deviceScaleFactor: 1, isMobile: true, hasTouch: true });
  if (reload) await page.reload();
  else await protocol.send("Page.navigate", { url: origin + "/" });
  await waitFor("the first drawn frame", () => window.qlFirstFrameAt);
}
// A game screen point (canvas pixels, bottom-left origin) as a point of the page, tapped by one finger.
async function tapAt(answer) {
  const [x, y] = answer.split(" ").map(Number);
  const [px, py] = await run((x, y) => {
    const c = document.getElementById("canvas");
    const r = c.getBoundingClientRect();
    return [r.left + x * r.width / c.width, r.top + (c.height - y) * r.height / c.height];
  }, x, y);
  await page.touchscreen.touchStart(px, py);
  await page.touchscreen.touchEnd();
}
// A canvas object (menu, map) or an editor element, once it is on screen.
async function tap(kind, name) {
  const answer = await waitFor(`${name} on screen`, (q) => { const a = window.qlQuery(q); return a !== "none" && a; }, 30, `${kind} ${name}`);
  await tapAt(answer);
}
const shown = async name => (await query("object " + name)) !== "none";
// The map scrolled by its down arrow to its end, where "My levels" follows the pack.
const packLevels = readdirSync(join(site, "Assets/Resources/Levels")).filter(f => /^level_\d+\.json$/.test(f)).length;
async function mapToItsEnd() {
  await waitFor("the level map", () => window.qlQuery("object MapCloseButton") !== "none", 30);
  for (let i = 0; i < 60 && !(await shown("LevelTile_" + packLevels)); ++i) await tap("object", "MapDownButton");
  for (let i = 0; i < 3; ++i) await tap("object", "MapDownButton");
  await sleep(300);
}
// The page writes the data folder back a moment after each change.
const kept = () => sleep(1500);

try {
  await load(false);
  await tap("object", "EditorButton");
  await tap("element", "AddButton");
  const made = await waitFor("the new level", () => window.qlQuery("text StatusText").startsWith("Created") && window.qlQuery("text StatusText"), 30);
  check(made === "Created level_1", `a level made by touch in the editor (${made})`);
  await tap("element", "BackToMenuButton");
  await waitFor("the main menu", async () => window.qlQuery("state").startsWith("scene=MainMenu"), 30);
  await kept();

  await load(true);
  await tap("object", "LevelsButton");
  await mapToItsEnd();
  check(await shown("MyLevelsTitle") && await shown("MyLevelTile_1"), "the level made before the reload is on the map's My levels");
  await tap("object", "MapCloseButton");

  await tap("object", "EditorButton");
  await tap("element", "RemoveButton");
  await tap("element", "AcceptButton");
  const deleted = await waitFor("the deletion", () => window.qlQuery("text StatusText").startsWith("Deleted") && window.qlQuery("text StatusText"), 30);
  check(deleted === "Deleted level_1", `the level deleted by touch (${deleted})`);
  await tap("element", "BackToMenuButton");
  await waitFor("the main menu", async () => window.qlQuery("state").startsWith("scene=MainMenu"), 30);
  await kept();

  await load(true);
  await tap("object", "LevelsButton");
  await mapToItsEnd();
  check(await shown("LevelTile_" + packLevels) && !(await shown("MyLevelTile_1")) && !(await shown("MyLevelsTitle")), "the deleted level stays deleted over a reload");
  check(await scene() === "MainMenu", "the map opens over the main menu");
} catch (e) {
  check(false, e.message);
  console.log("page log:\n  " + logs.slice(-30).join("\n  "));
} finally {
  await browser.close();
  server.close();
  rmSync(profile, { recursive: true, force: true });
}
console.log(`${failures.length === 0 ? "passed" : "failed"}: mylevels`);
process.exit(failures.length === 0 ? 0 : 1);
