#include "CefCommandLine.h"

#include <algorithm>

namespace browser {

CefRefPtr<CefCommandLine> CefCommandLine::CreateCommandLine() { return std::make_shared<CefCommandLine>(); }

void CefCommandLine::InitFromString(const CefString& commandLine) {
  std::vector<CefString> words;
  CefString word;
  bool isQuoted = false;
  bool hasWord = false;
  for (const char character : commandLine) {
    if (character == '"') {
      isQuoted = !isQuoted;
      hasWord = true;
    } else if (!isQuoted && (character == ' ' || character == '\t' || character == '\n')) {
      if (hasWord) {
        words.push_back(std::move(word));
        word.clear();
        hasWord = false;
      }
    } else {
      word += character;
      hasWord = true;
    }
  }
  if (hasWord) {
    words.push_back(std::move(word));
  }
  std::vector<const char*> argv;
  for (const CefString& each : words) {
    argv.push_back(each.c_str());
  }
  InitFromArgv(static_cast<int>(argv.size()), argv.data());
}

void CefCommandLine::InitFromArgv(int argc, const char* const* argv) {
  program_.clear();
  switches_.clear();
  arguments_.clear();
  for (int i = 0; i < argc; ++i) {
    const CefString word = argv[i];
    if (i == 0) {
      program_ = word;
    } else if (word.size() > 2 && word.starts_with("--")) {
      const auto equals = word.find('=');
      switches_.emplace_back(word.substr(2, equals == CefString::npos ? CefString::npos : equals - 2),
                             equals == CefString::npos ? CefString() : word.substr(equals + 1));
    } else {
      arguments_.push_back(word);
    }
  }
}

CefString CefCommandLine::SwitchName(const CefString& name) {
  const auto start = name.find_first_not_of('-');
  return start == CefString::npos ? CefString() : name.substr(start);
}

bool CefCommandLine::HasSwitch(const CefString& name) const {
  return std::any_of(switches_.begin(), switches_.end(),
                     [wanted = SwitchName(name)](const auto& entry) { return entry.first == wanted; });
}

CefString CefCommandLine::GetSwitchValue(const CefString& name) const {
  const auto found = std::find_if(switches_.begin(), switches_.end(),
                                  [wanted = SwitchName(name)](const auto& entry) { return entry.first == wanted; });
  return found == switches_.end() ? CefString() : found->second;
}

void CefCommandLine::AppendSwitch(const CefString& name) { switches_.emplace_back(SwitchName(name), CefString()); }

void CefCommandLine::AppendSwitchWithValue(const CefString& name, const CefString& value) {
  switches_.emplace_back(SwitchName(name), value);
}

std::vector<CefString> CefCommandLine::GetArgv() const {
  std::vector<CefString> argv{program_};
  for (const auto& [name, value] : switches_) {
    argv.push_back(value.empty() ? "--" + name : "--" + name + "=" + value);
  }
  argv.insert(argv.end(), arguments_.begin(), arguments_.end());
  return argv;
}

}  // namespace browser
