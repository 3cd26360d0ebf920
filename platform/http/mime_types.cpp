// Content types by file extension: a built-in table that always wins, then the system's
// mime.types for everything else. The built-in entries win so that a machine's local
// mime.types cannot change how the web root's scripts and styles are labelled (browsers
// refuse a module script or a stylesheet sent with the wrong type).
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>

#include "platform/http/file_server.hpp"
#include "platform/text/ascii.hpp"

namespace vorn::http {

namespace {

// Looked up by a view of the lower-cased extension (std::less<>), without a string per lookup.
using typeMap = std::map<std::string, std::string, std::less<>>;

const typeMap& builtinTypes() {
  static const typeMap kTypes = {
      {".avif", "image/avif"},
      {".css", "text/css; charset=utf-8"},
      {".csv", "text/csv; charset=utf-8"},
      {".gif", "image/gif"},
      {".gz", "application/gzip"},
      {".htm", "text/html; charset=utf-8"},
      {".html", "text/html; charset=utf-8"},
      {".ico", "image/x-icon"},
      {".jpeg", "image/jpeg"},
      {".jpg", "image/jpeg"},
      {".js", "text/javascript; charset=utf-8"},
      {".json", "application/json"},
      {".map", "application/json"},
      {".md", "text/markdown; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".mp3", "audio/mpeg"},
      {".mp4", "video/mp4"},
      {".ogg", "audio/ogg"},
      {".otf", "font/otf"},
      {".pdf", "application/pdf"},
      {".png", "image/png"},
      {".svg", "image/svg+xml"},
      {".ttf", "font/ttf"},
      {".txt", "text/plain; charset=utf-8"},
      {".wasm", "application/wasm"},
      {".wav", "audio/wav"},
      {".webm", "video/webm"},
      {".webmanifest", "application/manifest+json"},
      {".webp", "image/webp"},
      {".woff", "font/woff"},
      {".woff2", "font/woff2"},
      {".xml", "text/xml; charset=utf-8"},
      {".zip", "application/zip"},
  };
  return kTypes;
}

// Read once, on first use; later changes to the file are not seen (as with any server that
// loads it at start-up).
const typeMap& systemTypes() {
  static typeMap types;
  static std::once_flag once;
  std::call_once(once, [] {
    for (const char* file : {"/etc/mime.types", "/etc/apache2/mime.types",
                             "/etc/apache/mime.types", "/etc/httpd/conf/mime.types"}) {
      std::ifstream in(file);
      if (!in) continue;
      std::string line;
      while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string type;
        if (!(words >> type) || type[0] == '#') continue;
        // Text without a declared charset is sent as UTF-8, the only charset this server writes.
        if (type.rfind("text/", 0) == 0 && type.find("charset") == std::string::npos) {
          type += "; charset=utf-8";
        }
        std::string ext;
        while (words >> ext) {
          if (ext[0] == '#') break;
          types.emplace("." + text::ToLowerASCII(ext), type);
        }
      }
    }
  });
  return types;
}

}  // namespace

std::string TypeByExtension(const std::string& name) {
  size_t dot = name.rfind('.');
  size_t slash = name.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  // Every key is lower case, so the extension is looked up lower-cased, in both tables; a
  // short one (all real ones) is folded on the stack.
  std::string_view ext = std::string_view(name).substr(dot);
  char small[32];
  std::string large;
  std::string_view key;
  if (ext.size() <= sizeof small) {
    for (size_t i = 0; i < ext.size(); ++i) small[i] = text::ToLowerASCII(ext[i]);
    key = std::string_view(small, ext.size());
  } else {
    large = text::ToLowerASCII(ext);
    key = large;
  }
  if (auto it = builtinTypes().find(key); it != builtinTypes().end()) return it->second;
  if (auto it = systemTypes().find(key); it != systemTypes().end()) return it->second;
  return "";
}

}  // namespace vorn::http
