#include "wasmdevserver/watch/compiler_warnings.hpp"

#include <algorithm>

namespace vorn::wasmdevserver::watch {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Takes the digits off the end of s; whether there were any.
bool dropNumber(std::string_view& s) {
  size_t n = 0;
  while (!s.empty() && isDigit(s.back())) {
    s.remove_suffix(1);
    n++;
  }
  return n > 0;
}

// "file:12" or "file:12:5", the location compilers put before a diagnostic.
bool isLocation(std::string_view head) {
  if (!dropNumber(head) || head.empty() || head.back() != ':') return false;
  head.remove_suffix(1);
  std::string_view inner = head;
  if (dropNumber(inner) && !inner.empty() && inner.back() == ':') head = inner.substr(0, inner.size() - 1);
  return !head.empty();
}

// A tool that prints diagnostics without a location ("wasm-ld: warning: ...").
bool isTool(std::string_view head) {
  size_t slash = head.rfind('/');
  if (slash != std::string_view::npos) head.remove_prefix(slash + 1);
  for (std::string_view t : {"wasm-ld", "ld", "ld.lld", "lld", "ld.bfd", "ld.gold", "clang", "clang++", "gcc", "g++", "cc", "c++"})
    if (head == t || (head.starts_with(t) && head.size() > t.size() && head[t.size()] == '-')) return true;
  return false;
}

// The kind of a diagnostic line ("warning", "error", "fatal error", "note"), or empty for any
// other line (source lines, carets, the build tool's lines).
std::string_view diagnosticKind(std::string_view line) {
  if (line.empty() || line[0] == ' ' || line[0] == '\t') return {};
  for (std::string_view kind : {"fatal error", "error", "warning", "note"}) {
    std::string needle = ": " + std::string(kind) + ": ";
    size_t at = line.find(needle);
    if (at == std::string_view::npos) continue;
    std::string_view head = line.substr(0, at);
    if (isLocation(head) || isTool(head)) return kind;
  }
  return {};
}

// The context lines a compiler prints before a diagnostic: "In file included from a.hpp:3:",
// "                 from b.cpp:1:", "a.cpp: In function 'void f()':".
bool isContext(std::string_view line) {
  if (line.starts_with("In file included from ") || line.starts_with("                 from ")) return true;
  return !line.empty() && line.back() == ':' && line[0] != ' ' &&
         (line.find(": In ") != std::string_view::npos || line.find(": At ") != std::string_view::npos);
}

// Lines that end the lines of a diagnostic: the build tool's own.
bool endsDiagnostic(std::string_view line) {
  if (line.starts_with("ninja: ") || line.starts_with("FAILED: ")) return true;
  if (!line.empty() && line[0] == '[') {  // "[3/7] Building CXX object ..."
    size_t i = 1;
    while (i < line.size() && isDigit(line[i])) i++;
    if (i > 1 && i < line.size() && line[i] == '/') return true;
  }
  // "2 warnings generated.", "1 warning and 1 error generated."
  if (!line.empty() && isDigit(line[0]) && line.size() > 11 && line.substr(line.size() - 11) == " generated.")
    return true;
  return false;
}

// Where a warning is: "file:line" of its diagnostic line, or the whole text for one without a
// location (a linker's).
std::string place(const std::string& item) {
  size_t start = 0;
  for (;;) {
    size_t nl = item.find('\n', start);
    std::string_view line = std::string_view(item).substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    if (!isContext(line) || nl == std::string::npos) {
      size_t at = line.find(": warning: ");
      if (at == std::string_view::npos || !isLocation(line.substr(0, at))) return item;
      std::string_view loc = line.substr(0, at);
      std::string_view noCol = loc;
      dropNumber(noCol);
      // "file:line:col" keeps "file:line"; "file:line" stays as it is.
      if (!noCol.empty() && noCol.back() == ':' && isLocation(noCol.substr(0, noCol.size() - 1))) loc = noCol.substr(0, noCol.size() - 1);
      return std::string(loc);
    }
    start = nl + 1;
  }
}

}  // namespace

std::string CompilerWarnings::text() const {
  std::string out;
  for (const auto& w : items) out += w + "\n";
  return out;
}

CompilerWarnings compilerWarnings(std::string_view output) {
  std::vector<std::string_view> lines;
  for (size_t start = 0; start <= output.size();) {
    size_t nl = output.find('\n', start);
    if (nl == std::string_view::npos) nl = output.size();
    std::string_view line = output.substr(start, nl - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = nl + 1;
  }
  CompilerWarnings found;
  for (size_t i = 0; i < lines.size(); i++) {
    if (diagnosticKind(lines[i]) != "warning") continue;
    size_t first = i;
    while (first > 0 && isContext(lines[first - 1])) first--;
    size_t last = i + 1;
    for (; last < lines.size(); last++) {
      std::string_view l = lines[last];
      std::string_view kind = diagnosticKind(l);
      if (l.empty() || endsDiagnostic(l) || isContext(l)) break;
      if (!kind.empty() && kind != "note") break;
    }
    std::string item;
    for (size_t k = first; k < last; k++) {
      if (k > first) item += '\n';
      item += lines[k];
    }
    CompilerWarnings one;
    one.items.push_back(std::move(item));
    mergeWarnings(found, one);
    i = last - 1;
  }
  return found;
}

int64_t mergeWarnings(CompilerWarnings& into, const CompilerWarnings& more) {
  int64_t added = 0;
  for (const auto& w : more.items) {
    const std::string at = place(w);
    if (std::any_of(into.items.begin(), into.items.end(), [&](const std::string& o) { return place(o) == at; })) continue;
    into.items.push_back(w);
    added++;
  }
  return added;
}

std::string warningsLogText(const CompilerWarnings& w) {
  std::string out = std::to_string(w.count()) + (w.count() == 1 ? " compiler warning:\n" : " compiler warnings:\n");
  out += w.text();
  return out;
}

}  // namespace vorn::wasmdevserver::watch
