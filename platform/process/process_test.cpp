#include "platform/process/process.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/path/testing/files.hpp"
#include "platform/path/testing/temp_dir.hpp"
#include "platform/process/testing/ended.hpp"

namespace {

namespace fs = std::filesystem;
using vorn::process::Command;

struct TempDir : vorn::path::testing::TempDir {
  std::string file(const std::string& name, const std::string& content, fs::perms perms) const {
    fs::path p = path / name;
    vorn::path::testing::WriteFile(p, content);
    fs::permissions(p, perms);
    return p.string();
  }
};

Command sh(std::string script, std::vector<std::string> extra = {}) {
  Command c{"/bin/sh", {"-c", std::move(script), "sh"}};
  for (auto& e : extra) c.args.push_back(std::move(e));
  return c;
}

TEST(Process, CapturesOutput) {
  const std::string script =
      "echo out1; echo err1 >&2; echo out2; echo err2 >&2; printf '[%s]' \"$@\"";
  struct Case {
    const char* name;
    bool combined;
    std::string want;
  };
  const Case cases[] = {
      // One pipe for both streams keeps them in the order they were written.
      {"combined", true, "out1\nerr1\nout2\nerr2\n[*][a b][]"},
      {"stdout only", false, "out1\nout2\n[*][a b][]"},
  };
  for (const Case& c : cases) {
    // No shell of ours ever sees the arguments: "*" is not expanded, spaces do not split.
    Command cmd = sh(script, {"*", "a b", ""});
    auto r = c.combined ? vorn::process::CombinedOutput(cmd) : vorn::process::Output(cmd);
    EXPECT_TRUE(r.error.ok()) << c.name << ": " << r.error.message();
    EXPECT_EQ(r.output, c.want) << c.name;
  }

  // More than a pipe buffer holds: the reader drains while the child writes.
  auto big = vorn::process::CombinedOutput({"/bin/sh", {"-c", "head -c 3000000 /dev/zero"}});
  EXPECT_TRUE(big.error.ok()) << big.error.message();
  EXPECT_EQ(big.output.size(), 3000000u);
}

TEST(Process, EnvironmentAndDirectory) {
  TempDir tmp;
  std::string dir = fs::canonical(tmp.path).string();
  ASSERT_EQ(setenv("VORN_PROCESS_INHERITED", "from parent", 1), 0);
  struct Case {
    const char* name;
    std::optional<std::vector<std::string>> env;
    std::string dir;
    std::string want;
  };
  const Case cases[] = {
      {"inherited", std::nullopt, "", "[from parent][][]\n"},
      {"given, last value wins", std::vector<std::string>{"A=1", "B=2", "A=3"}, "",
       "[][3][2]\n"},
      {"given replaces ours", std::vector<std::string>{"VORN_PROCESS_INHERITED=x", "A="}, "",
       "[x][][]\n"},
      {"empty", std::vector<std::string>{}, "", "[][][]\n"},
  };
  for (const Case& c : cases) {
    Command cmd = sh("echo \"[$VORN_PROCESS_INHERITED][$A][$B]\"");
    cmd.env = c.env;
    auto r = vorn::process::CombinedOutput(cmd);
    EXPECT_TRUE(r.error.ok()) << c.name << ": " << r.error.message();
    EXPECT_EQ(r.output, c.want) << c.name;
  }

  // The working directory, and PWD following it when our own environment is passed on.
  Command pwd = sh("pwd -P; echo \"$PWD\"");
  pwd.dir = dir;
  auto r = vorn::process::CombinedOutput(pwd);
  EXPECT_TRUE(r.error.ok()) << r.error.message();
  EXPECT_EQ(r.output, dir + "\n" + dir + "\n");

  // A relative directory, as the stylesheet step's "../../..": PWD names it cleanly, never
  // with ".." elements a shell would refuse to trust.
  std::string savedCwd = fs::current_path().string();
  fs::create_directories(tmp.path / "a/b");
  fs::current_path(tmp.path / "a/b");
  pwd.dir = "../..";
  r = vorn::process::CombinedOutput(pwd);
  fs::current_path(savedCwd);
  EXPECT_TRUE(r.error.ok()) << r.error.message();
  EXPECT_EQ(r.output, dir + "\n" + dir + "\n");

  // A relative program path is taken from the working directory.
  tmp.file("tool", "#!/bin/sh\necho tool ran in \"$(pwd -P)\"\n", fs::perms::owner_all);
  auto tool = vorn::process::CombinedOutput({"./tool", {}, dir});
  EXPECT_TRUE(tool.error.ok()) << tool.error.message();
  EXPECT_EQ(tool.output, "tool ran in " + dir + "\n");

  EXPECT_EQ(vorn::process::DedupEnv({"A=1", "B=2", "A=3", "odd", "C=", "B=4"}),
            (std::vector<std::string>{"A=3", "odd", "C=", "B=4"}));
}

TEST(Process, Failures) {
  TempDir tmp;
  std::string notExec = tmp.file("data.txt", "#!/bin/sh\necho no\n", fs::perms::owner_read);
  std::string missingDir = (tmp.path / "gone").string();
  struct Case {
    const char* name;
    Command cmd;
    std::string error;
    std::string output;
  };
  const Case cases[] = {
      {"not on PATH", {"vorn-no-such-program", {"x"}}, "exec: \"vorn-no-such-program\": executable file not found in $PATH", ""},
      {"no such file", {"/nonexistent/vorn-tool"}, "fork/exec /nonexistent/vorn-tool: no such file or directory", ""},
      {"not executable", {notExec}, "fork/exec " + notExec + ": permission denied", ""},
      {"no such directory", {"/bin/sh", {"-c", "echo hi"}, missingDir}, "chdir " + missingDir + ": no such file or directory", ""},
      // A failing program keeps what it printed before it failed.
      {"exit status", sh("echo partial; echo oops >&2; exit 3"), "exit status 3",
       "partial\noops\n"},
      {"exit status 255", sh("exit 255"), "exit status 255", ""},
      {"killed", sh("echo before; kill -9 $$"), "signal: killed", "before\n"},
      {"terminated", sh("kill -TERM $$"), "signal: terminated", ""},
  };
  for (const Case& c : cases) {
    auto r = vorn::process::CombinedOutput(c.cmd);
    ASSERT_TRUE(r.error.failed()) << c.name;
    EXPECT_EQ(r.error.message(), c.error) << c.name;
    EXPECT_EQ(r.output, c.output) << c.name;
  }
}

TEST(Process, ChildStartsClean) {
  // A descriptor of ours without close-on-exec, and signals blocked in this thread: the child
  // must see neither.
  int leaky = open("/dev/null", O_RDONLY);
  ASSERT_GE(leaky, 3);
  sigset_t block, old;
  sigemptyset(&block);
  sigaddset(&block, SIGTERM);
  ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &block, &old), 0);

  auto fds = vorn::process::CombinedOutput(
      sh("for f in 3 4 5 6 7 8 9 " + std::to_string(leaky) +
         "; do [ -e /proc/$$/fd/$f ] && printf 'open:%s ' $f; done; echo checked"));
  auto term = vorn::process::CombinedOutput(sh("kill -TERM $$; echo survived"));

  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  close(leaky);
  EXPECT_TRUE(fds.error.ok()) << fds.error.message();
  EXPECT_EQ(fds.output, "checked\n");
  EXPECT_EQ(term.error.message(), "signal: terminated");
}

