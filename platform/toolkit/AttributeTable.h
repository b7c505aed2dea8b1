#pragma once

#include <algorithm>
#include <cctype>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace toolkit {

// The attributes one object understands, each with the function that
// applies a value and, for attributes that can be read back, the function
// that reads it. Objects register theirs in their constructors, so the
// layout loader stays generic and a bad value is refused in one place.
//
//   attributes_.Add("gap", [this](std::string_view value) { return ParseInt(value, gap_); });
//   attributes_.Add("NetHookRequest", setter, getter, AttributeTable::NameMatch::kIgnoreCase);
//
// A derived class may register a name again; its setter then wins.
class AttributeTable {
 public:
  // Returns false when the value is not acceptable; the object is unchanged then.
  using Setter = std::function<bool(std::string_view value)>;
  using Getter = std::function<std::string()>;
  enum class Result { kApplied, kRefused, kUnknown };
  enum class NameMatch { kExact, kIgnoreCase };

  void Add(std::string name, Setter setter, Getter getter = {}, NameMatch match = NameMatch::kExact) {
    entries_.push_back({std::move(name), std::move(setter), std::move(getter), match});
  }

  Result Set(std::string_view name, std::string_view value) const {
    const Entry* entry = Find(name);
    if (entry == nullptr) {
      return Result::kUnknown;
    }
    return entry->setter(value) ? Result::kApplied : Result::kRefused;
  }

  // The attribute's current value; none when it is unknown or cannot be read back.
  std::optional<std::string> Get(std::string_view name) const {
    const Entry* entry = Find(name);
    if (entry == nullptr || !entry->getter) {
      return std::nullopt;
    }
    return entry->getter();
  }

 private:
  struct Entry {
    std::string name;
    Setter setter;
    Getter getter;
    NameMatch match;
  };

  static bool SameIgnoringCase(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
      return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
  }

  const Entry* Find(std::string_view name) const {
    for (auto entry = entries_.rbegin(); entry != entries_.rend(); ++entry) {
      const bool matches =
          entry->match == NameMatch::kExact ? entry->name == name : SameIgnoringCase(entry->name, name);
      if (matches) {
        return &*entry;
      }
    }
    return nullptr;
  }

  std::vector<Entry> entries_;
};

}  // namespace toolkit
