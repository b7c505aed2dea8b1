/*
 * Composes the JavaScript that runs inside pages: Build fills a fixed template with the names in
 * use, and Answer writes the short expression that later calls the function this template
 * installed. The two meet only through the answer name, so both must be given the same one. A
 * query's callbacks stay in the document under a numeric id; the id travels out with the query and
 * comes back in Answer's expression, which picks the callbacks up again. Nothing is kept on the
 * C++ side, and whatever is put into script text as a string passes through Quote first.
 */
#include "page/PageScript.h"

#include <json/value.h>
#include <json/writer.h>

namespace browser::page {

namespace {

// The binding is captured before its global is deleted, so later code reaches it only through
// send. The early return keeps a second run in the same document from installing anything twice. A
// message is the id, a colon and JSON: query 3 starts with "3:", a cursor report with "0:". An
// entry leaves the pending map before its callback runs, so a second answer or a late cancel of
// that id does nothing. Composition ranges count from the caret position saved at
// compositionstart: start 5 with three characters composed reports from 5 to 8. Markers stand
// unquoted, because Quote brings the quotation marks.
constexpr const char* kTemplate = R"JS((() => {
  const bindingName = $BINDING, answerName = $ANSWER;
  const binding = globalThis[bindingName];
  if (typeof binding !== 'function' || Object.prototype.hasOwnProperty.call(globalThis, answerName)) {
    return;
  }
  try { delete globalThis[bindingName]; } catch (e) {}
  // The query's id goes ahead of the JSON text, so a page that replaced
  // JSON.stringify still hears about its query's failure.
  const send = (message, id = 0) => binding(id + ':' + JSON.stringify(message));
  const pending = new Map();
  let nextId = 1;
  const hidden = (name, value) =>
    Object.defineProperty(globalThis, name, {value, writable: false, enumerable: false, configurable: false});
  hidden($QUERY, function (options) {
    if (!options || typeof options !== 'object') {
      throw new TypeError('a query needs an object');
    }
    const id = nextId++;
    pending.set(id, {onSuccess: options.onSuccess, onFailure: options.onFailure});
    send({type: 'query', request: String(options.request ?? ''), persistent: !!options.persistent}, id);
    return id;
  });
  hidden($CANCEL, function (id) {
    if (pending.delete(id)) {
      send({type: 'cancel'}, id);
    }
  });
  hidden(answerName, function (id, success, code, text) {
    const entry = pending.get(id);
    if (!entry) {
      return;
    }
    pending.delete(id);
    if (success && typeof entry.onSuccess === 'function') {
      entry.onSuccess(text);
    } else if (!success && typeof entry.onFailure === 'function') {
      entry.onFailure(code, text);
    }
  });
  let lastCursor = '';
  addEventListener('mousemove', (event) => {
    const cursor = event.target instanceof Element ? getComputedStyle(event.target).cursor : 'auto';
    if (cursor !== lastCursor) {
      lastCursor = cursor;
      send({type: 'cursor', cursor});
    }
  }, true);
  // Where the characters being composed are, for the input method's
  // candidate window: measured on a copy of the field's text for inputs and
  // text areas, on the document's own text elsewhere. Top document only.
  let compositionStart = -1;
  const mirrorProperties = ['boxSizing', 'width', 'height', 'fontFamily', 'fontSize', 'fontWeight', 'fontStyle',
    'letterSpacing', 'wordSpacing', 'textTransform', 'textIndent', 'lineHeight', 'paddingTop', 'paddingRight',
    'paddingBottom', 'paddingLeft', 'borderTopWidth', 'borderRightWidth', 'borderBottomWidth', 'borderLeftWidth',
    'borderStyle', 'tabSize'];
  const fieldCharacterRects = (field, from, to) => {
    const style = getComputedStyle(field);
    const mirror = document.createElement('div');
    for (const property of mirrorProperties) {
      mirror.style[property] = style[property];
    }
    Object.assign(mirror.style, {position: 'absolute', visibility: 'hidden', left: '0', top: '0', overflow: 'hidden',
      whiteSpace: field instanceof HTMLTextAreaElement ? 'pre-wrap' : 'pre'});
    mirror.textContent = field.value.slice(0, from);
    const marks = [];
    for (const character of field.value.slice(from, to)) {
      const mark = document.createElement('span');
      mark.textContent = character;
      mirror.appendChild(mark);
      marks.push(mark);
    }
    document.documentElement.appendChild(mirror);
    const box = field.getBoundingClientRect();
    const rects = marks.map((mark) => ({x: box.left + mark.offsetLeft - field.scrollLeft,
      y: box.top + mark.offsetTop - field.scrollTop, width: mark.offsetWidth, height: mark.offsetHeight}));
    mirror.remove();
    return rects;
  };
  const textCharacterRects = (length) => {
    const selection = getSelection();
    const node = selection.focusNode;
    if (!node || node.nodeType !== Node.TEXT_NODE || selection.focusOffset < length) {
      return [];
    }
    const range = document.createRange();
    const rects = [];
    for (let at = selection.focusOffset - length; at < selection.focusOffset; ++at) {
      range.setStart(node, at);
      range.setEnd(node, at + 1);
      const rect = range.getBoundingClientRect();
      rects.push({x: rect.left, y: rect.top, width: rect.width, height: rect.height});
    }
    return rects;
  };
  const reportComposition = (length) => {
    const field = document.activeElement;
    const isField = field instanceof HTMLInputElement || field instanceof HTMLTextAreaElement;
    const from = isField ? compositionStart : 0;
    const rects = isField ? fieldCharacterRects(field, from, from + length) : textCharacterRects(length);
    send({type: 'composition', from, to: from + length, rects});
  };
  if (window === top) {
    addEventListener('compositionstart', () => {
      const field = document.activeElement;
      compositionStart = field && 'selectionStart' in field && field.selectionStart !== null ? field.selectionStart : 0;
    }, true);
    addEventListener('input', (event) => {
      if (event.isComposing && typeof event.data === 'string') {
        reportComposition(event.data.length);
      }
    }, true);
  }
  // The engine tells that a window was asked for, not by which frame: each
  // frame names the address it is about to open, so the program knows the
  // opener's origin. A frame that goes around this names nothing and gets
  // nothing opened.
  const URLOf = URL;
  const absolute = (url) => {
    try { return new URLOf(String(url ?? ''), document.baseURI).href; } catch (e) { return ''; }
  };
  const windowOpen = window.open;
  window.open = function (url, ...rest) {
    send({type: 'opening', url: absolute(url)});
    return windowOpen.call(this, url, ...rest);
  };
  addEventListener('click', (event) => {
    const link = event.target instanceof Element ? event.target.closest('a[href][target], area[href][target]') : null;
    if (link && !['', '_self', '_top', '_parent'].includes(link.target.toLowerCase())) {
      send({type: 'opening', url: link.href});
    }
  }, true);
  const openInNewTab = (event, disposition) => {
    const link = event.target instanceof Element ? event.target.closest('a[href], area[href]') : null;
    if (!link) {
      return;
    }
    event.preventDefault();
    event.stopImmediatePropagation();
    send({type: 'open', url: link.href, disposition});
  };
  addEventListener('auxclick', (event) => {
    if (event.button === 1) {
      openInNewTab(event, event.shiftKey ? 'foreground' : 'background');
    }
  }, true);
  addEventListener('click', (event) => {
    if (event.button === 0 && (event.ctrlKey || event.metaKey || event.shiftKey)) {
      openInNewTab(event, event.shiftKey ? 'foreground' : 'background');
    }
  }, true);
})();)JS";

