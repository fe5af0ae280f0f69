// The line view's page in a real browser: Debian's chromium, headless,
// driven by puppeteer-core, against a store on SQLite and one on PostgreSQL.
// Exits 77 (skipped) when the browser or the npm packages are missing.
import { spawn, spawnSync } from "node:child_process";
import { get } from "node:http";
import { existsSync, mkdirSync, rmSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";

const SKIP = 77;
const chromium = "/usr/bin/chromium";
const args = Object.fromEntries(process.argv.slice(2).reduce((pairs, value, i, all) =>
  (i % 2 === 0 ? [...pairs, [value.replace(/^--/, ""), all[i + 1]]] : pairs), []));
const markupStation = "<img src=x onerror=alert(1)>";

function skip(why) {
  console.log("SKIPPED: " + why);
  process.exit(SKIP);
}

if (!existsSync(chromium)) skip(chromium + " is missing (scripts/setup installs Debian's chromium)");
let puppeteer;
try {
  puppeteer = (await import("puppeteer-core")).default;
} catch (error) {
  skip("puppeteer-core is missing: run scripts/setup (npm ci): " + error.message);
}

let failures = 0;
function check(ok, what) {
  console.log((ok ? "ok      " : "FAILED  ") + what);
  if (!ok) failures++;
}

function run(program, argv) {
  const result = spawnSync(program, argv, { encoding: "utf8" });
  if (result.status !== 0) throw new Error(program + " " + argv.join(" ") + ": " + result.stderr);
  return result.stdout.trim();
}

// Starts serve on any free port; resolves with its URL once it says where.
function serve(store, extra = []) {
  const child = spawn(args.cli, ["serve", "--store", store, "--listen", "127.0.0.1:0", ...extra],
    { stdio: ["ignore", "pipe", "pipe"] });
  return new Promise((resolve, reject) => {
    let out = "", err = "";
    child.stdout.on("data", (d) => {
      out += d;
      const url = /http:\/\/127\.0\.0\.1:\d+\//.exec(out);
      if (url) resolve({ child, url: url[0] });
    });
    child.stderr.on("data", (d) => (err += d));
    child.on("exit", (code) => reject(new Error("serve exited " + code + ": " + err)));
  });
}

rmSync(args.work, { recursive: true, force: true });
mkdirSync(args.work, { recursive: true });

// Two simulated burners for the live gang: a real download by tovrin-cli,
// recorded in the store as a station records it.
const daemons = ["live-a", "live-b"].map((name, i) => {
  const socket = join(args.work, name + ".sock");
  const child = spawn(args.sim, ["--socket", socket, "--id", "0000" + (0xC0DE + i).toString(16).toUpperCase()],
    { stdio: "ignore" });
  return { child, selector: "sim:" + socket, socket };
});
for (let tries = 0; tries < 200 && !daemons.every((d) => existsSync(d.socket)); tries++)
  await new Promise((resolve) => setTimeout(resolve, 25));
const programDir = dirname(args.cli);  // the build puts the demo program directory beside the binaries
let liveStart = 0x2000;
function liveGang(store) {
  const initial = liveStart.toString(16).toUpperCase().padStart(8, "0");
  liveStart += 0x100;
  run(args.cli, ["--program-dir", programDir, "--burner", daemons.map((d) => d.selector).join(","), "download",
    "--source", join(programDir, "demo.hex"), "--yes", "--rolling-code", "1", "--initial", initial,
    "--step", "00000001", "--store", store, "--serial-block", "10", "--serial-series", "live",
    "--station", "station-live"]);
  return initial;
}
const browser = await puppeteer.launch({
  executablePath: chromium,
  headless: true,
  userDataDir: join(args.work, "chromium-profile"),
  args: ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
    "--disable-background-networking", "--disable-component-update", "--disable-sync",
    "--disable-dev-shm-usage"],
});

