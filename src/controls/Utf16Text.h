#pragma once

#include <string>
#include <string_view>

namespace emberwatch {

// Wide text (UTF-32 here) as the UTF-16 the runtime's key and input-method
// events carry. The desktop layer's conversions have no UTF-16 form.
std::u16string ToUtf16(std::wstring_view text);

}  // namespace emberwatch
