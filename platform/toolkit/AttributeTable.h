#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace toolkit {

// The attributes one object understands, each with the function that
// applies a value. Objects register theirs in their constructors, so the
// layout loader stays generic and a bad value is refused in one place.
//
//   attributes_.Add("gap", [this](std::string_view value) { return ParseInt(value, gap_); });
//
// A derived class may register a name again; its setter then wins.
class AttributeTable {
 public:
  // Returns false when the value is not acceptable; the object is unchanged then.
  using Setter = std::function<bool(std::string_view value)>;
  enum class Result { kApplied, kRefused, kUnknown };

  void Add(std::string name, Setter setter) { setters_.emplace_back(std::move(name), std::move(setter)); }

  Result Set(std::string_view name, std::string_view value) const {
    for (auto entry = setters_.rbegin(); entry != setters_.rend(); ++entry) {
      if (entry->first == name) {
        return entry->second(value) ? Result::kApplied : Result::kRefused;
      }
    }
    return Result::kUnknown;
  }

 private:
  std::vector<std::pair<std::string, Setter>> setters_;
};

}  // namespace toolkit
