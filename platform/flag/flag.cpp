#include "platform/flag/flag.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace vorn::flag {

namespace {

// Decodes one UTF-8 sequence at s[i]. Returns its length and sets *rune; an invalid or
// truncated sequence (overlong forms, surrogates, beyond U+10FFFF) yields length 1 and -1.
size_t decodeRune(std::string_view s, size_t i, int32_t* rune) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) {
    *rune = c;
    return 1;
  }
  size_t n = 0;
  int32_t r = 0;
  int32_t min = 0;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2, r = c & 0x1F, min = 0x80;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3, r = c & 0x0F, min = 0x800;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4, r = c & 0x07, min = 0x10000;
  } else {
    *rune = -1;
    return 1;
  }
  if (i + n > s.size()) {
    *rune = -1;
    return 1;
  }
  for (size_t k = 1; k < n; k++) {
    unsigned char cc = static_cast<unsigned char>(s[i + k]);
    if ((cc & 0xC0) != 0x80) {
      *rune = -1;
      return 1;
    }
    r = (r << 6) | (cc & 0x3F);
  }
  if (r < min || r > 0x10FFFF || (r >= 0xD800 && r <= 0xDFFF)) {
    *rune = -1;
    return 1;
  }
  *rune = r;
  return n;
}

// Characters shown as they are inside a quoted value. Outside ASCII this keeps every letter,
// mark and symbol and escapes the invisible format and separator characters, which is what a
// reader of an error message needs to see.
bool isPrint(int32_t r) {
  if (r < 0x80) return r >= 0x20 && r != 0x7F;
  if (r < 0xA0) return false;  // C1 controls
  if (r == 0xAD) return false;  // soft hyphen
  if (r >= 0x200B && r <= 0x200F) return false;
  if (r >= 0x2028 && r <= 0x202E) return false;
  if (r >= 0x2060 && r <= 0x206F) return false;
  if (r == 0xFEFF) return false;
  if (r >= 0xFFF9 && r <= 0xFFFB) return false;
  if ((r & 0xFFFE) == 0xFFFE) return false;  // non-characters U+xxFFFE, U+xxFFFF
  if (r >= 0xE000 && r <= 0xF8FF) return false;  // private use
  if (r >= 0xE0000 && r <= 0xE007F) return false;  // tag characters
  if (r >= 0xF0000) return false;                   // supplementary private use
  return true;
}

void appendHex(std::string& out, const char* prefix, uint32_t v, int digits) {
  char buf[16];
  snprintf(buf, sizeof buf, "%s%0*x", prefix, digits, v);
  out += buf;
}

}  // namespace

std::string Quote(std::string_view s) {
  std::string out = "\"";
  for (size_t i = 0; i < s.size();) {
    int32_t r;
    size_t n = decodeRune(s, i, &r);
    if (r < 0) {
      appendHex(out, "\\x", static_cast<unsigned char>(s[i]), 2);
      i += n;
      continue;
    }
    if (r == '"' || r == '\\') {
      out += '\\';
      out += static_cast<char>(r);
    } else if (isPrint(r)) {
      out.append(s.substr(i, n));
    } else {
      switch (r) {
        case '\a': out += "\\a"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\v': out += "\\v"; break;
        default:
          if (r < 0x20 || r == 0x7F) {
            appendHex(out, "\\x", static_cast<uint32_t>(r), 2);
          } else if (r < 0x10000) {
            appendHex(out, "\\u", static_cast<uint32_t>(r), 4);
          } else {
            appendHex(out, "\\U", static_cast<uint32_t>(r), 8);
          }
      }
    }
    i += n;
  }
  out += '"';
  return out;
}

bool ParseBool(std::string_view s, bool* out) {
  for (std::string_view t : {"1", "t", "T", "TRUE", "true", "True"}) {
    if (s == t) {
      *out = true;
      return true;
    }
  }
  for (std::string_view f : {"0", "f", "F", "FALSE", "false", "False"}) {
    if (s == f) {
      *out = false;
      return true;
    }
  }
  return false;
}

FlagSet::FlagSet(std::string name) : name_(std::move(name)) {}

FlagSet::Option& FlagSet::define(const std::string& name) {
  auto [it, inserted] = options_.try_emplace(name);
  if (!inserted) {
    // Two definitions of one option can only come from the program itself.
    fprintf(stderr, "%s flag redefined: %s\n", name_.c_str(), name.c_str());
    abort();
  }
  return it->second;
}

std::string* FlagSet::String(const std::string& name, std::string def, std::string usage) {
  Option& o = define(name);
  o.usage = std::move(usage);
  o.defText = def;
  o.stringValue = std::move(def);
  return &o.stringValue;
}

bool* FlagSet::Bool(const std::string& name, bool def, std::string usage) {
  Option& o = define(name);
  o.isBool = true;
  o.usage = std::move(usage);
  o.defText = def ? "true" : "false";
  o.boolValue = def;
  return &o.boolValue;
}

std::string FlagSet::Usage() const {
  std::string out = "Usage of " + name_ + ":\n";
  for (const auto& [name, o] : options_) {
    std::string line = "  -" + name;
    if (!o.isBool) line += " string";
    // A one-letter boolean fits its usage on the same line; everything else gets its own
    // line, indented so that both 4- and 8-column tab stops line up.
    line += line.size() <= 4 ? "\t" : "\n    \t";
    for (char c : o.usage) {
      if (c == '\n') {
        line += "\n    \t";
      } else {
        line += c;
      }
    }
    bool isZero = o.isBool ? o.defText == "false" : o.defText.empty();
    if (!isZero) line += " (default " + (o.isBool ? o.defText : Quote(o.defText)) + ")";
    out += line;
    out += '\n';
  }
  return out;
}

ParseResult FlagSet::Parse(const std::vector<std::string>& args) {
  ParseResult result;
  auto fail = [&](std::string message) {
    result.outcome = Outcome::Failed;
    result.error = message;
    result.output = message + "\n" + Usage();
    result.args.clear();
    return result;
  };

  size_t i = 0;
  while (i < args.size()) {
    const std::string& s = args[i];
    if (s.size() < 2 || s[0] != '-') break;  // "-" alone and plain words end the options
    size_t dashes = 1;
    if (s[1] == '-') {
      dashes = 2;
      if (s.size() == 2) {  // "--"
        i++;
        break;
      }
    }
    std::string name = s.substr(dashes);
    if (name.empty() || name[0] == '-' || name[0] == '=') return fail("bad flag syntax: " + s);
    i++;

    bool hasValue = false;
    std::string value;
    // The "=" cannot be the first character: that case was refused above.
    if (size_t eq = name.find('=', 1); eq != std::string::npos) {
      value = name.substr(eq + 1);
      name.resize(eq);
      hasValue = true;
    }

    auto it = options_.find(name);
    if (it == options_.end()) {
      if (name == "help" || name == "h") {
        result.outcome = Outcome::Help;
        result.output = Usage();
        result.args.clear();
        return result;
      }
      return fail("flag provided but not defined: -" + name);
    }
    Option& o = it->second;
    if (o.isBool) {
      if (!hasValue) {
        o.boolValue = true;
      } else if (bool v; ParseBool(value, &v)) {
        o.boolValue = v;
      } else {
        return fail("invalid boolean value " + Quote(value) + " for -" + name + ": parse error");
      }
      continue;
    }
    if (!hasValue && i < args.size()) {
      value = args[i++];
      hasValue = true;
    }
    if (!hasValue) return fail("flag needs an argument: -" + name);
    o.stringValue = value;
  }
  result.args.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
  return result;
}

}  // namespace vorn::flag
