// wasmgen as the build runs it: the real program over the real application (a copy of it) and
// over small folders with one fault each.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/path/testing/files.hpp"
#include "platform/path/testing/temp_dir.hpp"
#include "platform/process/process.hpp"

namespace fs = std::filesystem;

namespace {

using vorn::path::testing::ReadFile;
using vorn::path::testing::TempDir;
using vorn::path::testing::WriteFile;

// The result's error carries the exit status and its output the printed text, including what
// wasmgen writes to standard error; the tests below read messages from there.
vorn::process::RunResult wasmgen(const std::vector<std::string>& args) {
  return vorn::process::CombinedOutput({WASMGEN_BIN, args});
}

// The two generated files in this folder are the expected output of the first test, so a change to
// the generator or to a directive there needs them regenerated.
const fs::path realApp = fs::path(VORN_ROOT) / "cmd/examples/pellix/app";
const char* generated[] = {"routes.gen.cpp", "server.gen.cpp"};

// Runs wasmgen three times: over a copy whose files are current, over the same copy with the files
// deleted, and over the real folder.
TEST(WasmgenTest, ReproducesTheCommittedFilesAndLeavesCurrentOnesAlone) {
  TempDir tmp;
  fs::path app = tmp.path / "app";
  fs::copy(realApp, app, fs::copy_options::recursive);
  // A day in the past, so that a rewrite shows in the time stamp even on a file system with coarse
  // times.
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24);
  for (auto f : generated) fs::last_write_time(app / f, old);

  auto r = wasmgen({app.string()});
  ASSERT_TRUE(r.error.ok()) << r.error.message() << "\n"
                            << r.output;
  for (auto f : generated) {
    EXPECT_EQ(ReadFile(app / f), ReadFile(realApp / f)) << f << " is not what wasmgen writes";
    EXPECT_EQ(fs::last_write_time(app / f), old) << f << " was rewritten although it was current";
  }

  // A program that did nothing would pass the checks above; with both files gone it has to write
  // them.
  for (auto f : generated) fs::remove(app / f);
  r = wasmgen({app.string()});
  ASSERT_TRUE(r.error.ok()) << r.error.message() << "\n"
                            << r.output;
  // ASSERT rather than EXPECT: on a difference the test ends here, before the run below could
  // overwrite the files in the real folder.
  for (auto f : generated) ASSERT_EQ(ReadFile(app / f), ReadFile(realApp / f)) << f << " differs when written afresh";

  // The real folder, as the dev server's build runs it: current, so untouched.
  std::vector<fs::file_time_type> before;
  for (auto f : generated) before.push_back(fs::last_write_time(realApp / f));
  r = wasmgen({realApp.string()});
  ASSERT_TRUE(r.error.ok()) << r.error.message() << "\n"
                            << r.output;
  for (size_t i = 0; i < 2; i++) EXPECT_EQ(fs::last_write_time(realApp / generated[i]), before[i]);
}

