#include "platform/chart/internal/canvas.hpp"

#include <cmath>

#include "platform/chart/internal/svg.hpp"

namespace vorn::chart::internal {

namespace {

// Copies the literal `s` to `p`; returns the end.
template <size_t N>
char* putText(char* p, const char (&s)[N]) {
  for (size_t i = 0; i + 1 < N; i++) *p++ = s[i];
  return p;
}

}  // namespace

double textWidth(const std::string& text, double fontSize) {
  size_t codePoints = 0;
  for (unsigned char c : text) {
    if ((c & 0xC0) != 0x80) codePoints++;
  }
  return static_cast<double>(codePoints) * fontSize * 0.58;
}

std::string fitText(const std::string& text, double fontSize, double width) {
  if (textWidth(text, fontSize) <= width) return text;
  const double glyph = fontSize * 0.58;
  const double fits = std::floor(width / glyph) - 1;  // one place for the ellipsis
  std::string out;
  double used = 0;
  for (size_t i = 0; i < text.size(); i++) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if ((c & 0xC0) != 0x80) {
      if (used + 1 > fits) break;
      used++;
    }
    out += text[i];
  }
  return out + "…";
}

Error checkSize(double v, const char* what) {
  if (!std::isfinite(v)) return Error::New(std::string("chart: ") + what + " is not finite");
  if (v < 0) return Error::New(std::string("chart: ") + what + " is negative");
  return Error();
}

Result<Canvas> makeCanvas(const std::string& title, double titleFontSize, int64_t width,
                          int64_t height, const Padding& padding) {
  if (width < 0 || height < 0) return Error::New("chart: width and height must not be negative");
  VORN_TRY(checkSize(titleFontSize, "title font size"));
  const std::optional<double>* sides[] = {&padding.Top, &padding.Left, &padding.Right,
                                          &padding.Bottom};
  for (const auto* side : sides) {
    if (*side) {
      VORN_TRY(checkSize(**side, "padding"));
    }
  }

  Canvas c;
  c.width = static_cast<double>(width == 0 ? kDefaultWidth : width);
  c.height = static_cast<double>(height == 0 ? kDefaultHeight : height);
  c.title = title;
  c.titleSize = titleFontSize == 0 ? kDefaultTitleSize : titleFontSize;
  const double smallestText = std::fmin(std::fmin(kLabelSize, kNameSize), title.empty() ? kLabelSize : c.titleSize);
  c.minWidth = smallestText > kMinReadableText ? c.width * kMinReadableText / smallestText : c.width;

  double top = padding.Top.value_or(kDefaultPadding);
  // The title sits in the top padding; when that band is too low for it, the box moves down
  // rather than letting the title run into the chart.
  if (!title.empty()) top = std::fmax(top, c.titleSize * 1.5 + 8);
  c.left = padding.Left.value_or(kDefaultPadding);
  c.top = top;
  c.right = c.width - padding.Right.value_or(kDefaultPadding);
  c.bottom = c.height - padding.Bottom.value_or(kDefaultPadding);
  if (!(c.right > c.left) || !(c.bottom > c.top)) {
    return Error::New("chart: no room to draw: the padding and title fill the picture");
  }
  return c;
}

void begin(std::string& out, const Canvas& c) {
  // A picture is a few KiB: room for one up front spares the string its regrowth and copies.
  out.reserve(out.size() + 4096);
  // Both values are composed on the stack: numbers and the package's own text.
  char viewBox[4 + 2 * kNumberRoom];
  char* v = viewBox;
  v = putText(v, "0 0 ");
  v = putNumber(v, c.width);
  *v++ = ' ';
  v = putNumber(v, c.height);
  // Drawn at its own size, but no wider than the box it is placed in: a picture wider than its
  // column shrinks, its height following the view box's ratio, until its smallest text would go
  // below kMinReadableText; min-width wins over max-width there, and a box that scrolls shows
  // the rest (the page's boxes are overflow:auto).
  char style[48 + kNumberRoom];
  char* st = style;
  st = putText(st, "max-width:100%;min-width:");
  st = putNumber(st, c.minWidth);
  st = putText(st, "px;height:auto");
  Element(out, "svg")
      .attrVerbatim("xmlns", "http://www.w3.org/2000/svg")
      .attr("width", c.width)
      .attr("height", c.height)
      .attrVerbatim("viewBox", std::string_view(viewBox, static_cast<size_t>(v - viewBox)))
      .attrVerbatim("style", std::string_view(style, static_cast<size_t>(st - style)))
      .attrVerbatim("role", "img")
      .attrVerbatim("font-family", "system-ui, -apple-system, Segoe UI, Roboto, Helvetica, Arial, sans-serif")
      .open();
  // The picture's text alternative: its title, as an image's name.
  if (!c.title.empty()) Element(out, "title").text(c.title);
  Element(out, "rect").attr("width", c.width).attr("height", c.height).paint("fill", kBackground).close();
  if (c.title.empty()) return;
  // Centre the title's cap height in the band above the box.
  const double baseline = c.top / 2 + c.titleSize * 0.35;
  Element(out, "text")
      .attr("x", c.width / 2)
      .attr("y", baseline)
      .attr("text-anchor", "middle")
      .attr("font-size", c.titleSize)
      .attr("font-weight", "600")
      .paint("fill", kTitleColor)
      .text(c.title);
}

void finish(std::string& out) { end(out, "svg"); }

}  // namespace vorn::chart::internal
