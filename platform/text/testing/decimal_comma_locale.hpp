// Test support: makes the process locale one whose decimal point is ',' (German, de_DE.UTF-8),
// so that a test can show that number text does not depend on it. Where the system has no such
// locale installed, it is generated with localedef (Debian package "locales", which scripts/setup
// installs) into a temporary folder that LOCPATH then names; the folder goes once the locale is
// loaded.
#pragma once

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

namespace vorn::text::testing {

// Empty when the process locale now writes 3.25 as "3,25"; otherwise what went wrong.
inline std::string UseDecimalCommaLocale() {
  auto commaInForce = [] {
    const std::lconv* c = std::localeconv();
    return c != nullptr && std::string(c->decimal_point) == ",";
  };
  if (std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr && commaInForce()) return "";
  std::error_code ec;
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path(ec) / ("vorn-locale-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir, ec);
  if (ec) return "cannot make " + dir.string() + ": " + ec.message();
  // -c: a warning about the locale sources (which Debian's data gives) must not stop it.
  const std::string cmd = "localedef -c -i de_DE -f UTF-8 '" + dir.string() + "/de_DE.UTF-8' >/dev/null 2>&1";
  const int status = std::system(cmd.c_str());
  ::setenv("LOCPATH", dir.c_str(), 1);
  const bool loaded = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr && commaInForce();
  std::filesystem::remove_all(dir, ec);
  if (!loaded) {
    return "no de_DE.UTF-8 locale: localedef (Debian package locales) exited with status " +
           std::to_string(status);
  }
  return "";
}

}  // namespace vorn::text::testing
