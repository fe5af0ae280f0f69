// The line at a glance. Every stored text reaches the page through
// textContent, never as markup: station, chip and file names can hold anything.
"use strict";

const api = "/api/v1";
const maxRows = 100;
let newestId = null;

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

function percent(ok, failed) {
  const total = ok + failed;
  return total === 0 ? "–" : (100 * ok / total).toFixed(1) + " %";
}

function setLive(on, text) {
  const live = document.getElementById("live");
  live.classList.toggle("off", !on);
  live.textContent = text;
}

// Stations as tiles.
async function loadStations() {
  const body = await getJson("/stations");
  const tiles = document.getElementById("stations");
  tiles.replaceChildren(...body.stations.map((s) => {
    const tile = el("div", "tile " + (s.last ? s.last.outcome : ""));
    tile.dataset.station = s.station;
    tile.append(el("div", "name", s.station), el("div", "yield", percent(s.ok, s.failed)),
      el("div", "counts", s.ok + " ok, " + s.failed + " failed today"));
    if (s.last) tile.append(el("div", "last", "last: " + s.last.time + " " + s.last.outcome + " " + s.last.burner));
    return tile;
  }));
  if (body.stations.length === 0) tiles.replaceChildren(el("p", null, "No station has recorded an operation yet."));
  if (body.truncated) tiles.append(el("p", null, "Only the first " + body.stations.length + " stations by name are shown."));
}

// Recent operations, newest on top.
function operationRow(op) {
  const row = el("tr", op.outcome);
  row.dataset.id = op.id;
  for (const [text, cls] of [[op.time], [op.station, "free"], [op.operation], [op.outcome, "outcome"],
    [op.burner + (op.burnerId ? " (" + op.burnerId + ")" : ""), "free"], [op.chip], [op.message, "free"]]) {
    row.append(el("td", cls, text));
  }
  return row;
}

async function loadOperations() {
  const body = await getJson("/operations?limit=" + maxRows);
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
  const body = document.querySelector("#operations tbody");
  const row = operationRow(op);
  row.classList.add("fresh");
  body.prepend(row);
  while (body.rows.length > maxRows) body.lastElementChild.remove();
  refreshSoon();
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
    setLive(true, "live");
  });
  events.addEventListener("operation", (event) => addOperation(JSON.parse(event.data)));
  events.addEventListener("unavailable", () => setLive(false, "store unavailable"));
  // Another store file took the old one's place: nothing shown still holds.
  events.addEventListener("replaced", () => location.reload());
  events.addEventListener("error", () => {
    setLive(false, "reconnecting");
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
    title.append(el("strong", null, s.series), el("span", "left",
      s.blocks + " blocks, " + drawn.toLocaleString() + " codes drawn, " + s.left.toLocaleString() + " left before the 32-bit end"));
    const bar = el("div", "bar");
    for (const part of ["used", "issued", "void", "gap", "reserved"]) {
      if (s[part] === 0) continue;
      const segment = el("span", part);
      segment.style.width = (100 * s[part] / drawn) + "%";
      segment.title = part + ": " + s[part].toLocaleString();
      bar.append(segment);
    }
    row.append(title, bar);
    return row;
  }));
  if (body.series.length === 0) box.replaceChildren(el("p", null, "No serial block has been drawn yet."));
}

// Who programmed a code.
async function trace(event) {
  event.preventDefault();
  const code = document.getElementById("trace-code").value.trim();
  const result = document.getElementById("trace-result");
  result.replaceChildren(el("p", null, "tracing " + code + " …"));
  try {
    const t = await getJson("/trace/" + encodeURIComponent(code));
    const hex = (n) => n.toString(16).toUpperCase().padStart(8, "0");
    const list = el("dl");
    const op = t.operation;
    const facts = [["code", hex(t.code)], ["block", t.block.id + " of series " + t.block.series + ", " +
      hex(t.block.start) + " to " + hex(t.block.last) + ", " + t.block.state]];
    if (op) {
      facts.push(["station", op.station], ["burner", op.burner + (op.burnerId ? " (identity " + op.burnerId + ")" : "")],
        ["time", op.time], ["source", (op.source || "–") + (op.sourceSha256 ? "  sha256 " + op.sourceSha256 : "")],
        ["checksums", "qvb " + (op.qvbChecksum || "–") + ", rom " + (op.romChecksum || "–")],
        ["outcome", op.outcome + ": " + op.message]);
    } else {
      facts.push(["drawn by", t.block.station + " for " + t.block.burner + " at " + t.block.time]);
    }
    for (const [name, value] of facts) list.append(el("dt", null, name), el("dd", "trace-" + name.replace(" ", "-"), value));
    result.replaceChildren(list);
  } catch (error) {
    result.replaceChildren(el("p", "error", error.message));
  }
}

// Yield per hour per station.
let chart = null;
async function loadChart() {
  const box = document.getElementById("chart");
  if (typeof uPlot === "undefined") {
    box.replaceChildren(el("p", "error", window.uPlotMissing || "the chart library did not load"));
    return;
  }
  const body = await getJson("/yield?hours=24");
  const xs = body.hours.map((h) => Date.parse(h + ":00:00Z") / 1000);
  const palette = ["#58a6ff", "#3fb950", "#f0883e", "#a371f7", "#f85149", "#e3b341", "#39c5cf", "#db61a2"];
  const data = [xs];
  const series = [{}];
  body.stations.forEach((s, i) => {
    data.push(s.ok.map((ok, h) => (ok + s.failed[h] === 0 ? null : (100 * ok) / (ok + s.failed[h]))));
    series.push({ label: s.station, stroke: palette[i % palette.length], width: 2, spanGaps: true,
      value: (u, v) => (v === null ? "–" : v.toFixed(1) + " %") });
  });
  const options = {
    width: Math.max(320, box.clientWidth), height: 280, series,
    scales: { y: { range: [0, 100] } },
    axes: [{ stroke: "#93a1ad", grid: { stroke: "#2d333b" } },
      { stroke: "#93a1ad", grid: { stroke: "#2d333b" }, values: (u, ticks) => ticks.map((t) => t + " %") }],
  };
  if (chart) chart.destroy();
  box.replaceChildren();
  chart = new uPlot(options, data, box);
}

function showError(error) {
  if (error && error.status === 503) setLive(false, "store unavailable");
  console.error(error);
}

async function start() {
  document.getElementById("trace-form").addEventListener("submit", trace);
  await Promise.all([loadStations(), loadOperations(), loadSeries(), loadChart()].map((p) => p.catch(showError)));
  listen();
  setInterval(() => loadChart().catch(showError), 60000);
  // The server remakes the series' figures at most every 10 s.
  setInterval(() => loadSeries().catch(showError), 10000);
  window.addEventListener("resize", () => chart && chart.setSize({ width: document.getElementById("chart").clientWidth, height: 280 }));
  document.body.dataset.ready = "true";
}

start();
