// Parsing with RapidJSON, kept behind the View handle so that no other file needs its headers.
//
// Outside input decides the nesting depth, so the parser runs in its iterative mode (its own
// heap stack instead of the call stack) and a counting handler stops it past the depth limit;
// the size limit is checked before any work.
#include <charconv>
#include <cstdlib>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "platform/json/json.hpp"
#include "platform/text/decimal.hpp"
#include "platform/text/float_text.hpp"
#include "rapidjson/document.h"
#include "rapidjson/error/en.h"
#include "rapidjson/memorystream.h"
#include "rapidjson/reader.h"

namespace vorn::json::internal {
namespace {

using Value = rapidjson::Value;

const Value& val(const void* p) { return *static_cast<const Value*>(p); }

// Passes every event to the document, refusing to open an array or object past `max` levels.
struct depthLimited {
  rapidjson::Document& d;
  int max;
  int depth = 0;
  bool tooDeep = false;

  bool Null() { return d.Null(); }
  bool Bool(bool b) { return d.Bool(b); }
  bool Int(int i) { return d.Int(i); }
  bool Uint(unsigned u) { return d.Uint(u); }
  bool Int64(int64_t i) { return d.Int64(i); }
  bool Uint64(uint64_t u) { return d.Uint64(u); }
  bool Double(double x) { return d.Double(x); }
  // Numbers arrive as their text (RapidJSON only checks the grammar) and are converted here:
  // integers exactly with from_chars, everything else with text::ParseFloat, which rounds
  // correctly and ignores the process locale. That
  // keeps RapidJSON's own conversion, which has undefined behaviour on inputs such as "0e202",
  // out of the path of outside input.
  bool RawNumber(const char* s, rapidjson::SizeType n, bool) {
    const char* end = s + n;
    if (std::string_view(s, n).find_first_of(".eE") == std::string_view::npos) {
      if (n > 0 && s[0] == '-') {
        int64_t v = 0;
        auto r = std::from_chars(s, end, v);
        if (r.ec == std::errc() && r.ptr == end) return d.Int64(v);
      } else {
        uint64_t u = 0;
        auto r = std::from_chars(s, end, u);
        if (r.ec == std::errc() && r.ptr == end) return d.Uint64(u);
      }
    }
    // RapidJSON has checked the grammar, which ParseFloat's includes. Out of range gives an
    // infinity, which no target accepts.
    double x = 0;
    if (!text::ParseFloat(std::string_view(s, n), x)) return false;
    return d.Double(x);
  }
  bool String(const char* s, rapidjson::SizeType n, bool copy) { return d.String(s, n, copy); }
  bool Key(const char* s, rapidjson::SizeType n, bool copy) { return d.Key(s, n, copy); }
  bool StartObject() { return open() && d.StartObject(); }
  bool EndObject(rapidjson::SizeType n) {
    --depth;
    return d.EndObject(n);
  }
  bool StartArray() { return open() && d.StartArray(); }
  bool EndArray(rapidjson::SizeType n) {
    --depth;
    return d.EndArray(n);
  }
  bool open() {
    if (++depth > max) {
      tooDeep = true;
      return false;
    }
    return true;
  }
};

int hex4(std::string_view s, std::size_t at) {
  if (at + 4 > s.size()) return -1;
  int v = 0;
  for (std::size_t i = at; i < at + 4; ++i) {
    const char c = s[i];
    int d;
    if (c >= '0' && c <= '9') {
      d = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      d = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      d = c - 'A' + 10;
    } else {
      return -1;
    }
    v = v * 16 + d;
  }
  return v;
}

// JSON's grammar allows a \u escape of a UTF-16 surrogate that is not part of a pair, and the
// standard decoding reads each such escape as U+FFFD. RapidJSON instead refuses a lone high
// surrogate and writes a lone low one as three bytes of invalid UTF-8, so before parsing each
// lone surrogate escape is rewritten to \ufffd. The rewrite keeps the length, so offsets in
// parse errors still point into the caller's text. Returns false (and leaves `fixed` alone)
// when there is nothing to rewrite.
bool rewriteLoneSurrogates(std::string_view text, std::string& fixed) {
  if (text.find("\\u") == std::string_view::npos) return false;
  bool rewrote = false;
  bool inString = false;
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n; ++i) {
    const char c = text[i];
    if (!inString) {
      inString = c == '"';
      continue;
    }
    if (c == '"') {
      inString = false;
      continue;
    }
    if (c != '\\') continue;
    if (i + 1 < n && text[i + 1] != 'u') {
      ++i;  // a one-letter escape, \" included
      continue;
    }
    const int cp = hex4(text, i + 2);
    if (cp < 0) continue;  // malformed; the parser reports it
    bool lone = false;
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      const bool paired = i + 7 < n && text[i + 6] == '\\' && text[i + 7] == 'u' &&
                          hex4(text, i + 8) >= 0xDC00 && hex4(text, i + 8) <= 0xDFFF;
      if (paired) {
        i += 11;
        continue;
      }
      lone = true;
    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
      lone = true;
    }
    if (lone) {
      if (!rewrote) fixed.assign(text.data(), text.size());
      rewrote = true;
      fixed.replace(i + 2, 4, "fffd");
    }
    i += 5;
  }
  return rewrote;
}

constexpr unsigned parseFlags = rapidjson::kParseIterativeFlag | rapidjson::kParseNumbersAsStringsFlag;

}  // namespace

struct Parsed::doc {
  rapidjson::Document d;
};