// Sources are read in order of path, a.cpp before b.cpp, but the page in b.cpp has the lower
// order. First can therefore precede Second in the output only if the pages were sorted.
TEST(WasmgenTest, OrdersRoutesByOrderAndWiresServerComponents) {
  TempDir tmp;
  fs::path app = tmp.path / "demo" / "app";
  // Has to exist: wasmgen accepts the include in a.cpp as a hint to the folder's include path only
  // if the named file lies in the folder. From "demo/app/deps.hpp" it then takes "demo/app".
  WriteFile(app / "deps.hpp", "#pragma once\n");
  WriteFile(app / "a.cpp",
            "#include \"demo/app/deps.hpp\"\n"
            "// vorn::rsc::Register in prose is no directive\n"
            "// vorn:page path=/second layout=app order=20\n"
            "PageRender Second(Deps d) {}\n"
            "// vorn:server name=Clock\n"
            "PageRender ClockComponent() {}\n");
  // The parameter list is wrapped on purpose; the declaration expected below has it joined to
  // "First(Deps d)", with no blank after the parenthesis.
  WriteFile(app / "b.cpp",
            "// vorn:page path=/ layout=public order=10 static\n"
            "PageRender First(\n"
            "    Deps d) {}\n");
  auto r = wasmgen({app.string()});
  ASSERT_TRUE(r.error.ok()) << r.error.message() << "\n"
                            << r.output;

  std::string routes = ReadFile(app / "routes.gen.cpp");
  EXPECT_NE(routes.find("#include \"demo/app/layouts.hpp\""), std::string::npos) << routes;
  EXPECT_NE(routes.find("PageRender First(Deps d);\nPageRender Second(Deps d);\n"), std::string::npos) << routes;
  EXPECT_NE(routes.find("  routes[\"/\"] = First(d);\n  routes[\"/second\"] = Second(d);\n"), std::string::npos);
  // "/second" has no static flag, so "/" must be the only entry in the list.
  EXPECT_NE(routes.find("paths = {\n      \"/\",\n  };"), std::string::npos) << "only static paths";
  EXPECT_NE(routes.find("{\"/second\", \"app\"},"), std::string::npos);
  EXPECT_NE(routes.find("it->second == \"public\") return PublicLayout("), std::string::npos) << routes;

  std::string server = ReadFile(app / "server.gen.cpp");
  EXPECT_NE(server.find("  vorn::rsc::Register(\"Clock\", ClockComponent);\n"), std::string::npos) << server;
  EXPECT_NE(server.find("PageRender ClockComponent() { return vorn::rsc::client::Remote(\"Clock\"); }"),
            std::string::npos)
      << server;
}

// With only "app" pages LayoutFor has nothing to look up, hence the "(void)path". In the second
// case the lines for docs and wide_screen must be adjacent, which shows that the app page between
// them gets no branch of its own. Only the first letter of a layout name is raised: wide_screen
// becomes Wide_screenLayout.
TEST(WasmgenTest, EachLayoutNameHasItsFunctionAndAppIsTheDefault) {
  struct Case {
    std::vector<std::string> layouts;  // one page each, in order
    std::vector<std::string> wanted;   // lines LayoutFor must hold
    std::vector<std::string> unwanted;
  };
  const Case cases[] = {
      {{"app"}, {"  (void)path;\n  return AppLayout(std::move(d), std::move(content));\n"}, {"RouteLayout();\n  auto"}},
      {{"docs", "app", "wide_screen", "docs"},
       {"\"docs\") return DocsLayout(std::move(d), std::move(content));\n"
        "  if (it != layouts.end() && it->second == \"wide_screen\") return Wide_screenLayout(",
        "  return AppLayout(std::move(d), std::move(content));\n}"},
       {"(void)path"}},
  };
  for (const Case& c : cases) {
    TempDir tmp;
    fs::path app = tmp.path / "demo" / "app";
    std::string src = "#include \"demo/app/deps.hpp\"\n";
    // The index makes each path, order and function name unique, as Finish demands. For i = 2 in
    // the second case this writes "path=/p2 layout=wide_screen order=2" above "PageRender P2(Deps
    // d) {}".
    for (size_t i = 0; i < c.layouts.size(); i++)
      src += "// vorn:page path=/p" + std::to_string(i) + " layout=" + c.layouts[i] + " order=" + std::to_string(i) +
             "\nPageRender P" + std::to_string(i) + "(Deps d) {}\n";
    WriteFile(app / "deps.hpp", "#pragma once\n");
    WriteFile(app / "pages.cpp", src);
    auto r = wasmgen({app.string()});
    ASSERT_TRUE(r.error.ok()) << r.error.message() << "\n"
                              << r.output;
    std::string routes = ReadFile(app / "routes.gen.cpp");
    for (const auto& w : c.wanted) EXPECT_NE(routes.find(w), std::string::npos) << w << "\n"
                                                                                << routes;
    for (const auto& u : c.unwanted) EXPECT_EQ(routes.find(u), std::string::npos) << u << "\n"
                                                                                  << routes;
  }
}

