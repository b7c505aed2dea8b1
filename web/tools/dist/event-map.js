// The map of one world event: where it is, whether it is under way, and
// its count-down exactly as the overlay bar shows it. The program counts
// the left times down once a second by itself, so the page asks for them
// every second and shows what it gets, instead of counting on its own.

import { askProgram, isInProgram, parseJsonObject, reportUse } from "/common/bridge.js";
import { text, translateDocument } from "/common/i18n.js";
import { SanctuaryMap, regionInText, svgElement } from "/common/sanctuary-map.js";

const POLL_PERIOD_MS = 1000;
const UNKNOWN_LEFT_TIME = -1;
const PIN_ABOVE_LABEL = 210; // map units, clear of the region's name

// The events a map shows, by the address's "type", with their members in
// the event document and the name of their title text.
const EVENTS = {
  helltide: { title: "helltide", status: "helltideStatus", leftTime: "helltideLeftTime", location: null },
  legion: { title: "legion", status: "legionStatus", leftTime: "legionLeftTime", location: "legionLocation" },
  worldboss: {
    title: "worldBoss",
    status: "worldBossStatus",
    leftTime: "worldBossLeftTime",
    location: "worldBossLocation",
  },
};
const DEFAULT_TYPE = "helltide";

// Names of the texts each phase shows.
const PHASES = {
  active: { state: "underWay", timerLabel: "endsIn" },
  announced: { state: "announced", timerLabel: "startsIn" },
  closed: { state: "closed", timerLabel: "startsIn" },
  unknown: { state: "waitingForData", timerLabel: null },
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
    const title = text(event.title);
    document.getElementById("event-name").textContent = title;
    document.title = `${title} - Emberwatch`;
  }

  showEvent({ phase, leftMs, location }) {
    const countdown = formatCountdown(leftMs);
    this.page.dataset.phase = phase;
    const { state, timerLabel } = PHASES[phase];
    this.state.textContent = text(state);
    this.timerLabel.textContent = countdown && timerLabel ? text(timerLabel) : "";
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
    this.stale.textContent = code > 0 ? text("staleWithCode", { code }) : text("stale");
    this.stale.hidden = false;
  }

  showFresh() {
    this.stale.hidden = true;
  }

  showOutsideProgram() {
    this.state.textContent = text("notLive");
    this.notice.textContent = text("outsideProgram");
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
  translateDocument();
  const view = new EventMapView(event);
  if (!isInProgram()) {
    view.showOutsideProgram();
    return;
  }
  reportUse(`web_diablo4_map_view_${type}`, { x_page: type });
  refreshForever(view, event);
}

start();
