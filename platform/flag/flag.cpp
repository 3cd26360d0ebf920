/*
 * Turns a command line into values in storage the caller already points to. String and Bool
 * register an option through define, and Parse later writes into those same map entries. Options
 * must therefore be defined before Parse, which refuses unknown names. Usage builds its text from
 * the stored definitions, and Parse puts that text into help and failure results.
 */
#include "platform/flag/flag.hpp"

#include <cstdio>
#include <cstdlib>

namespace vorn::flag {

// Compares whole spellings, case included, so "tRUE" and "" are refused. `out` is written only on
// success.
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
  // Copied before the next line moves `def` away; the other order could leave the default text
  // empty.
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
    // The length test below counts the indent and dash: "  -v" is 4 characters and stays on one
    // line, while "  -v string" is 11 and wraps.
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
    // Judged by the default's text, not the current value, so the usage text reads the same after
    // Parse has changed an option.
    bool isZero = o.isBool ? o.defText == "false" : o.defText.empty();
    if (!isZero) line += " (default " + (o.isBool ? o.defText : text::Quote(o.defText)) + ")";
    out += line;
    out += '\n';
  }
  return out;
}

ParseResult FlagSet::Parse(const std::vector<std::string>& args) {
  ParseResult result;
  // Options read before the bad one keep their new values; nothing is rolled back.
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
    // Steps past the option now, so that `args[i]` below is the argument after it.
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
        return fail("invalid boolean value " + text::Quote(value) + " for -" + name + ": parse error");
      }
      continue;
    }
    // "-addr=" already has a value, the empty one, so it does not take the next argument.
    if (!hasValue && i < args.size()) {
      value = args[i++];
      hasValue = true;
    }
    if (!hasValue) return fail("flag needs an argument: -" + name);
    o.stringValue = value;
  }
  // `i` is at the first unread argument, past a "--" if there was one; at the end of `args` this
  // yields an empty list.
  result.args.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
  return result;
}

}  // namespace vorn::flag