TEST(Process, LookPath) {
  TempDir tmp;
  tmp.file("vorn-tool", "#!/bin/sh\necho found\n", fs::perms::owner_all);
  tmp.file("vorn-plain", "", fs::perms::owner_read | fs::perms::owner_write);
  fs::create_directory(tmp.path / "vorn-dir");
  std::string dir = tmp.path.string();
  const char* saved = getenv("PATH");
  std::string savedPath = saved ? saved : "";
  std::string savedCwd = fs::current_path().string();

  struct Case {
    std::string path;
    std::string program;
    std::string want;  // the path found, or the error
    bool ok;
  };
  const Case cases[] = {
      {"/nonexistent:" + dir + ":/bin", "vorn-tool", dir + "/vorn-tool", true},
      {"/bin", "vorn-tool", "exec: \"vorn-tool\": executable file not found in $PATH", false},
      // Not executable, or a directory: not a match, the search goes on.
      {dir + ":/bin", "vorn-plain", "exec: \"vorn-plain\": executable file not found in $PATH",
       false},
      {dir, "vorn-dir", "exec: \"vorn-dir\": executable file not found in $PATH", false},
      // The working directory through an empty entry is refused.
      {":/bin", "vorn-tool",
       "exec: \"vorn-tool\": cannot run executable found relative to current directory", false},
      {"", "vorn-tool",
       "exec: \"vorn-tool\": cannot run executable found relative to current directory", false},
  };
  fs::current_path(tmp.path);
  for (const Case& c : cases) {
    setenv("PATH", c.path.c_str(), 1);
    auto r = vorn::process::LookPath(c.program);
    EXPECT_EQ(r.ok(), c.ok) << c.path;
    EXPECT_EQ(r.ok() ? *r : r.error().message(), c.want) << c.path;
  }
  setenv("PATH", (dir + ":" + savedPath).c_str(), 1);
  auto run = vorn::process::CombinedOutput({"vorn-tool"});
  setenv("PATH", savedPath.c_str(), 1);
  fs::current_path(savedCwd);
  EXPECT_TRUE(run.error.ok()) << run.error.message();
  EXPECT_EQ(run.output, "found\n");
}

}  // namespace

