#include "platform/http/request_parser.hpp"

#include <algorithm>
#include <limits>

#include <boost/beast/http/error.hpp>

#include "platform/text/ascii.hpp"

namespace vorn::http {

namespace {

namespace bhttp = boost::beast::http;
using boost::system::error_code;

bool isHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// reg-name / IPv4address of RFC 3986: unreserved, sub-delims and pct-encoded.
bool validRegName(std::string_view s) {
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || isDigit(c)) continue;
    switch (c) {
      case '-':
      case '.':
      case '_':
      case '~':
      case '!':
      case '$':
      case '&':
      case '\'':
      case '(':
      case ')':
      case '*':
      case '+':
      case ',':
      case ';':
      case '=':
        continue;
      case '%':
        if (i + 2 < s.size() && isHex(s[i + 1]) && isHex(s[i + 2])) {
          i += 2;
          continue;
        }
        return false;
      default:
        return false;
    }
  }
  return true;
}

bool validPort(std::string_view s) { return std::all_of(s.begin(), s.end(), isDigit); }

}  // namespace

bool validHostField(std::string_view host) {
  if (host.empty()) return true;
  if (host.front() == '[') {
    size_t close = host.find(']');
    if (close == std::string_view::npos || close == 1) return false;
    std::string_view literal = host.substr(1, close - 1);
    for (char c : literal) {
      if (!isHex(c) && c != ':' && c != '.') return false;
    }
    std::string_view rest = host.substr(close + 1);
    if (rest.empty()) return true;
    return rest.front() == ':' && validPort(rest.substr(1));
  }
  size_t colon = host.find(':');
  if (colon == std::string_view::npos) return validRegName(host);
  return validRegName(host.substr(0, colon)) && validPort(host.substr(colon + 1));
}

requestParser::requestParser(parseLimits limits) : limits_(limits) {
  // Beast's field storage throws for a name or value of 65,534 bytes or more; the field limit
  // stays well below that whatever the options say.
  limits_.fieldBytes = std::min<size_t>(limits_.fieldBytes, 60 << 10);
  header_limit(static_cast<std::uint32_t>(
      std::min<size_t>(limits_.headerBytes, std::numeric_limits<std::uint32_t>::max())));
  body_limit(static_cast<std::uint64_t>(limits_.bodyBytes));
}

void requestParser::refuse(error_code& ec, int status, std::string detail) {
  refused_ = status;
  refusedDetail_ = std::move(detail);
  ec = bhttp::error::bad_transfer_encoding;  // any parse error; rejectionFor looks at refused_
}

namespace {

// A request line that is well formed but for a version other than 1.x ("GET / HTTP/2.0").
bool otherVersion(std::string_view line) {
  size_t end = line.find("\r\n");
  if (end == std::string_view::npos) return false;
  line = line.substr(0, end);
  size_t sp1 = line.find(' ');
  size_t sp2 = line.rfind(' ');
  if (sp1 == std::string_view::npos || sp1 == 0 || sp2 == sp1 + 1 || sp2 == sp1) return false;
  if (line.substr(sp1 + 1, sp2 - sp1 - 1).find(' ') != std::string_view::npos) return false;
  std::string_view v = line.substr(sp2 + 1);
  return v.size() == 8 && v.substr(0, 5) == "HTTP/" && isDigit(v[5]) && v[6] == '.' &&
         isDigit(v[7]) && v[5] != '1';
}

}  // namespace

size_t emptyLinesBefore(std::string_view unread) {
  size_t i = 0;
  while (i + 1 < unread.size() && unread[i] == '\r' && unread[i + 1] == '\n') i += 2;
  return i;
}

void treatLaterMinorAsHTTP11(char* unread, size_t n) {
  // Beast reads the version as soon as its eight bytes are there, before the line's end: the
  // line so far is up to its CR, or all there is.
  std::string_view line(unread, n);
  line = line.substr(0, line.find('\r'));
  size_t sp1 = line.find(' ');
  size_t sp2 = line.rfind(' ');
  if (sp1 == std::string_view::npos || sp2 == sp1) return;
  std::string_view v = line.substr(sp2 + 1);
  if (v.size() != 8 || v.substr(0, 7) != "HTTP/1." || !isDigit(v[7]) || v[7] <= '1') return;
  unread[sp2 + 8] = '1';
}

rejection requestParser::rejectionFor(const error_code& ec, std::string_view unread) const {
  if (ec.category() != bhttp::make_error_code(bhttp::error::end_of_stream).category()) {
    return {};  // socket errors, timeouts
  }
  if (refused_ != 0) return {refused_, refusedDetail_};
  switch (static_cast<bhttp::error>(ec.value())) {
    case bhttp::error::end_of_stream:
    case bhttp::error::partial_message:
      return {};
    case bhttp::error::header_limit:
    case bhttp::error::buffer_overflow:
      return {431, ""};
    case bhttp::error::body_limit:
      return {413, ""};
    case bhttp::error::bad_version:
      if (otherVersion(unread)) return {505, "unsupported protocol version"};
      return {400, ""};
    default:
      // A malformed request line (bad method, target or version, a bare LF), a malformed
      // field, a bad length or chunk: all of it is the client's fault.
      return {400, ""};
  }
}

