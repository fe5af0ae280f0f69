// The line at a glance. Every stored text reaches the page through
// textContent, never as markup: station, chip and file names can hold anything.
"use strict";

const api = "/api/v1";
const maxRows = 100;
let newestId = null;
// What serve says of the view; defaults until it answers.
let view = { timeZone: null, greenYield: 98, amberYield: 90, quietMinutes: 15 };
// The operations' filters, as the page's address keeps them.
const filterNames = ["station", "chip", "outcome", "series", "job", "since", "until"];
let filters = {};

// The page's texts in the chosen language, from the program's catalogue;
// {name} marks are filled from values. Before they arrive, the name itself.
let texts = {};
function t(name, values = {}) {
  let text = texts[name] || name;
  for (const [key, value] of Object.entries(values)) text = text.replaceAll("{" + key + "}", String(value));
  return text;
}

// Words the API answers with, as the page shows them; anything else as it came.
const wordTexts = {
  ok: "outcomeOk", failed: "outcomeFailed", unknown: "outcomeUnknown",
  download: "operationDownload", checksum: "operationChecksum",
  used: "stateUsed", issued: "stateIssued", void: "stateVoid", gap: "stateGap", reserved: "stateReserved",
  closed: "stateClosed", held: "stateHeld",
};
function word(value) {
  return Object.hasOwn(wordTexts, value) ? t(wordTexts[value]) : value;
}

// The language the browser asks for first, unless the switch chose one,
// which is remembered in this browser.
const languageKey = "tovrin-language";
async function loadTexts() {
  const chosen = localStorage.getItem(languageKey);
  const body = await getJson("/texts" + (chosen === "zh" || chosen === "en" ? "?language=" + chosen : ""));
  texts = body.texts;
  document.documentElement.lang = body.language === "zh" ? "zh-CN" : "en";
  document.title = "Tovrin: " + t("title");
  for (const node of document.querySelectorAll("[data-text]")) node.textContent = t(node.dataset.text);
  for (const node of document.querySelectorAll("[data-placeholder]")) node.placeholder = t(node.dataset.placeholder);
  for (const button of document.querySelectorAll("[data-language]"))
    button.classList.toggle("chosen", button.dataset.language === body.language);
}

function el(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined && text !== null) node.textContent = String(text);
  return node;
}

async function getJson(path) {
  const response = await fetch(api + path, { headers: { Accept: "application/json" } });
  const body = await response.json().catch(() => ({ error: response.statusText }));
  if (!response.ok) throw Object.assign(new Error(body.error || response.statusText), { status: response.status });
  return body;
}

// A stored time (UTC) shown in the factory's zone: serve's, else the browser's.
let timeFormat = null;
function localTime(iso) {
  if (!iso) return "–";
  const at = new Date(iso);
  if (Number.isNaN(at.getTime())) return iso;
  if (!timeFormat) {
    timeFormat = new Intl.DateTimeFormat("sv-SE", { timeZone: view.timeZone || undefined, year: "numeric",
      month: "2-digit", day: "2-digit", hour: "2-digit", minute: "2-digit", second: "2-digit", hour12: false });
  }
  return timeFormat.format(at);
}

function yieldOf(ok, failed) {
  const total = ok + failed;
  return total === 0 ? null : (100 * ok) / total;
}

// green, amber or red against serve's thresholds; none before any operation.
function yieldClass(ok, failed) {
  const y = yieldOf(ok, failed);
  if (y === null) return "none";
  return y >= view.greenYield ? "green" : y >= view.amberYield ? "amber" : "red";
}

function minutesSince(iso) {
  return (Date.now() - new Date(iso).getTime()) / 60000;
}

function percent(ok, failed) {
  const total = ok + failed;
  return total === 0 ? "–" : (100 * ok / total).toFixed(1) + " %";
}

function setLive(on, text) {
  const live = document.getElementById("live");
  live.classList.toggle("off", !on);
  live.textContent = text;
}

