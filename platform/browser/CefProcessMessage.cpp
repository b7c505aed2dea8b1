#include "CefProcessMessage.h"

namespace browser {

CefRefPtr<CefProcessMessage> CefProcessMessage::Create(const CefString& name) {
  return std::make_shared<CefProcessMessage>(name);
}

}  // namespace browser
