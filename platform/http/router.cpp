#include "platform/http/router.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <vector>

#include "platform/http/pattern.hpp"
#include "platform/http/reply.hpp"
#include "platform/http/url.hpp"
#include "platform/path/path.hpp"

namespace vorn::http {

namespace {

struct route {
  std::string text;  // the pattern as registered, for conflict messages
  std::shared_ptr<const Handler> handler;
  bool blocking = false;  // registered with handleBlocking
};

// The routes of one path, by method; "" takes every method.
using methodTable = std::map<std::string, route, std::less<>>;

[[noreturn]] void die(const std::string& message) {
  // A bad registration is a programming error found at start-up; say so plainly and stop
  // before the server listens with a route table that is not the one the code describes.
  std::fprintf(stderr, "vorn/http: %s\n", message.c_str());
  std::fflush(stderr);
  std::abort();
}

// The handler that `table` gives to `method`: the method's own entry first, then GET's for a
// HEAD request, then the method-less entry. nullptr when the table does not take the method,
// so the request falls through to a less specific path.
const route* pick(const methodTable& table, std::string_view method) {
  if (auto it = table.find(method); it != table.end()) return &it->second;
  if (method == "HEAD") {
    if (auto it = table.find(std::string_view("GET")); it != table.end()) return &it->second;
  }
  if (auto it = table.find(std::string_view("")); it != table.end()) return &it->second;
  return nullptr;
}

// The clean form of a request path, keeping a trailing slash: "/a/./b//" -> "/a/b/".
std::string cleanRequestPath(const std::string& p) {
  std::string clean = path::Clean(p);
  if (p.size() > 1 && p.back() == '/' && clean != "/") clean.push_back('/');
  return clean;
}

std::string withQuery(std::string url, const Request& r) {
  if (!r.rawQuery.empty()) url += "?" + r.rawQuery;
  return url;
}

// One version of the route table. Lookups read the newest version without a lock: adding a
// route builds the next version, and every earlier one stays (a router has a few dozen routes,
// added at start-up), so a lookup in flight never sees a table change under it, and no I/O
// thread writes to a shared cache line per request, as a reader-writer lock's count would.
struct table {
  std::map<std::string, methodTable, std::less<>> exact;
  std::map<std::string, methodTable, std::less<>> subtree;  // keys end in "/"

  // The most specific route for `path` and `method`, or nullptr; sets `redirect` when the
  // request names a subtree's root without its slash ("/docs" for "/docs/").
  const route* match(const std::string& path, std::string_view method,
                     std::string* redirect) const {
    if (auto it = exact.find(path); it != exact.end()) {
      if (const route* r = pick(it->second, method)) return r;
    }
    if (path.back() != '/') {
      if (auto it = subtree.find(path + "/"); it != subtree.end() && pick(it->second, method)) {
        *redirect = path + "/";
        return nullptr;
      }
    }
    // Subtrees from the longest prefix to "/": each candidate ends at a slash of the path.
    for (size_t end = path.size(); end > 0; --end) {
      if (path[end - 1] != '/') continue;
      auto it = subtree.find(std::string_view(path).substr(0, end));
      if (it == subtree.end()) continue;
      if (const route* r = pick(it->second, method)) return r;
    }
    return nullptr;
  }
};

}  // namespace

struct Router::Impl {
  std::mutex mu;  // adding routes
  std::vector<std::unique_ptr<const table>> versions;
  std::atomic<const table*> current{nullptr};
};

Router::Router() : impl_(std::make_unique<Impl>()) {}
Router::~Router() = default;

void Router::handle(std::string text, Handler handler) { add(std::move(text), std::move(handler), false); }

void Router::handleBlocking(std::string text, Handler handler) {
  add(std::move(text), std::move(handler), true);
}

void Router::add(std::string text, Handler handler, bool blocking) {
  auto parsed = parsePattern(text);
  if (parsed.failed()) die("invalid pattern \"" + text + "\": " + parsed.error().message());
  if (!handler) die("nil handler for pattern \"" + text + "\"");
  std::lock_guard<std::mutex> lock(impl_->mu);
  const table* now = impl_->current.load(std::memory_order_acquire);
  auto next = now ? std::make_unique<table>(*now) : std::make_unique<table>();
  auto& byPath = parsed->subtree ? next->subtree : next->exact;
  methodTable& methods = byPath[parsed->path];
  if (auto it = methods.find(parsed->method); it != methods.end()) {
    die("pattern \"" + text + "\" conflicts with pattern \"" + it->second.text +
        "\" registered earlier: both match " + (parsed->method.empty() ? "every method" : parsed->method) +
        " on " + parsed->path);
  }
  methods.emplace(parsed->method,
                  route{std::move(text), std::make_shared<const Handler>(std::move(handler)), blocking});
  impl_->current.store(next.get(), std::memory_order_release);
  impl_->versions.push_back(std::move(next));
}

// A path already in clean form, which almost every request has: then no cleaned copy is made.
static bool alreadyClean(std::string_view p) {
  if (p.empty() || p.front() != '/') return false;
  size_t i = 1;
  while (i < p.size()) {
    size_t j = p.find('/', i);
    if (j == std::string_view::npos) j = p.size();
    std::string_view seg = p.substr(i, j - i);
    if (seg == "." || seg == ".." || (seg.empty() && j < p.size())) return false;
    i = j + 1;
  }
  return true;
}

Router::Route Router::find(const Request& r) const {
  Route out;
  if (r.path.empty() || r.path.front() != '/') return out;
  // Unclean paths never reach a handler: the redirect makes every handler see one spelling
  // of each path, and keeps ".." out of anything that maps paths onto files.
  if (!alreadyClean(r.path)) {
    std::string clean = cleanRequestPath(r.path);
    if (clean != r.path) {
      out.redirect = std::move(clean);
      return out;
    }
  }
  const table* t = impl_->current.load(std::memory_order_acquire);
  if (!t) return out;
  // Routes are only ever added, and every table version is kept: the handler stays where it
  // is for the router's life, so it is used by address rather than by a reference count that
  // every I/O thread would bump on the same cache line per request.
  if (const route* found = t->match(r.path, r.method, &out.redirect)) {
    out.handler = found->handler.get();
    out.blocking = found->blocking;
  }
  return out;
}

void Router::serve(ResponseWriter& w, const Request& r, const Route& route) const {
  if (route.handler) {
    (*route.handler)(w, r);
    return;
  }
  if (r.path.empty() || r.path.front() != '/') {
    ErrorReply(w, "bad request", 400);
    return;
  }
  if (!route.redirect.empty()) {
    Redirect(w, r, withQuery(escapePath(route.redirect), r), 301);
    return;
  }
  NotFound(w, r);
}

}  // namespace vorn::http
