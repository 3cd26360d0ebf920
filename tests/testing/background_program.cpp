#include "tests/testing/background_program.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/http/testing/raw_client.hpp"
#include "platform/process/testing/eventually.hpp"

extern char** environ;

namespace vorn::testing {

namespace {

bool accepts(int port) { return vorn::http::testing::rawClient(port).connected(); }

// Whether an HTTP server answers on the port. A connect alone says only that the socket
// listens: the dev server takes it before its first build and answers once that is done (a
// request meanwhile waits in the queue), so the head of an answer is what counts.
bool answers(int port) {
  vorn::http::testing::rawClient c(port);
  return c.connected() && c.send("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n") &&
         !c.readHead().empty();
}

}  // namespace

BackgroundProgram::BackgroundProgram(const std::string& program, const std::vector<std::string>& args,
                                     const std::filesystem::path& dir, std::filesystem::path err,
                                     const std::optional<std::vector<std::string>>& env)
    : errFile(std::move(err)) {
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, STDERR_FILENO, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // File actions run in order, so a relative `errFile` is opened before the directory changes and
  // names the same file that stderrText() reads.
  posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  if (env) {
    for (const auto& e : *env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
  }
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // Group 0 makes the child's pid its group id, which is what lets stop() signal `-pid`.
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  // After a failed spawn, pid -1 makes exited() true, ready() false and stop() a no-op.
  if (posix_spawn(&pid, program.c_str(), &fa, &attr, argv.data(), env ? envp.data() : environ) != 0) pid = -1;
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&fa);
}

bool BackgroundProgram::exited() {
  if (pid < 0 || status >= 0) return true;
  int st;
  // A pid can be reaped only once, so the status is kept: exit code 1 gives 256, for example.
  if (waitpid(pid, &st, WNOHANG) == pid) status = st;
  return status >= 0;
}

bool BackgroundProgram::ready(int port) {
  return vorn::process::testing::Eventually([&] { return exited() || accepts(port); }) && !exited();
}

bool BackgroundProgram::serving(int port) {
  return vorn::process::testing::Eventually([&] { return exited() || answers(port); }) && !exited();
}

void BackgroundProgram::stop() {
  if (pid > 0 && !exited()) {
    kill(-pid, SIGKILL);
    // Reaping here leaves no zombie and sets `status` (9 after SIGKILL), so a second stop() does
    // nothing.
    waitpid(pid, &status, 0);
  }
}

}  // namespace vorn::testing