// Facts other parts of the line may add to a station: its job, what its
// journal still holds, the codes it keeps in reserve. Absent, nothing shows.
function stationFacts(tile, s) {
  if (s.job && s.job.name) {
    tile.append(el("div", "job", t("stationJob", { job: s.job.name + (s.job.workOrder ? " (" + s.job.workOrder + ")" : "") })));
  }
  if (s.offlineSince) {
    tile.classList.add("offline");
    tile.append(el("div", "offline-note", typeof s.waiting === "number"
      ? t("offlineWaiting", { t: localTime(s.offlineSince), n: s.waiting })
      : t("offlineSince", { t: localTime(s.offlineSince) })));
  } else if (typeof s.waiting === "number" && s.waiting > 0) {
    tile.append(el("div", "waiting", t("recordsWaiting", { n: s.waiting })));
  }
  if (Array.isArray(s.reserves)) {
    for (const r of s.reserves) {
      tile.append(el("div", "reserve", t("reserve", { series: r.series, blocks: r.blocks,
        codes: Number(r.codesLeft).toLocaleString() })));
    }
  }
}

function stationTile(s) {
  const tile = el("div", "tile " + yieldClass(s.ok, s.failed));
  tile.dataset.station = s.station;
  tile.append(el("div", "name", s.station), el("div", "yield", percent(s.ok, s.failed)),
    el("div", "counts", t("countsToday", { ok: s.ok, failed: s.failed })));
  if (s.last) {
    tile.append(el("div", "last", t("last") + " " + localTime(s.last.time) + " " + word(s.last.outcome) + " " + s.last.burner));
    const quiet = minutesSince(s.last.time);
    if (quiet >= view.quietMinutes) {
      tile.classList.add("quiet");
      tile.append(el("div", "quiet-note", t("quietFor", { n: Math.floor(quiet) })));
    }
  }
  stationFacts(tile, s);
  return tile;
}

// The whole line: chips, yield and chips per hour since the day began.
function showTotal(body) {
  let ok = 0, failed = 0;
  for (const s of body.stations) { ok += s.ok; failed += s.failed; }
  const hours = Math.max((Date.now() - new Date(body.since).getTime()) / 3600000, 1 / 60);
  const total = document.getElementById("total");
  const tile = el("div", "line-total " + yieldClass(ok, failed));
  tile.append(el("span", "label", t("lineToday")), el("span", "figure chips", t("chips", { n: (ok + failed).toLocaleString() })),
    el("span", "figure yield", percent(ok, failed)),
    el("span", "figure rate", t("perHour", { n: Math.round((ok + failed) / hours).toLocaleString() })),
    el("span", "label", t("sinceTime", { t: localTime(body.since) })));
  total.replaceChildren(tile);
}

// Stations as tiles.
async function loadStations() {
  const body = await getJson("/stations");
  const tiles = document.getElementById("stations");
  tiles.replaceChildren(...body.stations.map(stationTile));
  showTotal(body);
  if (body.stations.length === 0) tiles.replaceChildren(el("p", null, t("noStations")));
  if (body.truncated) tiles.append(el("p", null, t("firstStations", { n: body.stations.length })));
}

// Recent operations, newest on top.
const columns = ["time", "station", "operation", "outcome", "burner", "chip", "message"];
function operationRow(op) {
  const row = el("tr", op.outcome);
  row.dataset.id = op.id;
  const cells = [[localTime(op.time), "time"], [op.station, "free"], [word(op.operation)], [word(op.outcome), "outcome"],
    [op.burner + (op.burnerId ? " (" + op.burnerId + ")" : ""), "free"], [op.chip, "free"], [op.message, "free"]];
  cells.forEach(([text, cls], i) => {
    const cell = el("td", cls, text);
    cell.dataset.label = t(columns[i]);
    row.append(cell);
  });
  return row;
}

// The filters as a query, for the API, the CSV and the page's address.
function filterQuery() {
  const query = new URLSearchParams();
  for (const name of filterNames) if (filters[name]) query.set(name, filters[name]);
  return query;
}

function readFilters() {
  const address = new URLSearchParams(location.search);
  filters = {};
  for (const name of filterNames) if (address.get(name)) filters[name] = address.get(name);
  const form = document.getElementById("filters");
  for (const name of filterNames) form.elements[name].value = filters[name] || "";
  document.getElementById("csv").href = api + "/operations.csv?" + filterQuery();
}

// A live operation belongs in the list only if the filters would have let it in.
function passesFilters(op) {
  if (filters.station && op.station !== filters.station) return false;
  if (filters.chip && op.chip !== filters.chip) return false;
  if (filters.outcome && op.outcome !== filters.outcome) return false;
  if (filters.job && !(op.job && op.job.name === filters.job)) return false;
  // The operation does not say its block's series, nor can it be before a since.
  return !filters.series && !filters.since && !filters.until;
}

