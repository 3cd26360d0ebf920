#include "wasmdevserver/appbuild/app_paths.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace vorn::wasmdevserver::appbuild {
namespace {

// Where a printed path may start in a line: at its start, or after the phrases compilers put
// before an including file.
size_t pathStart(std::string_view line) {
  for (std::string_view lead : {"In file included from ", "                 from "}) {
    if (line.starts_with(lead)) return lead.size();
  }
  return 0;
}

}  // namespace

std::string relativeToApp(std::string_view output, const std::vector<std::string>& folders) {
  std::string out;
  out.reserve(output.size());
  size_t start = 0;
  while (start < output.size()) {
    size_t nl = output.find('\n', start);
    size_t end = nl == std::string_view::npos ? output.size() : nl + 1;
    std::string_view line = output.substr(start, end - start);
    size_t at = pathStart(line);
    out.append(line.substr(0, at));
    std::string_view rest = line.substr(at);
    for (const std::string& f : folders) {
      if (f.empty() || f == "/") continue;
      if (rest.size() > f.size() && rest.starts_with(f) && rest[f.size()] == '/') {
        rest.remove_prefix(f.size() + 1);
        break;
      }
    }
    out.append(rest);
    start = end;
  }
  return out;
}

std::vector<std::string> workingDirectoryNames() {
  std::vector<std::string> names;
  char buf[4096];
  if (::getcwd(buf, sizeof buf)) names.emplace_back(buf);
  // A shell's $PWD keeps the symbolic links it came through, and CMake was most likely given
  // that name; it counts when it is the same folder.
  const char* pwd = std::getenv("PWD");
  struct stat a, b;
  if (pwd && pwd[0] == '/' && (names.empty() || names[0] != pwd) && ::stat(pwd, &a) == 0 &&
      ::stat(".", &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino) {
    std::string p(pwd);
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    names.push_back(p);
  }
  return names;
}

}  // namespace vorn::wasmdevserver::appbuild
