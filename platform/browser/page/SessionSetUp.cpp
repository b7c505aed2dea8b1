/*
 * Prepares an engine session by sending it a fixed list of commands and calling back when the last
 * is answered. The private names and the page script built from them are made beforehand and
 * shared by every session set up afterwards. ChooseNames therefore has to run before SetUp, or the
 * script and the binding would lack their names.
 */
#include "page/SessionSetUp.h"

#include <sys/random.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <utility>
#include <vector>

#include "page/PageScript.h"

namespace browser::page {

namespace {

using Commands = std::vector<std::pair<std::string, Json::Value>>;

std::string PrivateName(const std::string& prefix) {
  unsigned char bytes[8] = {};
  if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    return prefix + std::to_string(getpid());
  }
  std::string name = prefix;
  // Each byte gives two digits, high half first, so 0x4f becomes "4f" and eight bytes add 16
  // characters to the prefix.
  for (const unsigned char byte : bytes) {
    constexpr const char* kHex = "0123456789abcdef";
    name += kHex[byte >> 4];
    name += kHex[byte & 0xF];
  }
  return name;
}

void AddFrameCommands(Commands& commands, const std::string& bindingName, const std::string& pageScript) {
  Json::Value binding(Json::objectValue);
  binding["name"] = bindingName;
  commands.emplace_back("Runtime.addBinding", binding);
  Json::Value script(Json::objectValue);
  script["source"] = pageScript;
  // Runs the script in documents that already exist as well, not only in those created later.
  script["runImmediately"] = true;
  commands.emplace_back("Page.addScriptToEvaluateOnNewDocument", script);
  for (const char* domain : {"Page.enable", "Runtime.enable", "Network.enable"}) {
    commands.emplace_back(domain, Json::Value(Json::objectValue));
  }
  // Matches every URL before the request is sent, so each request of the session stays paused
  // until it is answered through the Fetch domain.
  Json::Value pattern(Json::objectValue);
  pattern["urlPattern"] = "*";
  pattern["requestStage"] = "Request";
  Json::Value fetch(Json::objectValue);
  fetch["patterns"].append(pattern);
  commands.emplace_back("Fetch.enable", fetch);
  // A child target starts paused and waits to be told to run, which leaves time to set up its
  // session first. Flattened sessions share the one connection and are told apart by their session
  // id.
  Json::Value autoAttach(Json::objectValue);
  autoAttach["autoAttach"] = true;
  autoAttach["waitForDebuggerOnStart"] = true;
  autoAttach["flatten"] = true;
  commands.emplace_back("Target.setAutoAttach", autoAttach);
}

void AddPageCommands(Commands& commands) {
  Json::Value transparent(Json::objectValue);
  transparent["color"]["r"] = 0;
  transparent["color"]["g"] = 0;
  transparent["color"]["b"] = 0;
  transparent["color"]["a"] = 0;
  // An alpha of 0 lets pages without a background of their own come out transparent in the
  // pictures.
  commands.emplace_back("Emulation.setDefaultBackgroundColorOverride", transparent);
  Json::Value drags(Json::objectValue);
  drags["enabled"] = true;
  commands.emplace_back("Input.setInterceptDrags", drags);
}

}  // namespace

// Both names must be chosen before the script is built, because the script contains them.
void SessionSetUp::ChooseNames() {
  bindingName_ = PrivateName("__ewBinding");
  answerName_ = PrivateName("__ewAnswer");
  BuildScript();
}

void SessionSetUp::SetQueryFunctionNames(const std::string& query, const std::string& cancel) {
  queryFunction_ = query;
  cancelFunction_ = cancel;
  // Before ChooseNames there is no binding name, and the script is left for it to build.
  // Afterwards the script is rebuilt, which reaches only sessions set up from then on.
  if (!bindingName_.empty()) {
    BuildScript();
  }
}

void SessionSetUp::BuildScript() {
  pageScript_ = PageScript::Build(bindingName_, answerName_, queryFunction_, cancelFunction_);
}

void SessionSetUp::SetUp(const std::string& sessionId, bool isPage, std::function<void()> onReady) const {
  Commands commands;
  AddFrameCommands(commands, bindingName_, pageScript_);
  if (isPage) {
    AddPageCommands(commands);
  }
  // The engine answers the domains from different threads, out of order;
  // the session is ready once every one of them answered.
  auto unanswered = std::make_shared<std::atomic<std::size_t>>(commands.size());
  // Every reply handler holds a copy of this pointer, so all of them share one callback, which
  // lives until the last handler is gone.
  auto ready = std::make_shared<std::function<void()>>(std::move(onReady));
  for (const auto& [method, params] : commands) {
    runtime_.Send(method, params, sessionId, [unanswered, ready](const Json::Value&, const std::string&) {
      // The counter held the full number before the first command went out, 9 for a page and 7 for
      // another session, so early answers cannot bring it to zero. The atomic decrement lets
      // exactly one handler see zero.
      if (--*unanswered == 0) {
        (*ready)();
      }
    });
  }
}

}  // namespace browser::page
