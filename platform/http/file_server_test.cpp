/*
 * Checks file serving end to end: a fixture writes a small web root into a temporary directory,
 * dates each file alike, and sends real requests over loopback to a router that hands the paths to
 * ServeFile. Most tests are tables of request and expected answer, run through the fixture's get
 * helper; two tables call the type functions directly, without a server. Tests that need
 * pipelining or slow readers open a raw connection, and some start a second server on the same
 * router with its own thread count. Files and extra routes must be in place before the requests
 * that use them, since the handlers read the root at request time.
 */
#include "platform/http/file_server.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/http/http_date.hpp"
#include "platform/http/reply.hpp"
#include "platform/http/serve_bytes.hpp"
#include "platform/http/server.hpp"
#include "platform/http/testing/loopback_server.hpp"
#include "platform/http/testing/raw_client.hpp"
#include "platform/path/testing/files.hpp"
#include "platform/path/testing/temp_dir.hpp"

namespace vorn::http {
namespace {

namespace fs = std::filesystem;
using testing::rawClient;
using testing::response;
using testing::roundTrip;
using testing::StartOnLoopback;

// Whole seconds, because HTTP dates carry nothing finer. The conditional and range tests derive
// their earlier and later dates from it.
constexpr int64_t kMtime = 1700000000;  // Tue, 14 Nov 2023 22:13:20 GMT

// Byte i is 'a' + i % 26, so a body cut at a wrong offset differs from the expected one unless it
// is off by a multiple of 26. The last ten bytes, 990 to 999, are "cdefghijkl".
std::string pattern1000() {
  std::string s;
  for (int i = 0; i < 1000; ++i) s.push_back(static_cast<char>('a' + i % 26));
  return s;
}

// A web root with one file per case, every file dated kMtime, served by a router that maps
// the request path into it. "/etag/..." sets an entity tag first, "/typed/..." a content type.
class HttpFileServer : public ::testing::Test {
 protected:
  // Writes the files first and starts the server last, so no request can meet a half-built root.
  void SetUp() override {
    root_ = dir_.path.string();
    fs::create_directories(root_ + "/sub");
    put("app.css", "body{}");
    put("app.js", "console.log(1)");
    put("page.html", "<p>hi</p>");
    // The explicit length keeps the NUL bytes; converted as a plain C string, this literal would
    // end at its first byte and give an empty file.
    put("app.wasm", std::string("\0asm\1\0\0\0", 8));
    put("font.woff2", "wOF2....");
    put("data.json", "{}");
    put("UPPER.PNG", "not really a png");
    put("sniff-html", "  \n<!DOCTYPE html><html></html>");
    put("sniff-xml", "<?xml version=\"1.0\"?><a/>");
    put("sniff-png", "\x89PNG\r\n\x1a\n....");
    put("sniff-pdf", "%PDF-1.7 ...");
    put("sniff-text", "just words\n");
    put("sniff-binary", std::string("\x01\x02\x03\x00", 4));
    // Without a length the literal ends at its NUL, so the file holds three bytes, 1f 8b 08, and
    // these must be enough for the gzip type.
    put("sniff-gzip", "\x1f\x8b\x08\x00");
    put("empty", "");
    put("range.txt", pattern1000());
    put("sub/index.html", "<h1>index</h1>");
    // Written and dated while still accessible; the chmod that follows takes away every permission
    // bit, so that opening it fails for any user but root.
    put("secret.txt", "no");
    ::chmod((root_ + "/secret.txt").c_str(), 0);

    // Held by shared_ptr because tests add routes to it later and start further servers on it
    // beside server_.
    router_ = std::make_shared<Router>();
    router_->handle("/", [this](ResponseWriter& w, const Request& r) {
      ServeFile(w, r, root_ + r.path);
    });
    // Cutting 5 characters removes "/etag" and leaves the slash that joins the name to root_:
    // "/etag/range.txt" becomes root_ + "/range.txt". The tag has to be set before ServeFile,
    // which evaluates the conditional headers against it.
    router_->handle("/etag/", [this](ResponseWriter& w, const Request& r) {
      w.header().set("ETag", "\"v1\"");
      ServeFile(w, r, root_ + r.path.substr(5));
    });
    // Same scheme with the 6 characters of "/typed". The type is set before the call, so ServeFile
    // finds one and must neither look at the extension nor sniff.
    router_->handle("/typed/", [this](ResponseWriter& w, const Request& r) {
      w.header().set("Content-Type", "application/x-custom");
      ServeFile(w, r, root_ + r.path.substr(6));
    });
    server_ = StartOnLoopback(router_);
  }

  // The handlers reach root_ through the captured fixture pointer, so the server is destroyed
  // while the fixture's members and the directory still exist.
  void TearDown() override {
    server_.reset();
  }

