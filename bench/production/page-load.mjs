// The line view's page complete in a real browser: from navigation until
// every panel is filled (body[data-ready]), five times, on a page already
// served: node page-load.mjs http://127.0.0.1:8470/
import puppeteer from "puppeteer-core";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

const url = process.argv[2] || "http://127.0.0.1:8470/";
const profile = mkdtempSync(join(tmpdir(), "tovrin-page-load-"));
const browser = await puppeteer.launch({
  executablePath: "/usr/bin/chromium", headless: true, userDataDir: profile,
  args: ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
    "--disable-background-networking", "--disable-component-update", "--disable-sync", "--disable-dev-shm-usage"],
});
const times = [];
for (let i = 0; i < 6; i++) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1920, height: 1080 });
  const started = Date.now();
  await page.goto(url, { waitUntil: "load" });
  await page.waitForSelector("body[data-ready=true]", { timeout: 30000 });
  if (i > 0) times.push(Date.now() - started);  // the first warms the browser itself
  await page.close();
}
await browser.close();
rmSync(profile, { recursive: true, force: true });
times.sort((a, b) => a - b);
const goal = 1000;
const median = times[Math.floor(times.length / 2)];
console.log("page complete (ms): " + times.join(", ") + "; median " + median + ", max " + times[times.length - 1] +
  "; median " + (median / goal).toFixed(2) + " of the " + goal + " ms goal");
