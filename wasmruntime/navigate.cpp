#include "wasmruntime/navigate.hpp"

#include "route/query.hpp"
#include "wasmruntime/abi.hpp"
#include "wasmruntime/handle.hpp"
#include "wasmruntime/mount.hpp"

namespace vorn::wasmruntime {
namespace {

struct address {
  std::string path, query;
};

address readLocation() {
  return {readString([](char* b, int32_t c) { return js::locationPath(b, c); }),
          readString([](char* b, int32_t c) { return js::locationSearch(b, c); })};
}

address& current() {
  static address a = readLocation();
  return a;
}

}  // namespace

const std::string& CurrentPath() { return current().path; }
const std::string& CurrentQuery() { return current().query; }

void Navigate(const std::string& to) {
  auto [path, query] = route::SplitLink(to);
  address& a = current();
  if (path != a.path || query != a.query) {
    js::pushState(to.data(), static_cast<int32_t>(to.size()));
    // Another page takes focus and is announced; another query of the same page (a tab, a
    // filter) leaves focus on the control that asked for it.
    if (path != a.path) PageChangesAtNextRender();
    a.path = std::string(path);
    a.query = std::string(query);
  }
  RequestRender();
}

void onPopState() {
  address was = current();
  current() = readLocation();
  if (current().path != was.path) PageChangesAtNextRender();
  // Drawn now, not on the next frame: the browser restores the entry's scroll offset right after
  // this event, and on the previous page's height (often a short one) that offset would be cut.
  renderFrame();
}

void SetTitle(const std::string& title) {
  // Asked after every render: the document changes only when the page's title did.
  static std::string shown;
  static bool set = false;
  if (set && title == shown) return;
  set = true;
  shown = title;
  js::setTitle(title.data(), static_cast<int32_t>(title.size()));
}

}  // namespace vorn::wasmruntime
