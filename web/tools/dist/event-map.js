// The map of one world event: where it is, whether it is under way, and
// its count-down exactly as the overlay bar shows it. The program counts
// the left times down once a second by itself, so the page asks for them
// every second and shows what it gets, instead of counting on its own.

import { OUTSIDE_PROGRAM_NOTICE, askProgram, isInProgram, parseJsonObject, reportUse } from "/common/bridge.js";
import { SanctuaryMap, regionInText, svgElement } from "/common/sanctuary-map.js";

const POLL_PERIOD_MS = 1000;
const UNKNOWN_LEFT_TIME = -1;
const PIN_ABOVE_LABEL = 210; // map units, clear of the region's name

// The events a map shows, by the address's "type", with their members in
// the event document.
const EVENTS = {
  helltide: { title: "Helltide", status: "helltideStatus", leftTime: "helltideLeftTime", location: null },
  legion: { title: "Legion", status: "legionStatus", leftTime: "legionLeftTime", location: "legionLocation" },
  worldboss: {
    title: "World Boss",
    status: "worldBossStatus",
    leftTime: "worldBossLeftTime",
    location: "worldBossLocation",
  },
};
const DEFAULT_TYPE = "helltide";

const PHASES = {
  active: { state: "Under way", timerLabel: "Ends in" },
  announced: { state: "Announced", timerLabel: "Starts in" },
  closed: { state: "Closed", timerLabel: "Starts in" },
  unknown: { state: "Waiting for data", timerLabel: "" },
};

function twoDigits(value) {
  return String(value).padStart(2, "0");
}

// A left time as the overlay bar shows it: nothing while unknown, zeros once
// it is due, else hours (as many digits as they take), minutes and seconds.
export function formatCountdown(ms) {
  if (ms === UNKNOWN_LEFT_TIME) {
    return "";
  }
  if (ms <= 0) {
    return "00:00:00";
  }
  const seconds = Math.floor(ms / 1000);
  const hours = Math.floor(seconds / 3600);
  return `${twoDigits(hours)}:${twoDigits(Math.floor(seconds / 60) % 60)}:${twoDigits(seconds % 60)}`;
}

// Status members are booleans; numbers count as the program reads them.
function isTrue(value) {
  return value === true || (typeof value === "number" && value !== 0);
}

function leftTimeOf(value) {
  return typeof value === "number" && Number.isFinite(value) ? value : UNKNOWN_LEFT_TIME;
}

// What the event document says about one event.
function readEvent(eventDocument, event) {
  const leftMs = leftTimeOf(eventDocument[event.leftTime]);
  const named = event.location ? eventDocument[event.location] : undefined;
  const location = typeof named === "string" ? named.trim() : "";
  let phase = "closed";
  if (isTrue(eventDocument[event.status])) {
    phase = "active";
  } else if (location) {
    phase = "announced";
  } else if (leftMs === UNKNOWN_LEFT_TIME) {
    phase = "unknown";
  }
  return { phase, leftMs, location };
}

class EventMapView {
  constructor(event) {
    this.page = document.querySelector(".event-page");
    this.state = document.getElementById("state");
    this.timerLabel = document.getElementById("countdown-label");
    this.countdown = document.getElementById("countdown");
    this.place = document.getElementById("place");
    this.location = document.getElementById("location");
    this.stale = document.getElementById("stale");
    this.notice = document.getElementById("notice");
    this.map = new SanctuaryMap(document.getElementById("map"));
    this.region = null;
    document.getElementById("event-name").textContent = event.title;
    document.title = `${event.title} - Emberwatch`;
  }

  showEvent({ phase, leftMs, location }) {
    const countdown = formatCountdown(leftMs);
    this.page.dataset.phase = phase;
    this.state.textContent = PHASES[phase].state;
    this.timerLabel.textContent = countdown ? PHASES[phase].timerLabel : "";
    this.countdown.textContent = countdown;
    this.place.hidden = !location;
    this.location.textContent = location;
    this.location.title = location;
    this.showRegion(regionInText(location));
  }

  // Redrawn only on a change, so the glow runs on undisturbed.
  showRegion(region) {
    if (region === this.region) {
      return;
    }
    this.region = region;
    this.map.highlight(region);
    this.map.markerLayer.replaceChildren();
    const point = this.map.labelPoint(region);
    if (point) {
      const [x, y] = [point[0], point[1] - PIN_ABOVE_LABEL];
      svgElement("circle", { class: "event-ripple", cx: x, cy: y, r: 70 }, this.map.markerLayer);
      svgElement("circle", { class: "event-pin", cx: x, cy: y, r: 55 }, this.map.markerLayer);
    }
  }

  showStale(code) {
    this.stale.textContent = code > 0 ? `Data may be stale (HTTP ${code})` : "Data may be stale";
    this.stale.hidden = false;
  }

  showFresh() {
    this.stale.hidden = true;
  }

  showOutsideProgram() {
    this.state.textContent = "Not live";
    this.notice.textContent = OUTSIDE_PROGRAM_NOTICE;
    this.notice.hidden = false;
  }
}

// The event document's text, and the failure's code when the program's
// last update failed (the text is then the last document it has, older).
function askForEventData() {
  return askProgram("GetDiabloIVData").then(
    (text) => ({ text, failureCode: null }),
    (failure) => ({ text: failure.text, failureCode: failure.code }),
  );
}

async function refresh(view, event) {
  const { text, failureCode } = await askForEventData();
  const eventDocument = parseJsonObject(text);
  if (eventDocument) {
    view.showEvent(readEvent(eventDocument, event));
  }
  if (failureCode === null) {
    view.showFresh();
  } else {
    view.showStale(failureCode);
  }
}

// One question a second, never two at once.
async function refreshForever(view, event) {
  for (;;) {
    const started = performance.now();
    await refresh(view, event);
    const wait = Math.max(0, POLL_PERIOD_MS - (performance.now() - started));
    await new Promise((resolve) => setTimeout(resolve, wait));
  }
}

function start() {
  const asked = new URLSearchParams(location.search).get("type");
  const type = Object.hasOwn(EVENTS, asked) ? asked : DEFAULT_TYPE;
  const event = EVENTS[type];
  const view = new EventMapView(event);
  if (!isInProgram()) {
    view.showOutsideProgram();
    return;
  }
  reportUse(`web_diablo4_map_view_${type}`, { x_page: type });
  refreshForever(view, event);
}

start();
