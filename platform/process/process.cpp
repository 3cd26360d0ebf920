#include "platform/process/process.hpp"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string_view>
#include <thread>
#include <utility>

#include "platform/error/errno_text.hpp"
#include "platform/path/path.hpp"

extern char** environ;

namespace vorn::process {

namespace {

std::string signalName(int sig) {
  switch (sig) {
    case SIGHUP: return "hangup";
    case SIGINT: return "interrupt";
    case SIGQUIT: return "quit";
    case SIGILL: return "illegal instruction";
    case SIGTRAP: return "trace/breakpoint trap";
    case SIGABRT: return "aborted";
    case SIGBUS: return "bus error";
    case SIGFPE: return "floating point exception";
    case SIGKILL: return "killed";
    case SIGUSR1: return "user defined signal 1";
    case SIGSEGV: return "segmentation fault";
    case SIGUSR2: return "user defined signal 2";
    case SIGPIPE: return "broken pipe";
    case SIGALRM: return "alarm clock";
    case SIGTERM: return "terminated";
    default: return "signal " + std::to_string(sig);
  }
}

bool isExecutableFile(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  return faccessat(AT_FDCWD, path.c_str(), X_OK, AT_EACCESS) == 0;
}

// Lexically cleaned: a shell trusts an inherited PWD only when it has no "." or ".." elements,
// and "/home/me/app/../../.." is not what a tool should show as its directory.
std::string absolute(const std::string& dir) {
  if (!dir.empty() && dir[0] == '/') return vorn::path::Clean(dir);
  char buf[4096];
  if (!getcwd(buf, sizeof buf)) return dir;
  return vorn::path::Clean(std::string(buf) + "/" + dir);
}

// Descriptors opened here are close-on-exec from birth, so a program started by another
// thread at the same moment can never inherit them.
struct Fd {
  int fd = -1;
  Fd() = default;
  explicit Fd(int f) : fd(f) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }
  void reset() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
};

class SpawnSetup {
 public:
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
  }
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
};

enum class Capture { Combined,
                     StdoutOnly };

// The children running now, each the leader of its own process group, so that ending one
// ends what it started too (cmake's ninja and compilers).
std::mutex runningMu;
std::set<pid_t> running;

// The programs left running beside us (Child), each the leader of its own process group too.
// Guarded by runningMu, as `running` is.
std::set<pid_t> kept;

// Starts `c` with the given descriptors as its standard streams, leading a process group of
// its own, and enters it in `registry` under the lock so that EndRunning can never miss it.
Error spawn(const Command& c, int in, int out, int err, std::set<pid_t>& registry, pid_t& pid) {
  std::string path = c.program;
  if (path.find('/') == std::string::npos) {
    VORN_ASSIGN_OR_RETURN(path, LookPath(path));
  }

  // Checked here rather than left to the child so the message names the directory, not the
  // program, when the directory is what is missing.
  if (!c.dir.empty()) {
    struct stat st;
    if (stat(c.dir.c_str(), &st) != 0) return Error::New("chdir " + c.dir + ": " + vorn::ErrnoText(errno));
  }

  std::vector<std::string> env;
  if (c.env) {
    env = DedupEnv(*c.env);
  } else {
    env = Environ();
    // The child's PWD would otherwise still name our directory.
    if (!c.dir.empty()) env.push_back("PWD=" + absolute(c.dir));
    env = DedupEnv(env);
  }

  SpawnSetup setup;
  posix_spawn_file_actions_adddup2(&setup.actions, in, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&setup.actions, out, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&setup.actions, err, STDERR_FILENO);
  if (!c.dir.empty()) posix_spawn_file_actions_addchdir_np(&setup.actions, c.dir.c_str());
  // Belt and braces: a descriptor that some library opened without close-on-exec still
  // stays out of the child.
  posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);

  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&setup.attr, &none);
  posix_spawnattr_setsigdefault(&setup.attr, &all);
  posix_spawnattr_setpgroup(&setup.attr, 0);
  posix_spawnattr_setflags(&setup.attr,
                           POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(c.program.c_str()));
  for (const std::string& a : c.args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  int rc;
  {
    std::lock_guard<std::mutex> lock(runningMu);
    rc = posix_spawn(&pid, path.c_str(), &setup.actions, &setup.attr, argv.data(), envp.data());
    if (rc == 0) registry.insert(pid);
  }
  if (rc != 0) return Error::New("fork/exec " + path + ": " + vorn::ErrnoText(rc));
  return {};
}

// Waits for `pid` to end, then reaps it and forgets it from `registry` under the lock, so
// EndRunning never signals a group whose number could already be another's. The status, or
// the wait's failure.
Result<int> reap(pid_t pid, std::set<pid_t>& registry) {
  siginfo_t info;
  while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
  }
  std::lock_guard<std::mutex> lock(runningMu);
  registry.erase(pid);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return Error::New("wait: " + vorn::ErrnoText(errno));
  }
  return status;
}

// A wait status as an error: none for exit status 0.
Error exitError(int status) {
  if (WIFEXITED(status)) {
    if (WEXITSTATUS(status) != 0) return Error::New("exit status " + std::to_string(WEXITSTATUS(status)));
  } else if (WIFSIGNALED(status)) {
    std::string text = "signal: " + signalName(WTERMSIG(status));
    if (WCOREDUMP(status)) text += " (core dumped)";
    return Error::New(text);
  }
  return {};
}

