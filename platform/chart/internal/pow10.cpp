#include "platform/chart/internal/pow10.hpp"

#include <cstddef>
#include <string_view>

#include "platform/text/decimal.hpp"
#include "platform/text/float_text.hpp"

namespace vorn::chart::internal {
namespace {

constexpr double kExact[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

}  // namespace

double pow10(int k) {
  // Division of two exact values rounds once, so the reciprocals are correctly rounded too.
  if (k >= 0 && k <= 22) return kExact[k];
  if (k < 0 && k >= -22) return 1 / kExact[-k];
  if (k > 400) k = 400;
  if (k < -400) k = -400;
  char text[2 + text::kDecimalRoom + 1] = {'1', 'e'};
  const char* end = text::WriteDecimal(text + 2, k);
  double v = 0;
  text::ParseFloat(std::string_view(text, static_cast<size_t>(end - text)), v);
  return v;
}

}  // namespace vorn::chart::internal
