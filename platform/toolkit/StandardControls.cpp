#include "ObjectFactory.h"
#include "SAnimateImgWnd.h"
#include "SCaption.h"
#include "SCheckBox.h"
#include "SImageButton.h"
#include "SImageWnd.h"
#include "SProgress.h"
#include "SSliderBar.h"
#include "SStatic.h"
#include "StandardClasses.h"

namespace toolkit {

void RegisterStandardControls(ObjectFactory& factory) {
  factory.RegisterWindowClass<SStatic>();
  factory.RegisterWindowClass<SImageWnd>();
  factory.RegisterWindowClass<SImageButton>();
  factory.RegisterWindowClass<SButton>();
  factory.RegisterWindowClass<SCheckBox>();
  factory.RegisterWindowClass<SProgress>();
  factory.RegisterWindowClass<SSliderBar>();
  factory.RegisterWindowClass<SAnimateImgWnd>();
  factory.RegisterWindowClass<SCaption>();
}

}  // namespace toolkit
