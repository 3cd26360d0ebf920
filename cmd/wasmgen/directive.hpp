// The directive comments that wasmgen reads in an application's sources.
//
// A page constructor is marked by a line
//   // vorn:page path=/about layout=public order=2 static
// immediately above its definition, and a server component's constructor by
//   // vorn:server name=ServerCounter
// The function is the identifier before the first "(" of the next line; its signature (the
// text up to the parenthesis that closes that "(") is what the generated files declare.
// `static` marks a path the server renders to HTML; `order` orders the route table.
//
// A path may hold parameters, whole segments in braces, and end in a catch-all:
//   // vorn:page path=/items/{id} layout=app order=3 static title="Item {id}"
//   // vorn:page path=/docs/{rest...} layout=app order=4
// `title` names the page's title, in which "{id}" stands for the parameter's value. One page
// may be the application's not-found page, shown for every path that matches no other:
//   // vorn:page notfound layout=app title="Not found"
// Two paths that match the same paths (whatever their parameters are called) are an error.
//
// Any comment line starting with "// vorn:" and a letter is a directive: an unknown kind, key
// or flag, a missing or repeated key, or a directive without a definition after it is an
// error, reported as "file:line: message" (never skipped silently: a mistyped directive would
// otherwise drop a page without a word).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error/error.hpp"

namespace vorn::wasmgen {

struct Definition {
  std::string func;       // "HomePage"
  std::string signature;  // "PageRender HomePage(Deps d)"
  std::string file;       // where the directive is, for messages
  int line = 0;
};

struct PageDirective {
  std::string path;    // "/about", "/items/{id}"; empty for the not-found page
  std::string layout;  // "public"
  std::string title;   // "Item {id}"; empty for none
  int64_t order = 0;
  bool isStatic = false;
  bool notFound = false;
  bool hasParams = false;
  Definition def;
};

struct ServerDirective {
  std::string name;  // the registry name, "ServerCounter"
  Definition def;
};

struct Directives {
  std::vector<PageDirective> pages;      // by `order` once Finish ran; not the not-found page
  std::vector<ServerDirective> servers;  // in source order
  std::vector<PageDirective> notFound;   // the not-found page, when there is one (Finish: at most one)

  // Whether the application uses path parameters, titles or a not-found page, which only the
  // page table (`Pages()`) can express.
  bool NeedsPageTable() const;
};

// Adds the directives of one source file (its name as messages should show it, and its text)
// to `out`.
Error ParseDirectives(const std::string& file, std::string_view text, Directives& out);

// Checks the whole application (no path, order or server name twice, no two paths matching
// the same paths, at most one not-found page) and sorts the pages by `order`.
Error Finish(Directives& d);

}  // namespace vorn::wasmgen
