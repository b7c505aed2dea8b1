#include <memory>
#include <string>

#include "ObjectFactory.h"
#include "SSkinGroup.h"
#include "SSkinImgFrame.h"
#include "SSkinImgList.h"
#include "StandardClasses.h"

namespace toolkit {

namespace {

template <typename Skin>
void RegisterSkin(ObjectFactory& factory) {
  factory.RegisterSkinClass(std::string(Skin::kClassName), [] { return std::make_unique<Skin>(); });
}

}  // namespace

void RegisterStandardSkins(ObjectFactory& factory) {
  RegisterSkin<SSkinImgList>(factory);
  RegisterSkin<SSkinImgFrame>(factory);
  RegisterSkin<SSkinGroup>(factory);
}

}  // namespace toolkit
