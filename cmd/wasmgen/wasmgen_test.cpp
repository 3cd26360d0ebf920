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

vorn::process::RunResult wasmgen(const std::vector<std::string>& args) {
  return vorn::process::CombinedOutput({WASMGEN_BIN, args});
}

const fs::path realApp = fs::path(VORN_ROOT) / "cmd/examples/pellix/app";
const char* generated[] = {"routes.gen.cpp", "server.gen.cpp"};

TEST(WasmgenTest, ReproducesTheCommittedFilesAndLeavesCurrentOnesAlone) {
  TempDir tmp;
  fs::path app = tmp.path / "app";
  fs::copy(realApp, app, fs::copy_options::recursive);
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24);
  for (auto f : generated) fs::last_write_time(app / f, old);

  auto r = wasmgen({app.string()});
  ASSERT_TRUE(r.error.ok()) << r.error.message() << "\n"
                            << r.output;
  for (auto f : generated) {
    EXPECT_EQ(ReadFile(app / f), ReadFile(realApp / f)) << f << " is not what wasmgen writes";
    EXPECT_EQ(fs::last_write_time(app / f), old) << f << " was rewritten although it was current";
  }

  for (auto f : generated) fs::remove(app / f);
  r = wasmgen({app.string()});
  ASSERT_TRUE(r.error.ok()) << r.error.message() << "\n"
                            << r.output;
  for (auto f : generated) ASSERT_EQ(ReadFile(app / f), ReadFile(realApp / f)) << f << " differs when written afresh";

  // The real folder, as the dev server's build runs it: current, so untouched.
  std::vector<fs::file_time_type> before;
  for (auto f : generated) before.push_back(fs::last_write_time(realApp / f));
  r = wasmgen({realApp.string()});
  ASSERT_TRUE(r.error.ok()) << r.error.message() << "\n"
                            << r.output;
  for (size_t i = 0; i < 2; i++) EXPECT_EQ(fs::last_write_time(realApp / generated[i]), before[i]);
}

// The template's generated files are what wasmgen writes for an app made from it, so a new app's
// first build finds them current.
TEST(WasmgenTest, ReproducesTheTemplatesGeneratedFiles) {
  TempDir tmp;
  fs::path app = tmp.path / "my_app" / "app";
  const fs::path templateApp = fs::path(VORN_ROOT) / "scripts/app-template/app";
  for (const auto& e : fs::directory_iterator(templateApp)) {
    std::string text = ReadFile(e.path());
    for (size_t at; (at = text.find("@NAME@")) != std::string::npos;) text.replace(at, 6, "my_app");
    WriteFile(app / e.path().filename(), text);
  }
  for (auto f : generated) fs::remove(app / f);
  auto r = wasmgen({app.string()});
  ASSERT_TRUE(r.error.ok()) << r.error.message() << "\n"
                            << r.output;
  for (auto f : generated) EXPECT_EQ(ReadFile(app / f), ReadFile(templateApp / f)) << f << " is not what wasmgen writes";
}

TEST(WasmgenTest, OrdersRoutesByOrderAndWiresServerComponents) {
  TempDir tmp;
  fs::path app = tmp.path / "demo" / "app";
  WriteFile(app / "deps.hpp", "#pragma once\n");
  WriteFile(app / "a.cpp",
            "#include \"demo/app/deps.hpp\"\n"
            "// vorn::rsc::Register in prose is no directive\n"
            "// vorn:page path=/second layout=app order=20\n"
            "PageRender Second(Deps d) {}\n"
            "// vorn:server name=Clock\n"
            "PageRender ClockComponent() {}\n");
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
  EXPECT_NE(routes.find("paths = {\n      \"/\",\n  };"), std::string::npos) << "only static paths";
  EXPECT_NE(routes.find("{\"/second\", \"app\"},"), std::string::npos);
  EXPECT_NE(routes.find("it->second == \"public\") return PublicLayout("), std::string::npos) << routes;

  std::string server = ReadFile(app / "server.gen.cpp");
  EXPECT_NE(server.find("  vorn::rsc::Register(\"Clock\", ClockComponent);\n"), std::string::npos) << server;
  EXPECT_NE(server.find("PageRender ClockComponent() { return vorn::rsc::client::Remote(\"Clock\"); }"),
            std::string::npos)
      << server;
}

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