void requestParser::on_request_impl(bhttp::verb, sv m, sv t, int v, error_code& ec) {
  if (m.size() + t.size() > limits_.fieldBytes) {
    refuse(ec, 431, "");
    return;
  }
  headerBytes_ = m.size() + t.size() + 12;
  method.assign(m.data(), m.size());
  target.assign(t.data(), t.size());
  version = v;
}

void requestParser::on_response_impl(int, sv, int, error_code& ec) {
  ec = bhttp::error::bad_method;  // never called for a request parser
}

void requestParser::on_field_impl(bhttp::field f, sv name, sv value, error_code& ec) {
  size_t size = name.size() + value.size();
  if (size > limits_.fieldBytes) {
    refuse(ec, 431, "");
    return;
  }
  if (headerDone_) {
    // A chunked trailer. Nothing here reads trailer fields, and merging them into the header
    // would let a body change what the header said; they only count against the limit.
    trailerBytes_ += size + 4;
    if (trailerBytes_ > limits_.headerBytes) refuse(ec, 431, "");
    return;
  }
  // Beast's own header limit covers only the bytes it has not handed out yet; the block as a
  // whole is counted here.
  headerBytes_ += size + 4;
  if (headerBytes_ > limits_.headerBytes) {
    refuse(ec, 431, "");
    return;
  }
  if (f == bhttp::field::transfer_encoding) {
    if (!transferEncoding_.empty()) transferEncoding_ += ',';
    transferEncoding_.append(value.data(), value.size());
  } else if (f == bhttp::field::content_length) {
    hasLength_ = true;
  }
  headers.add(std::string(name.data(), name.size()), std::string(value.data(), value.size()));
}

void requestParser::on_header_impl(error_code& ec) {
  headerDone_ = true;
  // Every request passes here: the Host lines are counted in place, without copies.
  size_t hosts = 0;
  std::string_view host;
  bool chunkedFraming = false;
  for (const auto& [name, value] : headers.all()) {
    if (name.size() == 4 && text::EqualFoldASCII(name, "Host")) {
      if (hosts++ == 0) host = value;
    } else if (name.size() == 17 && text::EqualFoldASCII(name, "Transfer-Encoding")) {
      chunkedFraming = true;
    }
  }
  if (version >= 11 && hosts == 0) return refuse(ec, 400, "missing required Host header");
  if (hosts > 1) return refuse(ec, 400, "too many Host headers");
  if (hosts == 1 && !validHostField(host)) {
    return refuse(ec, 400, "malformed Host header");
  }
  if (chunkedFraming) {
    // RFC 9112 section 6: only chunked as the final coding frames a request body; the other
    // codings are ones this server does not decode.
    if (version < 11) return refuse(ec, 400, "Transfer-Encoding in an HTTP/1.0 request");
    if (hasLength_) return refuse(ec, 400, "Transfer-Encoding together with Content-Length");
    std::vector<std::string_view> codings;
    std::string_view rest = transferEncoding_;
    for (;;) {
      size_t comma = rest.find(',');
      std::string_view item = text::TrimOWS(rest.substr(0, comma));
      if (!item.empty()) codings.push_back(text::TrimOWS(item.substr(0, item.find(';'))));
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
    if (codings.empty() || !text::EqualFoldASCII(codings.back(), "chunked")) {
      return refuse(ec, 400, "Transfer-Encoding does not end in chunked");
    }
    for (size_t i = 0; i + 1 < codings.size(); ++i) {
      if (text::EqualFoldASCII(codings[i], "chunked")) return refuse(ec, 400, "chunked applied twice");
    }
    if (codings.size() > 1) return refuse(ec, 501, "unsupported transfer coding");
  }
}

void requestParser::on_body_init_impl(const boost::optional<std::uint64_t>& length, error_code&) {
  if (length && *length <= limits_.bodyBytes) body.reserve(static_cast<size_t>(*length));
}

size_t requestParser::on_body_impl(sv data, error_code&) {
  body.append(data.data(), data.size());
  return data.size();
}

void requestParser::on_chunk_header_impl(std::uint64_t, sv, error_code&) {}

size_t requestParser::on_chunk_body_impl(std::uint64_t, sv data, error_code&) {
  body.append(data.data(), data.size());
  return data.size();
}

void requestParser::on_finish_impl(error_code&) {}

}  // namespace vorn::http
