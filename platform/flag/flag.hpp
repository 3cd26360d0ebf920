// Command-line options with the conventions users of small developer tools expect.
//
// A FlagSet holds named string and boolean options. Parse reads an argument list and reports
// one of three outcomes; it never prints and never exits, so the program decides what to do
// with the text (usually: write it to standard error and exit with `exitCode()`).
//
// Conventions:
//   -name=value, --name=value, -name value   a string option (the next argument is taken
//                                            whatever it looks like)
//   -name, -name=true, -name=false           a boolean option; the bare form switches it on,
//                                            only the joined form switches it off. Accepted
//                                            values: 1 t T TRUE true True 0 f F FALSE false False
//   --                                       ends the options
//   the first argument that is not an option ends the options; it and the rest are returned
//   -h, -help, --help (unless defined)        the usage text, exit status 0
//   an undefined option, a string option without a value, a malformed boolean value or bad
//   syntax ("---x", "-=x"): one error line, then the usage text, exit status 2
//
//   vorn::flag::FlagSet fs(argv[0]);
//   std::string* addr = fs.String("addr", ":8085", "listen address");
//   bool* watch = fs.Bool("watch", true, "watch sources");
//   auto r = fs.Parse({argv + 1, argv + argc});
//   if (r.outcome != vorn::flag::Outcome::Parsed) { fputs(r.output.c_str(), stderr); exit(r.exitCode()); }
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/quote.hpp"

namespace vorn::flag {

enum class Outcome {
  Parsed,  // options read; `args` holds the arguments after them
  Help,    // help was asked for; `output` is the usage text
  Failed,  // bad command line; `output` is the error line and the usage text
};

struct ParseResult {
  Outcome outcome = Outcome::Parsed;
  // What the program writes to standard error: empty for Parsed.
  std::string output;
  // For Failed, the error alone, without line feed: "flag provided but not defined: -x".
  std::string error;
  // The arguments left after the options (Parsed only).
  std::vector<std::string> args;

  // The exit status that goes with the outcome: 0 for Help, 2 for Failed, 0 for Parsed.
  int exitCode() const { return outcome == Outcome::Failed ? 2 : 0; }
};

class FlagSet {
 public:
  // `name` is the program name shown in "Usage of <name>:".
  explicit FlagSet(std::string name);
  FlagSet(const FlagSet&) = delete;
  FlagSet& operator=(const FlagSet&) = delete;

  // Defines an option and returns where its value lives; the pointer stays valid as long as
  // the FlagSet. Defining the same name twice is a programming error and aborts.
  std::string* String(const std::string& name, std::string def, std::string usage);
  bool* Bool(const std::string& name, bool def, std::string usage);

  // Parses `args` (without the program name). A later occurrence of an option overrides an
  // earlier one. Values already set by an earlier Parse stay where this one does not set them.
  ParseResult Parse(const std::vector<std::string>& args);

  // "Usage of <name>:\n" and, per option in alphabetical order, "  -addr string\n" (or
  // "  -watch\n" for a boolean) and "    \t<usage> (default \":8085\")\n" (or
  // "(default true)"). A default equal to the zero value ("" or false) is not shown.
  std::string Usage() const;

 private:
  struct Option {
    bool isBool = false;
    std::string usage;
    std::string defText;  // the default as text: "true", ":8085"
    std::string stringValue;
    bool boolValue = false;
  };
  Option& define(const std::string& name);

  std::string name_;
  std::map<std::string, Option> options_;  // map nodes never move, so value pointers stay valid
};

// Reads a boolean the way the conventions above accept it; false when `s` is not one of them.
bool ParseBool(std::string_view s, bool* out);

}  // namespace vorn::flag