async function loadOperations() {
  const query = filterQuery();
  query.set("limit", maxRows);
  const problem = document.getElementById("filters-error");
  let body;
  try {
    body = await getJson("/operations?" + query);
    problem.hidden = true;
  } catch (error) {
    if (error.status !== 400) throw error;
    problem.textContent = t("filtersRefused", { error: error.message });
    problem.hidden = false;
    document.querySelector("#operations tbody").replaceChildren();
    return;
  }
  document.querySelector("#operations tbody").replaceChildren(...body.operations.map(operationRow));
  if (body.operations.length > 0) newestId = body.operations[0].id;
  else if (newestId === null) newestId = 0;
}

let refreshTimer = null;
function refreshSoon() {
  if (refreshTimer) return;
  refreshTimer = setTimeout(() => {
    refreshTimer = null;
    loadStations().catch(showError);
  }, 250);
}

function addOperation(op) {
  if (newestId !== null && op.id <= newestId) return;
  newestId = op.id;
  refreshSoon();
  if (!passesFilters(op)) return;
  const body = document.querySelector("#operations tbody");
  const row = operationRow(op);
  row.classList.add("fresh");
  body.prepend(row);
  while (body.rows.length > maxRows) body.lastElementChild.remove();
}

// The browser retries a dropped stream by itself, but gives up for good on
// a refusal (every stream slot taken, the server restarting): then the page
// tries again itself, waiting longer each time, up to half a minute.
const firstRetry = 1000;
const longestRetry = 30000;
let retryDelay = firstRetry;
function listen() {
  const events = new EventSource(api + "/events" + (newestId !== null ? "?after=" + newestId : ""));
  events.addEventListener("open", () => {
    retryDelay = firstRetry;
    setLive(true, t("live"));
  });
  events.addEventListener("operation", (event) => addOperation(JSON.parse(event.data)));
  events.addEventListener("unavailable", () => setLive(false, t("storeUnavailable")));
  // Another store file took the old one's place: nothing shown still holds.
  events.addEventListener("replaced", () => location.reload());
  events.addEventListener("error", () => {
    setLive(false, t("reconnecting"));
    if (events.readyState !== EventSource.CLOSED) return;
    events.close();
    const delay = retryDelay * (0.75 + Math.random() / 2);
    retryDelay = Math.min(retryDelay * 2, longestRetry);
    setTimeout(listen, delay);
  });
}

// Each series as a bar of what became of its drawn codes.
async function loadSeries() {
  const body = await getJson("/series");
  const box = document.getElementById("series");
  box.replaceChildren(...body.series.map((s) => {
    const row = el("div", "series-row");
    row.dataset.series = s.series;
    const drawn = s.used + s.issued + s.void + s.gap + s.reserved;
    const title = el("div", "title");
    title.append(el("strong", null, s.series), el("span", "left", t("seriesCodes",
      { blocks: s.blocks.toLocaleString(), drawn: drawn.toLocaleString(), left: s.left.toLocaleString() })));
    const bar = el("div", "bar");
    for (const part of ["used", "issued", "void", "gap", "reserved"]) {
      if (s[part] === 0) continue;
      const segment = el("span", part);
      segment.style.width = (100 * s[part] / drawn) + "%";
      segment.title = t("stateCodes", { state: word(part), n: s[part].toLocaleString() });
      bar.append(segment);
    }
    row.append(title, bar);
    return row;
  }));
  if (body.series.length === 0) box.replaceChildren(el("p", null, t("noBlocks")));
}

// Who programmed a code.
async function trace(event) {
  event.preventDefault();
  const code = document.getElementById("trace-code").value.trim();
  const result = document.getElementById("trace-result");
  result.replaceChildren(el("p", null, t("tracing", { code })));
  try {
    const traced = await getJson("/trace/" + encodeURIComponent(code));
    const blocks = traced.blocks || [{ block: traced.block, operation: traced.operation }];
    const lists = blocks.map((b) => traceList(traced.code, b.block, b.operation));
    if (blocks.length > 1) lists.unshift(el("p", "trace-many", t("seriesHold", { n: blocks.length })));
    result.replaceChildren(...lists);
  } catch (error) {
    // The store's own refusal names the code as typed; the page says it in its language.
    const shown = error.status === 404 ? t("noBlockHolds", { code: code.toUpperCase().padStart(8, "0") })
      : error.status === 503 ? t("storeUnavailable") : error.message;
    result.replaceChildren(el("p", "error", shown));
  }
}

