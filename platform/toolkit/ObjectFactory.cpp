#include "ObjectFactory.h"

#include "ISkinObj.h"
#include "SWindow.h"

namespace toolkit {

std::unique_ptr<SWindow> ObjectFactory::CreateWindowByName(std::string_view tag) const {
  const auto found = windows_.find(tag);
  return found == windows_.end() ? nullptr : found->second();
}

std::unique_ptr<ISkinObj> ObjectFactory::CreateSkinByName(std::string_view tag) const {
  const auto found = skins_.find(tag);
  return found == skins_.end() ? nullptr : found->second();
}

}  // namespace toolkit
