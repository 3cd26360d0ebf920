// Modal dialogs: a full-screen dialog with a backdrop and a panel of header, body and footer,
// present only while the caller's flag is set. Closing goes through the caller's OnClose,
// called by the backdrop and the close button.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "webui/general.hpp"
#include "webui/webui.hpp"

namespace vorn::webui {

// Options of Modal.
struct ModalProps {
  bool IsOpen = false;
  vdom::Func<void()> OnClose{};  // optional; without it nothing closes the modal
  ModalSize Size{};              // a key of modalSizes; empty means "default"
  bool CenterOnScreen = false;   // centre vertically instead of near the top
  Node Header{};                 // optional header content
  Node Footer{};                 // optional footer content
};

// The dialog around the body, or nullptr when not open.
Node Modal(ModalProps p, Nodes children = {});

// The dialog element with backdrop and a panel holding `children`. An unknown size adds no
// width class.
Node modalDisplay(const ModalSize& size, bool centerOnScreen, vdom::Func<void()> onClose, Nodes children);

// The panel's three nodes: header bar (full or close-only), body, footer (or a spacer).
Nodes modalContentNodes(Node header, Node footer, vdom::Func<void()> onClose, Nodes children);

// The header bar holding `header` and the close button.
Node modalFullHeader(Node header, vdom::Func<void()> onClose);

// A bar holding only the close button.
Node modalCloseOnlyHeader(vdom::Func<void()> onClose);

// The close button, a cross icon of `size` pixels.
Node modalCloseButton(vdom::Func<void()> onClose, int64_t size);

}  // namespace vorn::webui
