/*
 * Assembles a dialog from the inside out: Modal makes the header, body and footer nodes, then
 * modalDisplay wraps them in a panel next to a backdrop. Both the close button and the backdrop
 * need the caller's OnClose, so it travels down two paths as separate copies. The functions only
 * build nodes; the dialog goes away when the caller builds again with IsOpen false.
 */
#include "webui/modal.hpp"

#include <utility>

#include "webui/icons.hpp"
#include "webui/internal/class_text.hpp"

namespace vorn::webui {

using namespace vorn::vdom;

Node Modal(ModalProps p, Nodes children) {
  if (!p.IsOpen) return nullptr;
  // OnClose is copied into both calls. Moving it into either could empty it before the other reads
  // it, because the order in which arguments are evaluated is not fixed.
  return modalDisplay(p.Size, p.CenterOnScreen, p.OnClose,
                      modalContentNodes(std::move(p.Header), std::move(p.Footer), p.OnClose, std::move(children)));
}

Node modalCloseButton(vdom::Func<void()> onClose, int64_t size) {
  Mod cls = Attr("class", "cursor-pointer text-neutral-500 bg-transparent border-0 p-0 leading-none hover:text-neutral-700");
  // Without a callback the button is still drawn, but it carries no listener.
  if (!onClose) return El("button", std::move(cls), Icon("xmark", size, ""));
  return El("button", std::move(cls), On("click", std::move(onClose)), Icon("xmark", size, ""));
}

Node modalFullHeader(Node header, vdom::Func<void()> onClose) {
  return Div(Attr("class", "flex items-center justify-between py-5 px-7 pb-4 border-b border-neutral-200 text-lg font-semibold text-text-heading"),
             std::move(header), modalCloseButton(std::move(onClose), 24));
}

Node modalCloseOnlyHeader(vdom::Func<void()> onClose) {
  return Div(Attr("class", "flex items-center justify-end p-4 pb-1"), modalCloseButton(std::move(onClose), 24));
}

Nodes modalContentNodes(Node header, Node footer, vdom::Func<void()> onClose, Nodes children) {
  Nodes out;
  out.reserve(3);
  // The header is tested before the chosen branch moves it, and just one branch runs, so onClose
  // is moved once.
  out.push_back(header ? modalFullHeader(std::move(header), std::move(onClose)) : modalCloseOnlyHeader(std::move(onClose)));
  // The body's background is a white layer that scrolls with the content over a fixed fade at
  // the bottom edge, so the fade shows only while more content lies below.
  out.push_back(Div(Attr("class", "px-7 py-6 overflow-y-auto flex-1 min-h-0 [background:linear-gradient(var(--color-white),var(--color-white))_bottom_/_100%_3rem_no-repeat_local,linear-gradient(to_bottom,transparent,var(--color-white))_bottom_/_100%_3rem_no-repeat_scroll,var(--color-white)]"),
                    std::move(children)));
  // The spacer stands in for a missing footer, so the panel has three children either way.
  if (footer) {
    out.push_back(Div(Attr("class", "py-4 px-7 pb-[calc(1rem_+_env(safe-area-inset-bottom,0px))] flex flex-row justify-end gap-2 border-t border-neutral-200 bg-neutral-50 rounded-b-default"),
                      std::move(footer)));
  } else {
    out.push_back(Div(Attr("class", "h-2")));
  }
  return out;
}

Node modalDisplay(const ModalSize& size, bool centerOnScreen, vdom::Func<void()> onClose, Nodes children) {
  Mod backdropClass = Attr("class", "fixed inset-0 bg-black/30");
  Node backdrop = onClose ? Div(std::move(backdropClass), On("click", std::move(onClose))) : Div(std::move(backdropClass));
  // An empty size becomes "default", whereas an unknown one such as "huge" finds nothing and adds
  // no width class.
  std::string_view width = lookupView(modalSizes(), size.empty() ? std::string_view("default") : std::string_view(size));
  // The open attribute shows the dialog without the browser's modal layer, so the z-index does the
  // stacking. The backdrop is a sibling placed before the panel: the panel paints over it, and
  // clicks inside the panel do not bubble through its close handler.
  return El("dialog", Attr("open", "open"),
            Attr("class", internal::classes("fixed inset-0 z-[100] w-full h-dvh m-0 border-0 bg-transparent flex justify-center max-w-screen max-h-dvh",
                                            centerOnScreen ? "items-center" : "items-start pt-10")
                              .borrowed()),
            std::move(backdrop),
            Div(Attr("class", internal::classes("relative bg-white shadow-md text-sm w-full rounded-default max-h-[calc(100dvh_-_5rem)] flex flex-col overflow-hidden", width)
                                  .borrowed()),
                std::move(children)));
}

}  // namespace vorn::webui
