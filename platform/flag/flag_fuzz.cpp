// Fuzzes the option parser with arbitrary argument lists: the input is split at NUL bytes into
// arguments and parsed against the server's two options. Besides never crashing, the result
// must be consistent: a parse that succeeds writes nothing, help exits 0, a failure exits 2
// and always shows the usage text.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/flag/flag.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> args(1);
  for (size_t i = 0; i < size && args.size() < 64; ++i) {
    if (data[i] == 0) {
      args.emplace_back();
    } else {
      args.back().push_back(static_cast<char>(data[i]));
    }
  }
  vorn::flag::FlagSet fs("pellix");
  fs.String("addr", ":8085", "listen address");
  fs.Bool("watch", true, "watch sources, rebuild wasm, hot-reload");
  vorn::flag::ParseResult r = fs.Parse(args);
  switch (r.outcome) {
    case vorn::flag::Outcome::Parsed:
      if (!r.output.empty() || r.exitCode() != 0) abort();
      break;
    case vorn::flag::Outcome::Help:
      if (r.exitCode() != 0 || r.output.find("Usage of pellix:") == std::string::npos) abort();
      break;
    case vorn::flag::Outcome::Failed:
      if (r.exitCode() != 2 || r.output.find("Usage of pellix:") == std::string::npos) abort();
      break;
  }
  return 0;
}