namespace vorn::process {
namespace {

// A stopping process ends what it runs: children and what they started get SIGTERM, and one
// that ignores it gets SIGKILL after the grace time.
TEST(Process, EndRunningEndsChildrenAndTheirChildren) {
  struct Case {
    const char* script;
    const char* error;
  } cases[] = {
      {"sleep 60 & wait", "signal: terminated"},
      {"trap '' TERM; sleep 60", "signal: killed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    std::promise<RunResult> done;
    std::thread runner([&] { done.set_value(CombinedOutput({"/bin/sh", {"-c", c.script}})); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the shell has started
    auto start = std::chrono::steady_clock::now();
    EndRunning(std::chrono::milliseconds(300));
    RunResult r = done.get_future().get();
    runner.join();
    EXPECT_EQ(r.error.message(), c.error);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  }
}

// A Child talks over its pipes, keeps them to itself, and ends with its owner or with a stop.
TEST(Process, ChildTalksOverPipesAndEnds) {
  auto missing = Child::Start({"/nonexistent/tool"});
  ASSERT_TRUE(missing.failed());
  EXPECT_EQ(missing.error().message(), "fork/exec /nonexistent/tool: no such file or directory");

  int pid = -1;
  {
    // It echoes a line, then names the descriptors it holds besides the standard three.
    auto c = Child::Start(sh(
        "read line; echo \"got $line\"; for f in 3 4 5 6 7 8 9; do [ -e /proc/$$/fd/$f ] && "
        "printf 'open:%s ' $f; done; echo checked; sleep 60"));
    ASSERT_TRUE(c.ok()) << c.error().message();
    pid = c->pid();
    ASSERT_EQ(write(c->input(), "hello\n", 6), 6);
    std::string got;
    char buf[256];
    while (std::count(got.begin(), got.end(), '\n') < 2) {
      ssize_t n = read(c->output(), buf, sizeof buf);
      ASSERT_GT(n, 0);
      got.append(buf, static_cast<size_t>(n));
    }
    EXPECT_EQ(got, "got hello\nchecked\n");
    EXPECT_NE(fcntl(c->input(), F_GETFD) & FD_CLOEXEC, 0);
    EXPECT_NE(fcntl(c->output(), F_GETFD) & FD_CLOEXEC, 0);
    // A program started meanwhile never holds them.
    auto other = CombinedOutput(sh("for f in " + std::to_string(c->input()) + " " + std::to_string(c->output()) +
                                   "; do [ -e /proc/$$/fd/$f ] && printf 'open:%s ' $f; done; echo checked"));
    EXPECT_EQ(other.output, "checked\n");
  }
  EXPECT_TRUE(vorn::process::testing::Ended(pid)) << "ended with its owner";

  // EndRunning stops it too, and comes back without waiting for its owner to reap it.
  auto c = Child::Start(sh("sleep 60 & wait"));
  ASSERT_TRUE(c.ok());
  EndRunning(std::chrono::seconds(30));
  EXPECT_TRUE(vorn::process::testing::Ended(c->pid()));

  // Before an exec: EndKept ends and reaps it at once; its owner then has nothing left to do.
  auto k = Child::Start(sh("sleep 60 & wait"));
  ASSERT_TRUE(k.ok());
  EndKept();
  char byte;
  EXPECT_EQ(read(k->output(), &byte, 1), 0) << "its output ended";
  std::ifstream stat("/proc/" + std::to_string(k->pid()) + "/stat");
  EXPECT_FALSE(stat.good()) << "reaped";
}

// A process that execs another program in its place leaves it no child of its own: a Child that
// would end on the exec (its input closes) would stay behind unreaped for the new program's life.
TEST(Process, EndKeptLeavesNoChildAcrossAnExec) {
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    auto c = Child::Start({"/bin/cat"});
    if (c.failed()) std::_Exit(3);
    dup2(out[1], STDOUT_FILENO);
    EndKept();
    // Only builtins, so the shell starts no child of its own (and reaps none): a cat still
    // there, running or ended, would be listed.
    execl("/bin/sh", "sh", "-c", "read c < /proc/$$/task/$$/children; echo \"children:$c\"", nullptr);
    std::_Exit(4);
  }
  close(out[1]);
  std::string got;
  char buf[256];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) got.append(buf, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(got, "children:\n");
}

}  // namespace
}  // namespace vorn::process
