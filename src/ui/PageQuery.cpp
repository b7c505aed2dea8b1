#include "PageQuery.h"

#include "Config.h"
#include "DiabloIVDataManager.h"
#include "EventCefQuery.h"
#include "TextConversion.h"

namespace ui {

namespace {

constexpr int kForbidden = 403;
// Marks longer than the settings keep them: nothing is stored, nothing cut.
constexpr int kMarksTooLarge = 413;
// The altar download got no answer from its server.
constexpr int kNoAltarData = 504;
// The settings file did not take the marks.
constexpr int kNotStored = 507;

// "scheme://host[:port]" as a page engine spells an origin: the host in
// lower case, the scheme's default port left out.
std::string OriginOf(std::string_view scheme, std::string_view host, std::string_view defaultPort) {
  std::string name = os::AsciiLower(std::string(host));
  const std::string portSuffix = ":" + std::string(defaultPort);
  if (name.size() > portSuffix.size() && name.ends_with(portSuffix)) {
    name.resize(name.size() - portSuffix.size());
  }
  return std::string(scheme) + "://" + name;
}

// `text` without every occurrence of `prefix`.
std::wstring WithoutEvery(std::wstring text, std::wstring_view prefix) {
  for (std::size_t at = text.find(prefix); at != std::wstring::npos; at = text.find(prefix, at)) {
    text.erase(at, prefix.size());
  }
  return text;
}

// Through the narrow text, as every text the pages hand the program; the
// page hears whether its marks were kept.
int StoreMarks(data::DiabloIVDataManager& manager, const std::wstring& marks) {
  const std::string narrow = os::WideToAnsi(marks);
  if (narrow.size() > data::SettingsStore::kMaxUserPositionBytes) {
    return kMarksTooLarge;
  }
  return manager.SetUserPositionData(os::AnsiToWide(narrow)) ? 0 : kNotStored;
}

void Answer(controls::EventCefQuery& query) {
  data::DiabloIVDataManager& manager = data::DiabloIVDataManager::GetInstance();
  const std::wstring& request = query.query;
  if (request == L"GetDiabloIVData") {
    query.response = manager.GetEventDataJson();
    query.errorCode = manager.GetLastFetchStatus();
  } else if (request.starts_with(L"SendDiabloIVReport")) {
    manager.ReportPageEvent(os::WideToAnsi(WithoutEvery(request, L"SendDiabloIVReport:")));
  } else if (request == L"getDiabloIVLilisiData") {
    // Answered when the download is over, never by waiting for it here.
    manager.WhenPositionTextReady([answer = query.Defer()](const std::wstring& text, bool isAnswered) {
      answer(text, isAnswered ? 0 : kNoAltarData);
    });
  } else if (request == L"getDiabloIVLilisiCoordinate") {
    query.response = manager.GetUserPositionData();
  } else if (request.starts_with(L"setDiabloIVLilisiCoordinate")) {
    query.errorCode = StoreMarks(manager, WithoutEvery(request, L"setDiabloIVLilisiCoordinate:"));
  }
}


}  // namespace

bool IsBridgeOrigin(std::string_view origin) {
  const std::string asked = os::AsciiLower(std::string(origin));
  return asked == OriginOf("http", config::EventPageHost(), "80") ||
         asked == OriginOf("https", config::AltarPageHost(), "443");
}

bool OnPageQuery(toolkit::EventArgs& event) {
  auto* query = dynamic_cast<controls::EventCefQuery*>(&event);
  if (query == nullptr) {
    return false;
  }
  if (!IsBridgeOrigin(query->origin)) {
    query->errorCode = kForbidden;
    query->response.reset();
    return true;
  }
  Answer(*query);
  return true;
}

}  // namespace ui
