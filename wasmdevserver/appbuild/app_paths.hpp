// Paths in a build's output shown relative to the application's folder.
//
// The build tools name every source by its absolute path (CMake hands them to the compiler that
// way, and clang and GCC print a diagnostic's file as they were given it; -ffile-prefix-map
// changes debug information and __FILE__, not diagnostics). So where a path starts a diagnostic
// or one of its context lines, the folder the server runs in (the application's) is taken off:
//   /home/dev/shop/app/pages.cpp:42:17: error: ...   ->   app/pages.cpp:42:17: error: ...
//   In file included from /home/dev/shop/app/x.cpp:3:  ->   In file included from app/x.cpp:3:
// Every other byte stays: command lines, paths outside the folder, paths in the middle of text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vorn::wasmdevserver::appbuild {

// `folders`: the absolute path(s) of the application's folder, without a trailing slash (the
// working directory as the kernel names it, and as $PWD names it when that differs).
std::string relativeToApp(std::string_view output, const std::vector<std::string>& folders);

// The folder names relativeToApp takes off for the server's working directory.
std::vector<std::string> workingDirectoryNames();

}  // namespace vorn::wasmdevserver::appbuild
