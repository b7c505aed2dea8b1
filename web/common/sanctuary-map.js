// Our own drawing of Sanctuary's five regions, shared by the event maps and
// the altar page. Everything is drawn in map units: a square of MAP_UNITS on
// a side, the space altar positions are scaled into. Region borders are
// built from shared corner points, so neighbours meet without gaps. Regions
// are known by their English names (data-region); labels show them in the
// page's language.

import { regionName } from "/common/i18n.js";

export const MAP_UNITS = 4096;

const SVG_NS = "http://www.w3.org/2000/svg";
const VIEW_BOX = "180 380 2900 2880";
const SEA_GRADIENT = "sanctuary-sea";

// Corners where borders meet, each used by every region it touches.
const CORNER = {
  scosglenPeaksCoast: [950, 880],
  peaksSteppesCoast: [1960, 1050],
  steppesKehjistanCoast: [2560, 1900],
  kehjistanHawezarCoast: [2060, 2760],
  hawezarScosglenCoast: [1020, 1800],
  scosglenPeaksBend: [1010, 1200],
  scosglenPeaksHawezar: [1050, 1450],
  peaksHawezarBend: [1380, 1470],
  peaksSteppesBend: [1820, 1230],
  peaksSteppesHawezar: [1700, 1400],
  steppesHawezarBend: [1640, 1700],
  steppesHawezarKehjistan: [1600, 2000],
  steppesKehjistanBend: [1850, 2040],
  steppesKehjistan: [2100, 2050],
  steppesKehjistanInland: [2330, 1960],
  hawezarKehjistanBend: [1700, 2180],
  hawezarKehjistan: [1850, 2350],
  hawezarKehjistanSouth: [1950, 2500],
};
const C = CORNER;

const REGIONS = [
  {
    name: "Fractured Peaks",
    terrain: "peaks",
    label: [1400, 1330],
    outline: [C.scosglenPeaksCoast, [1040, 740], [1150, 580], [1300, 540], [1500, 470], [1660, 530], [1840, 620],
      [1920, 840], C.peaksSteppesCoast, C.peaksSteppesBend, C.peaksSteppesHawezar, C.peaksHawezarBend,
      C.scosglenPeaksHawezar, C.scosglenPeaksBend],
    marks: [[1180, 800], [1340, 680], [1650, 740], [1760, 950], [1170, 1260], [1560, 1150], [1480, 580]],
  },
  {
    name: "Scosglen",
    terrain: "forest",
    label: [660, 1170],
    outline: [C.hawezarScosglenCoast, [900, 1870], [760, 1850], [620, 1790], [360, 1700], [330, 1560], [300, 1350],
      [340, 1150], [370, 960], [470, 850], [620, 790], [790, 820], C.scosglenPeaksCoast, C.scosglenPeaksBend,
      C.scosglenPeaksHawezar],
    marks: [[500, 1000], [820, 980], [420, 1400], [880, 1500], [840, 1720], [560, 1700], [640, 880]],
  },
  {
    name: "Dry Steppes",
    terrain: "dunes",
    label: [2170, 1450],
    outline: [C.peaksSteppesCoast, [2150, 1100], [2350, 1200], [2500, 1330], [2620, 1500], [2640, 1700],
      C.steppesKehjistanCoast, C.steppesKehjistanInland, C.steppesKehjistan, C.steppesKehjistanBend,
      C.steppesHawezarKehjistan, C.steppesHawezarBend, C.peaksSteppesHawezar, C.peaksSteppesBend],
    marks: [[2200, 1230], [2450, 1420], [1800, 1560], [2350, 1780], [1760, 1900], [2480, 1640]],
  },
  {
    name: "Kehjistan",
    terrain: "dunes",
    label: [2520, 2480],
    outline: [C.steppesKehjistanCoast, [2740, 2000], [2900, 2150], [2960, 2350], [2860, 2600], [2720, 2800],
      [2500, 2930], [2250, 2880], C.kehjistanHawezarCoast, C.hawezarKehjistanSouth, C.hawezarKehjistan,
      C.hawezarKehjistanBend, C.steppesHawezarKehjistan, C.steppesKehjistanBend, C.steppesKehjistan,
      C.steppesKehjistanInland],
    marks: [[2700, 2150], [2780, 2400], [2050, 2250], [2200, 2650], [2600, 2780]],
  },
  {
    name: "Hawezar",
    terrain: "marsh",
    label: [1380, 2230],
    outline: [C.hawezarScosglenCoast, C.scosglenPeaksHawezar, C.peaksHawezarBend, C.peaksSteppesHawezar,
      C.steppesHawezarBend, C.steppesHawezarKehjistan, C.hawezarKehjistanBend, C.hawezarKehjistan,
      C.hawezarKehjistanSouth, C.kehjistanHawezarCoast, [1920, 2900], [1760, 3080], [1500, 3160], [1240, 3150],
      [1030, 3050], [880, 2880], [820, 2580], [860, 2300], [960, 2050]],
    marks: [[1250, 1650], [1500, 1850], [1100, 2100], [1050, 2750], [1550, 2950], [1750, 2650], [1350, 3030]],
  },
];

export const REGION_NAMES = REGIONS.map((region) => region.name);

