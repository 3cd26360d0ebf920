// Serving one file: content type, Last-Modified, conditional requests, byte ranges, HEAD.
#pragma once

#include <sys/stat.h>

#include <string>

#include "platform/http/handler.hpp"

namespace vorn::http {

// Serves the file at `path` (following symbolic links). Sets Content-Type when none is set yet:
// from the extension, else sniffed from the first 512 bytes. Answers If-Modified-Since,
// If-Unmodified-Since, If-None-Match, If-Range and Range (206 with one or many ranges, 416),
// and HEAD without a body. A request whose URL path ends in "/index.html" is redirected to "./"
// (301). A missing file is a 404, a file that cannot be read a 403 or 500.
void ServeFile(ResponseWriter& w, const Request& r, const std::string& path);

// ServeFile for a caller with another answer when there is no file: false, with nothing
// written, when `path` names nothing or a directory; otherwise answers exactly as ServeFile
// (403 for a file that cannot be read, 404 for a device or FIFO) and returns true. One open
// stands for the stat a caller would otherwise make first.
bool ServeFileIfPresent(ResponseWriter& w, const Request& r, const std::string& path);

// The content type registered for the extension of `name` (".css" -> "text/css; charset=utf-8"),
// or "" when the extension has none.
std::string TypeByExtension(const std::string& name);

// The WHATWG MIME-sniffing result for the first bytes of a file.
std::string DetectContentType(std::string_view data);

}  // namespace vorn::http
