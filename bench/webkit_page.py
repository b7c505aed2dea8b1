#!/usr/bin/env python3
# The anchor of emberwatch_event_page_bench: a WebKitGTK window of the
# dialog's size showing one address, with a stand-in for the program's page
# bridge ("cefQuery") that answers "GetDiabloIVData" with the given event
# document and every other request with nothing.
#   webkit_page.py URL DOCUMENT
import json
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("WebKit2", "4.1")
from gi.repository import Gtk, WebKit2  # noqa: E402

BRIDGE = """
(() => {
  const pending = new Map();
  let nextId = 1;
  window.cefQuery = (options) => {
    const id = nextId++;
    pending.set(id, options);
    window.webkit.messageHandlers.bridge.postMessage(JSON.stringify({id, request: String(options.request)}));
    return id;
  };
  window.cefQueryCancel = (id) => pending.delete(id);
  window.__answerQuery = (id, text) => {
    const options = pending.get(id);
    pending.delete(id);
    if (options && typeof options.onSuccess === 'function') options.onSuccess(text);
  };
})();
"""


def main():
    url, document = sys.argv[1], sys.argv[2]
    content = WebKit2.UserContentManager()
    content.register_script_message_handler("bridge")
    content.add_script(WebKit2.UserScript(BRIDGE, WebKit2.UserContentInjectedFrames.ALL_FRAMES,
                                          WebKit2.UserScriptInjectionTime.START, None, None))
    view = WebKit2.WebView.new_with_user_content_manager(content)

    def on_query(_, result):
        query = json.loads(result.get_js_value().to_string())
        answer = document if query["request"] == "GetDiabloIVData" else ""
        view.run_javascript("window.__answerQuery(%d, %s)" % (query["id"], json.dumps(answer)), None, None, None)

    content.connect("script-message-received::bridge", on_query)
    window = Gtk.Window(title="anchor")
    window.set_default_size(288, 274)
    window.add(view)
    window.connect("destroy", Gtk.main_quit)
    window.show_all()
    view.load_uri(url)
    Gtk.main()


if __name__ == "__main__":
    main()
