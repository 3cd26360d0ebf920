// The text of an operating-system error as our messages write it.
//
// Every error text of this project starts in lower case ("listen tcp :8085: bind: address
// already in use"), while strerror and gai_strerror capitalise theirs ("Not a directory").
// Messages built from them go through these two, so a log line or a build overlay never mixes
// the two styles:
//
//   return Error::New("mkdir " + dir + ": " + vorn::ErrnoText(errno));  // "...: not a directory"
#pragma once

#include <string>
#include <system_error>

namespace vorn {

// `text` with its first letter in lower case, unless that letter begins an acronym ("RFS
// specific error" stays as it is). Only ASCII letters change; the locale plays no part.
inline std::string LowerInitial(std::string text) {
  auto upper = [](char c) { return c >= 'A' && c <= 'Z'; };
  if (!text.empty() && upper(text[0]) && !(text.size() > 1 && upper(text[1]))) {
    text[0] = static_cast<char>(text[0] - 'A' + 'a');
  }
  return text;
}

// The description of errno value `err`, in lower case: ErrnoText(ENOTDIR) == "not a
// directory". Thread-safe, unlike strerror.
inline std::string ErrnoText(int err) {
  return LowerInitial(std::error_code(err, std::generic_category()).message());
}

}  // namespace vorn
