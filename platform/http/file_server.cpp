// Serving one file the way a careful production server does: conditional requests in the
// order RFC 9110 section 13.2.2 evaluates them, byte ranges, and a content type that never
// depends on anything but the name and the bytes.
#include "platform/http/file_server.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/http/byte_range.hpp"
#include "platform/http/http_date.hpp"
#include "platform/http/reply.hpp"
#include "platform/text/ascii.hpp"

namespace vorn::http {

namespace {

constexpr size_t kSniffLen = 512;

// Closes the descriptor on every path out of ServeFile.
struct fileHandle {
  int fd = -1;
  ~fileHandle() {
    if (fd >= 0) ::close(fd);
  }
};

enum class cond { none,
                  yes,
                  no };

// Ranges worth a partial answer: few, not overlapping, and together no more than the file.
// Anything else (16,000 copies of "0-0" in a 64 KiB header, ranges that overlap to amplify
// the answer, a confused client) gets the whole file, which is never larger than the file.
constexpr size_t kMaxRanges = 16;

bool reasonableRanges(const std::vector<byteRange>& ranges, int64_t size) {
  if (ranges.size() > kMaxRanges) return false;
  int64_t total = 0;
  for (const byteRange& b : ranges) total += b.length;
  if (total > size) return false;
  std::vector<byteRange> sorted = ranges;
  std::sort(sorted.begin(), sorted.end(),
            [](const byteRange& a, const byteRange& b) { return a.start < b.start; });
  for (size_t i = 1; i < sorted.size(); ++i) {
    if (sorted[i].start < sorted[i - 1].start + sorted[i - 1].length) return false;
  }
  return true;
}

// One entity tag from the front of `s`: W/"x" or "x". Returns the tag and leaves the rest in
// `s`; an empty tag when `s` does not start with one.
std::string_view scanETag(std::string_view& s) {
  s = text::TrimOWS(s);
  size_t start = s.substr(0, 2) == "W/" ? 2 : 0;
  if (s.size() - start < 2 || s[start] != '"') return {};
  for (size_t i = start + 1; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == '"') {
      std::string_view tag = s.substr(0, i + 1);
      s.remove_prefix(i + 1);
      return tag;
    }
    if (!(c == 0x21 || (c >= 0x23 && c <= 0x7E) || c >= 0x80)) return {};
  }
  return {};
}

bool strongMatch(std::string_view a, std::string_view b) {
  return a == b && !a.empty() && a[0] == '"';
}

bool weakMatch(std::string_view a, std::string_view b) {
  if (a.substr(0, 2) == "W/") a.remove_prefix(2);
  if (b.substr(0, 2) == "W/") b.remove_prefix(2);
  return a == b;
}

// Walks a comma-separated list of entity tags: "*" or a tag that `matches` gives `hit`; a list
// without one (or one that stops parsing) gives `miss`.
template <class F>
cond scanTags(std::string_view list, cond hit, cond miss, F matches) {
  for (;;) {
    list = text::TrimOWS(list);
    if (list.empty()) break;
    if (list[0] == ',') {
      list.remove_prefix(1);
      continue;
    }
    if (list[0] == '*') return hit;
    std::string_view tag = scanETag(list);
    if (tag.empty()) break;
    if (matches(tag)) return hit;
  }
  return miss;
}

cond checkIfMatch(ResponseWriter& w, const Request& r) {
  std::string_view im = r.headers.view("If-Match");
  if (im.empty()) return cond::none;
  std::string etag = w.header().get("Etag");
  return scanTags(im, cond::yes, cond::no, [&](std::string_view t) { return strongMatch(t, etag); });
}

cond checkIfNoneMatch(ResponseWriter& w, const Request& r) {
  std::string_view inm = r.headers.view("If-None-Match");
  if (inm.empty()) return cond::none;
  std::string etag = w.header().get("Etag");
  return scanTags(inm, cond::no, cond::yes, [&](std::string_view t) { return weakMatch(t, etag); });
}

// Dates compare at whole seconds: that is all an HTTP-date carries.
cond checkIfUnmodifiedSince(const Request& r, int64_t modtime) {
  std::string_view ius = r.headers.view("If-Unmodified-Since");
  if (ius.empty() || modtime <= 0) return cond::none;
  auto t = ParseHTTPDate(ius);
  if (!t) return cond::none;
  return modtime <= *t ? cond::yes : cond::no;
}

cond checkIfModifiedSince(const Request& r, int64_t modtime) {
  if (r.method != "GET" && r.method != "HEAD") return cond::none;
  std::string_view ims = r.headers.view("If-Modified-Since");
  if (ims.empty() || modtime <= 0) return cond::none;
  auto t = ParseHTTPDate(ims);
  if (!t) return cond::none;
  return modtime <= *t ? cond::no : cond::yes;
}

cond checkIfRange(ResponseWriter& w, const Request& r, int64_t modtime) {
  if (r.method != "GET" && r.method != "HEAD") return cond::none;
  std::string_view irView = r.headers.view("If-Range");
  if (irView.empty()) return cond::none;
  std::string ir(irView);
  std::string_view rest = ir;
  std::string_view tag = scanETag(rest);
  if (!tag.empty()) return strongMatch(tag, w.header().get("Etag")) ? cond::yes : cond::no;
  // Otherwise the validator is a date, which must equal the modification time exactly.
  if (modtime <= 0) return cond::no;
  auto t = ParseHTTPDate(ir);
  return t && *t == modtime ? cond::yes : cond::no;
}

void writeNotModified(ResponseWriter& w) {
  // RFC 9110 section 15.4.5: a 304 describes the stored representation, so the headers that
  // describe a body go; Last-Modified goes too when an entity tag already validates.
  Headers& h = w.header();
  h.del("Content-Type");
  h.del("Content-Length");
  h.del("Content-Encoding");
  if (!h.get("Etag").empty()) h.del("Last-Modified");
  w.writeHeader(304);
}

// True when the preconditions answered the request; otherwise `range` holds the Range header
// that still applies ("" when If-Range said the representation changed).
bool checkPreconditions(ResponseWriter& w, const Request& r, int64_t modtime, std::string& range) {
  cond c = checkIfMatch(w, r);
  if (c == cond::none) c = checkIfUnmodifiedSince(r, modtime);
  if (c == cond::no) {
    w.writeHeader(412);
    return true;
  }
  switch (checkIfNoneMatch(w, r)) {
    case cond::no:
      if (r.method == "GET" || r.method == "HEAD") {
        writeNotModified(w);
      } else {
        w.writeHeader(412);
      }
      return true;
    case cond::none:
      if (checkIfModifiedSince(r, modtime) == cond::no) {
        writeNotModified(w);
        return true;
      }
      break;
    case cond::yes:
      break;
  }
  if (std::string_view rv = r.headers.view("Range"); !rv.empty()) range = rv;
  if (!range.empty() && checkIfRange(w, r, modtime) == cond::no) range.clear();
  return false;
}

// Error replies must not carry validators or an encoding that described the file.
void serveError(ResponseWriter& w, std::string_view message, int code) {
  Headers& h = w.header();
  h.del("Etag");
  h.del("Last-Modified");
  h.del("Content-Encoding");
  ErrorReply(w, message, code);
}

std::string multipartBoundary() {
  static constexpr char kHex[] = "0123456789abcdef";
  std::random_device rd;
  std::string b;
  for (int i = 0; i < 30; ++i) {
    unsigned v = rd() & 0xff;
    b.push_back(kHex[v >> 4]);
    b.push_back(kHex[v & 15]);
  }
  return b;
}

// Copies `length` bytes from `offset`. A short file fails the write; the writer then has
// fewer bytes than the declared length and closes the connection, which is all that can be
// done once the status line went out. A large piece goes out from the file as the client
// takes it (see ResponseWriter::writeFile), so a client that never reads holds no thread.
bool copyRange(ResponseWriter& w, int fd, int64_t offset, int64_t length) {
  return w.writeFile(fd, offset, length).ok();
}

bool endsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

bool containsDotDot(std::string_view p) {
  if (p.find("..") == std::string_view::npos) return false;
  size_t i = 0;
  while (i <= p.size()) {
    size_t j = p.find('/', i);
    if (j == std::string_view::npos) j = p.size();
    if (p.substr(i, j - i) == "..") return true;
    i = j + 1;
  }
  return false;
}

// The text of a modification time, formatted once per thread for the same second: most
// requests are for files that have not changed since the one before.
const std::string& lastModified(int64_t modtime) {
  thread_local int64_t second = 0;
  thread_local std::string text;
  if (modtime != second) {
    second = modtime;
    text = FormatHTTPDate(modtime);
  }
  return text;
}

void serveContent(ResponseWriter& w, const Request& r, const std::string& name, int64_t modtime,
                  int64_t size, int fd) {
  if (modtime > 0) w.header().set("Last-Modified", lastModified(modtime));
  std::string rangeHeader;
  if (checkPreconditions(w, r, modtime, rangeHeader)) return;

  std::string ctype;
  if (!w.header().has("Content-Type")) {
    ctype = TypeByExtension(name);
    if (ctype.empty()) {
      char head[kSniffLen];
      ssize_t n = ::pread(fd, head, sizeof head, 0);
      ctype = DetectContentType(std::string_view(head, n > 0 ? static_cast<size_t>(n) : 0));
    }
    w.header().set("Content-Type", ctype);
  } else {
    ctype = w.header().get("Content-Type");
  }

  rangeRequest rr = parseRange(rangeHeader, size);
  if (rr.status == rangeRequest::noOverlap && size == 0) {
    // Some clients send a Range with every request; an empty file is simply served whole.
    rr = {};
  }
  if (rr.status == rangeRequest::noOverlap) {
    w.header().set("Content-Range", "bytes */" + std::to_string(size));
    serveError(w, "invalid range: failed to overlap", 416);
    return;
  }
  if (rr.status == rangeRequest::invalid) {
    serveError(w, "invalid range", 416);
    return;
  }
  if (!reasonableRanges(rr.ranges, size)) rr.ranges.clear();

  int code = 200;
  int64_t sendSize = size;
  std::vector<std::string> partHeads;
  std::string boundary;
  if (rr.ranges.size() == 1) {
    code = 206;
    sendSize = rr.ranges[0].length;
    w.header().set("Content-Range", rr.ranges[0].contentRange(size));
  } else if (rr.ranges.size() > 1) {
    code = 206;
    boundary = multipartBoundary();
    sendSize = 0;
    for (size_t i = 0; i < rr.ranges.size(); ++i) {
      std::string head = i == 0 ? "" : "\r\n";
      head += "--" + boundary + "\r\nContent-Range: " + rr.ranges[i].contentRange(size) +
              "\r\nContent-Type: " + ctype + "\r\n\r\n";
      sendSize += static_cast<int64_t>(head.size()) + rr.ranges[i].length;
      partHeads.push_back(std::move(head));
    }
    sendSize += static_cast<int64_t>(std::string("\r\n--" + boundary + "--\r\n").size());
    if (sendSize > size) {
      // Many small ranges whose part headers outweigh the file: the file itself is shorter.
      rr.ranges.clear();
      partHeads.clear();
      code = 200;
      sendSize = size;
    } else {
      w.header().set("Content-Type", "multipart/byteranges; boundary=" + boundary);
    }
  }
  w.header().set("Accept-Ranges", "bytes");
  // A compressing wrapper that forgot to drop the length would otherwise send a wrong one.
  if (w.header().view("Content-Encoding").empty()) {
    w.header().set("Content-Length", std::to_string(sendSize));
  }
  w.writeHeader(code);
  if (r.method == "HEAD") return;

  if (rr.ranges.empty()) {
    copyRange(w, fd, 0, size);
  } else if (rr.ranges.size() == 1) {
    copyRange(w, fd, rr.ranges[0].start, rr.ranges[0].length);
  } else {
    for (size_t i = 0; i < rr.ranges.size(); ++i) {
      if (w.write(partHeads[i]).failed()) return;
      if (!copyRange(w, fd, rr.ranges[i].start, rr.ranges[i].length)) return;
    }
    (void)w.write("\r\n--" + boundary + "--\r\n");
  }
}

// The answers that come before the file is looked at. True when one was given.
bool answeredByPath(ResponseWriter& w, const Request& r, const std::string& path) {
  if (containsDotDot(r.path)) {
    // The router redirects such paths first; a caller that skips it still gets no climbing.
    serveError(w, "invalid URL path", 400);
    return true;
  }
  if (endsWith(r.path, "/index.html")) {
    // One URL per document: the directory form. Relative, so it works below any prefix.
    std::string location = "./";
    if (!r.rawQuery.empty()) location += "?" + r.rawQuery;
    w.header().set("Location", location);
    w.writeHeader(301);
    return true;
  }
  if (path.find('\0') != std::string::npos) {
    NotFound(w, r);
    return true;
  }
  return false;
}

bool missing(int e) { return e == ENOENT || e == ENOTDIR || e == ENAMETOOLONG || e == ELOOP; }

// Opens `path` for serving, read afresh: nothing of a file is kept between requests.
// O_NONBLOCK so that a FIFO in the tree cannot hang this thread in open(); only regular files
// are served anyway.
int openForServing(const std::string& path) { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK); }

