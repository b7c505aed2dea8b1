// The pages' texts in the program's language. Emberwatch starts its engine
// in the language its own interface shows, which pages read as
// navigator.language: English texts for English, else Chinese, the
// program's own language. Only what the player reads changes: element ids,
// data attributes, region keys and everything sent to the program stay the
// same in every language.

const CHINESE = "zh-CN";
const ENGLISH = "en";

const TEXTS = {
  [CHINESE]: {
    helltide: "地狱狂潮",
    legion: "军团事件",
    worldBoss: "世界BOSS",
    underWay: "进行中",
    announced: "已公布",
    closed: "未开启",
    waitingForData: "等待数据",
    endsIn: "距结束",
    startsIn: "距开始",
    location: "地点",
    notLive: "非实时",
    stale: "数据可能已过时",
    staleWithCode: "数据可能已过时（HTTP\u00A0{code}）", // the code never starts a line of its own
    outsideProgram: "请在 Emberwatch 中打开此页面以查看实时数据。",
    sanctuaryMap: "庇护之地地图",
    altarsTitle: "莉莉丝祭坛",
    altarsMap: "庇护之地地图，标有莉莉丝祭坛",
    foundTotal: "已找到 {found} / {total}",
    found: "已找到",
    notFoundYet: "尚未找到",
    altarNamed: "祭坛 {id}",
    elsewhere: "其他地区",
    altarHint: "指向祭坛可查看奖励；点击标记为已找到，再次点击取消。Emberwatch 会保存你的标记。",
    saveFailed: "你的标记未能保存。",
    noAltars: "Emberwatch 还没有祭坛位置，每次悬浮窗启动时都会获取。",
  },
  [ENGLISH]: {
    helltide: "Helltide",
    legion: "Legion",
    worldBoss: "World Boss",
    underWay: "Under way",
    announced: "Announced",
    closed: "Closed",
    waitingForData: "Waiting for data",
    endsIn: "Ends in",
    startsIn: "Starts in",
    location: "Location",
    notLive: "Not live",
    stale: "Data may be stale",
    staleWithCode: "Data may be stale (HTTP {code})",
    outsideProgram: "Open this page from Emberwatch to see live data.",
    sanctuaryMap: "Map of Sanctuary",
    altarsTitle: "Altars of Lilith",
    altarsMap: "Map of Sanctuary with the Altars of Lilith",
    foundTotal: "{found} of {total} found",
    found: "Found",
    notFoundYet: "Not found yet",
    altarNamed: "Altar {id}",
    elsewhere: "Elsewhere",
    altarHint: "Point at an altar to see its reward; click it to mark it found, and again to clear it. " +
      "Emberwatch keeps your marks.",
    saveFailed: "Your marks could not be saved.",
    noAltars: "Emberwatch has no altar positions yet. It fetches them each time the overlay starts.",
  },
};

// The regions' usual names, by the game's English name, which stays the
// region's key everywhere.
const REGION_TRANSLATIONS = {
  [CHINESE]: {
    "Fractured Peaks": "碎裂峰",
    "Scosglen": "斯科斯格伦",
    "Dry Steppes": "干燥平原",
    "Kehjistan": "克赫杰斯坦",
    "Hawezar": "哈维扎尔",
  },
  [ENGLISH]: {},
};

function languageOf(tag) {
  return String(tag ?? "").toLowerCase().startsWith("en") ? ENGLISH : CHINESE;
}

// The BCP 47 tag of the language the pages show.
export const LANGUAGE = languageOf(navigator.language);

// The text named `key` with each {name} replaced by values[name]; the key
// itself when no text has that name.
export function text(key, values = {}) {
  const template = TEXTS[LANGUAGE][key] ?? key;
  return template.replace(/\{(\w+)\}/g, (whole, name) => (Object.hasOwn(values, name) ? String(values[name]) : whole));
}

// A region's name as the player reads it; names we do not know show as given.
export function regionName(region) {
  return REGION_TRANSLATIONS[LANGUAGE][region] ?? region;
}

// Gives the document its language and fills the texts its markup names:
// data-text the element's text, data-text-label its aria-label.
export function translateDocument() {
  document.documentElement.lang = LANGUAGE;
  for (const element of document.querySelectorAll("[data-text]")) {
    element.textContent = text(element.dataset.text);
  }
  for (const element of document.querySelectorAll("[data-text-label]")) {
    element.setAttribute("aria-label", text(element.dataset.textLabel));
  }
}
