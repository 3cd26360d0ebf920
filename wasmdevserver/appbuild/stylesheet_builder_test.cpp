#include "wasmdevserver/appbuild/stylesheet_builder.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/log/testing/capture_stderr.hpp"
#include "platform/path/testing/files.hpp"
#include "platform/path/testing/temp_dir.hpp"
#include "platform/process/process.hpp"
#include "platform/process/testing/ended.hpp"
#include "wasmdevserver/stop_signals.hpp"

namespace {

namespace fs = std::filesystem;
using vorn::path::testing::ReadFile;
using vorn::path::testing::WriteFile;
using vorn::process::testing::Ended;
using vorn::wasmdevserver::appbuild::stylesheetBuilder;

const fs::path kRoot = VORN_ROOT_DIR;

// A small project in a temporary folder: an entry that imports tailwind and a file of its own,
// and one source to scan. The framework's node_modules is linked in, so the entry's imports
// resolve as they do in the framework root.
struct Project {
  vorn::path::testing::TempDir tmp{"vorn_css"};
  fs::path dir = fs::canonical(tmp.path);

  Project() {
    fs::create_directory_symlink(kRoot / "node_modules", dir / "node_modules");
    WriteFile(dir / "css/app.css",
              "@import \"tailwindcss\" source(none);\n@import \"./extra.css\";\n@source \"../src/**/*.html\";\n");
    WriteFile(dir / "css/extra.css", ".card { @apply rounded p-2; }\n");
    WriteFile(dir / "src/page.html", "<div class=\"flex text-red-500\"></div>\n");
  }

  stylesheetBuilder builder(std::chrono::milliseconds within = std::chrono::seconds(30)) const {
    return stylesheetBuilder({VORN_NODE_PROGRAM, {(kRoot / "wasmdevserver/appbuild/stylesheet_builder.mjs").string()}, dir.string()},
                             within);
  }

