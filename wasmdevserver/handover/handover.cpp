#include "wasmdevserver/handover/handover.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <vector>

#include "platform/error/errno_text.hpp"
#include "platform/log/log.hpp"
#include "platform/process/process.hpp"

extern char** environ;

namespace vorn::wasmdevserver::handover {

namespace {

namespace fs = std::filesystem;

constexpr int kListenFd = 3;  // SD_LISTEN_FDS_START
constexpr int kStateFd = 4;
constexpr const char* kStateVariable = "VORN_DEVSERVER_STATE";
constexpr const char* kProbeVariable = "VORN_DEVSERVER_PROBE";

// Puts /dev/null on `fd`, close-on-exec, whatever was there.
void placeholder(int fd) {
  int n = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (n < 0) return;
  if (n != fd) {
    ::dup3(n, fd, O_CLOEXEC);
    ::close(n);
  }
}

bool readAll(int fd, std::string& out) {
  char buf[8192];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n == 0) return true;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    out.append(buf, static_cast<size_t>(n));
  }
}

bool writeAll(int fd, const std::string& s) {
  size_t done = 0;
  while (done < s.size()) {
    ssize_t n = ::write(fd, s.data() + done, s.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

Error osError(const std::string& what) { return Error::New(what + ": " + vorn::ErrnoText(errno)); }

// This process's own arguments, as it was started.
Result<std::vector<std::string>> ownArguments() {
  int fd = ::open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return osError("open /proc/self/cmdline");
  std::string raw;
  bool ok = readAll(fd, raw);
  ::close(fd);
  if (!ok) return osError("read /proc/self/cmdline");
  std::vector<std::string> args;
  for (size_t at = 0; at < raw.size();) {
    size_t end = raw.find('\0', at);
    if (end == std::string::npos) end = raw.size();
    args.push_back(raw.substr(at, end - at));
    at = end + 1;
  }
  return args;
}

constexpr std::string_view kReloadWord = "reload";
constexpr std::string_view kConnectionsWord = "connections=";

template <class Number>
bool numberIn(std::string_view text, Number& out) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

// An accepted TCP connection (not a listening socket, not a file): what a handover passes.
// One whose peer has gone since is still one: its server reads the end and closes it.
bool acceptedTCP(int fd) {
  int domain = 0, type = 0, listening = 0;
  socklen_t len = sizeof domain;
  if (::getsockopt(fd, SOL_SOCKET, SO_DOMAIN, &domain, &len) != 0 || (domain != AF_INET && domain != AF_INET6)) {
    return false;
  }
  len = sizeof type;
  if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &len) != 0 || type != SOCK_STREAM) return false;
  len = sizeof listening;
  return ::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &len) == 0 && !listening;
}

// "7,9,12": the connections handed over. Numbers that are not one are left out (and left
// alone: nothing says what they are); each one taken is made close-on-exec at once.
bool connectionList(std::string_view text, std::vector<int>& out) {
  while (!text.empty()) {
    std::string_view item = text.substr(0, text.find(','));
    text.remove_prefix(std::min(text.size(), item.size() + 1));
    int fd = 0;
    if (!numberIn(item, fd)) return false;
    if (fd <= kStateFd || !acceptedTCP(fd)) continue;
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    out.push_back(fd);
  }
  return true;
}

// The first line of the state: see inheritedState.
std::string firstLine(const watchState& state, const std::vector<int>& connections) {
  std::string line = std::to_string(state.fingerprint);
  if (state.reload) line += " " + std::string(kReloadWord);
  for (size_t i = 0; i < connections.size(); ++i) {
    line += (i == 0 ? " " + std::string(kConnectionsWord) : ",") + std::to_string(connections[i]);
  }
  return line;
}

bool startsWith(const char* entry, const char* name) {
  size_t n = std::strlen(name);
  return std::strncmp(entry, name, n) == 0 && entry[n] == '=';
}

}  // namespace

void reserveHandoverDescriptors() {
  (void)runningProgram();
  for (int fd : {kListenFd, kStateFd}) {
    if (::fcntl(fd, F_GETFD) == -1) placeholder(fd);
  }
}

std::optional<inheritance> inheritedState() {
  const char* v = std::getenv(kStateVariable);
  if (!v) return std::nullopt;
  std::string fdText = v;
  ::unsetenv(kStateVariable);
  if (fdText != std::to_string(kStateFd)) return std::nullopt;
  std::string raw;
  ::lseek(kStateFd, 0, SEEK_SET);
  bool ok = readAll(kStateFd, raw);
  placeholder(kStateFd);
  size_t eol = raw.find('\n');
  if (!ok || eol == std::string::npos) return std::nullopt;
  // The first line: the fingerprint, then " reload" and " connections=N,N,..." when they apply.
  inheritance got;
  watchState& s = got.state;
  std::string_view first(raw.data(), eol);
  size_t space = std::min(first.find(' '), first.size());
  if (!numberIn(first.substr(0, space), s.fingerprint)) return std::nullopt;
  for (std::string_view rest = first.substr(space); !rest.empty();) {
    if (rest[0] != ' ') return std::nullopt;
    rest.remove_prefix(1);
    std::string_view word = rest.substr(0, rest.find(' '));
    rest.remove_prefix(word.size());
    if (word == kReloadWord) {
      s.reload = true;
    } else if (word.substr(0, kConnectionsWord.size()) == kConnectionsWord) {
      if (!connectionList(word.substr(kConnectionsWord.size()), got.connections)) return std::nullopt;
    } else {
      return std::nullopt;
    }
  }
  size_t eol2 = raw.find('\n', eol + 1);
  if (eol2 == std::string::npos) return std::nullopt;
  s.warnings = raw.substr(eol + 1, eol2 - eol - 1);
  s.errorMessage = raw.substr(eol2 + 1);
  return got;
}

