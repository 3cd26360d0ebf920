/*
 * Runs the client build against small shell scripts in a throwaway folder tree and checks what
 * they print, what they log and how a failure ends the sequence. Each script appends a line to one
 * shared log, so the log shows order, working directory and arguments at once. The build uses
 * relative paths, so a FakeTree must exist before the build functions are called: its constructor
 * moves the process into the example's folder and its destructor moves it back.
 */
#include "cmd/examples/pellix/server/build_wasm.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A framework root in a temporary folder, with the example application's folder three levels
// down and stand-in tools that log how they were started. The test runs from the
// application's folder, as the server does.
struct FakeTree {
  fs::path root;
  fs::path app;
  // Initialised before the constructor body runs, so it holds the folder from before the move.
  fs::path savedCwd = fs::current_path();

  FakeTree() {
    std::string tmpl = (fs::temp_directory_path() / "vorn_build_XXXXXX").string();
    // The scripts log `pwd -P`, which resolves symlinks; without canonical the expected paths
    // would differ wherever the temporary folder is a link.
    root = fs::canonical(mkdtemp(tmpl.data()));
    app = root / "cmd/examples/pellix";
    fs::create_directories(app / "wwwroot");
    fs::create_directories(root / "tools");
    fs::current_path(app);
  }
  ~FakeTree() {
    // Leave the tree before deleting it, or the process would be left in a removed working
    // directory.
    fs::current_path(savedCwd);
    fs::remove_all(root);
  }

  // A tool that logs "<name> <working dir> <args>", writes to both streams, and exits with
  // `code`. The stylesheet stand-in also writes the file named after "-o".
  std::string tool(const std::string& name, int code) {
    fs::path p = root / "tools" / name;
    std::ofstream f(p);
    f << "#!/bin/sh\n"
      << "echo \"" << name << " $(pwd -P) $*\" >> " << (root / "log") << "\n"
      << "echo " << name << " says hello\n"
      << "echo " << name << " complains >&2\n"
      << "echo " << name << " again\n";
    // With the arguments `-i <in> -o <out>`, $4 is the output path, relative to the framework root
    // this step runs in.
    if (name == "tailwind") f << "echo built > \"$4\"\n";
    if (name == "cmake") f << "echo \"mark=$VORN_BUILD_TEST_MARK\"\n";
    f << "exit " << code << "\n";
    // Closed before it is run: this flushes the script, and Linux refuses to execute a file still
    // open for writing.
    f.close();
    fs::permissions(p, fs::perms::owner_all);
    return p.string();
  }

  std::vector<std::string> log() const {
    std::ifstream f(root / "log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(f, line);) lines.push_back(line);
    return lines;
  }
};

TEST(BuildWasm, RunsTheThreeStepsInOrderAndStopsAtTheFirstFailure) {
  ASSERT_EQ(setenv("VORN_BUILD_TEST_MARK", "inherited", 1), 0);
  const int missing = -1;  // the program does not exist
  struct Case {
    const char* name;
    int codes[3];
    size_t stepsRun;
    std::string output;  // with {app} and {root} standing for the folders
    std::string error;
  };
  const Case cases[] = {
      {"all succeed: only the last step's output", {0, 0, 0}, 3,
       "cmake says hello\ncmake complains\ncmake again\nmark=inherited\n", ""},
      {"generator fails", {4, 0, 0}, 1,
       "wasmgen says hello\nwasmgen complains\nwasmgen again\n", "exit status 4"},
      {"stylesheet fails", {0, 1, 0}, 2,
       "tailwind says hello\ntailwind complains\ntailwind again\n", "exit status 1"},
      {"client fails", {0, 0, 2}, 3,
       "cmake says hello\ncmake complains\ncmake again\nmark=inherited\n", "exit status 2"},
      {"generator missing: empty output", {missing, 0, 0}, 0, "",
       "fork/exec {root}/tools/none: no such file or directory"},
  };
  for (const Case& c : cases) {
    // A new tree for each case, so the log and app.css start out absent.
    FakeTree t;
    pellix::buildCommands cmds{t.tool("wasmgen", c.codes[0]), t.tool("tailwind", c.codes[1]),
                               t.tool("cmake", c.codes[2])};
    // The script made with code -1 is never started; the path is swapped for one that doesn't
    // exist.
    if (c.codes[0] == missing) cmds.wasmgen = (t.root / "tools/none").string();
    auto r = pellix::buildWasmWith(cmds);

    EXPECT_EQ(r.output, c.output) << c.name;
    std::string error = c.error;
    if (size_t at = error.find("{root}"); at != std::string::npos) error.replace(at, 6, t.root.string());
    EXPECT_EQ(r.error.failed() ? r.error.message() : "", error) << c.name;

    const std::vector<std::string> all = {
        "wasmgen " + t.app.string() + " ./app",
        "tailwind " + t.root.string() +
            " -i cmd/examples/pellix/css/app.css -o cmd/examples/pellix/wwwroot/app.css",
        "cmake " + t.app.string() + " --build ../../../build/wasm --target pellix_client",
    };
    // The log must equal the first stepsRun lines: with codes {0, 1, 0} that is wasmgen and
    // tailwind, and no cmake line.
    EXPECT_EQ(t.log(), std::vector<std::string>(all.begin(), all.begin() + c.stepsRun)) << c.name;
    // What the stylesheet step wrote stays, whatever came after it.
    EXPECT_EQ(fs::exists(t.app / "wwwroot/app.css"), c.stepsRun >= 2) << c.name;
  }
}

TEST(BuildWasm, ToolNotOnPath) {
  FakeTree t;
  pellix::buildCommands cmds{t.tool("wasmgen", 0), t.tool("tailwind", 0), "vorn-no-such-cmake"};
  auto r = pellix::buildWasmWith(cmds);
  // The first two steps ran and printed, yet the output is empty because the failing step's result
  // replaces theirs.
  EXPECT_EQ(r.output, "");
  EXPECT_EQ(r.error.message(), "exec: \"vorn-no-such-cmake\": executable file not found in $PATH");
}

TEST(BuildWasm, DefaultCommands) {
  FakeTree t;
  auto r = pellix::defaultBuildCommands();
  ASSERT_TRUE(r.ok()) << r.error().message();
  const pellix::buildCommands& c = *r;
  char exe[4096];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  ASSERT_GT(n, 0);
  // readlink adds no terminating zero, so the string is built from the returned length.
  EXPECT_EQ(c.wasmgen, (fs::path(std::string(exe, static_cast<size_t>(n))).parent_path() / "wasmgen").string());
  // The tree has no node_modules; the path is only computed, with the three ".." steps folded away
  // from the example's folder.
  EXPECT_EQ(c.tailwind, (t.root / "node_modules/.bin/tailwindcss").string());
  EXPECT_EQ(c.cmake, "cmake");
}

}  // namespace
