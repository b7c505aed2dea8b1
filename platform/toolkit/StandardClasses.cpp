#include "StandardClasses.h"

#include "ObjectFactory.h"
#include "SWindow.h"

namespace toolkit {

void RegisterStandardClasses(ObjectFactory& factory) {
  factory.RegisterWindowClass<SWindow>();
  RegisterStandardControls(factory);
  RegisterStandardSkins(factory);
}

}  // namespace toolkit