  // Dates the file after writing it, since writing would move the modification time to now. It can
  // also replace a file in the middle of a test: the modification time returns to kMtime, while
  // the change time, which utimensat cannot set to a chosen value, moves on.
  void put(const std::string& name, const std::string& content) {
    std::string p = root_ + "/" + name;
    vorn::path::testing::WriteFile(p, content);
    timespec times[2] = {{kMtime, 0}, {kMtime, 0}};
    ::utimensat(AT_FDCWD, p.c_str(), times, 0);
  }

  // `extra` holds complete header lines, each with its own CRLF, because only the blank line that
  // ends the head is added here. For HEAD the reader is told to expect no body; otherwise it would
  // wait for the bytes that Content-Length announces. A failed exchange is recorded as a test
  // failure and yields an empty response, so a table loop carries on with its next case.
  response get(const std::string& target, const std::string& extra = "",
               const std::string& method = "GET") {
    auto r = roundTrip(server_->port(), method + " " + target + " HTTP/1.1\r\nHost: t\r\n" + extra + "\r\n",
                       method == "HEAD");
    EXPECT_TRUE(r) << target;
    return r ? *r : response{};
  }

  // Declared first and so destroyed last, after the server and router that use the directory.
  vorn::path::testing::TempDir dir_{"vorn-http-files"};
  std::string root_;
  std::shared_ptr<Router> router_;
  std::unique_ptr<Server> server_;
};

TEST_F(HttpFileServer, ContentTypeByExtensionThenBySniffing) {
  struct tc {
    std::string path, type;
  };
  // The "sniff-" files have no dot in their names, so no extension can decide and the type must
  // come from their content.
  const std::vector<tc> cases = {
      {"/app.css", "text/css; charset=utf-8"},
      {"/app.js", "text/javascript; charset=utf-8"},
      {"/page.html", "text/html; charset=utf-8"},
      {"/app.wasm", "application/wasm"},
      {"/font.woff2", "font/woff2"},
      {"/data.json", "application/json"},
      {"/UPPER.PNG", "image/png"},  // extension case does not matter; content is not consulted
      {"/sniff-html", "text/html; charset=utf-8"},
      {"/sniff-xml", "text/xml; charset=utf-8"},
      {"/sniff-png", "image/png"},
      {"/sniff-pdf", "application/pdf"},
      {"/sniff-text", "text/plain; charset=utf-8"},
      {"/sniff-binary", "application/octet-stream"},
      {"/sniff-gzip", "application/x-gzip"},
      {"/typed/app.css", "application/x-custom"},  // a type the caller set is kept
  };
  for (const tc& c : cases) {
    SCOPED_TRACE(c.path);
    response r = get(c.path);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.header("Content-Type"), c.type);
    EXPECT_EQ(r.header("Accept-Ranges"), "bytes");
  }
  // The path ends in "app.css", so this 301 cannot be the redirect that ServeFile gives for
  // "/index.html"; it comes from the path being unclean.
  EXPECT_EQ(get("/sub/index.html/../../app.css").status, 301);  // unclean paths never get here
}

TEST(HttpDetectContentType, SignatureTable) {
  struct tc {
    std::string data, type;
  };
  // Data with NUL bytes is built with an explicit length, or it would end at the first NUL. Some
  // literals are split in two because a hex escape takes every hex digit after it: "\x00AIFF"
  // would read the A as part of the escape, whereas "\x00WAVE" needs no split, W being no hex
  // digit. In the two "ftyp" cases the leading 0x18 is the box size, 24, equal to the length of
  // the data; they differ in their brands, and only the one naming mp42 counts as MP4.
  const std::vector<tc> cases = {
      {"", "text/plain; charset=utf-8"},
      {"<HtMl><bOdY>blah blah blah</body></html>", "text/html; charset=utf-8"},
      {"\n <html>", "text/html; charset=utf-8"},
      {"<html", "text/plain; charset=utf-8"},  // a tag needs its terminating byte
      {"<!-- c -->", "text/html; charset=utf-8"},
      {"<br/>", "text/plain; charset=utf-8"},  // "/" does not terminate a tag name
      {"<p>x", "text/html; charset=utf-8"},
      {"<?xml!", "text/xml; charset=utf-8"},
      {"%!PS-Adobe-3.0", "application/postscript"},
      {"\xFE\xFFx", "text/plain; charset=utf-16be"},
      {"\xFF\xFEx", "text/plain; charset=utf-16le"},
      {"\xEF\xBB\xBFx", "text/plain; charset=utf-8"},
      {std::string("\x00\x00\x01\x00", 4), "image/x-icon"},
      {"BM...", "image/bmp"},
      {"GIF89a...", "image/gif"},
      {std::string("RIFF\x10\x00\x00\x00WEBPVP8 ", 16), "image/webp"},
      {"\xFF\xD8\xFF\xE0", "image/jpeg"},
      {std::string("FORM\x00\x00\x00\x00"
                   "AIFF",
                   12),
       "audio/aiff"},
      {"ID3\x03", "audio/mpeg"},
      {std::string("OggS\x00\x02", 6), "application/ogg"},
      {std::string("MThd\x00\x00\x00\x06\x00\x01", 10), "audio/midi"},
      {std::string("RIFF\x00\x00\x00\x00"
                   "AVI LIST",
                   16),
       "video/avi"},
      {std::string("RIFF\x00\x00\x00\x00WAVEfmt ", 16), "audio/wave"},
      {std::string("\x00\x00\x00\x18"
                   "ftypmp42\x00\x00\x00\x00mp42isom",
                   24),
       "video/mp4"},
      {std::string("\x00\x00\x00\x18"
                   "ftypqt  \x00\x00\x00\x00qt  abcd",
                   24),
       "application/octet-stream"},
      {"\x1A\x45\xDF\xA3", "video/webm"},
      {std::string(34, '\0') + "LP", "application/vnd.ms-fontobject"},
      {std::string("\x00\x01\x00\x00", 4), "font/ttf"},
      {"OTTO", "font/otf"},
      {"ttcf", "font/collection"},
      {"wOFF", "font/woff"},
      {"PK\x03\x04", "application/zip"},
      {std::string("Rar!\x1A\x07\x00", 7), "application/x-rar-compressed"},
      {std::string("Rar!\x1A\x07\x01\x00", 8), "application/x-rar-compressed"},
      {std::string("\x00"
                   "asm",
                   4),
       "application/octet-stream"},                      // wasm is not in the table
      {"plain \x1b text", "text/plain; charset=utf-8"},  // ESC is allowed in text
      {std::string("text\x00", 5), "application/octet-stream"},
      {std::string(600, 'a') + std::string("\x00", 1), "text/plain; charset=utf-8"},  // past 512
  };
  for (const tc& c : cases) {
    // Shortens the label, as one case is 601 bytes long.
    SCOPED_TRACE(c.data.substr(0, 20));
    EXPECT_EQ(DetectContentType(c.data), c.type);
  }
}

TEST(HttpTypeByExtension, BuiltInTableWinsAndUnknownIsEmpty) {
  // Only a dot in the last path element counts: the one in "b.c" is passed over here, and the one
  // in "dir.d" below gives "noext" no extension.
  EXPECT_EQ(TypeByExtension("a/b.c/app.css"), "text/css; charset=utf-8");
  EXPECT_EQ(TypeByExtension("x.MJS"), "text/javascript; charset=utf-8");
  EXPECT_EQ(TypeByExtension("a.map"), "application/json");
  EXPECT_EQ(TypeByExtension("dir.d/noext"), "");
  EXPECT_EQ(TypeByExtension("x.no-such-extension"), "");
  // An extension too long to fold must give no type, not the type of its shortened form.
  EXPECT_EQ(TypeByExtension("x." + std::string(40, 'C')), "");  // longer than the folding buffer
}

TEST_F(HttpFileServer, ConditionalRequests) {
  const std::string lastMod = FormatHTTPDate(kMtime);
  // A minute either side of the file's time, so each comparison falls clearly on one side.
  const std::string before = FormatHTTPDate(kMtime - 60);
  const std::string after = FormatHTTPDate(kMtime + 60);
  EXPECT_EQ(lastMod, "Tue, 14 Nov 2023 22:13:20 GMT");
  struct tc {
    std::string name, target, headers, method;
    int status;
  };
  // Targets under "/etag/" carry the tag "v1", plain ones carry none. If-None-Match compares
  // weakly, so W/"v1" hits, while If-Match compares strongly and the same value fails. Where both
  // None-Match and Modified-Since are sent, the date alone would give 304, so the 200 shows that
  // the tag decides. A matching tag on POST gives 412, since 304 is an answer for GET and HEAD
  // only.
  const std::vector<tc> cases = {
      {"plain", "/range.txt", "", "GET", 200},
      {"not modified since", "/range.txt", "If-Modified-Since: " + lastMod + "\r\n", "GET", 304},
      {"modified since", "/range.txt", "If-Modified-Since: " + before + "\r\n", "GET", 200},
      {"rfc 850 date", "/range.txt", "If-Modified-Since: Tuesday, 14-Nov-23 22:13:20 GMT\r\n", "GET", 304},
      {"asctime date", "/range.txt", "If-Modified-Since: Tue Nov 14 22:13:20 2023\r\n", "GET", 304},
      {"garbage date is ignored", "/range.txt", "If-Modified-Since: yesterday\r\n", "GET", 200},
      {"HEAD not modified", "/range.txt", "If-Modified-Since: " + after + "\r\n", "HEAD", 304},
      {"unmodified since (fails)", "/range.txt", "If-Unmodified-Since: " + before + "\r\n", "GET", 412},
      {"unmodified since (holds)", "/range.txt", "If-Unmodified-Since: " + lastMod + "\r\n", "GET", 200},
      {"none-match hit", "/etag/range.txt", "If-None-Match: \"v0\", \"v1\"\r\n", "GET", 304},
      {"none-match weak hit", "/etag/range.txt", "If-None-Match: W/\"v1\"\r\n", "GET", 304},
      {"none-match miss", "/etag/range.txt", "If-None-Match: \"v2\"\r\n", "GET", 200},
      {"none-match star", "/range.txt", "If-None-Match: *\r\n", "GET", 304},
      {"none-match beats modified-since", "/etag/range.txt",
       "If-None-Match: \"v2\"\r\nIf-Modified-Since: " + lastMod + "\r\n", "GET", 200},
      {"none-match on POST", "/etag/range.txt", "If-None-Match: \"v1\"\r\nContent-Length: 0\r\n", "POST", 412},
      {"no etag, no match", "/range.txt", "If-None-Match: \"v1\"\r\n", "GET", 200},
      {"if-match hit", "/etag/range.txt", "If-Match: \"v1\"\r\n", "GET", 200},
      {"if-match weak never matches", "/etag/range.txt", "If-Match: W/\"v1\"\r\n", "GET", 412},
      {"if-match miss", "/etag/range.txt", "If-Match: \"v9\"\r\n", "GET", 412},
  };
  for (const tc& c : cases) {
    SCOPED_TRACE(c.name);
    response r = get(c.target, c.headers, c.method);
    EXPECT_EQ(r.status, c.status);
    // A 304 has no body, so the headers describing one must be gone. Last-Modified stays only
    // where no tag was set: the rfind from position 0 is a prefix test for "/etag/".
    if (c.status == 304) {
      EXPECT_FALSE(r.has("Content-Type"));
      EXPECT_FALSE(r.has("Content-Length"));
      EXPECT_EQ(r.has("Last-Modified"), c.target.rfind("/etag/", 0) != 0);  // the tag validates
    }
    if (c.status == 200) {
      EXPECT_EQ(r.header("Last-Modified"), lastMod);
      if (c.method == "GET") {
        EXPECT_EQ(r.body, pattern1000());
      }
    }
  }
}

// "0-0,2-2,4-4,...": `n` one-byte ranges apart from each other.
std::string manyRanges(int n) {
  std::string out;
  // Stepping by two leaves a one-byte gap after each range, so the set never overlaps. For n = 17
  // the last range is 32-32, well inside the 1000-byte file.
  for (int i = 0; i < n; ++i) out += (i ? "," : "") + std::to_string(2 * i) + "-" + std::to_string(2 * i);
  return out;
}

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST_F(HttpFileServer, ByteRanges) {
  const std::string all = pattern1000();
  const std::string lastMod = FormatHTTPDate(kMtime);
  struct tc {
    std::string name, target, headers;
    int status;
    std::string contentRange, body;
  };
  const std::vector<tc> cases = {
      {"first ten", "/range.txt", "Range: bytes=0-9\r\n", 206, "bytes 0-9/1000", all.substr(0, 10)},
      {"suffix", "/range.txt", "Range: bytes=-10\r\n", 206, "bytes 990-999/1000", all.substr(990)},
      {"open end", "/range.txt", "Range: bytes=995-\r\n", 206, "bytes 995-999/1000", all.substr(995)},
      {"end clipped", "/range.txt", "Range: bytes=998-5000\r\n", 206, "bytes 998-999/1000", all.substr(998)},
      {"suffix longer than file", "/range.txt", "Range: bytes=-5000\r\n", 206, "bytes 0-999/1000", all},
      {"past the end", "/range.txt", "Range: bytes=1000-\r\n", 416, "bytes */1000",
       "invalid range: failed to overlap\n"},
      {"empty suffix", "/range.txt", "Range: bytes=-0\r\n", 416, "bytes */1000",
       "invalid range: failed to overlap\n"},
      {"garbage", "/range.txt", "Range: bytes=abc\r\n", 416, "", "invalid range\n"},
      {"backwards", "/range.txt", "Range: bytes=9-5\r\n", 416, "", "invalid range\n"},
      {"other unit", "/range.txt", "Range: items=0-1\r\n", 416, "", "invalid range\n"},
      {"more than the file: served whole", "/range.txt", "Range: bytes=0-999,0-999\r\n", 200, "", all},
      {"overlapping: served whole", "/range.txt", "Range: bytes=0-9,5-14\r\n", 200, "", all},
      {"too many: served whole", "/range.txt", "Range: bytes=" + manyRanges(17) + "\r\n", 200, "", all},
      {"one byte 7,000 times: served whole", "/range.txt", "Range: bytes=0-0" + repeat(",0-0", 6999) + "\r\n",
       200, "", all},
      {"parts outweigh the file: served whole", "/range.txt", "Range: bytes=" + manyRanges(12) + "\r\n", 200, "", all},
      {"empty file ignores ranges", "/empty", "Range: bytes=0-10\r\n", 200, "", ""},
      {"if-range date current", "/range.txt", "Range: bytes=0-1\r\nIf-Range: " + lastMod + "\r\n", 206,
       "bytes 0-1/1000", "ab"},
      {"if-range date stale", "/range.txt", "Range: bytes=0-1\r\nIf-Range: " + FormatHTTPDate(kMtime - 1) + "\r\n",
       200, "", all},
      {"if-range tag current", "/etag/range.txt", "Range: bytes=0-1\r\nIf-Range: \"v1\"\r\n", 206,
       "bytes 0-1/1000", "ab"},
      {"if-range tag stale", "/etag/range.txt", "Range: bytes=0-1\r\nIf-Range: \"v0\"\r\n", 200, "", all},
  };
  for (const tc& c : cases) {
    SCOPED_TRACE(c.name);
    response r = get(c.target, c.headers);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.header("Content-Range"), c.contentRange);
    EXPECT_EQ(r.body, c.body);
    // Checked for the 416 answers too, whose body is the error text.
    EXPECT_EQ(r.header("Content-Length"), std::to_string(c.body.size()));
  }
}

