#include "wasmdevserver/root_handler.hpp"

#include <sys/stat.h>

#include <string_view>
#include <utility>

#include "platform/http/file_server.hpp"
#include "platform/path/path.hpp"

namespace vorn::wasmdevserver {

namespace {

bool endsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// Follows symbolic links, as serving the file will. A name with a NUL byte cannot name a file
// (and would be cut short by the system call), so it is a failed query like any other.
bool isServableFile(const std::string& filePath) {
  if (filePath.find('\0') != std::string::npos) return false;
  struct stat st;
  if (stat(filePath.c_str(), &st) != 0) return false;
  return !S_ISDIR(st.st_mode);
}

}  // namespace

std::string insertBeforeBody(std::string page, const std::string& tag) {
  if (tag.empty()) return page;
  size_t at = page.find("</body>");
  if (at == std::string::npos) return page;
  page.insert(at, tag + "\n");
  return page;
}

vorn::http::Handler rootHandler(Config cfg) {
  std::string tag = cfg.Watch ? liveReloadTag : "";
  return [cfg = std::move(cfg), tag = std::move(tag)](vorn::http::ResponseWriter& w,
                                                      const vorn::http::Request& r) {
    w.header().set("Cache-Control", "no-store");

    // Cleaning a rooted path never climbs above "/", so the joined file path stays inside
    // the web root whatever the request says.
    std::string clean = vorn::path::Clean("/" + r.path);
    std::string filePath = vorn::path::Join(cfg.Dir, clean);

    if (clean != "/" && isServableFile(filePath)) {
      if (endsWith(filePath, ".wasm")) w.header().set("Content-Type", "application/wasm");
      vorn::http::ServeFile(w, r, filePath);
      return;
    }

    std::string fragment;
    // The hook sees the path as it came, so it can decline forms it does not know ("/about/").
    if (cfg.Render) fragment = cfg.Render(r.path).first;
    std::string page = cfg.Document ? cfg.Document(fragment) : std::move(fragment);
    page = insertBeforeBody(std::move(page), tag);
    w.header().set("Content-Type", "text/html; charset=utf-8");
    // Nothing useful can be done when the client has gone away.
    (void)w.write(page);
  };
}

}  // namespace vorn::wasmdevserver
