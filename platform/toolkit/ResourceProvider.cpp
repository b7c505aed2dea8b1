#include "ResourceProvider.h"

#include <pugixml.hpp>

#include <algorithm>
#include <charconv>

namespace toolkit {
namespace {

constexpr std::string_view kIndexPath = "index.xml";
constexpr std::string_view kIndexRoot = "resources";
constexpr char kReferenceSeparator = ':';

std::string LowerAscii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return lower;
}

bool IsDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<int> ParseSize(std::string_view text) {
  int size = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, size);
  if (!IsDigits(text) || error != std::errc() || stop != end) {
    return std::nullopt;
  }
  return size;
}

std::vector<std::string_view> SplitReference(std::string_view reference) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t colon = reference.find(kReferenceSeparator); colon != std::string_view::npos;
       colon = reference.find(kReferenceSeparator, start)) {
    parts.push_back(reference.substr(start, colon - start));
    start = colon + 1;
  }
  parts.push_back(reference.substr(start));
  return parts;
}

std::optional<std::string_view> FindFile(EmbeddedFiles files, std::string_view path) {
  const auto file = std::find_if(files.begin(), files.end(),
                                 [path](const EmbeddedFile& candidate) { return candidate.path == path; });
  if (file == files.end()) {
    return std::nullopt;
  }
  return file->bytes;
}

std::string DescribeEntry(std::string_view type, std::string_view name, std::string_view file) {
  std::string text = "index.xml: <";
  text.append(type).append(" name=\"").append(name).append("\" file=\"").append(file).append("\"/>");
  return text;
}

}  // namespace

std::optional<ResourceReference> ParseReference(std::string_view reference) {
  std::vector<std::string_view> parts = SplitReference(reference);
  if (parts.size() > 3) {
    return std::nullopt;
  }
  ResourceReference parsed;
  if (parts.size() == 3 || (parts.size() == 2 && IsDigits(parts[1]))) {
    const std::optional<int> size = ParseSize(parts.back());
    if (!size) {
      return std::nullopt;
    }
    parsed.size = *size;
    parts.pop_back();
  }
  if (parts.size() == 2) {
    if (parts.front().empty()) {
      return std::nullopt;
    }
    parsed.type = parts.front();
  }
  if (parts.back().empty()) {
    return std::nullopt;
  }
  parsed.name = parts.back();
  return parsed;
}

bool ResourceProvider::Init(EmbeddedFiles files) {
  resources_.clear();
  problems_.clear();
  const std::optional<std::string_view> index = FindFile(files, kIndexPath);
  if (!index) {
    problems_.push_back("index.xml is not among the embedded files");
    return false;
  }
  pugi::xml_document document;
  const pugi::xml_parse_result parsed = document.load_buffer(index->data(), index->size());
  if (!parsed) {
    problems_.push_back("index.xml does not parse: " + std::string(parsed.description()) + " at byte " +
                        std::to_string(parsed.offset));
    return false;
  }
  const pugi::xml_node root = document.document_element();
  if (root.name() != kIndexRoot) {
    problems_.push_back("index.xml: the root is <" + std::string(root.name()) + ">, not <resources>");
    return false;
  }
  for (const pugi::xml_node entry : root.children()) {
    if (entry.type() == pugi::node_element) {
      AddEntry(entry.name(), entry.attribute("name").value(), entry.attribute("file").value(), files);
    }
  }
  return true;
}

void ResourceProvider::AddEntry(std::string_view type, std::string_view name, std::string_view file,
                                EmbeddedFiles files) {
  if (name.empty() || file.empty()) {
    problems_.push_back(DescribeEntry(type, name, file) + " needs a name and a file");
    return;
  }
  const std::optional<std::string_view> bytes = FindFile(files, file);
  if (!bytes) {
    problems_.push_back(DescribeEntry(type, name, file) + " names a file that is not embedded");
    return;
  }
  if (!resources_.try_emplace({LowerAscii(type), LowerAscii(name)}, *bytes).second) {
    problems_.push_back(DescribeEntry(type, name, file) + " repeats an earlier " + std::string(type) +
                        "; the first one stays");
  }
}

std::optional<std::string_view> ResourceProvider::Find(std::string_view type, std::string_view name) const {
  const auto resource = resources_.find({LowerAscii(type), LowerAscii(name)});
  if (resource == resources_.end()) {
    return std::nullopt;
  }
  return resource->second;
}

std::optional<std::string_view> ResourceProvider::Find(std::string_view reference) const {
  const std::optional<ResourceReference> parsed = ParseReference(reference);
  if (!parsed || parsed->type.empty()) {
    return std::nullopt;
  }
  return Find(parsed->type, parsed->name);
}

bool ResourceProvider::Has(std::string_view type, std::string_view name) const {
  return Find(type, name).has_value();
}

}  // namespace toolkit