RunResult run(const Command& c, Capture capture) {
  RunResult result;

  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) {
    result.error = Error::New("pipe: " + vorn::ErrnoText(errno));
    return result;
  }
  Fd readEnd(pipeFds[0]);
  Fd writeEnd(pipeFds[1]);
  Fd devNullIn(open("/dev/null", O_RDONLY | O_CLOEXEC));
  Fd devNullOut(open("/dev/null", O_WRONLY | O_CLOEXEC));
  if (devNullIn.fd < 0 || devNullOut.fd < 0) {
    result.error = Error::New("open /dev/null: " + vorn::ErrnoText(errno));
    return result;
  }

  pid_t pid;
  if (Error e = spawn(c, devNullIn.fd, writeEnd.fd, capture == Capture::Combined ? writeEnd.fd : devNullOut.fd,
                      running, pid);
      e.failed()) {
    result.error = e;
    return result;
  }
  // Only the child may hold the write end now, so the read below ends when the child (and
  // anything it started that kept the descriptor) is done.
  writeEnd.reset();

  char buf[65536];
  for (;;) {
    ssize_t n = ::read(readEnd.fd, buf, sizeof buf);
    if (n > 0) {
      result.output.append(buf, static_cast<size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }

  auto status = reap(pid, running);
  if (status.failed()) {
    result.error = status.error();
    return result;
  }
  result.error = exitError(*status);
  return result;
}

}  // namespace

RunResult CombinedOutput(const Command& c) { return run(c, Capture::Combined); }

Result<Child> Child::Start(const Command& c) {
  int toChild[2], fromChild[2];
  if (pipe2(toChild, O_CLOEXEC) != 0) return Error::New("pipe: " + vorn::ErrnoText(errno));
  Fd childIn(toChild[0]), ourIn(toChild[1]);
  if (pipe2(fromChild, O_CLOEXEC) != 0) return Error::New("pipe: " + vorn::ErrnoText(errno));
  Fd ourOut(fromChild[0]), childOut(fromChild[1]);
  Fd devNull(open("/dev/null", O_WRONLY | O_CLOEXEC));
  if (devNull.fd < 0) return Error::New("open /dev/null: " + vorn::ErrnoText(errno));
  pid_t pid;
  VORN_TRY(spawn(c, childIn.fd, childOut.fd, devNull.fd, kept, pid));
  Child child;
  child.pid_ = pid;
  std::swap(child.in_, ourIn.fd);
  std::swap(child.out_, ourOut.fd);
  return child;
}

Child::Child(Child&& other) noexcept { *this = std::move(other); }

Child& Child::operator=(Child&& other) noexcept {
  if (this == &other) return *this;
  end();
  std::swap(pid_, other.pid_);
  std::swap(in_, other.in_);
  std::swap(out_, other.out_);
  return *this;
}

Child::~Child() { end(); }

void Child::end() {
  if (in_ >= 0) ::close(in_);
  if (out_ >= 0) ::close(out_);
  in_ = out_ = -1;
  if (pid_ < 0) return;
  const pid_t pid = std::exchange(pid_, -1);
  {
    // Still listed: not reaped yet, so the group is still this child's. Not listed: EndKept
    // ended and reaped it, and the number may be another's by now.
    std::lock_guard<std::mutex> lock(runningMu);
    if (!kept.count(pid)) return;
    ::killpg(pid, SIGKILL);
  }
  (void)reap(pid, kept);
}

void EndKept() {
  std::lock_guard<std::mutex> lock(runningMu);
  for (pid_t pid : kept) ::killpg(pid, SIGKILL);
  for (pid_t pid : kept) {
    int status;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  kept.clear();
}

RunResult Output(const Command& c) { return run(c, Capture::StdoutOnly); }

Result<std::string> LookPath(const std::string& program) {
  auto notFound = [&] {
    return Error::New("exec: \"" + program + "\": executable file not found in $PATH");
  };
  if (program.empty()) return notFound();
  const char* pathEnv = getenv("PATH");
  std::string_view list = pathEnv ? pathEnv : "";
  size_t start = 0;
  for (;;) {
    size_t end = list.find(':', start);
    std::string dir(list.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (dir.empty()) dir = ".";
    std::string candidate = dir + "/" + program;
    if (isExecutableFile(candidate)) {
      if (dir[0] != '/') {
        return Error::New("exec: \"" + program +
                          "\": cannot run executable found relative to current directory");
      }
      return candidate;
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return notFound();
}

std::vector<std::string> Environ() {
  std::vector<std::string> out;
  for (char** e = environ; e && *e; e++) out.emplace_back(*e);
  return out;
}

std::vector<std::string> DedupEnv(const std::vector<std::string>& env) {
  // Walk from the end: the first time a name is met there is its last value.
  std::set<std::string, std::less<>> seen;
  std::vector<std::string> reversed;
  for (auto it = env.rbegin(); it != env.rend(); ++it) {
    const std::string& kv = *it;
    size_t eq = kv.find('=');
    if (eq == std::string::npos) {
      // Not NAME=value; passed on as given, as the program that made it meant.
      reversed.push_back(kv);
      continue;
    }
    if (!seen.insert(kv.substr(0, eq)).second) continue;
    reversed.push_back(kv);
  }
  return {reversed.rbegin(), reversed.rend()};
}

}  // namespace vorn::process

namespace vorn::process {

void EndRunning(std::chrono::milliseconds grace) {
  {
    std::lock_guard<std::mutex> lock(runningMu);
    for (pid_t pid : running) ::killpg(pid, SIGTERM);
    for (pid_t pid : kept) ::killpg(pid, SIGTERM);
  }
  auto deadline = std::chrono::steady_clock::now() + grace;
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(runningMu);
      if (running.empty()) return;
      if (std::chrono::steady_clock::now() >= deadline) {
        for (pid_t pid : running) ::killpg(pid, SIGKILL);
        return;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace vorn::process
