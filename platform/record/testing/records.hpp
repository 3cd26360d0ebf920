// Records that tests in several packages encode, decode and restore: the shapes of the example
// application's quotes, repository info, server-component wire nodes and click points, kept
// here so that each package's tests stay free of the application and of rsc. The JSON names of
// repoInfo are GitHub's.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "platform/record/record.hpp"

namespace vorn::record::testing {

struct Quote {
  std::string Author;
  std::string Text;
  bool operator==(const Quote&) const = default;
  static constexpr const char* vornName = "Quote";
  static constexpr auto vornFields() { return std::make_tuple(F("Author", &Quote::Author), F("Text", &Quote::Text)); }
};

struct repoInfo {
  std::string FullName;
  std::string Description;
  int64_t Stars = 0;
  bool operator==(const repoInfo&) const = default;
  static constexpr const char* vornName = "repoInfo";
  static constexpr auto vornFields() {
    return std::make_tuple(F("FullName", &repoInfo::FullName, "full_name"),
                           F("Description", &repoInfo::Description, "description"),
                           F("Stars", &repoInfo::Stars, "stargazers_count"));
  }
};

// A server-component tree node as it travels in gob: recursive through Kids.
struct SNode {
  int64_t ID = 0;
  std::string Tag, Text, HTML;
  std::map<std::string, std::string> Attrs;
  std::vector<std::string> Events;
  std::vector<SNode> Kids;
  bool operator==(const SNode&) const = default;
  static constexpr const char* vornName = "SNode";
  static constexpr auto vornFields() {
    return std::make_tuple(F("ID", &SNode::ID), F("Tag", &SNode::Tag), F("Text", &SNode::Text), F("HTML", &SNode::HTML),
                           F("Attrs", &SNode::Attrs), F("Events", &SNode::Events), F("Kids", &SNode::Kids));
  }
};

struct clickPoint {
  int64_t T = 0;
  int64_t V = 0;
  bool operator==(const clickPoint&) const = default;
  static constexpr const char* vornName = "clickPoint";
  static constexpr auto vornFields() { return std::make_tuple(F("T", &clickPoint::T), F("V", &clickPoint::V)); }
};

}  // namespace vorn::record::testing