TEST_F(HttpFileServer, MultipleRangesAsMultipartByteranges) {
  const std::string all = pattern1000();
  // Mixes the forms on purpose: a space after one comma and none after the other, and a suffix
  // that must be reported by its absolute position, 997-999. The complete body comes to 505 bytes,
  // less than the file, so the ranges are not dropped for the whole file.
  response r = get("/range.txt", "Range: bytes=0-4, 10-14,-3\r\n");
  ASSERT_EQ(r.status, 206);
  const std::string type = r.header("Content-Type");
  const std::string prefix = "multipart/byteranges; boundary=";
  // Must stop the test on failure, as the substr below throws when the type is shorter than the
  // prefix.
  ASSERT_EQ(type.substr(0, prefix.size()), prefix);
  const std::string b = type.substr(prefix.size());
  // The large-file comparison further down cuts boundaries out by this length, so a change here
  // has to be made there too.
  EXPECT_EQ(b.size(), 60u);
  const std::string want = "--" + b + "\r\nContent-Range: bytes 0-4/1000\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n" +
                           all.substr(0, 5) + "\r\n--" + b +
                           "\r\nContent-Range: bytes 10-14/1000\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n" +
                           all.substr(10, 5) + "\r\n--" + b +
                           "\r\nContent-Range: bytes 997-999/1000\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n" +
                           all.substr(997) + "\r\n--" + b + "--\r\n";
  EXPECT_EQ(r.body, want);
  EXPECT_EQ(r.header("Content-Length"), std::to_string(want.size()));
}