// Replaces each occurrence from left to right. The search resumes behind the inserted value, so a
// value that contains the marker is not expanded again: a 10-character value put in at 100
// continues at 110. The marker must not be empty, or the loop would never end.
void ReplaceAll(std::string& text, const std::string& marker, const std::string& value) {
  for (std::size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + value.size())) {
    text.replace(at, marker.size(), value);
  }
}

}  // namespace

std::string PageScript::Quote(const std::string& text) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  builder["emitUTF8"] = true;
  return Json::writeString(builder, Json::Value(text));
}

std::string PageScript::Build(const std::string& bindingName, const std::string& answerName,
                              const std::string& queryFunction, const std::string& cancelFunction) {
  std::string script = kTemplate;
  // Each pass also scans the names put in by earlier passes, so a name must not contain a marker
  // that is replaced later, such as $CANCEL.
  ReplaceAll(script, "$BINDING", Quote(bindingName));
  ReplaceAll(script, "$ANSWER", Quote(answerName));
  ReplaceAll(script, "$QUERY", Quote(queryFunction));
  ReplaceAll(script, "$CANCEL", Quote(cancelFunction));
  return script;
}

// For id 3, a failure with code 400 and the text "bad query", the call inside reads answer(3,
// false, 400, "bad query"). The type check makes the expression do nothing in a context where the
// page script did not install its function. The surrounding arrow function keeps the constant
// local, so repeated evaluations in one context do not clash over its name.
std::string PageScript::Answer(const std::string& answerName, std::int64_t id, bool isSuccess, int errorCode,
                               const std::string& text) {
  return "(() => { const answer = globalThis[" + Quote(answerName) + "]; if (typeof answer === 'function') answer(" +
         std::to_string(id) + ", " + (isSuccess ? "true" : "false") + ", " + std::to_string(errorCode) + ", " +
         Quote(text) + "); })()";
}

}  // namespace browser::page
