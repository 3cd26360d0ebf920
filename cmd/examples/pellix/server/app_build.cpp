/*
 * Supplies the paths and targets main.cpp hands to configureBuild, written relative to the
 * example's folder.
 */
#include "cmd/examples/pellix/server/app_build.hpp"

namespace pellix {

vorn::wasmdevserver::appbuild::AppBuild appBuild() {
  vorn::wasmdevserver::appbuild::AppBuild b;
  b.FrameworkRoot = "../../..";
  b.AppDir = "./app";
  b.StylesheetEntry = "css/app.css";
  b.StylesheetOutput = "wwwroot/app.css";
  b.ClientBuildDir = "../../../build/wasm";
  b.ClientTarget = "pellix_client";
  b.ClientOutput = "wwwroot/app.wasm";
  b.ServerBuildDir = "../../../build/dev";
  b.ServerTarget = "pellix";
  // Repeats ServerBuildDir as its prefix, so the two must change together.
  b.ServerProgram = "../../../build/dev/bin/pellix";
  // Leaves out wwwroot, where the stylesheet and client outputs are written.
  b.WatchDirs = {"app", "wasm", "css", "../../../webui", "../../../vdom",
                 "../../../wasmruntime", "../../../rsc"};
  return b;
}

}  // namespace pellix
