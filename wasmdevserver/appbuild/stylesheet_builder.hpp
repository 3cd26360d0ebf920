// The stylesheet step's warm builder: one Node process (stylesheet_builder.mjs beside this
// file) kept alive between builds, so a build's stylesheet costs a request instead of a fresh
// start of the tailwindcss CLI (Node's start and tailwind's load are most of that CLI's time).
//
//   stylesheetBuilder b({"node", {root + "/wasmdevserver/appbuild/stylesheet_builder.mjs"}, root});
//   auto r = b.build("css/app.css", "wwwroot/app.css.tmp");   // paths as the CLI takes them
//   if (!r) ... run the CLI instead;
//   else if (r->error.failed()) ... r->output says why, as the CLI would have;
//
// The builder is started on the first build (or by start) and kept. A builder that cannot be started, ends,
// answers what is not an answer, or gives none within the bound, is dropped: that build comes
// back without a result (the caller runs the CLI as before), and the next one starts a fresh
// builder. The process leads a process group of its own (process::EndRunning ends it on a
// stop, process::EndKept before a handover's exec), and ends by itself when its input closes:
// when this object goes and when this process ends (the pipes are close-on-exec, so no other
// program holds them).
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "platform/process/process.hpp"

namespace vorn::wasmdevserver::appbuild {

class stylesheetBuilder {
 public:
  // `command` starts the builder in the directory whose paths the requests use. `answerWithin`
  // bounds each request, from its start to its answer (the builder's own start included).
  explicit stylesheetBuilder(vorn::process::Command command,
                             std::chrono::milliseconds answerWithin = std::chrono::seconds(30));

  // Builds `input` into `output`. On success no error and no output; on failure the CLI's
  // error ("exit status 1") and what it would have printed. nullopt: no answer (see above).
  std::optional<vorn::process::RunResult> build(const std::string& input, const std::string& output);

  // Starts the builder now, when none runs, without waiting for it to load: the next build
  // then finds it ready. One that cannot start is left to that build (which says so).
  void start();

  // Sets the builder ending (SIGKILL to its group) without waiting for it, for a server about
  // to exec its rebuilt program: the exec then reaps a process that is gone already. Should
  // this server go on after all, the next build or start() begins a fresh builder.
  void endSoon();

  // The builder's process id while one runs, -1 otherwise; for tests that end it.
  int pid() const { return child_ ? child_->pid() : -1; }

 private:
  Error startChild();
  vorn::process::Command command_;
  std::chrono::milliseconds answerWithin_;
  std::optional<vorn::process::Child> child_;
  bool ending_ = false;  // child_ was sent SIGKILL by endSoon
};

}  // namespace vorn::wasmdevserver::appbuild