// Parameters, titles or a not-found page: the page table, every page with its pattern, title,
// static flag, constructor and layout, in route order.
TEST(WasmgenTest, PatternsTitlesAndNotFoundMakeThePageTable) {
  TempDir tmp;
  fs::path app = tmp.path / "demo" / "app";
  // A framework header of a neighbour's file name does not name the app's folder.
  WriteFile(app / "deps.hpp", "#pragma once\n#include \"route/deps.hpp\"\n");
  WriteFile(app / "routes.hpp", "#pragma once\nconst vorn::route::PageTable& Pages();\n");
  WriteFile(app / "pages.cpp",
            "#include \"demo/app/deps.hpp\"\n"
            "// vorn:page path=/items/{id} layout=app order=3 static title=\"Item {id} <of the shop>\"\n"
            "PageRender ItemPage(Deps d) {}\n"
            "// vorn:page path=/ layout=public order=1 static\n"
            "PageRender HomePage(Deps d) {}\n"
            "// vorn:page notfound layout=app title=\"Not found\"\n"
            "PageRender NotFoundPage(Deps d) {}\n"
            "// vorn:page path=/docs/{rest...} layout=app order=4 title=Docs\n"
            "PageRender DocsPage(Deps d) {}\n"
            "// vorn:page path=/items/new layout=app order=2\n"
            "PageRender NewItemPage(Deps d) {}\n");
  auto r = wasmgen({app.string()});
  ASSERT_TRUE(r.error.ok()) << r.error.message() << "\n"
                            << r.output;
  EXPECT_EQ(ReadFile(app / "routes.gen.cpp"),
            "// Code generated by wasmgen; DO NOT EDIT.\n"
            "\n"
            "#include <optional>\n"
            "\n"
            "#include \"demo/app/layouts.hpp\"\n"
            "#include \"demo/app/routes.hpp\"\n"
            "#include \"route/pages.hpp\"\n"
            "\n"
            "namespace app {\n"
            "\n"
            "PageRender HomePage(Deps d);\n"
            "PageRender NewItemPage(Deps d);\n"
            "PageRender ItemPage(Deps d);\n"
            "PageRender DocsPage(Deps d);\n"
            "PageRender NotFoundPage(Deps d);\n"
            "\n"
            "const vorn::route::PageTable& Pages() {\n"
            "  static const vorn::route::PageTable pages(\n"
            "      {\n"
            "          {\"/\", \"\", true, HomePage, PublicLayout},\n"
            "          {\"/items/new\", \"\", false, NewItemPage, AppLayout},\n"
            "          {\"/items/{id}\", \"Item {id} <of the shop>\", true, ItemPage, AppLayout},\n"
            "          {\"/docs/{rest...}\", \"Docs\", false, DocsPage, AppLayout},\n"
            "      },\n"
            "      vorn::route::Page{\"\", \"Not found\", true, NotFoundPage, AppLayout},\n"
            "      AppLayout);\n"
            "  return pages;\n"
            "}\n"
            "\n"
            "}  // namespace app\n");

  // Without a not-found page, parameters alone ask for the table too.
  WriteFile(app / "pages.cpp",
            "#include \"demo/app/deps.hpp\"\n"
            "// vorn:page path=/u/{id} layout=app order=1\n"
            "PageRender UserPage(Deps d) {}\n");
  r = wasmgen({app.string()});
  ASSERT_TRUE(r.error.ok()) << r.output;
  std::string routes = ReadFile(app / "routes.gen.cpp");
  EXPECT_NE(routes.find("          {\"/u/{id}\", \"\", false, UserPage, AppLayout},\n      },\n      std::nullopt,\n"),
            std::string::npos)
      << routes;
}

