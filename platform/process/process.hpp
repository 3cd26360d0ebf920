// Running another program and capturing what it prints.
//
// A program is started directly, never through a shell: arguments reach it exactly as given
// ("*" stays "*"). Standard input is /dev/null. The child inherits no descriptor of ours
// besides the three standard ones, and starts with default signal handling and an empty
// signal mask whatever the calling thread has.
//
//   auto r = vorn::process::CombinedOutput({"cmake", {"--build", "build/wasm"}});
//   if (r.error.failed()) log(r.error.message() + "\n" + r.output);
//
// Error texts:
//   exec: "go": executable file not found in $PATH      no such program on the search path
//   chdir app: no such file or directory                 the working directory is unusable
//   fork/exec ./tool: permission denied                  the program could not be started
//   exit status 3                                        it ran and exited non-zero
//   signal: killed                                       it was ended by a signal
// When the program could not be started the output is empty.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/error/error.hpp"

namespace vorn::process {

struct Command {
  // With a "/" in it, the file at that path (a relative one is taken from `dir` when that is
  // set); without one, the first executable of that name on $PATH.
  std::string program;
  // The arguments after the program name.
  std::vector<std::string> args = {};
  // The child's working directory; empty: ours.
  std::string dir = {};
  // The child's environment as "NAME=value" entries; a name given twice takes its last value.
  // Absent: our own environment (with PWD set to `dir` when that is set).
  std::optional<std::vector<std::string>> env = std::nullopt;
};

struct RunResult {
  std::string output;
  Error error;  // no error: it ran and exited with status 0
};

// Runs `c` to its end with standard output and standard error going into one pipe, so the
// output holds both in the order the program wrote them.
RunResult CombinedOutput(const Command& c);

// Runs `c` to its end capturing standard output only; standard error is thrown away.
RunResult Output(const Command& c);

// The path under which `program` (a name without "/") would be run: the first entry of $PATH
// holding an executable file of that name. An empty $PATH entry means the working directory,
// and a program found only that way is refused, so that a file in the current folder never
// runs in place of the installed tool.
Result<std::string> LookPath(const std::string& program);

// This process's environment, "NAME=value" each.
std::vector<std::string> Environ();

// A program left running beside this one, spoken to over its standard input and output (its
// standard error goes to /dev/null). It starts as CombinedOutput's programs do: directly, in a
// process group of its own, with no descriptor of ours but the pipes, whose ends on our side
// are close-on-exec, so a program this process execs or starts never holds them: the child
// sees the end of its input once this process (or its Child) is gone.
//
//   auto c = vorn::process::Child::Start({"node", {"builder.mjs"}});
//   if (c.failed()) ...;
//   write(c->input(), "request\n", 8);
class Child {
 public:
  // The same errors as CombinedOutput's for a program that cannot be started.
  static Result<Child> Start(const Command& c);
  Child(Child&& other) noexcept;
  Child& operator=(Child&& other) noexcept;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  // Ends the program and what it started (SIGKILL to its group) and reaps it.
  ~Child();

  // Our ends of its standard input (to write) and output (to read).
  int input() const { return in_; }
  int output() const { return out_; }
  int pid() const { return pid_; }

 private:
  Child() = default;
  void end();
  int pid_ = -1;
  int in_ = -1;
  int out_ = -1;
};

// Ends every Child now running (SIGKILL to its group) and reaps it, for a process about to exec
// another program in its own place, which would never reap them. Each such Child stays ended:
// writing to it fails, reading from it ends, and its owner ending it does nothing more.
void EndKept();

// Ends every program that CombinedOutput or Output is running now, with what each started
// (every child leads a process group of its own): SIGTERM, then SIGKILL for those still
// running after `grace`. Their runs return "signal: terminated" (or "killed"). Each Child's
// group gets SIGTERM too, without waiting for it: its owner reaps it. For a process that is
// stopping.
void EndRunning(std::chrono::milliseconds grace = std::chrono::seconds(2));

// `env` with each name kept once, at its last value, in the place of its last occurrence.
std::vector<std::string> DedupEnv(const std::vector<std::string>& env);

}  // namespace vorn::process
