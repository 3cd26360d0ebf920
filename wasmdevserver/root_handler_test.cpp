// The page handler over a real socket: the dev server's router and HTTP server in front, raw
// HTTP/1.1 requests from a plain TCP client.
#include "wasmdevserver/root_handler.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "platform/http/router.hpp"
#include "platform/http/server.hpp"
#include "platform/http/testing/loopback_server.hpp"
#include "platform/http/testing/raw_client.hpp"
#include "platform/path/testing/files.hpp"
#include "platform/path/testing/temp_dir.hpp"
#include "route/pages.hpp"
#include "vdom/tags.hpp"

namespace vorn::wasmdevserver {
namespace {

namespace fs = std::filesystem;

using vorn::http::testing::response;

// One request on a fresh connection that the request asks the server to close. Whatever the
// server sends after the response (a body to a HEAD, say) is added to the body, so the checks
// see it.
response request(int port, const std::string& method, const std::string& target, const std::string& extra = "") {
  vorn::http::testing::rawClient c(port);
  if (!c.send(method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
              "\r\nConnection: close\r\n" + extra + "\r\n")) {
    return {};
  }
  auto r = c.read(method == "HEAD");
  if (!r) return {};
  r->body += c.readToEnd();
  return *r;
}

// A web root with the kinds of entries the handler tells apart, and a secret beside it that
// no request may reach.
struct WebRoot {
  vorn::path::testing::TempDir tmp{"vorn_root"};
  fs::path base = tmp.path;
  fs::path dir = base / "wwwroot";
  WebRoot() {
    write("app.css", "body{color:red}");
    write("index.html", "<p>static index</p>");
    write("app.wasm", std::string("\0asm\x01\0\0\0", 8));
    write("img/logo.svg", "<svg></svg>");
    write("a b.txt", "spaced");
    write("livereload.js", "// a file of that name");
    fs::create_directories(dir / "empty");
    fs::create_symlink("app.css", dir / "linked.css");
    fs::create_symlink("missing.css", dir / "dangling.css");
    std::ofstream(base / "secret.txt") << "TOPSECRET";
  }
  void write(const std::string& rel, const std::string& content) const {
    vorn::path::testing::WriteFile(dir / rel, content);
  }
};

// The page handler behind the real router and server, recording the paths Render sees.
struct PageServer {
  // Guards `rendered`, which the hook fills while the server handles a request and the test
  // empties from its own thread. Both are declared before `server`, so they are still there while
  // the server is being destroyed.
  std::mutex mu;
  std::vector<std::string> rendered;
  std::unique_ptr<vorn::http::Server> server;
  int port = 0;

