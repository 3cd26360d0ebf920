/*
 * Keeps SVG drawings by name and turns them into svg nodes. The built-in drawings are plain path
 * data, wrapped into markup by strokePath when the registry is first used; RegisterIcon adds or
 * replaces entries with markup supplied by the caller. Icon reads an entry when a node is built,
 * and IconInline is the same with extra classes. Registration has to be finished before rendering,
 * because the map has no lock.
 */
#include "webui/icons.hpp"
#include "webui/internal/class_text.hpp"

#include <utility>

namespace vorn::webui {

using namespace vorn::vdom;

namespace {

// Path data of the start-up icons, in registration order; each is one outline stroke drawing
// on a 24 by 24 grid.
struct startupIcon {
  // Both pointers refer to string literals, so nothing here owns memory and the table can be
  // constexpr.
  const char* name;
  const char* d;
};

// If a name occurred twice, the later row would win, since the registry is filled by assignment.
constexpr startupIcon startupIcons[] = {
    {"chevron-left", "M15.75 19.5 8.25 12l7.5-7.5"},
    {"chevron-right", "m8.25 4.5 7.5 7.5-7.5 7.5"},
    {"chevron-down", "m19.5 8.25-7.5 7.5-7.5-7.5"},
    {"chevron-up", "m4.5 15.75 7.5-7.5 7.5 7.5"},
    {"check", "m4.5 12.75 6 6 9-13.5"},
    {"xmark", "M6 18 18 6M6 6l12 12"},
    {"x", "M6 18 18 6M6 6l12 12"},
    {"plus", "M12 4.5v15m7.5-7.5h-15"},
    {"minus", "M5 12h14"},
    {"bars", "M3.75 6.75h16.5M3.75 12h16.5m-16.5 5.25h16.5"},
    {"arrow-right", "M13.5 4.5 21 12m0 0-7.5 7.5M21 12H3"},
    {"external-link",
     "M13.5 6H5.25A2.25 2.25 0 0 0 3 8.25v10.5A2.25 2.25 0 0 0 5.25 21h10.5A2.25 2.25 0 0 0 18 "
     "18.75V10.5m-10.5 6L21 3m0 0h-5.25M21 3v5.25"},
    {"info",
     "m11.25 11.25.041-.02a.75.75 0 0 1 1.063.852l-.708 2.836a.75.75 0 0 0 1.063.853l.041-.021M21 "
     "12a9 9 0 1 1-18 0 9 9 0 0 1 18 0Zm-9-3.75h.008v.008H12V8.25Z"},
    {"triangle-exclamation",
     "M12 9v3.75m-9.303 3.376c-.866 1.5.217 3.374 1.948 3.374h14.71c1.73 0 2.813-1.874 "
     "1.948-3.374L13.949 3.378c-.866-1.5-3.032-1.5-3.898 0L2.697 16.126ZM12 15.75h.007v.008H12v-.008Z"},
    {"circle-check", "M9 12.75 11.25 15 15 9.75M21 12a9 9 0 1 1-18 0 9 9 0 0 1 18 0Z"},
};

}  // namespace

std::map<std::string, iconDef, std::less<>>& iconRegistry() {
  // The lambda runs once, on the first call from anywhere, so a RegisterIcon call made early still
  // finds the built-in icons in place and can replace them.
  static std::map<std::string, iconDef, std::less<>> registry = [] {
    std::map<std::string, iconDef, std::less<>> r;
    for (const startupIcon& i : startupIcons) r[i.name] = iconDef{"0 0 24 24", strokePath(i.d)};
    return r;
  }();
  return registry;
}

void RegisterIcon(std::string_view name, std::string_view viewBox, std::string_view content) {
  // All three arguments are copied, so they may be temporaries. The content later goes into the
  // svg unescaped and must be valid markup.
  iconRegistry()[std::string(name)] = iconDef{std::string(viewBox), std::string(content)};
}

std::string strokePath(std::string_view d) {
  std::string out =
      "<path stroke=\"currentColor\" stroke-width=\"2\" stroke-linecap=\"round\" "
      "stroke-linejoin=\"round\" fill=\"none\" d=\"";
  // No escaping takes place: a double quote in d would end the attribute early.
  out += d;
  out += "\"/>";
  return out;
}

int64_t iconSize(bool small) { return small ? 14 : 16; }

Node Icon(std::string_view name, int64_t size, std::string_view cls) {
  // The drawing is copied once, straight into the node; an unregistered name draws nothing.
  const auto& reg = iconRegistry();
  auto it = reg.find(name);
  // Null marks an unregistered name; the node then gets the default view box and no content, but
  // keeps its size, so the layout does not shift.
  const iconDef* def = it == reg.end() ? nullptr : &it->second;
  // A size of 0 or -5 becomes "16". The text is kept in a local because width and height both
  // borrow it while the node is built.
  std::string px = decimal(size <= 0 ? 16 : size);
  // The registry only changes before rendering starts, so its entries are read where they are.
  return El("svg", Attr("xmlns", "http://www.w3.org/2000/svg"),
            Attr("viewBox", Borrowed{def ? std::string_view(def->viewBox) : std::string_view("0 0 24 24")}),
            Attr("fill", "currentColor"), Attr("width", Borrowed{px}), Attr("height", Borrowed{px}),
            Attr("aria-hidden", "true"), Attr("class", internal::classes("shrink-0", cls).borrowed()),
            Raw(Borrowed{def ? std::string_view(def->content) : std::string_view()}));
}

Node IconInline(std::string_view name, int64_t size, std::string_view cls) {
  // The temporary class text lives until the end of this statement, so its view stays valid
  // throughout the call.
  return Icon(name, size, internal::classes("inline-block align-middle", cls).view());
}

Node Loader() {
  // The transparent top border leaves a gap in the ring, without which the rotation could not be
  // seen.
  return Div(Attr("class", "flex items-center justify-center p-8"),
             Div(Attr("class", "h-8 w-8 border-4 border-sky-700 border-t-transparent rounded-full animate-spin")));
}

}  // namespace vorn::webui
