// The data page: the quotes from our own server (gob) and one repository's metadata from a
// public code-hosting API (JSON), each in a card that shows a loader, an error or the data.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "cmd/examples/pellix/app/deps.hpp"
#include "cmd/examples/pellix/app/quotes.hpp"
#include "platform/record/record.hpp"
#include "webui/webui.hpp"

namespace app {

// The part of the repository metadata the page shows, read from JSON by these member names;
// other members are ignored and missing ones leave the zero value.
struct repoInfo {
  std::string FullName;     // "full_name"
  std::string Description;  // "description"
  int64_t Stars = 0;        // "stargazers_count"

  static constexpr const char* vornName = "repoInfo";
  static constexpr auto vornFields() {
    return std::make_tuple(vorn::record::F("FullName", &repoInfo::FullName, "full_name"),
                           vorn::record::F("Description", &repoInfo::Description, "description"),
                           vorn::record::F("Stars", &repoInfo::Stars, "stargazers_count"));
  }
  friend bool operator==(const repoInfo&, const repoInfo&) = default;
};

// Where the repository metadata comes from.
inline constexpr const char* kRepoURL = "https://api.github.com/repos/golang/go";

// The page of "/data". Makes six signals, in this order: the quotes, whether they are loading,
// their error text, the repository record, whether it is loading, its error text. Its first
// draw starts both fetches; later draws only read the signals.
PageRender DataPage(Deps d);

// The quotes card's body: the error alert when `failed` is set, else the loader while
// `loading`, else one bordered card per quote in a two-column grid.
vorn::vdom::Node quotesBody(bool loading, const std::string& failed, const std::vector<Quote>& quotes);

// The repository card's body: error alert, loader, or name, star badge and description.
vorn::vdom::Node repoBody(bool loading, const std::string& failed, const repoInfo& r);

// A div with class `cls` holding `children` in order.
vorn::vdom::Node row(std::string_view cls, vorn::webui::Nodes children);

}  // namespace app
