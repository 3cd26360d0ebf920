/*
 * Checks at compile time which types count as records, then walks two records at run time. The
 * shared repoInfo gives JSON names that differ from its field names, while the local Node contains
 * itself and relies on the default names.
 */
#include "platform/record/record.hpp"

#include "platform/record/testing/records.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using ::vorn::record::testing::repoInfo;

// A recursive record: the description must compile although Kids is of the record's own type.
struct Node {
  int64_t ID = 0;
  std::map<std::string, std::string> Attrs;
  std::vector<Node> Kids;
  std::optional<std::string> Note;
  static constexpr const char* vornName = "Node";
  static constexpr auto vornFields() {
    // No third argument, so F uses each name as the JSON name too.
    return std::make_tuple(vorn::record::F("ID", &Node::ID), vorn::record::F("Attrs", &Node::Attrs),
                           vorn::record::F("Kids", &Node::Kids), vorn::record::F("Note", &Node::Note));
  }
};

// Has a field but neither vornName nor vornFields(), which makes the concept false instead of
// breaking the build.
struct NotARecord {
  int x;
};

static_assert(vorn::record::Record<repoInfo>);
static_assert(vorn::record::Record<Node>);
static_assert(!vorn::record::Record<NotARecord>);
static_assert(!vorn::record::Record<int>);
static_assert(vorn::record::fieldCount<Node>() == 4);

TEST(Record, VisitsFieldsInOrderWithJsonNames) {
  struct Want {
    std::string name, json;
  };
  std::vector<Want> got;
  vorn::record::forEachField<repoInfo>([&](const auto& f) { got.push_back({f.name, f.json}); });
  std::vector<Want> want = {{"FullName", "full_name"},
                            {"Description", "description"},
                            {"Stars", "stargazers_count"}};
  // Stops the test on a size mismatch, because the loop indexes `got` by the length of `want`.
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); i++) {
    EXPECT_EQ(got[i].name, want[i].name) << i;
    EXPECT_EQ(got[i].json, want[i].json) << i;
  }
}

TEST(Record, MembersReachTheValueAndJsonDefaultsToName) {
  Node n;
  // Two kids, so that index 1 exists when the visitor writes to it.
  n.Kids.resize(2);
  std::vector<std::string> jsonNames;
  std::vector<size_t> indexes;
  vorn::record::forEachFieldIndexed<Node>([&](const auto& f, size_t i) {
    jsonNames.push_back(f.json);
    indexes.push_back(i);
    using M = typename std::remove_cvref_t<decltype(f)>::value_type;
    // The lambda is instantiated for each field type, and assigning 7 would not compile for Attrs,
    // for one; `if constexpr` discards the line there.
    if constexpr (std::is_same_v<M, int64_t>) f.get(n) = 7;
    if constexpr (std::is_same_v<M, std::vector<Node>>) f.get(n)[1].ID = 9;
  });
  EXPECT_EQ(jsonNames, (std::vector<std::string>{"ID", "Attrs", "Kids", "Note"}));
  EXPECT_EQ(indexes, (std::vector<size_t>{0, 1, 2, 3}));
  EXPECT_EQ(n.ID, 7);
  EXPECT_EQ(n.Kids[1].ID, 9);
}

}  // namespace
