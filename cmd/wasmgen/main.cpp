// wasmgen: writes an application's route table and server-component wiring from the directive
// comments in its sources (see directive.hpp and generate.hpp).
//
//   wasmgen ./app     regenerates app/routes.gen.cpp and app/server.gen.cpp; a file whose
//                     content is already right is not touched, so a build that depends on it
//                     does not recompile
//   wasmgen --root    prints the framework root this program was built from
//
// Errors go to standard error as "file:line: message" with exit status 1; bad usage exits 2.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "cmd/wasmgen/directive.hpp"
#include "cmd/wasmgen/generate.hpp"
#include "platform/error/errno_text.hpp"
#include "platform/error/error.hpp"
#include "platform/path/path.hpp"

namespace fs = std::filesystem;
using vorn::Error;
using vorn::Result;

namespace {

constexpr const char* kRoutesFile = "routes.gen.cpp";
constexpr const char* kServerFile = "server.gen.cpp";

bool isSource(const std::string& name) {
  auto ends = [&](const char* s) {
    std::string suf(s);
    return name.size() >= suf.size() && name.compare(name.size() - suf.size(), suf.size(), suf) == 0;
  };
  return ends(".cpp") || ends(".hpp");
}

Result<std::string> readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return Error::New("open " + p.string() + ": " + vorn::ErrnoText(errno));
  std::ostringstream s;
  s << in.rdbuf();
  if (in.bad()) return Error::New("read " + p.string() + " failed");
  return s.str();
}

struct source {
  std::string rel;  // relative to the app folder, "/"-separated
  std::string text;
};

// Every .cpp and .hpp under dir except the generated pair, in byte-wise order of path.
Result<std::vector<source>> readSources(const std::string& dir) {
  std::vector<std::string> rels;
  std::error_code ec;
  fs::recursive_directory_iterator it(dir, ec), end;
  if (ec) return Error::New("read " + dir + ": " + vorn::LowerInitial(ec.message()));
  for (; it != end; it.increment(ec)) {
    if (ec) return Error::New("read " + dir + ": " + vorn::LowerInitial(ec.message()));
    if (!it->is_regular_file(ec)) continue;
    std::string rel = fs::relative(it->path(), dir, ec).generic_string();
    std::string name = it->path().filename().string();
    if (!isSource(name)) continue;
    if (rel == kRoutesFile || rel == kServerFile) continue;
    rels.push_back(rel);
  }
  std::sort(rels.begin(), rels.end());
  std::vector<source> out;
  for (const auto& rel : rels) {
    auto text = readFile(fs::path(dir) / rel);
    VORN_TRY(text);
    out.push_back({rel, std::move(*text)});
  }
  return out;
}

// How the sources name the app folder in their includes, from the repository root.
Result<std::string> includeDir(const std::string& dir, const std::vector<source>& sources) {
  std::error_code ec;
  fs::path app = fs::weakly_canonical(dir, ec);
  fs::path root = fs::weakly_canonical(VORN_ROOT, ec);
  fs::path rel = app.lexically_relative(root);
  if (!ec && !rel.empty() && *rel.begin() != ".." && rel != ".") return rel.generic_string();
  // Outside the framework tree (a copy elsewhere): the sources' own includes of their
  // neighbours tell, as in #include "cmd/examples/pellix/app/deps.hpp". An include whose folder
  // is the end of the app folder's path ("app/deps.hpp" in .../app) is taken first: a framework
  // header of the same file name ("route/deps.hpp") is no neighbour.
  std::string fallback;
  const std::string tail = "/" + app.generic_string();
  for (const auto& s : sources) {
    std::istringstream lines(s.text);
    std::string line;
    while (std::getline(lines, line)) {
      size_t inc = line.find("#include \"");
      if (inc == std::string::npos) continue;
      size_t b = inc + 10, e = line.find('"', b);
      if (e == std::string::npos) continue;
      std::string target = line.substr(b, e - b);
      size_t slash = target.rfind('/');
      if (slash == std::string::npos || slash == 0) continue;
      if (!fs::is_regular_file(fs::path(dir) / target.substr(slash + 1), ec)) continue;
      std::string folder = target.substr(0, slash);
      std::string end = "/" + folder;
      if (tail.size() >= end.size() && tail.compare(tail.size() - end.size(), end.size(), end) == 0) return folder;
      if (fallback.empty()) fallback = folder;
    }
  }
  if (!fallback.empty()) return fallback;
  return Error::New(dir + ": cannot tell the folder's include path (it is outside " + std::string(VORN_ROOT) +
                    " and no source includes a neighbour by its full path)");
}

// Writes content unless the file already holds it; through a temporary file and a rename, so
// a compiler never reads half a file.
Error writeIfChanged(const fs::path& p, const std::string& content) {
  if (auto old = readFile(p); old.ok() && *old == content) return Error();
  fs::path tmp = p;
  tmp += ".tmp" + std::to_string(getpid());
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return Error::New("create " + tmp.string() + ": " + vorn::ErrnoText(errno));
    out << content;
    out.close();
    if (!out) return Error::New("write " + tmp.string() + " failed");
  }
  std::error_code ec;
  fs::rename(tmp, p, ec);
  if (ec) {
    fs::remove(tmp, ec);
    return Error::New("rename to " + p.string() + " failed");
  }
  return Error();
}

// An app whose directives need the page table must be one that renders from it (as an app made
// by scripts/new-app does); in an app with the four old functions the page table would end in
// link errors that name none of the directives. Its declaration is the sign.
Error needsPageTable(const vorn::wasmgen::Directives& d, const std::vector<source>& sources) {
  if (!d.NeedsPageTable()) return Error();
  for (const auto& s : sources)
    if (s.text.find("PageTable& Pages()") != std::string::npos) return Error();
  const vorn::wasmgen::PageDirective* p = d.notFound.empty() ? nullptr : &d.notFound.front();
  std::string what = "a not-found page needs";
  for (const auto& q : d.pages) {
    if (!q.hasParams && q.title.empty()) continue;
    p = &q;
    what = q.hasParams ? "path parameters need" : "a title needs";
    break;
  }
  return Error::New(p->def.file + ":" + std::to_string(p->def.line) + ": " + what +
                    " the app's page table, which this app does not use: declare "
                    "const vorn::route::PageTable& Pages(); in its routes.hpp and render from it, as an app made by "
                    "scripts/new-app does (server/main.cpp and wasm/main.cpp)");
}

Error run(const std::string& dir) {
  auto sources = readSources(dir);
  VORN_TRY(sources);
  vorn::wasmgen::Directives d;
  for (const auto& s : *sources)
    VORN_TRY(vorn::wasmgen::ParseDirectives(vorn::path::Join(dir, s.rel), s.text, d));
  VORN_TRY(vorn::wasmgen::Finish(d));
  VORN_TRY(needsPageTable(d, *sources));
  auto inc = includeDir(dir, *sources);
  VORN_TRY(inc);
  VORN_TRY(writeIfChanged(fs::path(dir) / kRoutesFile, vorn::wasmgen::RoutesFile(d, *inc)));
  return writeIfChanged(fs::path(dir) / kServerFile, vorn::wasmgen::ServerFile(d, *inc));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--root") {
    std::printf("%s\n", VORN_ROOT);
    return 0;
  }
  if (argc != 2 || argv[1][0] == '-') {
    std::fprintf(stderr, "usage: wasmgen <app folder>\n       wasmgen --root\n");
    return 2;
  }
  if (auto err = run(argv[1]); err.failed()) {
    std::fprintf(stderr, "%s\n", err.message().c_str());
    return 1;
  }
  return 0;
}