TEST_F(HttpFileServer, HeadRedirectsAndErrors) {
  // HEAD: the length of the body that GET would send, and no body; the next response on the
  // same connection proves none was sent.
  rawClient c(server_->port());
  // Sends all three requests at once, so the answers follow each other on the connection in this
  // order.
  ASSERT_TRUE(c.send(
      "HEAD /range.txt HTTP/1.1\r\nHost: t\r\n\r\n"
      "HEAD /range.txt HTTP/1.1\r\nHost: t\r\nRange: bytes=0-9\r\n\r\n"
      "GET /app.css HTTP/1.1\r\nHost: t\r\n\r\n"));
  // The argument says that no body follows, though Content-Length is 1000; without it the reader
  // would take the next answers for the body.
  auto head = c.read(true);
  ASSERT_TRUE(head);
  EXPECT_EQ(head->status, 200);
  EXPECT_EQ(head->header("Content-Length"), "1000");
  auto headRange = c.read(true);
  ASSERT_TRUE(headRange);
  EXPECT_EQ(headRange->status, 206);
  EXPECT_EQ(headRange->header("Content-Length"), "10");
  auto css = c.read();
  ASSERT_TRUE(css);
  EXPECT_EQ(css->body, "body{}");

  struct tc {
    std::string target;
    int status;
    std::string location, body;
  };
  // The redirect target is relative and keeps the query. The last case uses a file as if it were a
  // directory, which must count as missing, not as an error of the server.
  std::vector<tc> cases = {
      {"/sub/index.html", 301, "./", ""},
      {"/sub/index.html?x=1", 301, "./?x=1", ""},
      {"/index.html", 301, "./", ""},  // even when the file does not exist
      {"/missing.css", 404, "", "404 page not found\n"},
      {"/sub", 404, "", "404 page not found\n"},  // a directory is never served or listed
      {"/range.txt/x", 404, "", "404 page not found\n"},
  };
  // Root may open a file whatever its mode, so the 403 can only be provoked as another user.
  if (::geteuid() != 0) cases.push_back({"/secret.txt", 403, "", "403 Forbidden\n"});
  for (const tc& t : cases) {
    SCOPED_TRACE(t.target);
    response r = get(t.target);
    EXPECT_EQ(r.status, t.status);
    EXPECT_EQ(r.header("Location"), t.location);
    EXPECT_EQ(r.body, t.body);
    if (t.status >= 400) {
      EXPECT_EQ(r.header("Content-Type"), "text/plain; charset=utf-8");
      EXPECT_EQ(r.header("X-Content-Type-Options"), "nosniff");
    }
  }
}

