// Each thread's copies of small files that have not changed for a while, so serving one again
// costs a stat instead of open, fstat, read and close. A copy is used only while a stat of the
// path still shows the same file (device, inode, size, modification and change times).
#pragma once

#include <sys/stat.h>

#include <memory>
#include <string>

namespace vorn::http {

// This thread's copy of `path` when the file `st` describes is the one that was copied, else
// nullptr.
std::shared_ptr<const std::string> cachedFile(const std::string& path, const struct stat& st);

// Copies the regular file open as `fd` (described by `st`, from fstat) for this thread when it
// is small and its change time lies far enough back that a later write must move it; returns
// the copy, or nullptr when the file is not kept.
std::shared_ptr<const std::string> keepFile(const std::string& path, int fd, const struct stat& st);

}  // namespace vorn::http