async function checkStore(engine, store, screenshot) {
  run(args.fill, ["init", store]);
  const { child, url } = await serve(store);
  const page = await browser.newPage();
  let dialogs = 0;
  page.on("dialog", async (dialog) => { dialogs++; await dialog.dismiss(); });
  const refused = [];
  page.on("console", (message) => {
    if (/Content.Security.Policy/i.test(message.text())) refused.push(message.text());
  });
  await page.setViewport({ width: 1920, height: 1080 });
  try {
    await page.goto(url, { waitUntil: "load" });
    await page.waitForSelector("body[data-ready=true]", { timeout: 10000 });

    const tiles = await page.$$eval(".tile", (all) => all.map((t) => ({
      name: t.querySelector(".name").textContent, yield: t.querySelector(".yield").textContent })));
    const names = tiles.map((t) => t.name).sort();
    check(JSON.stringify(names) === JSON.stringify(["<img src=x onerror=alert(1)>", "assembly-1", "assembly-2", "rework"].sort()),
      engine + ": the page shows every station (" + names.join(", ") + ")");
    check(tiles.every((t) => /^\d+\.\d %$/.test(t.yield)), engine + ": each tile shows its yield (" +
      tiles.map((t) => t.yield).join(", ") + ")");
    check(await page.$$eval("img", (all) => all.length) === 0 && dialogs === 0,
      engine + ": the station named " + markupStation + " is text: no image made, no script run");

    // Another process downloads to two burners; the open page shows it without a reload.
    const started = Date.now();
    const liveInitial = liveGang(store);
    const appeared = await page.waitForFunction(
      () => [...document.querySelectorAll("#operations tbody td")].some((td) => td.textContent === "station-live"),
      { timeout: 2000, polling: 50 }).then(() => true, () => false);
    check(appeared, engine + ": a gang recorded by another process shows within 2 s (" + (Date.now() - started) + " ms)");
    const tiled = await page.waitForFunction(
      () => [...document.querySelectorAll(".tile .name")].some((name) => name.textContent === "station-live"),
      { timeout: 2000, polling: 50 }).then(() => true, () => false);
    check(tiled, engine + ": its station gets a tile within 2 s (" + (Date.now() - started) + " ms)");

    // Tracing a code names its burner.
    const trace = JSON.parse(run(args.cli, ["trace", "1001", "--store", store, "--json"]));
    await page.type("#trace-code", "1001");
    await page.click("#trace-form button");
    await page.waitForSelector("#trace-result .trace-burner", { timeout: 3000 });
    const burner = await page.$eval("#trace-result .trace-burner", (dd) => dd.textContent);
    check(trace.operation && burner.startsWith(trace.operation.burner),
      engine + ": tracing 1001 shows its burner (" + burner + ")");

    // A code the live gang burned traces to the simulated burner that took it.
    const liveCode = (parseInt(liveInitial, 16) + 5).toString(16).toUpperCase();
    await page.$eval("#trace-code", (input) => (input.value = ""));
    await page.type("#trace-code", liveCode);
    await page.click("#trace-form button");
    const traced = await page.waitForFunction(
      (selector) => document.querySelector("#trace-result .trace-burner")?.textContent.startsWith(selector),
      { timeout: 3000, polling: 50 }, daemons[0].selector).then(() => true, () => false);
    check(traced, engine + ": tracing " + liveCode + " from the live download shows " + daemons[0].selector);

    check(await page.$("#chart canvas") !== null, engine + ": the yield chart is drawn");
    // The live series may wait for the page's next series refresh (10 s).
    check(await page.$$eval(".series-row", (rows) => rows.length) >= 2, engine + ": each series has its bar");
    await checkFilters(engine, page, url);
    await checkLanguage(engine, page, url);
    check(dialogs === 0, engine + ": no dialog was ever opened");
    check(refused.length === 0, engine + ": the page needs nothing its policy refuses " + refused.join("; "));
  } finally {
    await page.close();
    child.kill("SIGTERM");
  }
}

