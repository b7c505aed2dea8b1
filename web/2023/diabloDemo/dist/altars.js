// The Altars of Lilith on the map of Sanctuary. The player clicks an altar
// to mark it found; the marks go to Emberwatch at once, as
// {"coordinate":[<ids of the altars found>]}, and come back on the next visit.

import { askProgram, isInProgram, parseJsonObject, reportUse } from "/common/bridge.js";
import { regionName, text, translateDocument } from "/common/i18n.js";
import { MAP_UNITS, REGION_NAMES, SanctuaryMap, svgElement } from "/common/sanctuary-map.js";

const MAX_ALTARS = 2000;

function isFiniteNumber(value) {
  return typeof value === "number" && Number.isFinite(value);
}

function isAltarId(value) {
  return isFiniteNumber(value) || (typeof value === "string" && value !== "");
}

function textOr(value, fallback) {
  return typeof value === "string" && value.trim() ? value.trim() : fallback;
}

// One altar of the document, placed in map units; null when it cannot be placed.
function readAltar(entry, width, height) {
  if (entry === null || typeof entry !== "object" || !isAltarId(entry.id) ||
      !isFiniteNumber(entry.x) || !isFiniteNumber(entry.y)) {
    return null;
  }
  return {
    id: entry.id,
    key: String(entry.id),
    name: textOr(entry.name, text("altarNamed", { id: entry.id })),
    region: textOr(entry.region, text("elsewhere")),
    reward: textOr(entry.reward, ""),
    x: (entry.x / width) * MAP_UNITS,
    y: (entry.y / height) * MAP_UNITS,
  };
}

// The altars of an altar document, each id once; none when the document
// gives no map size to scale them by.
function readAltars(altarDocument) {
  const width = altarDocument?.map?.width;
  const height = altarDocument?.map?.height;
  if (!isFiniteNumber(width) || !isFiniteNumber(height) || width <= 0 || height <= 0 ||
      !Array.isArray(altarDocument.altars)) {
    return [];
  }
  const altars = new Map();
  for (const entry of altarDocument.altars.slice(0, MAX_ALTARS)) {
    const altar = readAltar(entry, width, height);
    if (altar && !altars.has(altar.key)) {
      altars.set(altar.key, altar);
    }
  }
  return [...altars.values()];
}

// The player's marks: the keys of the altars found. Whatever is stored that
// does not name one of these altars counts as no mark.
class AltarMarks {
  constructor(altars, storedText) {
    this.altars = altars;
    const stored = parseJsonObject(storedText)?.coordinate;
    this.found = new Set(Array.isArray(stored) ? stored.filter(isAltarId).map(String) : []);
  }

  has(altar) {
    return this.found.has(altar.key);
  }

  // Returns whether the altar is found now.
  toggle(altar) {
    if (this.found.delete(altar.key)) {
      return false;
    }
    this.found.add(altar.key);
    return true;
  }

  countIn(altars) {
    return altars.filter((altar) => this.has(altar)).length;
  }

  // One line of JSON, the ids as the altar document gives them.
  toText() {
    return JSON.stringify({ coordinate: this.altars.filter((altar) => this.has(altar)).map((altar) => altar.id) });
  }
}

// The regions in map order, then any others the altars name.
function groupByRegion(altars) {
  const groups = new Map(REGION_NAMES.map((name) => [name, []]));
  for (const altar of altars) {
    if (!groups.has(altar.region)) {
      groups.set(altar.region, []);
    }
    groups.get(altar.region).push(altar);
  }
  return [...groups].filter(([, members]) => members.length > 0);
}

class AltarPage {
  constructor() {
    this.map = new SanctuaryMap(document.getElementById("map"));
    this.total = document.getElementById("found-total");
    this.meter = document.getElementById("found-meter");
    this.regionList = document.getElementById("regions");
    this.detail = document.getElementById("altar-detail");
    this.detailName = document.getElementById("detail-name");
    this.detailRegion = document.getElementById("detail-region");
    this.detailReward = document.getElementById("detail-reward");
    this.detailState = document.getElementById("detail-state");
    this.hint = document.getElementById("hint");
    this.saveFailed = document.getElementById("save-failed");
    this.notice = document.getElementById("notice");
    this.altars = [];
    this.marks = null;
    this.markers = new Map();
    this.regionCounts = new Map();
  }

  showNotice(text) {
    this.notice.textContent = text;
    this.notice.hidden = false;
  }

  showAltars(altars, marks) {
    this.altars = altars;
    this.marks = marks;
    for (const altar of altars) {
      this.markers.set(altar.key, this.drawMarker(altar));
    }
    for (const [region, members] of groupByRegion(altars)) {
      this.addRegionRow(region, members);
    }
    this.total.parentElement.hidden = false;
    this.hint.hidden = false;
    this.refreshCounts();
  }

