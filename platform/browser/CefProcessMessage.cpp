#include "CefProcessMessage.h"

namespace cef {

CefRefPtr<CefProcessMessage> CefProcessMessage::Create(const CefString& name) {
  return std::make_shared<CefProcessMessage>(name);
}

}  // namespace cef