Parsed::Parsed() = default;
Parsed::~Parsed() = default;
Parsed::Parsed(Parsed&&) noexcept = default;
Parsed& Parsed::operator=(Parsed&&) noexcept = default;

Error Parsed::parse(std::string_view text, const Limits& limits) {
  d_.reset();
  if (text.size() > limits.maxBytes) {
    return Error::New("json: input of " + std::to_string(text.size()) +
                      " bytes is over the limit of " + std::to_string(limits.maxBytes));
  }
  std::string fixed;
  if (rewriteLoneSurrogates(text, fixed)) text = fixed;
  auto next = std::make_unique<doc>();
  rapidjson::MemoryStream ms(text.data(), text.size());
  rapidjson::Reader reader;
  depthLimited h{next->d, limits.maxDepth};
  rapidjson::ParseResult res;
  auto generate = [&](rapidjson::Document&) {
    res = reader.Parse<parseFlags>(ms, h);
    return !res.IsError();
  };
  next->d.Populate(generate);
  if (h.tooDeep) {
    return Error::New("json: nesting deeper than " + std::to_string(limits.maxDepth) + " levels");
  }
  if (res.IsError()) {
    return Error::New(std::string("json: invalid input at offset ") + std::to_string(res.Offset()) +
                      ": " + rapidjson::GetParseError_En(res.Code()));
  }
  // The reader takes a NUL byte for the end of the text; bytes after one would go unseen.
  if (ms.Tell() != text.size()) {
    return Error::New("json: invalid input at offset " + std::to_string(ms.Tell()) +
                      ": NUL byte after the value");
  }
  d_ = std::move(next);
  return Error();
}

View Parsed::root() const {
  static const Value null;
  return View(d_ ? static_cast<const Value*>(&d_->d) : &null);
}

Kind View::kind() const {
  const Value& v = val(v_);
  switch (v.GetType()) {
    case rapidjson::kNullType:
      return Kind::Null;
    case rapidjson::kFalseType:
    case rapidjson::kTrueType:
      return Kind::Bool;
    case rapidjson::kObjectType:
      return Kind::Object;
    case rapidjson::kArrayType:
      return Kind::Array;
    case rapidjson::kStringType:
      return Kind::String;
    case rapidjson::kNumberType:
      return Kind::Number;
  }
  return Kind::Null;
}

bool View::boolean() const { return val(v_).IsTrue(); }

bool View::int64(std::int64_t& out) const {
  const Value& v = val(v_);
  if (!v.IsInt64()) return false;
  out = v.GetInt64();
  return true;
}

bool View::uint64(std::uint64_t& out) const {
  const Value& v = val(v_);
  if (!v.IsUint64()) return false;
  out = v.GetUint64();
  return true;
}

double View::number() const {
  const Value& v = val(v_);
  return v.IsNumber() ? v.GetDouble() : 0;
}

std::string_view View::string() const {
  const Value& v = val(v_);
  if (!v.IsString()) return {};
  return {v.GetString(), v.GetStringLength()};
}

std::size_t View::size() const {
  const Value& v = val(v_);
  if (v.IsArray()) return v.Size();
  if (v.IsObject()) return v.MemberCount();
  return 0;
}

View View::element(std::size_t i) const {
  return View(&val(v_)[static_cast<rapidjson::SizeType>(i)]);
}

std::string_view View::key(std::size_t i) const {
  const auto& m = *(val(v_).MemberBegin() + static_cast<std::ptrdiff_t>(i));
  return {m.name.GetString(), m.name.GetStringLength()};
}

View View::member(std::size_t i) const {
  const auto& m = *(val(v_).MemberBegin() + static_cast<std::ptrdiff_t>(i));
  return View(&m.value);
}

void View::appendNumber(std::string& out) const {
  const Value& n = val(v_);
  if (n.IsInt64()) {
    text::AppendDecimal(out, n.GetInt64());
  } else if (n.IsUint64()) {
    text::AppendUnsignedDecimal(out, n.GetUint64());
  } else if (!appendFloat(out, n.GetDouble(), 64)) {
    // The shortest form names the number as it was most likely written ("0.1", not
    // "0.10000000000000001"); a number past the range of a double has no finite form.
    out += "out of range";
  }
}

const char* kindName(Kind k) {
  switch (k) {
    case Kind::Null:
      return "null";
    case Kind::Bool:
      return "bool";
    case Kind::Number:
      return "number";
    case Kind::String:
      return "string";
    case Kind::Array:
      return "array";
    case Kind::Object:
      return "object";
  }
  return "value";
}

namespace {
void appendWhere(std::string& out, const where& at) {
  if (at.up == nullptr) {
    if (at.root != nullptr) out += at.root;
    return;
  }
  appendWhere(out, *at.up);
  if (at.field != nullptr) {
    out += '.';
    out += at.field;
  } else if (at.isKey) {
    out += '[';
    AppendString(out, at.key);
    out += ']';
  } else {
    out += '[';
    out += std::to_string(at.index);
    out += ']';
  }
}
}  // namespace

void mismatch(decodeState& st, const View& v, const char* want, const where& at) {
  if (st.first.failed()) return;
  std::string msg = "json: cannot decode ";
  const Kind k = v.kind();
  msg += kindName(k);
  if (k == Kind::Number) {
    // Name the number itself: "number 1.5 into int64" says more than "number into int64".
    msg += ' ';
    v.appendNumber(msg);
  }
  msg += " into ";
  msg += want;
  if (at.up != nullptr) {
    msg += " at ";
    appendWhere(msg, at);
  }
  st.first = Error::New(std::move(msg));
}

}  // namespace vorn::json::internal