  drawMarker(altar) {
    const marker = svgElement("g", { class: "altar", "data-altar-id": altar.key, role: "button", tabindex: 0 },
      this.map.markerLayer);
    const { x, y } = altar;
    svgElement("circle", { class: "altar-hit", cx: x, cy: y, r: 90 }, marker);
    svgElement("circle", { class: "altar-ring", cx: x, cy: y, r: 46 }, marker);
    svgElement("path", { class: "altar-open", d: `M${x} ${y - 24}L${x + 20} ${y}L${x} ${y + 24}L${x - 20} ${y}Z` }, marker);
    svgElement("path", { class: "altar-done", d: `M${x - 22} ${y + 2}L${x - 6} ${y + 18}L${x + 24} ${y - 16}` }, marker);
    svgElement("title", {}, marker).textContent = altar.reward ? `${altar.name} - ${altar.reward}` : altar.name;
    marker.setAttribute("aria-label", `${altar.name}, ${regionName(altar.region)}`);
    marker.addEventListener("click", () => this.toggle(altar));
    marker.addEventListener("keydown", (event) => {
      if (event.key === "Enter" || event.key === " ") {
        event.preventDefault();
        this.toggle(altar);
      }
    });
    marker.addEventListener("pointerenter", () => this.showDetail(altar));
    marker.addEventListener("focus", () => this.showDetail(altar));
    this.paintMarker(marker, altar);
    return marker;
  }

  addRegionRow(region, members) {
    const row = document.createElement("li");
    row.className = "region-row";
    row.dataset.region = region;
    const name = document.createElement("span");
    name.className = "region-name";
    name.textContent = regionName(region);
    const count = document.createElement("span");
    count.className = "region-count";
    count.dataset.regionCount = region;
    const meter = document.createElement("span");
    meter.className = "meter";
    meter.appendChild(document.createElement("span")).className = "meter-fill";
    row.append(name, count, meter);
    row.addEventListener("pointerenter", () => this.map.highlight(region));
    row.addEventListener("pointerleave", () => this.map.highlight(null));
    this.regionList.appendChild(row);
    this.regionCounts.set(region, { count, fill: meter.firstChild, members });
  }

  paintMarker(marker, altar) {
    const found = this.marks.has(altar);
    marker.classList.toggle("is-found", found);
    marker.setAttribute("aria-pressed", String(found));
  }

  refreshCounts() {
    const found = this.marks.countIn(this.altars);
    this.total.textContent = text("foundTotal", { found, total: this.altars.length });
    this.meter.style.width = `${(100 * found) / this.altars.length}%`;
    for (const { count, fill, members } of this.regionCounts.values()) {
      const inRegion = this.marks.countIn(members);
      count.textContent = `${inRegion}/${members.length}`;
      fill.style.width = `${(100 * inRegion) / members.length}%`;
    }
  }

  showDetail(altar) {
    const found = this.marks.has(altar);
    this.detailName.textContent = altar.name;
    this.detailRegion.textContent = regionName(altar.region);
    this.detailReward.textContent = altar.reward;
    this.detailState.textContent = text(found ? "found" : "notFoundYet");
    this.detail.classList.toggle("is-found", found);
    this.detail.hidden = false;
  }

  toggle(altar) {
    const isFound = this.marks.toggle(altar);
    this.paintMarker(this.markers.get(altar.key), altar);
    this.refreshCounts();
    this.showDetail(altar);
    this.save();
    if (isFound) {
      reportUse("web_diablo4_altar_mark");
    }
  }

  save() {
    askProgram("setDiabloIVLilisiCoordinate:" + this.marks.toText())
      .then(() => { this.saveFailed.hidden = true; })
      .catch(() => { this.saveFailed.hidden = false; });
  }
}

// An answer's text; an unanswered question counts as an empty answer.
function askText(request) {
  return askProgram(request).catch(() => "");
}

async function start() {
  translateDocument();
  document.title = `${text("altarsTitle")} - Emberwatch`;
  const page = new AltarPage();
  if (!isInProgram()) {
    page.showNotice(text("outsideProgram"));
    return;
  }
  reportUse("web_diablo4_altar_view");
  const [altarText, marksText] = await Promise.all([askText("getDiabloIVLilisiData"),
    askText("getDiabloIVLilisiCoordinate")]);
  const altars = readAltars(parseJsonObject(altarText));
  if (altars.length === 0) {
    page.showNotice(text("noAltars"));
    return;
  }
  page.showAltars(altars, new AltarMarks(altars, marksText));
}

start();
