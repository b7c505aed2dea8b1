#include "SStatic.h"

namespace toolkit {

os::SIZE SStatic::MeasureContent() {
  return MeasureText();
}

}  // namespace toolkit
