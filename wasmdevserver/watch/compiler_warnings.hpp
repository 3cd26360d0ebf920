// The compiler warnings in a good build's output, so the loop can show them: the build succeeded,
// so nothing else would.
//
// A warning is a diagnostic line "file:line:col: warning: ..." (clang's and GCC's form; also a
// linker's "wasm-ld: warning: ...") with what belongs to it: the "In file included from" lines
// just before it, and the lines after it up to the next diagnostic, progress line
// ("[3/7] Building ..."), summary ("2 warnings generated.") or build tool line ("ninja: ...").
// Its notes ("note: ...") stay with it. A warning at a place already seen counts once: the
// client's and the server's builds compile the same sources, with compilers that word and place
// columns differently, so a place is the file and the line.
//
//   auto w = compilerWarnings(output);
//   if (w.count()) log(warningsLogText(w));   // "1 compiler warning:\napp/page.cpp:3:7: warning: ..."
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vorn::wasmdevserver::watch {

struct CompilerWarnings {
  // Each warning with its lines, in the order first printed, joined by line feeds.
  std::vector<std::string> items;

  int64_t count() const { return static_cast<int64_t>(items.size()); }
  // The items, one after another, each ending in a line feed.
  std::string text() const;
};

CompilerWarnings compilerWarnings(std::string_view output);

// Adds the warnings of `more` at places `into` holds none at; returns how many it added.
int64_t mergeWarnings(CompilerWarnings& into, const CompilerWarnings& more);

// The log entry: a count line ("1 compiler warning:" / "3 compiler warnings:"), then the
// warnings as printed.
std::string warningsLogText(const CompilerWarnings& w);

}  // namespace vorn::wasmdevserver::watch