const std::string& runningProgram() {
  // Read once, before a build can replace the file: the kernel then reports the old file's path
  // with " (deleted)" after it.
  static const std::string path = [] {
    std::error_code ec;
    std::string p = std::filesystem::read_symlink("/proc/self/exe", ec).string();
    const std::string deleted = " (deleted)";
    if (p.size() > deleted.size() && p.compare(p.size() - deleted.size(), deleted.size(), deleted) == 0) {
      p.resize(p.size() - deleted.size());
    }
    return p;
  }();
  return path;
}

rebuilt compareProgram(const std::string& program) {
  struct stat built, running;
  if (::stat(program.c_str(), &built) != 0 || !S_ISREG(built.st_mode)) return rebuilt::unchanged;
  if (::stat("/proc/self/exe", &running) != 0) return rebuilt::unchanged;
  if (built.st_dev == running.st_dev && built.st_ino == running.st_ino) return rebuilt::unchanged;
  // Another file: the rebuilt program only when it stands where this process was started from.
  std::error_code ec;
  fs::path canonical = fs::weakly_canonical(program, ec);
  if (ec || runningProgram().empty() || canonical != fs::path(runningProgram())) return rebuilt::otherProgram;
  return rebuilt::changed;
}

void sayNotTheProgram(const std::string& program) {
  static std::atomic<bool> said{false};
  if (said.exchange(true)) return;
  vorn::log::Print("server program not handed over to: this server runs " + runningProgram() +
                   ", the build makes " + program + " (start that program to have server edits served)");
}

bool probing() { return std::getenv(kProbeVariable) != nullptr; }

Error probeProgram(const std::string& program, std::string& output) {
  VORN_ASSIGN_OR_RETURN(const std::vector<std::string> args, ownArguments());
  vorn::process::Command c{program};
  if (!args.empty()) c.args.assign(args.begin() + 1, args.end());
  std::vector<std::string> env = vorn::process::Environ();
  env.push_back(std::string(kProbeVariable) + "=1");
  c.env = vorn::process::DedupEnv(env);
  vorn::process::RunResult r = vorn::process::CombinedOutput(c);
  output = std::move(r.output);
  if (r.error.ok()) return {};
  return Error::New("the rebuilt server program does not start: " + r.error.message());
}

Error execHandover(const std::string& program, int listenFd, const watchState& state,
                   const std::vector<int>& connections) {
  if (::access(program.c_str(), X_OK) != 0) return osError("exec " + program);
  VORN_ASSIGN_OR_RETURN(std::vector<std::string> args, ownArguments());
  if (args.empty()) args.push_back(program);
  args[0] = program;

  int memfd = ::memfd_create("vorn-devserver-state", MFD_CLOEXEC);
  if (memfd < 0) return osError("memfd_create");
  if (!writeAll(memfd, firstLine(state, connections) + "\n" + state.warnings + "\n" + state.errorMessage)) {
    Error err = osError("write handover state");
    ::close(memfd);
    return err;
  }

  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    if (startsWith(*e, "LISTEN_PID") || startsWith(*e, "LISTEN_FDS") ||
        startsWith(*e, "LISTEN_FDNAMES") || startsWith(*e, kStateVariable)) {
      continue;
    }
    env.emplace_back(*e);
  }
  if (listenFd >= 0) {
    env.push_back("LISTEN_PID=" + std::to_string(::getpid()));
    env.push_back("LISTEN_FDS=1");
  }
  env.push_back(std::string(kStateVariable) + "=" + std::to_string(kStateFd));

  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  // Descriptors 3 and 4 are reserved (reserveHandoverDescriptors), so nothing of ours is
  // overwritten here; every other descriptor closes on exec.
  if (listenFd >= 0) {
    if (listenFd != kListenFd) ::dup2(listenFd, kListenFd);
    ::fcntl(kListenFd, F_SETFD, 0);
  }
  ::dup2(memfd, kStateFd);
  ::close(memfd);
  ::fcntl(kStateFd, F_SETFD, 0);
  // Whatever a library opened without close-on-exec must not leak into the new program; the
  // connections handed over are the only descriptors above 4 that it gets.
  (void)::close_range(kStateFd + 1, ~0U, CLOSE_RANGE_CLOEXEC);
  for (int c : connections) ::fcntl(c, F_SETFD, 0);
  // The programs kept running beside this one (the warm stylesheet builder) would end once
  // their input closes on exec, and stay behind as children the new program never reaps; it
  // starts its own.
  vorn::process::EndKept();
  ::execve(program.c_str(), argv.data(), envp.data());

  Error err = osError("exec " + program);
  for (int c : connections) ::fcntl(c, F_SETFD, FD_CLOEXEC);
  placeholder(kStateFd);
  if (listenFd == kListenFd) {
    ::fcntl(kListenFd, F_SETFD, FD_CLOEXEC);
  } else if (listenFd >= 0) {
    placeholder(kListenFd);
  }
  return err;
}

}  // namespace vorn::wasmdevserver::handover