// Each fact: its class (trace-NAME), its label's text and its value.
function traceList(code, block, op) {
  const hex = (n) => n.toString(16).toUpperCase().padStart(8, "0");
  const list = el("dl");
  const facts = [["code", "traceCode", hex(code)], ["series", "seriesFilter", block.series],
    ["block", "traceBlock", t("traceBlockRange", { id: block.id, start: hex(block.start), last: hex(block.last),
      state: word(block.state) })]];
  if (op) {
    facts.push(["station", "station", op.station],
      ["burner", "burner", op.burnerId ? t("traceIdentity", { burner: op.burner, id: op.burnerId }) : op.burner],
      ["time", "time", localTime(op.time)],
      ["source", "traceSource", (op.source || "–") + (op.sourceSha256 ? "  sha256 " + op.sourceSha256 : "")],
      ["checksums", "traceChecksums", "qvb " + (op.qvbChecksum || "–") + ", rom " + (op.romChecksum || "–")],
      ["outcome", "outcome", word(op.outcome) + ": " + op.message]);
  } else {
    facts.push(["drawn-by", "traceDrawnBy", t("traceDrawn", { station: block.station, burner: block.burner,
      t: localTime(block.time) })]);
  }
  for (const [name, label, value] of facts) list.append(el("dt", null, t(label)), el("dd", "trace-" + name, value));
  return list;
}

// Each job's quota: accepted against the quantity. Until jobs exist the
// API has no such path, and the section stays hidden.
async function loadJobs() {
  let body;
  try {
    body = await getJson("/jobs");
  } catch (error) {
    if (error.status === 404) return;
    throw error;
  }
  const jobs = Array.isArray(body.jobs) ? body.jobs : [];
  document.getElementById("jobs-section").hidden = jobs.length === 0;
  document.getElementById("jobs").replaceChildren(...jobs.map((j) => {
    const row = el("div", "series-row job-row");
    const title = el("div", "title");
    title.append(el("strong", null, j.name + (j.workOrder ? " (" + j.workOrder + ")" : "")),
      el("span", "left", [t("quota", { accepted: j.accepted.toLocaleString(), quantity: j.quantity.toLocaleString() }),
        j.lot ? t("lot", { lot: j.lot }) : "", j.retired ? t("retired") : ""].filter(Boolean).join(", ")));
    const bar = el("div", "bar");
    const done = el("span", "used");
    done.style.width = Math.min(100, (100 * j.accepted) / Math.max(1, j.quantity)) + "%";
    bar.append(done);
    row.append(title, bar);
    return row;
  }));
}

// Alarms stay on the page until someone acknowledges them.
async function loadAlarms() {
  const body = await getJson("/alarms");
  const box = document.getElementById("alarms");
  document.getElementById("alarms-section").hidden = body.alarms.length === 0;
  box.replaceChildren(...body.alarms.map((a) => {
    const row = el("div", "alarm " + a.kind + (a.active ? "" : " over"));
    row.dataset.alarm = a.id;
    const what = a.kind === "yield"
      ? t("alarmYield", { station: a.station, y: a.yield.toFixed(1), n: view.alarmWindow, limit: view.alarmYield })
      : t("alarmQuiet", { station: a.station, n: a.quietMinutes, t: localTime(a.lastOperation) });
    const button = el("button", "acknowledge", t("acknowledge"));
    button.type = "button";
    button.addEventListener("click", () => acknowledge(a.id).catch(showError));
    row.append(el("span", "what", what), el("span", "raised", t("sinceTime", { t: localTime(a.raised) })), button);
    return row;
  }));
}

async function acknowledge(id) {
  const response = await fetch(api + "/alarms/" + id + "/acknowledge", { method: "POST", headers: { "X-Tovrin-Acknowledge": "1" } });
  if (!response.ok && response.status !== 404) throw new Error("acknowledging failed: " + response.status);
  await loadAlarms();
}