TEST_F(HttpFileServer, LargeFileStreamsWhole) {
  std::string big(24 << 20, '\0');
  // Takes bits 24 to 31 of the product, so the bytes start 00, 9E, 3C and have no short period. A
  // block sent twice, left out or moved therefore changes the body.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 2654435761u) >> 24);
  put("big.bin", big);
  response r = get("/big.bin");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.header("Content-Length"), std::to_string(big.size()));
  // Compared as a plain condition, so that a failure does not print 24 MiB twice.
  EXPECT_TRUE(r.body == big);
}

// Same byte sequence as in the test above, for any length; equal lengths give equal contents.
std::string patterned(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char>((i * 2654435761u) >> 24);
  return s;
}

// `raw` without its Date lines, which may change between two answers.
std::string withoutDates(std::string raw) {
  for (size_t at; (at = raw.find("\r\nDate: ")) != std::string::npos;) {
    // Removes the CRLF before the line and keeps the one after it, so the neighbouring lines stay
    // intact. The search starts at at + 2 to step over the leading CRLF; from `at` it would find
    // that one, erase nothing and loop for ever.
    raw.erase(at, raw.find("\r\n", at + 2) - at);
  }
  return raw;
}

// Clients that ask for a large file and never read must not hold up anyone else: the I/O
// thread that serves them goes on to other connections, and accepting goes on. Those that
// read in the end get every byte.
TEST_F(HttpFileServer, ClientsThatNeverReadHoldUpNoOne) {
  const std::string big = patterned(8 << 20);
  put("big.bin", big);
  // And a handler that writes as large a body itself.
  router_->handle("/made.bin", [&big](ResponseWriter& w, const Request&) {
    // 128 writes of 64 KiB each. The handler holds `big` by reference, which works because the
    // server started below is declared after `big` and destroyed before it.
    for (size_t at = 0; at < big.size(); at += 64 << 10) (void)w.write(std::string_view(big).substr(at, 64 << 10));
  });
  ServerOptions two;
  two.threads = 2;  // the stalled connections land on the accepting loop and on the other one
  auto s = StartOnLoopback(router_, two);
  const int port = s->port();
  std::vector<std::unique_ptr<rawClient>> stalled;
  // Every third connection, five of the fifteen, asks for the handler's body and the other ten for
  // the file, so both ways of sending are stalled together. The vector keeps the connections open
  // until the end of the test.
  for (int i = 0; i < 15; ++i) {
    stalled.push_back(std::make_unique<rawClient>(port, 60, 4096));
    const std::string get = std::string("GET ") + (i % 3 == 2 ? "/made.bin" : "/big.bin") + " HTTP/1.1\r\nHost: t\r\n\r\n";
    // Two requests in one send: the second answer has to wait behind a first that cannot finish.
    ASSERT_TRUE(stalled.back()->send(get + get));
  }
  // Time for each of them to fill its socket buffers.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  // A new connection may land on either thread, so a single probe could miss a blocked one.
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    rawClient c(port, 2);  // well within a second when nothing waits; the stall was a minute
    ASSERT_TRUE(c.send("GET /app.css HTTP/1.1\r\nHost: t\r\n\r\n"));
    auto r = c.read();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body, "body{}");
  }
  // Connection 0 asked for the file and connection 2 for the handler's body (2 % 3 == 2). Each is
  // read twice, once for each request it sent.
  for (int c : {0, 2}) {
    for (int i = 0; i < 2; ++i) {
      SCOPED_TRACE(c);
      auto r = stalled[c]->read();
      ASSERT_TRUE(r);
      EXPECT_TRUE(r->body == big);
    }
  }
}