// Each source goes into its own folder as page.cpp and must fail with one message at the given
// line.
TEST(WasmgenTest, MalformedDirectivesFailWithFileAndLine) {
  struct Case {
    const char* source;
    // Counted from 1. Faults in the arguments, and a blank line after the directive, are reported
    // at the directive; faults in the definition's text at the line below it; a duplicate at the
    // second of the two directives.
    int line;
    const char* message;
  };
  const Case cases[] = {
      {"// vorn:page path=/a layout=app\nPageRender A(Deps d) {}\n", 1, "page directive needs order="},
      {"// vorn:page path=/a layout=app order=1 statc\nPageRender A(Deps d) {}\n", 1, "unknown flag \"statc\""},
      {"// vorn:page path=/a layout=app order=1 size=2\nPageRender A(Deps d) {}\n", 1, "unknown key \"size\""},
      {"// vorn:page path=/a path=/b layout=app order=1\nPageRender A(Deps d) {}\n", 1, "\"path\" given twice"},
      {"// vorn:page path=about layout=app order=1\nPageRender A(Deps d) {}\n", 1, "path must start with \"/\""},
      {"// vorn:page path=/a layout=app order=first\nPageRender A(Deps d) {}\n", 1, "order must be an integer"},
      {"x\n// vorn:page path=/a layout=app order=1\n\nPageRender A(Deps d) {}\n", 2, "immediately followed"},
      {"// vorn:page path=/a layout=app order=1\nint a;\n", 2, "no \"(\""},
      {"// vorn:page path=/a layout=app order=1\nPageRender A(Deps d {\n", 2, "unbalanced parentheses"},
      {"// vorn:pages path=/a\nPageRender A(Deps d) {}\n", 1, "unknown directive \"vorn:pages\""},
      {"// vorn:server\nPageRender S() {}\n", 1, "server directive needs name="},
      {"// vorn:server name=1st\nPageRender S() {}\n", 1, "name must be an identifier"},
      {"// vorn:page path=/a layout=app order=1\nPageRender A(Deps d) {}\n"
       "// vorn:page path=/a layout=app order=2\nPageRender B(Deps d) {}\n",
       3, "path /a is already taken by"},
      {"// vorn:server name=S\nPageRender S() {}\n// vorn:server name=S\nPageRender T() {}\n", 3,
       "server component S is already declared at"},
  };
  for (const auto& c : cases) {
    TempDir tmp;
    fs::path app = tmp.path / "app";
    // The folder needs no deps.hpp, because parsing and Finish fail before wasmgen works out the
    // include path.
    WriteFile(app / "page.cpp", c.source);
    auto r = wasmgen({app.string()});
    std::string where = app.string() + "/page.cpp:" + std::to_string(c.line) + ": ";
    EXPECT_EQ(r.error.message(), "exit status 1") << c.source;
    // rfind with position 0 can match only at the start, so the location must be the very first
    // thing printed.
    EXPECT_EQ(r.output.rfind(where, 0), 0u) << "want " << where << ", got " << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << "want " << c.message << ", got " << r.output;
    // Both files are written only after every source has been parsed and checked, so a fault
    // leaves neither behind.
    for (auto f : generated) EXPECT_FALSE(fs::exists(app / f)) << "nothing is written after an error";
  }
}

// Status 2 marks bad usage, apart from the 1 of a faulty source. A missing argument and an unknown
// option both count as such, since an argument with a leading "-" is not taken for a folder.
TEST(WasmgenTest, RootAndUsage) {
  auto r = wasmgen({"--root"});
  ASSERT_TRUE(r.error.ok()) << r.output;
  EXPECT_EQ(r.output, std::string(VORN_ROOT) + "\n");
  EXPECT_EQ(wasmgen({}).error.message(), "exit status 2");
  EXPECT_EQ(wasmgen({"-x"}).error.message(), "exit status 2");
}

}  // namespace