  // With `record`, Render is a hook that notes each path and answers "<main>path</main>".
  explicit PageServer(Config cfg, bool record = false) {
    if (record) {
      // Replaces any Render already in `cfg`, and has to do so before `cfg` is moved into the
      // handler. The hook keeps `this`, so the struct must stay where it is; its mutex already
      // rules out copying and moving.
      cfg.Render = [this](const std::string& path) {
        std::lock_guard<std::mutex> lock(mu);
        rendered.push_back(path);
        // The page handler uses only the first half of the pair, so the flag has no effect on
        // these tests.
        return std::make_pair("<main>" + path + "</main>", path == "/");
      };
    }
    auto router = std::make_shared<vorn::http::Router>();
    router->handle("/", rootHandler(std::move(cfg)));
    server = vorn::http::testing::StartOnLoopback(router);
    port = server->port();
  }
  // Hands over the list and leaves it empty, so each check sees only the paths rendered since the
  // last call.
  std::vector<std::string> takeRendered() {
    std::lock_guard<std::mutex> lock(mu);
    return std::exchange(rendered, {});
  }
};

std::string doc(const std::string& fragment) {
  return "<html><body>" + fragment + "</body></html>";
}

TEST(RootHandler, FilesAndPages) {
  WebRoot root;
  Config cfg;
  cfg.Dir = root.dir.string();
  cfg.Document = doc;
  PageServer page(cfg, true);

  struct Case {
    std::string target;
    int status;
    std::string type;      // "" when not checked
    std::string body;      // for 301: the Location
    std::string rendered;  // the path Render saw; "" when it must not be called
  };
  const std::string html = "text/html; charset=utf-8";
  const Case cases[] = {
      // Files, with their content types.
      {"/app.css", 200, "text/css; charset=utf-8", "body{color:red}", ""},
      {"/app.wasm", 200, "application/wasm", std::string("\0asm\x01\0\0\0", 8), ""},
      {"/img/logo.svg", 200, "image/svg+xml", "<svg></svg>", ""},
      {"/a%20b.txt", 200, "text/plain; charset=utf-8", "spaced", ""},
      {"/linked.css", 200, "text/css; charset=utf-8", "body{color:red}", ""},
      {"/app.css?v=3", 200, "text/css; charset=utf-8", "body{color:red}", ""},
      // The router lets a trailing slash through; the handler's cleaning drops it.
      {"/app.css/", 200, "text/css; charset=utf-8", "body{color:red}", ""},
      // Not watching: the live-reload names are ordinary files.
      {"/livereload.js", 200, "", "// a file of that name", ""},
      // "/" is always the document, even with an index.html; that one redirects to "./".
      {"/", 200, html, doc("<main>/</main>"), "/"},
      {"/index.html", 301, "", "./", ""},
      // Directories, missing files and dangling links are pages; Render sees the raw path.
      {"/img", 200, html, doc("<main>/img</main>"), "/img"},
      {"/img/", 200, html, doc("<main>/img/</main>"), "/img/"},
      {"/empty", 200, html, doc("<main>/empty</main>"), "/empty"},
      {"/about/", 200, html, doc("<main>/about/</main>"), "/about/"},
      {"/data", 200, html, doc("<main>/data</main>"), "/data"},
      {"/dangling.css", 200, html, doc("<main>/dangling.css</main>"), "/dangling.css"},
      {"/livereload", 200, html, doc("<main>/livereload</main>"), "/livereload"},
      {"/rsc", 200, html, doc("<main>/rsc</main>"), "/rsc"},
  };
  for (const Case& c : cases) {
    response r = request(page.port, "GET", c.target);
    EXPECT_EQ(r.status, c.status) << c.target;
    EXPECT_EQ(r.header("cache-control"), "no-store") << c.target;
    if (!c.type.empty()) {
      EXPECT_EQ(r.header("content-type"), c.type) << c.target;
    }
    EXPECT_EQ(c.status == 301 ? r.header("location") : r.body, c.body) << c.target;
    std::vector<std::string> want;
    if (!c.rendered.empty()) want.push_back(c.rendered);
    EXPECT_EQ(page.takeRendered(), want) << c.target;
  }

  // Every method reaches the handler; HEAD gets the headers alone.
  response post = request(page.port, "POST", "/rsc", "Content-Length: 0\r\n");
  EXPECT_EQ(post.status, 200);
  EXPECT_EQ(post.body, doc("<main>/rsc</main>"));
  response head = request(page.port, "HEAD", "/app.wasm");
  EXPECT_EQ(head.status, 200);
  EXPECT_EQ(head.header("content-type"), "application/wasm");
  EXPECT_EQ(head.header("cache-control"), "no-store");
  EXPECT_EQ(head.body, "");
  page.takeRendered();
}

TEST(RootHandler, NothingOutsideTheWebRoot) {
  WebRoot root;
  Config cfg;
  cfg.Dir = root.dir.string();
  PageServer s(cfg);
  for (std::string target : {"/../secret.txt", "/%2e%2e/secret.txt", "/..%2fsecret.txt",
                             "/img/..%2f..%2fsecret.txt", "//../secret.txt", "/a/../../secret.txt",
                             "/img/../../secret.txt"}) {
    response r = request(s.port, "GET", target);
    EXPECT_NE(r.status, 0) << target;
    EXPECT_EQ(r.body.find("TOPSECRET"), std::string::npos) << target;
  }
}

// However the web root is spelled, its files are served from it and nothing above it is.
TEST(RootHandler, TheWebRootInAnySpelling) {
  WebRoot root;
  const std::string dir = root.dir.string();
  for (const std::string& spelling : {dir, dir + "/", dir + "/.", dir + "//img/..", dir + "/../wwwroot"}) {
    SCOPED_TRACE(spelling);
    Config cfg;
    cfg.Dir = spelling;
    PageServer s(cfg);
    EXPECT_EQ(request(s.port, "GET", "/app.css").body, "body{color:red}");
    EXPECT_EQ(request(s.port, "GET", "/img/logo.svg").body, "<svg></svg>");
    EXPECT_EQ(request(s.port, "GET", "/../secret.txt").body.find("TOPSECRET"), std::string::npos);
  }
}

TEST(RootHandler, LiveReloadTagAndAbsentHooks) {
  WebRoot root;
  const std::string tag = "<script src=\"/livereload.js\"></script>\n";
  struct Case {
    const char* name;
    bool watch;
    std::function<std::pair<std::string, bool>(const std::string&)> render;
    std::function<std::string(const std::string&)> document;
    std::string body;
  };
  auto fixed = [](std::string fragment) {
    return [fragment](const std::string&) { return std::make_pair(fragment, false); };
  };
  const Case cases[] = {
      {"watching: the tag before the first </body>", true, fixed("<p>hi</p>"), doc,
       "<html><body><p>hi</p>" + tag + "</body></html>"},
      {"a raw </body> in the fragment takes the tag", true, fixed("<pre></body></pre>"), doc,
       "<html><body><pre>" + tag + "</body></pre></body></html>"},
      {"not watching: no tag", false, fixed("<p>hi</p>"), doc, "<html><body><p>hi</p></body></html>"},
      {"no Render: empty fragment", true, nullptr, doc, "<html><body>" + tag + "</body></html>"},
      {"no Document: the bare fragment", true, fixed("<p>bare</p>"), nullptr, "<p>bare</p>"},
      {"no Document, fragment with </body>", true, fixed("a</body>b</body>"), nullptr,
       "a" + tag + "</body>b</body>"},
      {"neither hook: empty body", true, nullptr, nullptr, ""},
  };
  for (const Case& c : cases) {
    Config cfg;
    cfg.Dir = root.dir.string();
    cfg.Watch = c.watch;
    cfg.Render = c.render;
    cfg.Document = c.document;
    PageServer s(cfg);
    response r = request(s.port, "GET", "/somewhere");
    EXPECT_EQ(r.status, 200) << c.name;
    EXPECT_EQ(r.header("content-type"), "text/html; charset=utf-8") << c.name;
    EXPECT_EQ(r.header("cache-control"), "no-store") << c.name;
    EXPECT_EQ(r.body, c.body) << c.name;
  }
}

// The browser fetches the client beside the page's scripts when the page names it: only pages,
// and only those whose document runs the boot script that fetches "/app.wasm".
TEST(RootHandler, PagesThatBootTheClientPreloadIt) {
  WebRoot root;
  const std::string boot = "<script src=\"/wasmboot.js\"></script>";
  const std::string link = "</app.wasm>; rel=preload; as=fetch; crossorigin";
  auto around = [](std::string tail) {
    return [tail](const std::string& fragment) { return "<html><body>" + fragment + tail + "</body></html>"; };
  };
  struct Case {
    const char* name;
    std::function<std::string(const std::string&)> document;
    std::string target;
    std::string link;  // the Link header wanted, "" for none
  };
  const Case cases[] = {
      {"a page of a document with the boot script", around(boot), "/", link},
      {"any page path", around(boot), "/about", link},
      {"a file of the same server", around(boot), "/app.css", ""},
      {"the client itself", around(boot), "/app.wasm", ""},
      {"a document without the boot script", around("<script src=\"/other.js\"></script>"), "/", ""},
      {"a boot script told to fetch another module", around("<script src=\"/wasmboot.js\" data-wasm=\"/x.wasm\"></script>"),
       "/", ""},
      {"no document", nullptr, "/", ""},
  };
  for (const Case& c : cases) {
    Config cfg;
    cfg.Dir = root.dir.string();
    cfg.Document = c.document;
    PageServer s(cfg);
    response r = request(s.port, "GET", c.target);
    EXPECT_EQ(r.status, 200) << c.name;
    EXPECT_EQ(r.header("link"), c.link) << c.name;
  }
}

TEST(RootHandler, InsertBeforeBody) {
  struct Case {
    std::string page, tag, want;
  };
  // The search is for the exact lower-case text and stops at the first match. In "</body></body>"
  // that is index 0, so the tag and its line feed come first and the second "</body>" is left
  // alone. "</BODY>" doesn't match, and an empty tag adds no line feed either.
  const Case cases[] = {
      {"<body></body>", "T", "<body>T\n</body>"},
      {"</body></body>", "T", "T\n</body></body>"},
      {"no closing tag", "T", "no closing tag"},
      {"</BODY>", "T", "</BODY>"},
      {"<body></body>", "", "<body></body>"},
      {"", "T", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(insertBeforeBody(c.page, c.tag), c.want) << c.page;
}

// An application's page table behind the page handler: a parameter page, a page without a
// title, and a not-found page.
vorn::vdom::Node framed(vorn::route::Deps, vorn::vdom::Node content) { return vorn::vdom::Main(std::move(content)); }
vorn::route::PageRender itemPage(vorn::route::Deps d) {
  return [d] { return vorn::vdom::P(vorn::vdom::Text("item " + d.Param("id") + " tab " + d.Query("tab"))); };
}
vorn::route::PageRender plainPage(vorn::route::Deps) {
  return [] { return vorn::vdom::P(vorn::vdom::Text("plain")); };
}
vorn::route::PageRender missingPage(vorn::route::Deps d) {
  return [d] { return vorn::vdom::P(vorn::vdom::Text("nothing at " + d.Path())); };
}

TEST(RootHandler, PagesWithTitlesParametersAndANotFoundPage) {
  static const vorn::route::PageTable table(
      {{"/", "", true, plainPage, framed}, {"/items/{id}", "Item {id}", true, itemPage, framed}},
      vorn::route::Page{"", "Not found", true, missingPage, framed}, framed);
  WebRoot root;
  Config cfg;
  cfg.Dir = root.dir.string();
  cfg.Document = [](const std::string& fragment) {
    return "<html><head><title>Shop &amp; \"co\"</title></head><body>" + fragment + "</body></html>";
  };
  cfg.RenderPage = [](const PageRequest& req) {
    auto p = vorn::route::RenderOnServer(table, req.RawPath, req.RawQuery);
    return RenderedPage{std::move(p.html), std::move(p.title), p.status};
  };
  PageServer page(cfg);
  const std::string own = "<title data-vorn-title=\"Shop &amp; &#34;co&#34;\">";
  struct Case {
    std::string target;
    int status;
    std::string body;
  };
  const Case cases[] = {
      {"/items/%3Cb%3E?tab=a+%26b", 200,
       "<html><head>" + own + "Item &lt;b&gt;</title></head><body><main><p>item &lt;b&gt; tab a &amp;b</p></main></body></html>"},
      {"/items/a%2Fb", 200, "<html><head>" + own + "Item a/b</title></head><body><main><p>item a/b tab </p></main></body></html>"},
      {"/", 200, "<html><head><title>Shop &amp; \"co\"</title></head><body><main><p>plain</p></main></body></html>"},
      {"/items/", 404, "<html><head>" + own + "Not found</title></head><body><main><p>nothing at /items/</p></main></body></html>"},
      {"/no/such%20page", 404,
       "<html><head>" + own + "Not found</title></head><body><main><p>nothing at /no/such%20page</p></main></body></html>"},
      // Files are files still.
      {"/app.css", 200, "body{color:red}"},
  };
  for (const Case& c : cases) {
    response r = request(page.port, "GET", c.target);
    EXPECT_EQ(r.status, c.status) << c.target;
    EXPECT_EQ(r.header("cache-control"), "no-store") << c.target;
    EXPECT_EQ(r.body, c.body) << c.target;
  }
  response head = request(page.port, "HEAD", "/nope");
  EXPECT_EQ(head.status, 404);
  EXPECT_EQ(head.header("content-type"), "text/html; charset=utf-8");
  EXPECT_EQ(head.body, "");
}

TEST(RootHandler, WithTitle) {
  struct Case {
    std::string page, title, want;
  };
  const Case cases[] = {
      {"<head><title>App</title></head>", "A <b>", "<head><title data-vorn-title=\"App\">A &lt;b&gt;</title></head>"},
      {"<head></head>", "T", "<head><title data-vorn-title=\"\">T</title>\n</head>"},
      {"<title>App</title><title>x</title>", "T", "<title data-vorn-title=\"App\">T</title><title>x</title>"},
      {"<head><title>App</title></head>", "", "<head><title>App</title></head>"},
      {"no head", "T", "no head"},
  };
  for (const Case& c : cases) EXPECT_EQ(withTitle(c.page, c.title), c.want) << c.page;
}

}  // namespace
}  // namespace vorn::wasmdevserver
