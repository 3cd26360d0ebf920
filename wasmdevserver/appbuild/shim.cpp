#include "wasmdevserver/appbuild/shim.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

#include "platform/error/errno_text.hpp"
#include "platform/path/path.hpp"
#include "platform/process/process.hpp"
#include "platform/text/ascii.hpp"

namespace vorn::wasmdevserver::appbuild {

namespace {

Error osError(const char* op, const std::string& path, int err) {
  return Error::New(std::string(op) + " " + path + ": " + vorn::ErrnoText(err));
}

Result<std::string> readWhole(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return osError("open", path, errno);
  std::string data;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      return osError("read", path, err);  // a directory lands here (EISDIR)
    }
    if (n == 0) break;
    data.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return data;
}

// mkdir -p: every missing element is created; an existing directory is fine.
Error mkdirAll(const std::string& dir) {
  struct stat st;
  if (::stat(dir.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return Error();
    return osError("mkdir", dir, ENOTDIR);
  }
  std::string parent = dir;
  while (parent.size() > 1 && parent.back() == '/') parent.pop_back();
  size_t slash = parent.rfind('/');
  if (slash != std::string::npos && slash > 0) {
    VORN_TRY(mkdirAll(parent.substr(0, slash)));
  }
  if (::mkdir(dir.c_str(), 0755) != 0) {
    int err = errno;
    // Someone else may have made it meanwhile.
    if (err == EEXIST && ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return Error();
    return osError("mkdir", dir, err);
  }
  return Error();
}

Error writeNew(const std::string& path, const std::string& data) {
  // O_NOFOLLOW: a link planted at the target after the existence check is refused rather than
  // written through.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return osError("open", path, errno);
  size_t off = 0;
  while (off < data.size()) {
    ssize_t n = ::write(fd, data.data() + off, data.size() - off);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      return osError("write", path, err);
    }
    off += static_cast<size_t>(n);
  }
  if (::close(fd) != 0) return osError("close", path, errno);
  return Error();
}

// The framework's shim, root/wasmruntime/wasm_exec.js, with the root asked from `wasmgen`; empty
// when the tool gives no root.
Result<std::string> frameworkShim(const std::string& wasmgen) {
  auto run = vorn::process::Output({wasmgen, {"--root"}});
  VORN_TRY(run.error);
  const std::string root(text::Trim(run.output, text::kASCIISpace));
  // An empty answer must not turn into a path relative to whatever directory we run in.
  if (root.empty()) return std::string();
  return vorn::path::Join(vorn::path::Join(root, "wasmruntime"), "wasm_exec.js");
}

}  // namespace

Result<std::string> wasmgenBesideExecutable() {
  char buf[4096];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return osError("readlink", "/proc/self/exe", errno);
  std::string exe(buf, static_cast<size_t>(n));
  size_t slash = exe.rfind('/');
  if (slash == std::string::npos) return Error::New("cannot tell the executable's directory: " + exe);
  return exe.substr(0, slash + 1) + "wasmgen";
}

Error ensureShim(const std::string& dir) {
  auto tool = wasmgenBesideExecutable();
  VORN_TRY(tool);
  return ensureShimFrom(dir, *tool);
}

std::string staleShimNotice(const std::string& dir) {
  auto tool = wasmgenBesideExecutable();
  return tool.ok() ? staleShimNoticeFrom(dir, *tool) : std::string();
}

std::string staleShimNoticeFrom(const std::string& dir, const std::string& wasmgen) {
  const std::string target = vorn::path::Join(dir, "wasm_exec.js");
  auto staged = readWhole(target);
  if (staged.failed()) return "";
  auto candidate = frameworkShim(wasmgen);
  if (candidate.failed() || candidate->empty()) return "";
  auto current = readWhole(*candidate);
  if (current.failed() || *current == *staged) return "";
  // The shim's version is its text (see wasm_exec.js), so any difference refuses the client.
  return target + " is older than the framework's runtime shim (" + *candidate +
         "), and pages refuse to start their client with it: delete it and restart to stage the current one";
}

Error ensureShimFrom(const std::string& dir, const std::string& wasmgen) {
  const std::string target = vorn::path::Join(dir, "wasm_exec.js");
  // lstat: anything of that name counts as present, so a dangling link is left alone instead
  // of being followed by the write below.
  struct stat st;
  if (::lstat(target.c_str(), &st) == 0) return Error();

  auto shim = frameworkShim(wasmgen);
  VORN_TRY(shim);
  if (!shim->empty()) {
    const std::string candidate = *shim;
    auto content = readWhole(candidate);
    if (content.ok()) {
      if (!dir.empty()) {
        VORN_TRY(mkdirAll(dir));
      }
      return writeNew(target, *content);
    }
  }
  return Error::New("file does not exist");
}

}  // namespace vorn::wasmdevserver::appbuild