// A file large enough to go out from the file as the socket drains is answered byte for byte
// as through the request loop that writes everything at once, in every form of answer.
TEST_F(HttpFileServer, LargeFilesAnswerAsWrittenAtOnce) {
  put("large.txt", patterned(3 << 20));
  const std::string lastMod = FormatHTTPDate(kMtime);
  // The file has 3,145,728 bytes, so all these ranges lie inside it. In the multipart case the
  // suffix starts at 2,845,728, clear of the range that ends at 1,000,000, and a 10-byte part
  // stands next to two large ones.
  const std::vector<std::string> cases = {
      "GET /large.txt HTTP/1.1\r\nHost: t\r\n\r\n",
      "GET /large.txt HTTP/1.0\r\n\r\n",
      "HEAD /large.txt HTTP/1.1\r\nHost: t\r\n\r\n",
      "GET /large.txt HTTP/1.1\r\nHost: t\r\nRange: bytes=100000-2999999\r\n\r\n",
      "GET /large.txt HTTP/1.1\r\nHost: t\r\nRange: bytes=-70000\r\n\r\n",
      "GET /large.txt HTTP/1.1\r\nHost: t\r\nRange: bytes=0-9,70000-1000000,-300000\r\n\r\n",
      "GET /large.txt HTTP/1.1\r\nHost: t\r\nIf-Modified-Since: " + lastMod + "\r\n\r\n",
      "GET /large.txt HTTP/1.1\r\nHost: t\r\nRange: bytes=0-5\r\nIf-Range: " + lastMod + "\r\n\r\n",
      "GET /typed/large.txt HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n",
  };
  // Multipart boundaries are random: each answer's own is replaced before comparing.
  auto normalised = [](std::string raw) {
    const std::string key = "boundary=";
    for (size_t at = 0; (at = raw.find(key, at)) != std::string::npos; at += key.size()) {
      std::string b = raw.substr(at + key.size(), 60);
      // `p` need not move past the replacement, since "B" cannot contain the 60-character
      // boundary. The replacement covers the header and every delimiter of that answer; the outer
      // loop then goes on to the next answer, which has its own boundary.
      for (size_t p = 0; (p = raw.find(b, p)) != std::string::npos;) raw.replace(p, b.size(), "B");
    }
    return raw;
  };
  for (const std::string& req : cases) {
    SCOPED_TRACE(req);
    // The same request twice on one connection (where it stays open), so the second answer
    // shows the first ended where it should.
    const bool stays = req.find("close") == std::string::npos && req.find("1.0") == std::string::npos;
    // The HTTP/1.0 request and the one with "Connection: close" end their connection, so a second
    // copy would get no answer.
    const std::string twice = stays ? req + req : req;
    // The expected bytes come from the same router and files without a socket, so only the way of
    // sending differs.
    std::string want = withoutDates(ServeBytes(*router_, twice));
    rawClient c(server_->port());
    ASSERT_TRUE(c.send(twice));
    std::string got;
    for (int i = 0; i < (stays ? 2 : 1); ++i) {
      auto r = c.read(req.rfind("HEAD", 0) == 0);
      ASSERT_TRUE(r);
      // ServeBytes returns all answers as one string, so the raw answers are joined to match.
      got += r->raw;
    }
    got = withoutDates(got);
    // Can be compared before the boundaries are replaced, because they all have the same length.
    EXPECT_EQ(got.size(), want.size());
    EXPECT_TRUE(normalised(got) == normalised(want));
  }
}

}  // namespace
}  // namespace vorn::http