// Filters live in the address: a view survives a reload and can be shared;
// the CSV button exports what the list shows.
async function checkFilters(engine, page, url) {
  await page.goto(url + "?station=assembly-2&outcome=failed", { waitUntil: "load" });
  await page.waitForSelector("body[data-ready=true]", { timeout: 10000 });
  const rows = () => page.$$eval("#operations tbody tr", (all) => all.map((row) =>
    [row.children[1].textContent, row.children[3].textContent]));
  const shown = await rows();
  check(shown.length > 0 && shown.every(([station, outcome]) => station === "assembly-2" && outcome === "failed"),
    engine + ": the address's filters choose the operations (" + shown.length + " rows)");
  await page.reload({ waitUntil: "load" });
  await page.waitForSelector("body[data-ready=true]", { timeout: 10000 });
  const again = await rows();
  const field = await page.$eval("#filters [name=station]", (input) => input.value);
  check(JSON.stringify(again) === JSON.stringify(shown) && field === "assembly-2",
    engine + ": the filters survive a reload");
  const csv = await page.$eval("#csv", (a) => a.href);
  const exported = await (await fetch(csv)).text();
  check(csv.includes("station=assembly-2") && exported.split("\r\n").length - 2 === (await countFailed(url)),
    engine + ": the CSV button exports the filtered operations");
  await page.$eval("#filters [name=since]", (input) => (input.value = "yesterday"));
  await page.click("#filters button[type=submit]");
  const refusal = await page.waitForSelector("#filters-error:not([hidden])", { timeout: 3000 }).then(() => true, () => false);
  check(refusal, engine + ": a time the API cannot read is refused on the page, with the forms it takes");
  await page.goto(url, { waitUntil: "load" });
  await page.waitForSelector("body[data-ready=true]", { timeout: 10000 });
}

// The browser's language first; the switch's choice is remembered across reloads.
async function checkLanguage(engine, page, url) {
  const title = () => page.$eval("h1", (h) => h.textContent);
  check(await title() === "The line at a glance", engine + ": an English browser gets English (" + await title() + ")");
  await Promise.all([page.waitForNavigation({ waitUntil: "load" }), page.click("[data-language=zh]")]);
  await page.waitForSelector("body[data-ready=true]", { timeout: 10000 });
  check(await title() === "产线一览", engine + ": the switch turns the page Chinese, from the catalogue (" + await title() + ")");
  await page.reload({ waitUntil: "load" });
  await page.waitForSelector("body[data-ready=true]", { timeout: 10000 });
  const header = await page.$eval("#operations thead th", (th) => th.textContent);
  check(await title() === "产线一览" && header === "时间", engine + ": the choice is remembered (" + header + ")");
  await Promise.all([page.waitForNavigation({ waitUntil: "load" }), page.click("[data-language=en]")]);
  await page.waitForSelector("body[data-ready=true]", { timeout: 10000 });
  check(await title() === "The line at a glance", engine + ": and back to English");
}

async function countFailed(url) {
  const body = await (await fetch(url + "api/v1/operations?station=assembly-2&outcome=failed&limit=1000")).json();
  return body.operations.length;
}

// The README's pictures, from a line as it looks, at three widths; at a
// phone's the operations are cards and nothing scrolls sideways.
async function takePictures(screenshot) {
  const store = join(args.work, "showcase.db");
  run(args.fill, ["showcase", store]);
  const { child, url } = await serve(store);
  const page = await browser.newPage();
  try {
    for (const [width, height, suffix] of [[1920, 1080, ""], [1366, 768, "-laptop"], [390, 844, "-phone"]]) {
      await page.setViewport({ width, height });
      await page.goto(url, { waitUntil: "load" });
      await page.waitForSelector("body[data-ready=true]", { timeout: 10000 });
      const wide = await page.evaluate(() => document.documentElement.scrollWidth);
      check(wide <= width, "at " + width + " px nothing scrolls sideways (" + wide + " px wide)");
      if (width === 390) {
        const cards = await page.$eval("#operations thead", (head) => getComputedStyle(head).display === "none");
        check(cards, "at 390 px the operations are cards");
      }
      const path = screenshot.replace(/\.png$/, suffix + ".png");
      await page.screenshot({ path });
      console.log("screenshot: " + path);
    }
    // line-5's yield over its last operations is low: an alarm, until acknowledged.
    const alarmed = await page.waitForSelector("#alarms .alarm.yield button", { timeout: 5000 }).then(() => true, () => false);
    check(alarmed, "a station whose yield fell shows an alarm");
    if (alarmed) {
      const before = await page.$$eval("#alarms .alarm", (all) => all.length);
      await page.click("#alarms .alarm.yield button");
      const gone = await page.waitForFunction((n) => document.querySelectorAll("#alarms .alarm").length === n - 1,
        { timeout: 3000, polling: 50 }, before).then(() => true, () => false);
      check(gone, "an acknowledged alarm leaves the page");
    }
    const tiles = await page.$$eval(".tile", (all) => all.map((t) => t.className));
    check(tiles.some((c) => c.includes("red")) && tiles.some((c) => c.includes("green")) && tiles.some((c) => c.includes("quiet")),
      "tiles are coloured by yield and a quiet station is marked (" + tiles.join("; ") + ")");
  } finally {
    await page.close();
    child.kill("SIGTERM");
  }
}

