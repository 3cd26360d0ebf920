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
  std::string path;    // "/about"
  std::string layout;  // "public"
  int64_t order = 0;
  bool isStatic = false;
  Definition def;
};

struct ServerDirective {
  std::string name;  // the registry name, "ServerCounter"
  Definition def;
};

struct Directives {
  std::vector<PageDirective> pages;      // by `order` once Finish ran
  std::vector<ServerDirective> servers;  // in source order
};

// Adds the directives of one source file (its name as messages should show it, and its text)
// to `out`.
Error ParseDirectives(const std::string& file, std::string_view text, Directives& out);

// Checks the whole application (no path, order or server name twice) and sorts the pages by
// `order`.
Error Finish(Directives& d);

}  // namespace vorn::wasmgen