  // What the tailwindcss CLI does with the same input, in the same folder.
  vorn::process::RunResult cli(const std::string& input, const std::string& output) const {
    return vorn::process::CombinedOutput(
        {(kRoot / "node_modules/.bin/tailwindcss").string(), {"-i", input, "-o", output}, dir.string()});
  }
};

TEST(StylesheetBuilder, WritesWhatTheCliWritesAcrossEdits) {
  Project p;
  stylesheetBuilder b = p.builder();
  struct Edit {
    const char* name;
    const char* file;  // under the project; empty: no edit
    const char* text;
    const char* shows;  // what the stylesheet must now hold ("" for nothing) ...
    const char* lacks;  // ... and must not
  };
  const Edit edits[] = {
      {"first build", "", "", ".text-red-500", ".underline"},
      {"a class added to a source", "src/page.html", "<div class=\"flex text-red-500 underline\"></div>\n", ".underline", ""},
      {"a class removed from it", "src/page.html", "<div class=\"flex\"></div>\n", ".flex", ".text-red-500"},
      {"a new source file", "src/more.html", "<p class=\"italic\"></p>\n", ".italic", ""},
      {"the entry edited", "css/app.css",
       "@import \"tailwindcss\" source(none);\n@import \"./extra.css\";\n@source \"../src/**/*.html\";\n"
       "@theme { --color-brand: #123456; }\n.brand { color: var(--color-brand); }\n",
       "--color-brand", ""},
      {"an import edited", "css/extra.css", ".card { @apply rounded-lg p-4; }\n", "--radius-lg", ".p-2"},
  };
  int pid = -1;
  for (const Edit& e : edits) {
    if (*e.file) WriteFile(p.dir / e.file, e.text);
    auto r = b.build("css/app.css", "out/warm.css");
    ASSERT_TRUE(r) << e.name;
    EXPECT_TRUE(r->error.ok()) << e.name << ": " << r->output;
    auto cli = p.cli("css/app.css", "out/cli.css");
    ASSERT_TRUE(cli.error.ok()) << cli.output;
    const std::string warm = ReadFile(p.dir / "out/warm.css");
    EXPECT_EQ(warm, ReadFile(p.dir / "out/cli.css")) << e.name;
    if (*e.shows) {
      EXPECT_NE(warm.find(e.shows), std::string::npos) << e.name;
    }
    if (*e.lacks) {
      EXPECT_EQ(warm.find(e.lacks), std::string::npos) << e.name;
    }
    // One process served every build.
    if (pid < 0) pid = b.pid();
    EXPECT_EQ(b.pid(), pid) << e.name;
  }
}

TEST(StylesheetBuilder, FailsAsTheCliFails) {
  Project p;
  struct Case {
    const char* name;
    const char* entry;  // the entry's text; null: the input does not exist
    const char* says;   // in the text
  };
  const Case cases[] = {
      {"an unknown class applied", "@import \"tailwindcss\";\n.a { @apply no-such-class; }\n", "no-such-class"},
      {"an import that does not resolve", "@import \"./missing.css\";\n", "missing.css"},
      {"no such input", nullptr, "does not exist"},
  };
  // The CLI colours its banner and quoted paths only where its colour library says to: with no
  // setting and no terminal, plain; under CI or FORCE_COLOR, coloured. Both programs inherit
  // the environment, so each setting gets a fresh builder.
  const char* const colourSettings[] = {nullptr, "FORCE_COLOR=1"};
  for (const char* setting : colourSettings) {
    for (const char* name : {"CI", "FORCE_COLOR", "NO_COLOR"}) unsetenv(name);
    if (setting) putenv(const_cast<char*>(setting));
    const std::string under = setting ? setting : "no colour setting";
    fs::remove(p.dir / "out/warm.css");
    stylesheetBuilder b = p.builder();
    for (const Case& c : cases) {
      fs::remove(p.dir / "css/bad.css");
      if (c.entry) WriteFile(p.dir / "css/bad.css", c.entry);
      auto r = b.build("css/bad.css", "out/warm.css");
      ASSERT_TRUE(r) << c.name << ", " << under;
      EXPECT_EQ(r->error.message(), "exit status 1") << c.name << ", " << under;
      EXPECT_NE(r->output.find(c.says), std::string::npos) << c.name << ", " << under << ": " << r->output;
      // Byte for byte what the CLI prints, so the overlay reads the same either way.
      auto cli = p.cli("css/bad.css", "out/cli.css");
      EXPECT_EQ(cli.error.message(), "exit status 1") << c.name << ", " << under;
      EXPECT_EQ(r->output, cli.output) << c.name << ", " << under;
      EXPECT_FALSE(fs::exists(p.dir / "out/warm.css")) << c.name << ", " << under;
    }
    // A failure leaves the builder serving.
    int pid = b.pid();
    auto r = b.build("css/app.css", "out/warm.css");
    ASSERT_TRUE(r) << under;
    EXPECT_TRUE(r->error.ok()) << under << ": " << r->output;
    EXPECT_EQ(b.pid(), pid) << under;
  }
}

TEST(StylesheetBuilder, NoAnswerGivesNoResultAndTheNextBuildStartsAFreshBuilder) {
  Project p;
  const std::string stuck = (p.dir / "stuck.sh").string();
  WriteFile(stuck, "#!/bin/sh\nread line\nsleep 30\n");
  const std::string quits = (p.dir / "ends.sh").string();
  WriteFile(quits, "#!/bin/sh\nread line\n");
  const std::string garbage = (p.dir / "garbage.sh").string();
  WriteFile(garbage, "#!/bin/sh\nread line\necho 'Welcome!'\nsleep 30\n");
  fs::permissions(stuck, fs::perms::owner_all);
  fs::permissions(garbage, fs::perms::owner_all);
  fs::permissions(quits, fs::perms::owner_all);
  struct Case {
    const char* name;
    vorn::process::Command command;
    const char* logged;
  };
  const Case cases[] = {
      {"no such program", {(p.dir / "none").string()}, "fork/exec"},
      {"it ends without an answer", {quits}, "it ended"},
      {"garbage", {garbage}, "not an answer: Welcome!"},
      {"no answer in time", {stuck}, "no answer in time"},
  };
  for (const Case& c : cases) {
    stylesheetBuilder b(c.command, std::chrono::milliseconds(500));
    std::optional<vorn::process::RunResult> r;
    std::string log = vorn::log::testing::CaptureStderr([&] { r = b.build("css/app.css", "out/a.css"); });
    EXPECT_FALSE(r) << c.name;
    EXPECT_NE(log.find(c.logged), std::string::npos) << c.name << ": " << log;
    EXPECT_EQ(b.pid(), -1) << c.name << ": dropped";
  }

  // The real builder, killed between builds: that build gets no result, the next a new builder.
  stylesheetBuilder b = p.builder();
  ASSERT_TRUE(b.build("css/app.css", "out/a.css"));
  int first = b.pid();
  ASSERT_EQ(::kill(first, SIGKILL), 0);
  ASSERT_TRUE(Ended(first));
  std::optional<vorn::process::RunResult> r;
  (void)vorn::log::testing::CaptureStderr([&] { r = b.build("css/app.css", "out/a.css"); });
  EXPECT_FALSE(r);
  r = b.build("css/app.css", "out/a.css");
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->error.ok()) << r->output;
  EXPECT_NE(b.pid(), first);
}

