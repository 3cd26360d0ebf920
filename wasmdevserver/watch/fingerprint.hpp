// The source fingerprint: one number that changes when a watched source file changes.
//
// It is the sum, wrapping on overflow, of modification time (nanoseconds since the Unix epoch)
// plus size in bytes over every watched file under the given directories but the generated
// ones (isGeneratedFile); for a file the build
// touched, the time of the save it was touched for (touched_files.hpp), so a touch is no change. Being a sum, it does
// not depend on the order of the walk; a file rewritten with the same size and modification
// time, or moved between watched places unchanged, is not noticed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vorn::wasmdevserver::watch {

// A source file is a non-directory entry whose path ends in ".cpp" or ".hpp" (case matters).
bool isSourceFile(std::string_view path);

// What the fingerprint covers: the source files, and beside them the two other kinds of file a
// build reads from the watched trees: stylesheets (".css", such as the entry stylesheet under
// "css") and build descriptions (an entry named exactly "CMakeLists.txt"). Case matters.
bool isWatchedFile(std::string_view path);

// A watched file that the application's code generator writes (its name ends in ".gen.cpp" or
// ".gen.hpp": the route table, the server-component wiring): the builds read it, but only the
// build's own first step ever changes it, from the sources around it. The fingerprint and the
// wake-ups leave it out, so a build that regenerates it (a new page file adds a route) is not
// followed by a second build of what it just built.
bool isGeneratedFile(std::string_view path);

// Walks each directory (the root itself and everything below it, without following symbolic
// links into directories) and sums over its watched files that are not generated, taking a symbolic link's own
// attributes. Whatever cannot be read — a missing root, an unreadable directory, an entry that
// vanished — is skipped and the walk goes on; a missing directory adds 0.
int64_t fingerprint(const std::vector<std::string>& dirs);

}  // namespace vorn::wasmdevserver::watch