namespace vorn::http {
namespace {

// The answers without the Date line, which may change between two of them.
std::string withoutDate(std::string raw) {
  size_t at = raw.find("\r\nDate: ");
  // One occurrence is enough, as this is given a single answer at a time.
  if (at != std::string::npos) raw.erase(at, raw.find("\r\n", at + 2) - at);
  return raw;
}

// A file served after the caller's own stat, as the page handler does, answers exactly as a
// plain ServeFile, and a change that keeps the size and puts the modification time back is
// still seen (nothing of a file is kept between requests).
TEST_F(HttpFileServer, StatedFilesAnswerAsServeFileAndSeeEveryChange) {
  // Cutting 7 characters removes "/stated" and keeps the slash. The stat needs no read permission
  // on the file and succeeds for a directory, so "/secret.txt" and "/sub" still reach ServeFile,
  // which must give its usual answers.
  router_->handle("/stated/", [this](ResponseWriter& w, const Request& r) {
    std::string path = root_ + r.path.substr(7);
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
      NotFound(w, r);
      return;
    }
    ServeFile(w, r, path);
  });
  // One I/O thread, so the second request of each pair runs where the first one did.
  ServerOptions one;
  one.threads = 1;
  auto single = StartOnLoopback(router_, one);
  // Returns the whole raw answer, so status line, headers and body are all compared. A failed
  // exchange gives an empty string.
  auto ask = [&](const std::string& target, const std::string& extra, const std::string& method) {
    auto r = roundTrip(single->port(),
                       method + " " + target + " HTTP/1.1\r\nHost: t\r\n" + extra + "\r\n",
                       method == "HEAD");
    EXPECT_TRUE(r) << target;
    return r ? withoutDate(r->raw) : std::string();
  };
  struct tc {
    std::string path, extra, method;
  };
  const std::vector<tc> cases = {
      {"/range.txt", "", "GET"},
      {"/range.txt", "", "HEAD"},
      {"/range.txt", "Range: bytes=10-19\r\n", "GET"},
      {"/range.txt", "Range: bytes=2000-\r\n", "GET"},
      {"/range.txt", "If-Modified-Since: " + FormatHTTPDate(kMtime) + "\r\n", "GET"},
      {"/sniff-html", "", "GET"},
      {"/sniff-binary", "", "GET"},
      {"/empty", "", "GET"},
      {"/app.wasm", "", "GET"},
      {"/secret.txt", "", "GET"},
      {"/sub/index.html", "", "GET"},
      {"/sub", "", "GET"},
  };
  for (const tc& c : cases) {
    SCOPED_TRACE(c.method + " " + c.path + " " + c.extra);
    std::string want = ask(c.path, c.extra, c.method);
    // Without this, two failed exchanges would compare as equal.
    ASSERT_FALSE(want.empty());
    EXPECT_EQ(ask("/stated" + c.path, c.extra, c.method), want);
    // Asked again because anything kept from the first request could only show in a later one.
    EXPECT_EQ(ask("/stated" + c.path, c.extra, c.method), want);
  }
  std::string changed = pattern1000();
  changed[500] = '#';
  // Byte 500, a 'g' before, is now '#'. A server that judged by size and modification time alone
  // would take the file for unchanged.
  put("range.txt", changed);  // same size, same modification time: only ctime moves
  EXPECT_EQ(ask("/stated/range.txt", "", "GET"), ask("/range.txt", "", "GET"));
  // Needed beside the comparison above, which would also hold if both routes returned the old
  // content; '#' occurs nowhere in the old pattern.
  EXPECT_NE(ask("/stated/range.txt", "", "GET").find('#'), std::string::npos);
}

}  // namespace
}  // namespace vorn::http