// A server that took over from its previous program starts its builder before anything is
// built, and one about to exec its rebuilt program sets the builder ending without waiting for
// it: should it go on after all, the next build quietly gets a fresh builder (no CLI, nothing
// logged).
TEST(StylesheetBuilder, StartedAheadAndEndedSoon) {
  Project p;
  stylesheetBuilder b = p.builder();
  b.start();
  const int first = b.pid();
  ASSERT_GT(first, 0) << "started before the first build";
  std::optional<vorn::process::RunResult> r;
  std::string log = vorn::log::testing::CaptureStderr([&] { r = b.build("css/app.css", "out/a.css"); });
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->error.ok()) << r->output;
  EXPECT_EQ(b.pid(), first) << "the build used the builder started ahead";

  b.endSoon();
  EXPECT_TRUE(Ended(first)) << "ending without a request";
  log = vorn::log::testing::CaptureStderr([&] { r = b.build("css/app.css", "out/a.css"); });
  ASSERT_TRUE(r) << log;
  EXPECT_TRUE(r->error.ok()) << r->output;
  EXPECT_EQ(log, "");
  EXPECT_NE(b.pid(), first);
  EXPECT_FALSE(fs::exists("/proc/" + std::to_string(first))) << "the ended builder was reaped";
}

TEST(StylesheetBuilder, EndsWithTheServer) {
  Project p;
  struct Case {
    const char* name;
    int signal;  // sent to the server; 0: it ends by itself, without running any destructor
  };
  for (const Case& c : {Case{"stop signal", SIGTERM}, Case{"the server just ends", 0}}) {
    int pids[2];
    ASSERT_EQ(pipe(pids), 0);
    pid_t server = fork();
    ASSERT_GE(server, 0);
    if (server == 0) {
      // The server, as the dev server runs it: stop signals first, then a build.
      vorn::wasmdevserver::StopOnSignals();
      stylesheetBuilder b = p.builder();
      auto r = b.build("css/app.css", "out/a.css");
      int pid = r && r->error.ok() ? b.pid() : -1;
      (void)!write(pids[1], &pid, sizeof pid);
      if (c.signal == 0) std::_Exit(0);
      for (;;) pause();
    }
    close(pids[1]);
    int builder = -1;
    ASSERT_EQ(read(pids[0], &builder, sizeof builder), static_cast<ssize_t>(sizeof builder)) << c.name;
    close(pids[0]);
    ASSERT_GT(builder, 0) << c.name;
    if (c.signal) ::kill(server, c.signal);
    int status = 0;
    ASSERT_EQ(waitpid(server, &status, 0), server);
    // A stopped server ends by the signal that stopped it.
    if (c.signal) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << c.name;
    } else {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.name;
    }
    EXPECT_TRUE(Ended(builder)) << c.name << ": the builder outlived the server";
  }
}

}  // namespace
