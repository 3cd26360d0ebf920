// MIME sniffing of a resource's first bytes, after the WHATWG MIME Sniffing Standard
// (sections 7.1 "identifying a resource with an unknown MIME type", 6.1-6.3 for images,
// audio/video, fonts and archives). Only the signatures are consulted: a sniffed type never
// depends on the file name.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/http/file_server.hpp"

namespace vorn::http {

namespace {

constexpr size_t kSniffLen = 512;

bool isWS(unsigned char c) { return c == '\t' || c == '\n' || c == '\x0c' || c == '\r' || c == ' '; }

// A tag-terminating byte: the tag name is complete.
bool isTT(unsigned char c) { return c == ' ' || c == '>'; }

// "<TAG" followed by a space or ">", upper-case letters of the signature matching either case.
bool htmlTag(std::string_view data, std::string_view sig) {
  if (data.size() < sig.size() + 1) return false;
  for (size_t i = 0; i < sig.size(); ++i) {
    unsigned char want = static_cast<unsigned char>(sig[i]);
    unsigned char got = static_cast<unsigned char>(data[i]);
    if (want >= 'A' && want <= 'Z') got &= 0xDF;
    if (want != got) return false;
  }
  return isTT(static_cast<unsigned char>(data[sig.size()]));
}

bool masked(std::string_view data, std::string_view pat, std::string_view mask) {
  if (data.size() < pat.size()) return false;
  for (size_t i = 0; i < pat.size(); ++i) {
    if ((static_cast<unsigned char>(data[i]) & static_cast<unsigned char>(mask[i])) !=
        static_cast<unsigned char>(pat[i])) {
      return false;
    }
  }
  return true;
}

bool exact(std::string_view data, std::string_view pat) { return data.substr(0, pat.size()) == pat; }

// ISO base media files: an "ftyp" box whose major or compatible brands include "mp4".
bool mp4(std::string_view d) {
  if (d.size() < 12) return false;
  uint32_t boxSize = (uint32_t(uint8_t(d[0])) << 24) | (uint32_t(uint8_t(d[1])) << 16) |
                     (uint32_t(uint8_t(d[2])) << 8) | uint32_t(uint8_t(d[3]));
  if (d.size() < boxSize || boxSize % 4 != 0) return false;
  if (d.substr(4, 4) != "ftyp") return false;
  for (uint32_t st = 8; st + 3 <= boxSize; st += 4) {
    if (st == 12) continue;  // the major brand's version number
    if (d.substr(st, 3) == "mp4") return true;
  }
  return false;
}

// Text unless a byte that never occurs in text shows up (the standard's "binary data byte").
bool textual(std::string_view d) {
  for (unsigned char b : d) {
    if (b <= 0x08 || b == 0x0B || (b >= 0x0E && b <= 0x1A) || (b >= 0x1C && b <= 0x1F)) {
      return false;
    }
  }
  return true;
}

using namespace std::string_view_literals;

constexpr std::array<std::string_view, 17> kHTMLTags = {
    "<!DOCTYPE HTML", "<HTML", "<HEAD", "<SCRIPT", "<IFRAME", "<H1", "<DIV", "<FONT", "<TABLE",
    "<A", "<STYLE", "<TITLE", "<B", "<BODY", "<BR", "<P", "<!--"};

struct signature {
  std::string_view pat;
  std::string_view mask;  // empty: exact match
  std::string_view type;
};

// In the standard's order: images, then audio and video (the mp4 box test sits between the
// two tables, where the standard places it), then fonts and archives.
const signature kImagesAudio[] = {
    {"\x00\x00\x01\x00"sv, ""sv, "image/x-icon"},
    {"\x00\x00\x02\x00"sv, ""sv, "image/x-icon"},
    {"BM"sv, ""sv, "image/bmp"},
    {"GIF87a"sv, ""sv, "image/gif"},
    {"GIF89a"sv, ""sv, "image/gif"},
    {"RIFF\x00\x00\x00\x00WEBPVP"sv, "\xFF\xFF\xFF\xFF\x00\x00\x00\x00\xFF\xFF\xFF\xFF\xFF\xFF"sv,
     "image/webp"},
    {"\x89PNG\x0D\x0A\x1A\x0A"sv, ""sv, "image/png"},
    {"\xFF\xD8\xFF"sv, ""sv, "image/jpeg"},
    {".snd"sv, ""sv, "audio/basic"},
    {"FORM\x00\x00\x00\x00"
     "AIFF"sv,
     "\xFF\xFF\xFF\xFF\x00\x00\x00\x00\xFF\xFF\xFF\xFF"sv,
     "audio/aiff"},
    {"ID3"sv, ""sv, "audio/mpeg"},
    {"OggS\x00"sv, ""sv, "application/ogg"},
    {"MThd\x00\x00\x00\x06"sv, ""sv, "audio/midi"},
    {"RIFF\x00\x00\x00\x00"
     "AVI "sv,
     "\xFF\xFF\xFF\xFF\x00\x00\x00\x00\xFF\xFF\xFF\xFF"sv,
     "video/avi"},
    {"RIFF\x00\x00\x00\x00WAVE"sv, "\xFF\xFF\xFF\xFF\x00\x00\x00\x00\xFF\xFF\xFF\xFF"sv,
     "audio/wave"},
};

const signature kVideoFontsArchives[] = {
    {"\x1A\x45\xDF\xA3"sv, ""sv, "video/webm"},
    {"\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
     "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00LP"sv,
     "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
     "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\xFF\xFF"sv,
     "application/vnd.ms-fontobject"},
    {"\x00\x01\x00\x00"sv, ""sv, "font/ttf"},
    {"OTTO"sv, ""sv, "font/otf"},
    {"ttcf"sv, ""sv, "font/collection"},
    {"wOFF"sv, ""sv, "font/woff"},
    {"wOF2"sv, ""sv, "font/woff2"},
    {"\x1F\x8B\x08"sv, ""sv, "application/x-gzip"},
    {"PK\x03\x04"sv, ""sv, "application/zip"},
    // RAR's own documented signatures (the standard's table has them wrong, whatwg/mimesniff#63).
    {"Rar!\x1A\x07\x00"sv, ""sv, "application/x-rar-compressed"},
    {"Rar!\x1A\x07\x01\x00"sv, ""sv, "application/x-rar-compressed"},
};

template <size_t N>
std::string_view firstMatch(std::string_view data, const signature (&table)[N]) {
  for (const signature& sig : table) {
    bool hit = sig.mask.empty() ? exact(data, sig.pat) : masked(data, sig.pat, sig.mask);
    if (hit) return sig.type;
  }
  return {};
}

}  // namespace

std::string DetectContentType(std::string_view data) {
  if (data.size() > kSniffLen) data = data.substr(0, kSniffLen);
  size_t firstNonWS = 0;
  while (firstNonWS < data.size() && isWS(static_cast<unsigned char>(data[firstNonWS]))) {
    ++firstNonWS;
  }
  std::string_view trimmed = data.substr(firstNonWS);

  // Markup first: HTML and XML may follow leading white space.
  for (std::string_view tag : kHTMLTags) {
    if (htmlTag(trimmed, tag)) return "text/html; charset=utf-8";
  }
  if (exact(trimmed, "<?xml")) return "text/xml; charset=utf-8";
  if (exact(data, "%PDF-")) return "application/pdf";
  if (exact(data, "%!PS-Adobe-")) return "application/postscript";

  // Byte order marks say text and its encoding.
  if (exact(data, "\xFE\xFF")) return "text/plain; charset=utf-16be";
  if (exact(data, "\xFF\xFE")) return "text/plain; charset=utf-16le";
  if (exact(data, "\xEF\xBB\xBF")) return "text/plain; charset=utf-8";

  if (auto t = firstMatch(data, kImagesAudio); !t.empty()) return std::string(t);
  if (mp4(data)) return "video/mp4";
  if (auto t = firstMatch(data, kVideoFontsArchives); !t.empty()) return std::string(t);

  if (textual(trimmed)) return "text/plain; charset=utf-8";
  return "application/octet-stream";
}

}  // namespace vorn::http
