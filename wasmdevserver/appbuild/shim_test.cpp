/*
 * Exercises ensureShimFrom, staleShimNoticeFrom and wasmgenBesideExecutable against a throwaway
 * framework root in a temporary directory. The fixture writes the root's shim before each test,
 * and small shell scripts play the program that names that root, so a test can choose both the
 * answer and the exit status. Tests then look at the web root on disk as well as at the returned
 * error or text, since what must not be written matters as much as what is.
 */
#include "wasmdevserver/appbuild/shim.hpp"
#include "platform/path/testing/files.hpp"
#include "platform/path/testing/temp_dir.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

namespace vorn::wasmdevserver::appbuild {
namespace {

using vorn::path::testing::ReadFile;
using vorn::path::testing::WriteFile;

// Uses lstat so that a symbolic link counts by itself; with stat a dangling link would look
// absent.
bool exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

class Shim : public ::testing::Test {
 protected:
  void SetUp() override {
    root = tmp + "/framework";
    ASSERT_EQ(::mkdir(root.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((root + "/wasmruntime").c_str(), 0755), 0);
    WriteFile(root + "/wasmruntime/wasm_exec.js", shim);
  }
  // A stand-in for wasmgen: a real program that prints `output` and exits with `status`.
  std::string tool(const std::string& output, int status = 0) {
    // The counter gives each script its own path, so a table of cases can hold several tools at
    // once.
    std::string path = tmp + "/wasmgen" + std::to_string(++tools);
    // The script exits 9 unless its first argument is --root, which also checks how it is called.
    // `output` sits inside single quotes, so it must not contain one; printf '%s' adds no newline
    // of its own.
    WriteFile(path, "#!/bin/sh\n[ \"$1\" = --root ] || exit 9\nprintf '%s' '" + output + "'\nexit " + std::to_string(status) + "\n");
    ::chmod(path.c_str(), 0755);
    return path;
  }

  // Must stay declared before `tmp`, whose initializer reads dir.path.
  vorn::path::testing::TempDir dir{"vorn-shim"};
  std::string tmp = dir.path.string(), root;
  int tools = 0;
  const std::string shim = "// shim v1\nclass Go {}\n";
};

TEST_F(Shim, CopiesFromTheRootTheToolNames) {
  const std::string web = tmp + "/site/deep/wwwroot";                   // parents are created
  ASSERT_TRUE(ensureShimFrom(web, tool("  \n" + root + "\n\t")).ok());  // output is trimmed
  EXPECT_EQ(ReadFile(web + "/wasm_exec.js"), shim);
  struct stat st;
  ASSERT_EQ(::stat((web + "/wasm_exec.js").c_str(), &st), 0);
  // The mask can only be read by setting it, so it is set to 0 and put back at once.
  mode_t mask = ::umask(0);
  ::umask(mask);
  // A umask of 022 leaves 0644, while 077 leaves 0600.
  EXPECT_EQ(st.st_mode & 0777, 0644 & ~mask);
}

TEST_F(Shim, ExistingEntryIsNeverReplaced) {
  const std::string web = tmp + "/web";
  ASSERT_EQ(::mkdir(web.c_str(), 0755), 0);
  WriteFile(web + "/wasm_exec.js", "// from an older build\n");
  // The tool is not even asked: it does not exist.
  EXPECT_TRUE(ensureShimFrom(web, tmp + "/no-such-tool").ok());
  EXPECT_EQ(ReadFile(web + "/wasm_exec.js"), "// from an older build\n");

  // A dangling link counts as present; nothing is written through it.
  const std::string web2 = tmp + "/web2";
  ASSERT_EQ(::mkdir(web2.c_str(), 0755), 0);
  ASSERT_EQ(::symlink((tmp + "/elsewhere.js").c_str(), (web2 + "/wasm_exec.js").c_str()), 0);
  EXPECT_TRUE(ensureShimFrom(web2, tool(root)).ok());
  EXPECT_FALSE(exists(tmp + "/elsewhere.js"));
}

TEST_F(Shim, FailuresLeaveNoFile) {
  const std::string empty = tmp + "/empty-root";
  ASSERT_EQ(::mkdir(empty.c_str(), 0755), 0);
  struct Case {
    const char* name;
    std::string tool;
    // An empty prefix matches any message, so that case only requires the text to be non-empty.
    std::string wantPrefix;  // of the error text
  } cases[] = {
      {"missing tool", tmp + "/no-such-tool", ""},
      {"tool fails", tool(root, 3), "exit status 3"},
      {"no shim under the root", tool(empty), "file does not exist"},
      {"empty answer", tool("  \n"), "file does not exist"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The index in the table names a separate directory per case, so one case cannot leave behind
    // what the next one checks for.
    const std::string web = tmp + "/web-" + std::to_string(&c - cases);
    Error err = ensureShimFrom(web, c.tool);
    ASSERT_TRUE(err.failed());
    EXPECT_FALSE(err.message().empty());
    EXPECT_EQ(err.message().rfind(c.wantPrefix, 0), 0u) << err.message();
    EXPECT_FALSE(exists(web));  // not even the directory
  }
}

// The system's part of an error text is written in lower case like every other message.
TEST_F(Shim, SystemErrorsReadInLowerCase) {
  const std::string file = tmp + "/plain-file";
  WriteFile(file, "not a directory\n");
  // Both cases name the plain file: in the second it is the parent of the requested directory, and
  // creating parents stops there first.
  struct Case {
    std::string web;
    std::string want;
  } cases[] = {
      {file, "mkdir " + file + ": not a directory"},
      {file + "/wwwroot", "mkdir " + file + ": not a directory"},
  };
  for (const auto& c : cases) EXPECT_EQ(ensureShimFrom(c.web, tool(root)).message(), c.want);
}

TEST_F(Shim, FindsTheToolBesideTheExecutable) {
  auto path = wasmgenBesideExecutable();
  ASSERT_TRUE(path.ok()) << path.error().message();
  char exe[4096];
  ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  ASSERT_GT(n, 0);
  // readlink does not terminate the buffer, so the string is built from the returned length.
  std::string self(exe, static_cast<size_t>(n));
  EXPECT_EQ(*path, self.substr(0, self.rfind('/') + 1) + "wasmgen");
}

TEST_F(Shim, AStagedShimThatDiffersIsNamedInOneLine) {
  const std::string web = tmp + "/web";
  ASSERT_EQ(::mkdir(web.c_str(), 0755), 0);
  const std::string framework = root + "/wasmruntime/wasm_exec.js";
  struct Case {
    const char* name;
    std::string staged;  // empty: none
    std::string tool;
    std::string want;
  };
  // Flips the lowest bit of the 'h' in "shim", giving "// siim v1": the length stays the same, so
  // only a comparison of contents can tell the two apart.
  std::string oneByteOff = shim;
  oneByteOff[4] ^= 1;
  const std::vector<Case> cases = {
      {"one byte off", oneByteOff, tool(root),
       web + "/wasm_exec.js is older than the framework's runtime shim (" + framework +
           "), and pages refuse to start their client with it: delete it and restart to stage the current one"},
      {"the framework's", shim, tool(root), ""},
      {"none staged", "", tool(root), ""},
      {"no root to compare with", oneByteOff, tmp + "/no-such-tool", ""},
  };
  // Each round starts by removing the staged file, so "none staged" does not see the one before
  // it.
  for (const auto& c : cases) {
    ::unlink((web + "/wasm_exec.js").c_str());
    if (!c.staged.empty()) WriteFile(web + "/wasm_exec.js", c.staged);
    EXPECT_EQ(staleShimNoticeFrom(web, c.tool), c.want) << c.name;
    // It only looks: the staged file is never replaced.
    if (!c.staged.empty()) {
      EXPECT_EQ(ReadFile(web + "/wasm_exec.js"), c.staged) << c.name;
    }
  }
}

}  // namespace
}  // namespace vorn::wasmdevserver::appbuild
