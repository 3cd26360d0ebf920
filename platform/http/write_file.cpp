// The plain way of putting a piece of a file into a response: read it and write it.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "platform/http/handler.hpp"

namespace vorn::http {

vorn::Error ResponseWriter::writeFile(int fd, int64_t offset, int64_t length) {
  constexpr size_t kChunk = 64 << 10;
  // One buffer per thread: a writer copies what it is given, so the buffer is free again when
  // write returns, and a request allocates none.
  thread_local std::unique_ptr<char[]> buf(new char[kChunk]);
  while (length > 0) {
    size_t want = static_cast<size_t>(std::min<int64_t>(length, static_cast<int64_t>(kChunk)));
    ssize_t n = ::pread(fd, buf.get(), want, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return vorn::Error::New("http: reading the file failed");
    if (n == 0) return vorn::Error::New("http: the file is shorter than the bytes asked for");
    if (vorn::Error err = write(std::string_view(buf.get(), static_cast<size_t>(n))); err.failed()) {
      return err;
    }
    offset += n;
    length -= n;
  }
  return {};
}

}  // namespace vorn::http