TEST(WasmgenTest, MalformedDirectivesFailWithFileAndLine) {
  struct Case {
    const char* source;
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
      // Parameters, titles and the not-found page.
      {"// vorn:page path=/items/{id layout=app order=1\nPageRender A(Deps d) {}\n", 1,
       "path /items/{id: a parameter must be a whole segment"},
      {"// vorn:page path=/a/x{id} layout=app order=1\nPageRender A(Deps d) {}\n", 1, "must be a whole segment"},
      {"// vorn:page path=/a/{} layout=app order=1\nPageRender A(Deps d) {}\n", 1, "a parameter needs a name"},
      {"// vorn:page path=/a/{id}/b/{id} layout=app order=1\nPageRender A(Deps d) {}\n", 1,
       "parameter name \"id\" is used twice"},
      {"// vorn:page path=/d/{rest...}/x layout=app order=1\nPageRender A(Deps d) {}\n", 1,
       "catch-all {rest...} must be the last segment"},
      {"// vorn:page path=/u/{id} layout=app order=1\nPageRender A(Deps d) {}\n"
       "// vorn:page path=/u/{name} layout=app order=2\nPageRender B(Deps d) {}\n",
       3, "path /u/{name} matches the same paths as /u/{id} at"},
      {"// vorn:page path=/u/{id} layout=app order=1 title=\"User {name}\"\nPageRender A(Deps d) {}\n", 1,
       "title names {name}, but path /u/{id} has no parameter name"},
      {"// vorn:page path=/u layout=app order=1 title=\"User {id\"\nPageRender A(Deps d) {}\n", 1,
       "title has a \"{\" without its \"}\""},
      {"// vorn:page path=/u layout=app order=1 title=\"User\nPageRender A(Deps d) {}\n", 1, "a quote is not closed"},
      {"// vorn:page path=/u layout=\"app\" order=1\nPageRender A(Deps d) {}\n", 1, "only a title may be quoted"},
      {"// vorn:page path=/u layout=app order=1 title=\"\"\nPageRender A(Deps d) {}\n", 1, "empty value for title"},
      {"// vorn:page notfound path=/404 layout=app\nPageRender A(Deps d) {}\n", 1, "the not-found page takes no path="},
      {"// vorn:page notfound\nPageRender A(Deps d) {}\n", 1, "page directive needs layout="},
      {"// vorn:page notfound layout=app order=9\nPageRender A(Deps d) {}\n", 1, "the not-found page takes no order="},
      // An app of the four old functions (the example's kind) cannot show them.
      {"// vorn:page path=/a layout=app order=1\nPageRender A(Deps d) {}\n"
       "// vorn:page path=/u/{id} layout=app order=2\nPageRender B(Deps d) {}\n",
       3, "path parameters need the app's page table, which this app does not use"},
      {"// vorn:page notfound layout=app\nPageRender A(Deps d) {}\n", 1, "a not-found page needs the app's page table"},
      {"// vorn:page path=/items?tab=a layout=app order=1\nPageRender A(Deps d) {}\n", 1,
       "path must not contain \"?\" or \"#\""},
      {"// vorn:page notfound layout=app title=\"No {id}\"\nPageRender A(Deps d) {}\n", 1,
       "title names {id}, but the not-found page has no parameter id"},
      {"// vorn:page notfound layout=app\nPageRender A(Deps d) {}\n"
       "// vorn:page notfound layout=app\nPageRender B(Deps d) {}\n",
       3, "a second not-found page; the first is at"},
  };
  for (const auto& c : cases) {
    TempDir tmp;
    fs::path app = tmp.path / "app";
    WriteFile(app / "page.cpp", c.source);
    auto r = wasmgen({app.string()});
    std::string where = app.string() + "/page.cpp:" + std::to_string(c.line) + ": ";
    EXPECT_EQ(r.error.message(), "exit status 1") << c.source;
    EXPECT_EQ(r.output.rfind(where, 0), 0u) << "want " << where << ", got " << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << "want " << c.message << ", got " << r.output;
    for (auto f : generated) EXPECT_FALSE(fs::exists(app / f)) << "nothing is written after an error";
  }
}

TEST(WasmgenTest, RootAndUsage) {
  auto r = wasmgen({"--root"});
  ASSERT_TRUE(r.error.ok()) << r.output;
  EXPECT_EQ(r.output, std::string(VORN_ROOT) + "\n");
  EXPECT_EQ(wasmgen({}).error.message(), "exit status 2");
  EXPECT_EQ(wasmgen({"-x"}).error.message(), "exit status 2");
}

}  // namespace