// uPlot's own time labels are English (5pm, 12/13/26): the chart's times read
// as the page's others do, 24 hours in the factory's zone; a day's start by its date.
let hourFormat = null;
function hourLabel(ts) {
  if (!hourFormat) {
    hourFormat = new Intl.DateTimeFormat("sv-SE", { timeZone: view.timeZone || undefined, month: "2-digit",
      day: "2-digit", hour: "2-digit", minute: "2-digit", hourCycle: "h23" });
  }
  const part = Object.fromEntries(hourFormat.formatToParts(new Date(ts * 1000)).map((p) => [p.type, p.value]));
  return part.hour === "00" && part.minute === "00" ? part.month + "-" + part.day : part.hour + ":" + part.minute;
}

// Yield per hour per station.
let chart = null;
async function loadChart() {
  const box = document.getElementById("chart");
  if (typeof uPlot === "undefined") {
    box.replaceChildren(el("p", "error", t(window.uPlotMissing ? "chartNotBuilt" : "chartMissing")));
    return;
  }
  const body = await getJson("/yield?hours=24");
  // Each hour is named by its start in the factory's zone, offset and all.
  const xs = body.hours.map((h) => Date.parse(h) / 1000);
  const palette = ["#58a6ff", "#3fb950", "#f0883e", "#a371f7", "#f85149", "#e3b341", "#39c5cf", "#db61a2"];
  const data = [xs];
  const series = [{ label: t("time"), value: (u, ts) => (ts == null ? "–" : localTime(new Date(ts * 1000).toISOString())) }];
  body.stations.forEach((s, i) => {
    data.push(s.ok.map((ok, h) => (ok + s.failed[h] === 0 ? null : (100 * ok) / (ok + s.failed[h]))));
    series.push({ label: s.station, stroke: palette[i % palette.length], width: 2, spanGaps: true,
      value: (u, v) => (v === null ? "–" : v.toFixed(1) + " %") });
  });
  const options = {
    width: Math.max(320, box.clientWidth), height: 280, series,
    // Room above the top tick, so its "100 %" is not cut in half.
    padding: [14, 8, 0, 0],
    tzDate: (ts) => (view.timeZone ? uPlot.tzDate(new Date(ts * 1e3), view.timeZone) : new Date(ts * 1e3)),
    scales: { y: { range: [0, 100] } },
    axes: [{ stroke: "#93a1ad", grid: { stroke: "#2d333b" }, values: (u, ticks) => ticks.map(hourLabel) },
      { stroke: "#93a1ad", grid: { stroke: "#2d333b" }, size: 60, values: (u, ticks) => ticks.map((t) => t + " %") }],
  };
  if (chart) chart.destroy();
  box.replaceChildren();
  chart = new uPlot(options, data, box);
}

function showError(error) {
  if (error && error.status === 503) setLive(false, t("storeUnavailable"));
  console.error(error);
}

function applyFilters(event) {
  event.preventDefault();
  const form = document.getElementById("filters");
  const address = new URLSearchParams();
  for (const name of filterNames) {
    const value = form.elements[name].value.trim();
    if (value) address.set(name, value);
  }
  history.replaceState(null, "", address.toString() ? "?" + address : location.pathname);
  readFilters();
  loadOperations().catch(showError);
}

async function start() {
  document.getElementById("trace-form").addEventListener("submit", trace);
  document.getElementById("filters").addEventListener("submit", applyFilters);
  document.getElementById("filters-clear").addEventListener("click", (event) => {
    document.getElementById("filters").reset();
    applyFilters(event);
  });
  for (const button of document.querySelectorAll("[data-language]")) {
    button.addEventListener("click", () => {
      localStorage.setItem(languageKey, button.dataset.language);
      location.reload();
    });
  }
  readFilters();
  await loadTexts().catch(showError);
  setLive(false, t("connecting"));
  view = Object.assign(view, await getJson("/view").catch(() => ({})));
  await Promise.all([loadStations(), loadOperations(), loadSeries(), loadChart(), loadJobs(), loadAlarms()].map((p) => p.catch(showError)));
  setInterval(() => loadAlarms().catch(showError), 10000);
  // Quiet marks and "today" move with the clock, not only with new operations.
  setInterval(() => loadStations().catch(showError), 60000);
  listen();
  setInterval(() => loadChart().catch(showError), 60000);
  // The server remakes the series' figures at most every 10 s.
  setInterval(() => loadSeries().catch(showError), 10000);
  window.addEventListener("resize", () => chart && chart.setSize({ width: document.getElementById("chart").clientWidth, height: 280 }));
  document.body.dataset.ready = "true";
}

start();
