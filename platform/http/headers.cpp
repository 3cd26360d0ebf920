#include <algorithm>

#include "platform/http/handler.hpp"
#include "platform/text/ascii.hpp"

namespace vorn::http {

namespace {

// Names of another length never match, and most names looked at are of another length: that
// test comes first, inline, before the folding comparison.
inline bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && text::EqualFoldASCII(a, b);
}

}  // namespace

std::string Headers::get(std::string_view name) const { return std::string(view(name)); }

std::string_view Headers::view(std::string_view name) const {
  for (const auto& [k, v] : fields_) {
    if (sameName(k, name)) return v;
  }
  return {};
}

bool Headers::has(std::string_view name) const {
  return std::any_of(fields_.begin(), fields_.end(), [&](const auto& f) { return sameName(f.first, name); });
}

std::vector<std::string> Headers::values(std::string_view name) const {
  std::vector<std::string> out;
  for (const auto& [k, v] : fields_) {
    if (sameName(k, name)) out.push_back(v);
  }
  return out;
}

// A request or response head has several fields: room for a typical one at once, rather than
// growing (and moving every string) at the second, third and fifth field.
void Headers::reserveRoom() {
  if (fields_.capacity() == 0) fields_.reserve(8);
}

void Headers::set(std::string_view name, std::string value) {
  // The field keeps the position of its first occurrence, so output order stays stable when a
  // handler overrides a value set earlier.
  auto first = std::find_if(fields_.begin(), fields_.end(), [&](const auto& f) { return sameName(f.first, name); });
  if (first == fields_.end()) {
    reserveRoom();
    fields_.emplace_back(std::string(name), std::move(value));
    return;
  }
  first->second = std::move(value);
  fields_.erase(std::remove_if(first + 1, fields_.end(), [&](const auto& f) { return sameName(f.first, name); }),
                fields_.end());
}

void Headers::add(std::string_view name, std::string value) {
  reserveRoom();
  fields_.emplace_back(std::string(name), std::move(value));
}

void Headers::del(std::string_view name) {
  fields_.erase(std::remove_if(fields_.begin(), fields_.end(), [&](const auto& f) { return sameName(f.first, name); }),
                fields_.end());
}

}  // namespace vorn::http
