#include "wasmdevserver/livereload/json_str.hpp"

#include "platform/json/json.hpp"

namespace vorn::wasmdevserver::livereload {

// One encoder for the whole server: the same escapes as signal snapshots and API answers.
std::string jsonStr(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 2);
  vorn::json::AppendString(out, s);
  return out;
}

}  // namespace vorn::wasmdevserver::livereload
