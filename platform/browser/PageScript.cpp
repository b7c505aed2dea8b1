#include "PageScript.h"

#include <json/value.h>
#include <json/writer.h>

namespace cef {

namespace {

constexpr const char* kTemplate = R"JS((() => {
  const bindingName = $BINDING, answerName = $ANSWER;
  const binding = globalThis[bindingName];
  if (typeof binding !== 'function' || Object.prototype.hasOwnProperty.call(globalThis, answerName)) {
    return;
  }
  try { delete globalThis[bindingName]; } catch (e) {}
  const send = (message) => binding(JSON.stringify(message));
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
    send({type: 'query', id, request: String(options.request ?? ''), persistent: !!options.persistent});
    return id;
  });
  hidden($CANCEL, function (id) {
    if (pending.delete(id)) {
      send({type: 'cancel', id});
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
  ReplaceAll(script, "$BINDING", Quote(bindingName));
  ReplaceAll(script, "$ANSWER", Quote(answerName));
  ReplaceAll(script, "$QUERY", Quote(queryFunction));
  ReplaceAll(script, "$CANCEL", Quote(cancelFunction));
  return script;
}

std::string PageScript::Answer(const std::string& answerName, std::int64_t id, bool isSuccess, int errorCode,
                               const std::string& text) {
  return "(() => { const answer = globalThis[" + Quote(answerName) + "]; if (typeof answer === 'function') answer(" +
         std::to_string(id) + ", " + (isSuccess ? "true" : "false") + ", " + std::to_string(errorCode) + ", " +
         Quote(text) + "); })()";
}

}  // namespace cef