// The answer to an open that failed with `e`.
void openFailed(ResponseWriter& w, const Request& r, int e) {
  if (e == EACCES || e == EPERM) {
    serveError(w, "403 Forbidden", 403);
  } else if (missing(e)) {
    NotFound(w, r);
  } else {
    serveError(w, "500 Internal Server Error", 500);
  }
}

// Serves the open file `f` (stated as `st`).
void serveOpen(ResponseWriter& w, const Request& r, const std::string& path, const struct stat& st, int fd) {
  if (!S_ISREG(st.st_mode)) {
    // Directories are the caller's business (there is never a listing); devices and FIFOs
    // are never content.
    NotFound(w, r);
    return;
  }
  serveContent(w, r, path, static_cast<int64_t>(st.st_mtim.tv_sec), static_cast<int64_t>(st.st_size), fd);
}

}  // namespace

void ServeFile(ResponseWriter& w, const Request& r, const std::string& path) {
  if (answeredByPath(w, r, path)) return;
  fileHandle f;
  f.fd = openForServing(path);
  if (f.fd < 0) return openFailed(w, r, errno);
  struct stat st;
  if (::fstat(f.fd, &st) != 0) return serveError(w, "500 Internal Server Error", 500);
  serveOpen(w, r, path, st, f.fd);
}

bool ServeFileIfPresent(ResponseWriter& w, const Request& r, const std::string& path) {
  // A name with a NUL byte names no file (the system call would cut it short).
  if (path.find('\0') != std::string::npos) return false;
  fileHandle f;
  f.fd = openForServing(path);
  struct stat st;
  if (f.fd < 0) {
    int e = errno;
    if (missing(e)) return false;
    // Unreadable: present when it exists and is no directory, as a stat would have said.
    if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
    if (!answeredByPath(w, r, path)) openFailed(w, r, e);
    return true;
  }
  if (::fstat(f.fd, &st) != 0) {
    serveError(w, "500 Internal Server Error", 500);
    return true;
  }
  if (S_ISDIR(st.st_mode)) return false;
  if (!answeredByPath(w, r, path)) serveOpen(w, r, path, st, f.fd);
  return true;
}

}  // namespace vorn::http