async function checkRefusals(store) {
  // Beyond loopback without a token: refused before anything listens.
  const refused = spawnSync(args.cli, ["serve", "--store", store, "--listen", "0.0.0.0:0"], { encoding: "utf8", timeout: 10000 });
  check(refused.status !== 0 && refused.stderr.includes("--token-file"),
    "a non-loopback listen without a token refuses to start (" + refused.stderr.trim() + ")");
  // With a token, a request without it gets 401 and nothing else.
  const tokenFile = join(args.work, "token");
  writeFileSync(tokenFile, "page-test-token-0123456789\n", { mode: 0o600 });
  const { child, url } = await serve(store, ["--token-file", tokenFile]);
  try {
    const bare = await fetch(url + "api/v1/stations");
    const body = await bare.text();
    check(bare.status === 401 && body === "", "with a token, a request without it gets 401 (" + bare.status + ")");
    const carried = await fetch(url + "api/v1/stations", { headers: { Authorization: "Bearer page-test-token-0123456789" } });
    check(carried.status === 200, "with a token, a request carrying it is answered (" + carried.status + ")");
  } finally {
    child.kill("SIGTERM");
  }
}

// A page that loads while every event-stream slot is taken goes live once
// slots free up, and the slots free up as soon as their clients leave.
async function checkStreamRecovery(store) {
  const { child, url } = await serve(store);
  const streams = [];
  const page = await browser.newPage();
  try {
    // Hold every slot: the server refuses the next stream with 503.
    for (;;) {
      const response = await new Promise((resolve, reject) =>
        get(url + "api/v1/events", resolve).on("error", reject));
      if (response.statusCode !== 200) {
        response.resume();
        break;
      }
      streams.push(response);
      if (streams.length > 256) throw new Error("the server never refused an event stream");
    }
    await page.goto(url, { waitUntil: "load" });
    await page.waitForSelector("body[data-ready=true]", { timeout: 10000 });
    await new Promise((resolve) => setTimeout(resolve, 1500));
    const before = await page.$eval("#live", (live) => live.textContent);
    check(before !== "live", "with every stream slot taken the page is not live (" + before + ")");
    const left = Date.now();
    for (const stream of streams) stream.destroy();
    const live = await page.waitForFunction(() => document.getElementById("live").textContent === "live",
      { timeout: 10000, polling: 100 }).then(() => true, () => false);
    check(live, "once the " + streams.length + " other streams left, the page went live again (" +
      (Date.now() - left) + " ms)");
  } finally {
    for (const stream of streams) stream.destroy();
    await page.close();
    child.kill("SIGTERM");
  }
}

try {
  const sqlite = join(args.work, "line.db");
  await checkStore("sqlite", sqlite, args.screenshot);
  if (args.screenshot) await takePictures(args.screenshot);
  await checkRefusals(sqlite);
  await checkStreamRecovery(sqlite);
  const postgres = spawnSync(args.fill, ["fresh-postgres", "lineview_page"], { encoding: "utf8" });
  if (postgres.status === 0) {
    await checkStore("postgresql", postgres.stdout.trim(), null);
  } else {
    console.log("SKIPPED the PostgreSQL half: " + postgres.stderr.trim());
    if (failures === 0) failures = -1;
  }
} catch (error) {
  console.log("FAILED  " + error.stack);
  failures++;
} finally {
  await browser.close();
}
for (const d of daemons) d.child.kill();
process.exit(failures === 0 ? 0 : failures < 0 ? SKIP : 1);