namespace vorn::http {
namespace {

// ServeFileIfPresent answers byte for byte as ServeFile whenever there is a file (readable or
// not), and writes nothing when there is none or a directory, so its caller can answer.
TEST_F(HttpFileServer, ServeFileIfPresentAnswersAsServeFileOrNotAtAll) {
  router_->handle("/present/", [this](ResponseWriter& w, const Request& r) {
    // Cutting 8 characters removes "/present". Since false means nothing was written, "fallback"
    // becomes the entire body of an ordinary 200; a stray header or status from the call would
    // spoil that.
    if (!ServeFileIfPresent(w, r, root_ + r.path.substr(8))) (void)w.write("fallback");
  });
  auto ask = [&](const std::string& target, const std::string& method = "GET") {
    auto r = roundTrip(server_->port(), method + " " + target + " HTTP/1.1\r\nHost: t\r\n\r\n", method == "HEAD");
    EXPECT_TRUE(r) << target;
    return r ? withoutDates(r->raw) : std::string();
  };
  // Includes the redirect for an index page that exists and the error for an unreadable file: both
  // count as answered, so the fallback must not appear.
  for (std::string path : {"/range.txt", "/sniff-html", "/empty", "/app.wasm", "/sub/index.html", "/secret.txt"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(ask("/present" + path), ask(path));
    EXPECT_EQ(ask("/present" + path, "HEAD"), ask(path, "HEAD"));
  }
  // "/missing/index.html" shows that here the file is looked for before the index redirect
  // applies, whereas ServeFile redirects such a path even when nothing is there.
  for (std::string path : {"/missing.css", "/sub", "/sub/", "/range.txt/x", "/missing/index.html"}) {
    SCOPED_TRACE(path);
    response r = get("/present" + path);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "fallback");
  }
}

}  // namespace
}  // namespace vorn::http
