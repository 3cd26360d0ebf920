#include "rsc/registry.hpp"

#include <map>
#include <utility>

namespace vorn::rsc {
namespace {

// Constructed on first use: Register may be called before any other static of this file.
std::map<std::string, Factory>& registry() {
  static std::map<std::string, Factory> table;
  return table;
}

}  // namespace

void Register(const std::string& name, Factory factory) { registry()[name] = std::move(factory); }

Factory lookup(const std::string& name) {
  const auto& table = registry();
  auto it = table.find(name);
  return it == table.end() ? Factory() : it->second;
}

}  // namespace vorn::rsc
