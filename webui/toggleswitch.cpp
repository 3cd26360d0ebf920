/*
 * Builds a switch button with a sliding knob and, when there is text, a column beside it holding
 * the label and description. One toggle closure carries the callback and the position drawn; it is
 * copied into the button when a label needs it too, and otherwise moved there. Nothing changes
 * state here: repeated clicks on the same tree report the same value until the caller builds a new
 * one.
 */
#include "webui/toggleswitch.hpp"

#include <string>
#include <utility>

#include "webui/internal/class_text.hpp"
#include "webui/internal/optional_mod.hpp"

namespace vorn::webui {

using namespace vorn::vdom;

Node ToggleSwitch(bool checked, vdom::Func<void(bool)> onChange, std::string_view label,
                  std::string_view description, bool disabled, std::string_view cls) {
  // The new position is the opposite of the one this tree was built with; the caller renders
  // again with it.
  auto toggle = [onChange = std::move(onChange), checked, disabled] {
    // The check sits inside the handler, so a click delivered despite the disabled attribute is
    // also ignored.
    if (disabled || !onChange) return;
    onChange(!checked);
  };

  // A description alone is enough for the text column, but it gets no click handler.
  const bool hasText = !label.empty() || !description.empty();
  // The label shares the handler; without one the button takes it over.
  Mod click = !label.empty() ? On("click", toggle) : On("click", std::move(toggle));
  Node control = El(
      "button", Attr("type", "button"), Attr("role", "switch"), Attr("aria-checked", checked ? "true" : "false"),
      Attr("class", internal::classes("relative inline-flex h-5 w-9 shrink-0 items-center rounded-full transition-colors focus-visible:outline-2 focus-visible:outline-primary focus-visible:outline-offset-2 disabled:cursor-not-allowed disabled:opacity-50",
                                      checked ? "bg-primary" : "bg-neutral-300")
                        .borrowed()),
      std::move(click), disabled ? Attr("disabled", "disabled") : internal::none(),
      Span(Attr("class", internal::classes("inline-block h-4 w-4 transform rounded-full bg-white shadow-sm transition-transform",
                                           checked ? "translate-x-[18px]" : "translate-x-0.5")
                             .borrowed())));

  const internal::classText rootText = internal::classes("flex items-center gap-2", cls);
  Mod rootClass = Attr("class", rootText.borrowed());
  if (!hasText) return Div(std::move(rootClass), std::move(control));

  // Either span stays null when its text is empty, and the column then shows only the other.
  Node labelSpan, descriptionSpan;
  if (!label.empty()) {
    // A plain span does not activate the button as an HTML label would, so it needs its own
    // handler. The two are not nested, so one click does not toggle twice.
    labelSpan = Span(Attr("class", internal::classes("text-sm select-none", disabled ? "text-neutral-400" : "text-neutral-800")
                                       .borrowed()),
                     On("click", std::move(toggle)), Text(label));
  }
  if (!description.empty()) {
    descriptionSpan = Span(Attr("class", "text-xs text-neutral-500"), Text(description));
  }
  return Div(std::move(rootClass), std::move(control),
             Div(Attr("class", "flex flex-col leading-tight"), std::move(labelSpan), std::move(descriptionSpan)));
}

}  // namespace vorn::webui
