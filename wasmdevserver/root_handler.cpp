#include "wasmdevserver/root_handler.hpp"

#include <string>
#include <string_view>
#include <utility>

#include "platform/http/file_server.hpp"
#include "platform/path/path.hpp"
#include "platform/text/html_escape.hpp"

namespace vorn::wasmdevserver {

namespace {

bool endsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// The file path of `clean`, a cleaned rooted request path, under `root`, the web root as
// path::Clean gives it ("" when there is none): what path::Join(the root, clean) gives, without
// cleaning the joined whole again on every request.
std::string underRoot(const std::string& root, const std::string& clean) {
  if (root.empty() || root == "/") return clean;
  if (root == ".") return clean.substr(1);
  return root + clean;
}

// Whether `p` is what path::Clean("/" + p) gives already: rooted, no empty, "." or ".."
// element, no trailing slash (but "/"). The router redirects other spellings before they get
// here, so this is nearly every request, and then no cleaned copy is made.
bool cleanRooted(std::string_view p) {
  if (p.empty() || p.front() != '/') return false;
  if (p.size() == 1) return true;
  if (p.back() == '/') return false;
  size_t i = 1;
  while (i <= p.size()) {
    size_t j = p.find('/', i);
    if (j == std::string_view::npos) j = p.size();
    std::string_view elem = p.substr(i, j - i);
    if (elem.empty() || elem == "." || elem == "..") return false;
    i = j + 1;
  }
  return true;
}

bool documentBootsTheClient(const Config& cfg) {
  return cfg.Document && cfg.Document("").find(bootScriptTag) != std::string::npos;
}

}  // namespace

std::string insertBeforeBody(std::string page, const std::string& tag) {
  if (tag.empty()) return page;
  size_t at = page.find("</body>");
  if (at == std::string::npos) return page;
  page.insert(at, tag + "\n");
  return page;
}

std::string withTitle(std::string page, const std::string& title) {
  if (title.empty()) return page;
  const std::string escaped = vorn::text::EscapeHTML(title);
  size_t open = page.find("<title>");
  size_t close = open == std::string::npos ? open : page.find("</title>", open);
  if (close != std::string::npos) {
    // The document's own title stays in the attribute, for the client to show on pages without
    // a title of their own. Its text is already escaped as text; a quote would end the attribute.
    std::string own;
    for (char c : std::string_view(page).substr(open + 7, close - open - 7)) {
      if (c == '"') {
        own += "&#34;";
      } else {
        own += c;
      }
    }
    page.replace(open, close - open, "<title data-vorn-title=\"" + own + "\">" + escaped);
    return page;
  }
  size_t head = page.find("</head>");
  if (head != std::string::npos) page.insert(head, "<title data-vorn-title=\"\">" + escaped + "</title>\n");
  return page;
}

vorn::http::Handler rootHandler(Config cfg) {
  std::string tag = cfg.Watch ? liveReloadTag : "";
  // The boot script asks for the module only once it runs: after the browser has fetched and run
  // every script before it, and most often after the page's first layout and paint too. Named in
  // the page's own response, the module arrives beside the scripts instead, and the boot script's
  // fetch (the same URL, in CORS mode with same-origin credentials, as the header's crossorigin
  // asks) is answered from that preload. Decided once: the document wraps every page alike.
  const bool preload = documentBootsTheClient(cfg);
  std::string root = cfg.Dir.empty() ? "" : vorn::path::Clean(cfg.Dir);
  return [cfg = std::move(cfg), tag = std::move(tag), preload, root = std::move(root)](
             vorn::http::ResponseWriter& w, const vorn::http::Request& r) {
    w.header().set("Cache-Control", "no-store");

    // Cleaning a rooted path never climbs above "/", so the joined file path stays inside
    // the web root whatever the request says.
    std::string clean = cleanRooted(r.path) ? r.path : vorn::path::Clean("/" + r.path);

    // A file (not a directory) of the web root is served; anything else is a page. One open
    // decides, with no stat before it.
    if (clean != "/") {
      std::string filePath = underRoot(root, clean);
      bool wasm = endsWith(filePath, ".wasm");
      if (wasm) w.header().set("Content-Type", "application/wasm");
      if (vorn::http::ServeFileIfPresent(w, r, filePath)) return;
      if (wasm) w.header().del("Content-Type");
    }

    RenderedPage rendered;
    if (cfg.RenderPage) {
      rendered = cfg.RenderPage(PageRequest{r.rawPath, r.rawQuery});
    } else if (cfg.Render) {
      // The hook sees the path as it came, so it can decline forms it does not know ("/about/").
      rendered.Fragment = cfg.Render(r.path).first;
    }
    std::string page = cfg.Document ? cfg.Document(rendered.Fragment) : std::move(rendered.Fragment);
    page = withTitle(std::move(page), rendered.Title);
    page = insertBeforeBody(std::move(page), tag);
    w.header().set("Content-Type", "text/html; charset=utf-8");
    if (preload) w.header().set("Link", clientPreloadLink);
    // The whole page is at hand: its length goes out with the head, so the writer puts the
    // page straight behind it instead of holding it first to learn the length. (An empty
    // page keeps the writer's own rule, which leaves a HEAD answer without a length.)
    if (!page.empty()) w.header().set("Content-Length", std::to_string(page.size()));
    if (rendered.Status != 200) w.writeHeader(rendered.Status);
    // Nothing useful can be done when the client has gone away.
    (void)w.write(page);
  };
}

}  // namespace vorn::wasmdevserver