// Small glyphs that tell the regions apart, drawn around a point.
const TERRAIN_GLYPHS = {
  peaks: ([x, y]) => `M${x - 60} ${y + 40}L${x} ${y - 45}L${x + 60} ${y + 40}M${x - 18} ${y - 20}L${x} ${y - 5}L${x + 18} ${y - 20}`,
  forest: ([x, y]) => `M${x} ${y - 50}L${x - 38} ${y + 20}L${x + 38} ${y + 20}ZM${x} ${y + 20}V${y + 48}`,
  dunes: ([x, y]) => `M${x - 70} ${y + 15}Q${x - 35} ${y - 25} ${x} ${y + 15}Q${x + 35} ${y - 25} ${x + 70} ${y + 15}`,
  marsh: ([x, y]) => `M${x - 40} ${y + 30}H${x + 40}M${x - 20} ${y + 30}V${y - 20}M${x} ${y + 30}V${y - 40}M${x + 20} ${y + 30}V${y - 15}`,
};

const WAVES = [[560, 600], [2400, 800], [2900, 1500], [480, 2250], [560, 2950], [2350, 3150], [2950, 2950], [1000, 480]];

// The region whose name the text holds (without case); the last one named
// when it holds several, as locations end with their region. Null when none.
export function regionInText(text) {
  const lower = String(text ?? "").toLowerCase();
  let found = null;
  let foundAt = -1;
  for (const name of REGION_NAMES) {
    const at = lower.lastIndexOf(name.toLowerCase());
    if (at > foundAt) {
      found = name;
      foundAt = at;
    }
  }
  return found;
}

// Makes an SVG element with attributes, appended to `parent` when given.
export function svgElement(tag, attributes = {}, parent = null) {
  const element = document.createElementNS(SVG_NS, tag);
  for (const [name, value] of Object.entries(attributes)) {
    element.setAttribute(name, String(value));
  }
  if (parent) {
    parent.appendChild(element);
  }
  return element;
}

function outlinePath(points) {
  return "M" + points.map(([x, y]) => `${x} ${y}`).join("L") + "Z";
}

// Draws the map into an empty <svg>. Region shapes carry data-region with
// their name; markers go into `markerLayer`, above everything else.
export class SanctuaryMap {
  constructor(svg) {
    this.svg = svg;
    this.regionShapes = new Map();
    svg.setAttribute("viewBox", VIEW_BOX);
    svg.setAttribute("preserveAspectRatio", "xMidYMid meet");
    svg.classList.add("sanctuary-map");
    this.drawSea();
    this.drawLand();
    this.highlightLayer = svgElement("g", { class: "map-highlight" }, svg);
    this.labelLayer = svgElement("g", { class: "region-labels" }, svg);
    for (const region of REGIONS) {
      const [x, y] = region.label;
      svgElement("text", { class: "region-label", x, y, "data-label-of": region.name }, this.labelLayer).textContent =
        regionName(region.name);
    }
    this.markerLayer = svgElement("g", { class: "map-markers" }, svg);
  }

  drawSea() {
    const [left, top, width, height] = VIEW_BOX.split(" ").map(Number);
    const glow = svgElement("radialGradient", { id: SEA_GRADIENT }, svgElement("defs", {}, this.svg));
    svgElement("stop", { offset: "0.45", "stop-color": "#1b1613" }, glow);
    svgElement("stop", { offset: "1", "stop-color": "#1b1613", "stop-opacity": "0" }, glow);
    svgElement("rect", { class: "map-sea", x: left, y: top, width, height, fill: `url(#${SEA_GRADIENT})` }, this.svg);
    const waves = WAVES.map(([x, y]) => `M${x - 80} ${y}q40 -30 80 0t80 0`).join("");
    svgElement("path", { class: "map-waves", d: waves }, this.svg);
  }

  drawLand() {
    // Coast first, wide, under every region: only the outer edge shows.
    const coast = svgElement("g", { class: "map-coast" }, this.svg);
    const land = svgElement("g", { class: "map-land" }, this.svg);
    for (const region of REGIONS) {
      const d = outlinePath(region.outline);
      svgElement("path", { d }, coast);
      const shape = svgElement("path", { d, class: `region terrain-${region.terrain}`, "data-region": region.name }, land);
      const title = svgElement("title", {}, shape);
      title.textContent = regionName(region.name);
      this.regionShapes.set(region.name, shape);
      svgElement("path", { class: "terrain-glyphs", d: region.marks.map(TERRAIN_GLYPHS[region.terrain]).join("") }, land);
    }
  }

  // Lights one region up (null: none) and lifts its label. The glowing edge
  // is a copy above all regions, so no neighbour covers it.
  highlight(regionName) {
    for (const [name, shape] of this.regionShapes) {
      shape.classList.toggle("is-highlighted", name === regionName);
    }
    this.highlightLayer.replaceChildren();
    const shape = this.regionShapes.get(regionName);
    if (shape) {
      svgElement("path", { class: "highlight-edge", d: shape.getAttribute("d") }, this.highlightLayer);
    }
    for (const label of this.labelLayer.children) {
      label.classList.toggle("is-highlighted", label.dataset.labelOf === regionName);
    }
  }

  // The centre of a region's label, where an event marker goes.
  labelPoint(regionName) {
    const region = REGIONS.find((each) => each.name === regionName);
    return region ? region.label : null;
  }
}
