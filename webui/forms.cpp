/*
 * Builds labels, text inputs, selects and options as virtual DOM nodes. A text input passes
 * through three stages: inputClass joins its classes, formInputElement turns the props into the
 * element and moves the handlers out, and formWrapper puts the messages below it. FormInputGroup
 * adds a prefix box before the wrapping, and FormEmailInput presets two props and delegates. The
 * exported helpers give the classes, message spans and modifiers as separate pieces, so
 * formInputElement and appendCommonInputMods have to be kept in step.
 */
#include "webui/forms.hpp"

#include <utility>

#include "webui/icons.hpp"
#include "webui/internal/class_text.hpp"
#include "webui/internal/optional_mod.hpp"

namespace vorn::webui {

using namespace vorn::vdom;
using internal::none;

namespace {

// The class pieces as views of the literals, so that a control's class list is built with one
// allocation.
const char* controlH(bool small) { return small ? "h-[30px]" : "h-[38px]"; }

// The first match wins: error, then success, then the background. With both an error and a success
// message the border is red, and on a dark background a message still replaces the dark border
// colour.
const char* fieldBorder(std::string_view errMsg, std::string_view successMsg, bool onDark) {
  if (!errMsg.empty()) return "border-red-500 focus:outline-red-500";
  if (!successMsg.empty()) return "border-green-500 focus:outline-green-500";
  if (onDark) return "border-border-on-dark focus:outline-sky-500";
  return "border-neutral-300 focus:outline-sky-500";
}

// The handlers, moved out of props the caller no longer needs (`P` is FormInputProps&&) or
// copied (`P` is const FormInputProps&).
template <class P>
void appendEventMods(std::vector<Mod>& out, P&& p) {
  // The handler expects the text, not the event, so a small lambda unpacks it. Forwarding p again
  // on each line is fine because each line takes a different member, after testing it.
  if (p.OnInput) out.push_back(OnEvent("input", [f = std::forward<P>(p).OnInput](Event& e) { f(e.Value()); }));
  if (p.OnChange) out.push_back(OnEvent("change", [f = std::forward<P>(p).OnChange](Event& e) { f(e.Value()); }));
  // These handlers are passed on as they are, with no value taken from the event.
  if (p.OnBlur) out.push_back(On("blur", std::forward<P>(p).OnBlur));
  if (p.OnFocus) out.push_back(On("focus", std::forward<P>(p).OnFocus));
  if (p.OnKeyDown) out.push_back(On("keydown", std::forward<P>(p).OnKeyDown));
}

// Every modifier of the input element except its class; the handlers as appendEventMods takes
// them.
template <class P>
void appendCommonInputMods(std::vector<Mod>& out, P&& p) {
  out.push_back(Attr("type", pick(p.Type, "text")));
  // Set even when Value is empty, unlike the optional text attributes below.
  out.push_back(Prop("value", p.Value));
  if (!p.Placeholder.empty()) out.push_back(Attr("placeholder", p.Placeholder));
  // The caller's own autocomplete wins over the "off" that ignoring password managers implies.
  if (!p.Autocomplete.empty()) {
    out.push_back(Attr("autocomplete", p.Autocomplete));
  } else if (p.PasswordManagerIgnore) {
    out.push_back(Attr("autocomplete", "off"));
  }
  if (!p.InputMode.empty()) out.push_back(Attr("inputmode", p.InputMode));
  if (p.PasswordManagerIgnore) {
    // Each manager looks for its own marker, and they disagree on the value that means "ignore".
    out.push_back(Attr("data-1p-ignore", "true"));
    out.push_back(Attr("data-lpignore", "other"));
    out.push_back(Attr("data-form-type", "true"));
    out.push_back(Attr("data-bwignore", "true"));
    out.push_back(Attr("data-protonpass-ignore", "true"));
  }
  // In HTML the mere presence of disabled disables the control, so false must add nothing rather
  // than a "false" value.
  if (p.Disabled) out.push_back(Attr("disabled", "disabled"));
  // The limits are strings, so only an empty one is left out: a Min of "0" is still written.
  if (!p.MaxLength.empty()) out.push_back(Attr("maxlength", p.MaxLength));
  if (!p.Min.empty()) out.push_back(Attr("min", p.Min));
  if (!p.Max.empty()) out.push_back(Attr("max", p.Max));
  if (!p.Step.empty()) out.push_back(Attr("step", p.Step));
  if (!p.Name.empty()) out.push_back(Attr("name", p.Name));
  if (!p.ID.empty()) out.push_back(Attr("id", p.ID));
  // Has to stay the last use of p: when p comes in as an rvalue, this call moves its handlers
  // away.
  appendEventMods(out, std::forward<P>(p));
}

}  // namespace

std::string formControlH(bool small) { return controlH(small); }

std::string formFieldBorder(std::string_view errMsg, std::string_view successMsg, bool onDark) {
  return fieldBorder(errMsg, successMsg, onDark);
}

namespace {

// Joins base, height, padding, border and extra, in that order. A small input without messages on
// a light background gets h-[30px], p-1 and the neutral border; the normal size gets h-[38px] and
// p-2.
internal::classText inputClass(bool small, std::string_view errMsg, std::string_view successMsg, std::string_view extra,
                               bool onDark) {
  const char* base =
      onDark ? "bg-dark text-text-on-dark placeholder:text-text-on-dark-faint block w-full border rounded-default shadow-xs text-sm focus:outline-2 focus:outline-offset-1 disabled:opacity-50 disabled:cursor-not-allowed"
             : "bg-white block w-full border rounded-default shadow-xs text-sm focus:outline-2 focus:outline-offset-1 disabled:bg-neutral-100 disabled:cursor-not-allowed";
  return internal::classes(base, controlH(small), small ? "p-1" : "p-2", fieldBorder(errMsg, successMsg, onDark), extra);
}

}  // namespace

std::string formInputCls(bool small, std::string_view errMsg, std::string_view successMsg,
                         std::string_view extra, bool onDark) {
  return inputClass(small, errMsg, successMsg, extra, onDark).str();
}

namespace {

// Sets no height, unlike inputClass: the row in FormInputGroup stretches the box to the height of
// the input beside it.
internal::classText prefixClass(bool small, std::string_view errMsg, bool onDark) {
  const char* base =
      onDark ? "bg-dark-raised text-text-on-dark-muted border shadow-xs border-r-0 flex items-center shrink-0 rounded-l-default"
             : "bg-neutral-100 border shadow-xs border-r-0 flex items-center shrink-0 rounded-l-default";
  // A success message colours only the input, not its prefix box.
  const char* border = !errMsg.empty() ? "border-red-500" : onDark ? "border-border-on-dark"
                                                                   : "border-neutral-300";
  return internal::classes(base, border, small ? "p-1 text-sm" : "p-2");
}

}  // namespace

std::string formPrefixCls(bool small, std::string_view errMsg, bool onDark) {
  return prefixClass(small, errMsg, onDark).str();
}

// Returns zero, one or two spans, the error first. formWrapper builds the same spans itself, so a
// change to their classes belongs in both places.
std::vector<Mod> formValidationSpans(std::string_view errMsg, std::string_view successMsg) {
  std::vector<Mod> out;
  out.reserve(2);
  // The message is copied into a string of its own, as the returned modifiers can outlive the
  // caller's view.
  if (!errMsg.empty()) out.push_back(Span(Attr("class", "block text-red-600 text-xs mt-1"), Text(std::string(errMsg))));
  if (!successMsg.empty())
    out.push_back(Span(Attr("class", "block text-green-600 text-xs mt-1"), Text(std::string(successMsg))));
  return out;
}

// Being const, p makes appendEventMods copy the handlers, so the caller's props stay usable. The
// reserve matches the five possible handlers.
std::vector<Mod> formEventMods(const FormInputProps& p) {
  std::vector<Mod> out;
  out.reserve(5);
  appendEventMods(out, p);
  return out;
}

// Leaves out the class, which formInputCls supplies. The reserve is only a starting size: type and
// value are always added, and with everything set the list grows to 22 modifiers.
std::vector<Mod> formCommonInputMods(const FormInputProps& p) {
  std::vector<Mod> out;
  out.reserve(8);
  appendCommonInputMods(out, p);
  return out;
}

namespace {

// The input element: its class, then the common modifiers (what appendCommonInputMods adds,
// in one El call). Takes the handlers out of p.
Node formInputElement(FormInputProps& p, std::string_view extraClass) {
  // Kept in a local because the El call below borrows its text. extraClass may be a view into
  // p.Class, so p.Class must not be moved before this point.
  const internal::classText cls = inputClass(p.Small, p.Error, p.Success, extraClass, p.OnDark);
  const bool ignore = p.PasswordManagerIgnore;
  // The caller's own autocomplete wins over the "off" that ignoring password managers implies.
  Mod autocomplete = !p.Autocomplete.empty() ? Attr("autocomplete", Borrowed{p.Autocomplete})
                     : ignore                ? Attr("autocomplete", "off")
                                             : none();
  // p outlives the El call below, so its text is read where it is.
  return El("input", Attr("class", cls.borrowed()), Attr("type", Borrowed{p.Type.empty() ? std::string_view("text") : std::string_view(p.Type)}),
            Prop("value", Borrowed{p.Value}), p.Placeholder.empty() ? none() : Attr("placeholder", Borrowed{p.Placeholder}),
            std::move(autocomplete), p.InputMode.empty() ? none() : Attr("inputmode", Borrowed{p.InputMode}),
            ignore ? Attr("data-1p-ignore", "true") : none(), ignore ? Attr("data-lpignore", "other") : none(),
            ignore ? Attr("data-form-type", "true") : none(), ignore ? Attr("data-bwignore", "true") : none(),
            ignore ? Attr("data-protonpass-ignore", "true") : none(),
            p.Disabled ? Attr("disabled", "disabled") : none(),
            p.MaxLength.empty() ? none() : Attr("maxlength", Borrowed{p.MaxLength}),
            p.Min.empty() ? none() : Attr("min", Borrowed{p.Min}), p.Max.empty() ? none() : Attr("max", Borrowed{p.Max}),
            p.Step.empty() ? none() : Attr("step", Borrowed{p.Step}),
            p.Name.empty() ? none() : Attr("name", Borrowed{p.Name}), p.ID.empty() ? none() : Attr("id", Borrowed{p.ID}),
            p.OnInput ? OnEvent("input", [f = std::move(p.OnInput)](Event& e) { f(e.Value()); }) : none(),
            p.OnChange ? OnEvent("change", [f = std::move(p.OnChange)](Event& e) { f(e.Value()); }) : none(),
            p.OnBlur ? On("blur", std::move(p.OnBlur)) : none(), p.OnFocus ? On("focus", std::move(p.OnFocus)) : none(),
            p.OnKeyDown ? On("keydown", std::move(p.OnKeyDown)) : none());
}

// The ui-form wrapper around `control`, with the messages below it.
Node formWrapper(Node control, std::string_view errMsg, std::string_view successMsg) {
  // A node left null stands for a missing message and adds no child to the wrapper.
  Node err, ok;
  if (!errMsg.empty()) err = Span(Attr("class", "block text-red-600 text-xs mt-1"), Text(errMsg));
  if (!successMsg.empty()) ok = Span(Attr("class", "block text-green-600 text-xs mt-1"), Text(successMsg));
  return Div(Attr("class", "ui-form"), std::move(control), std::move(err), std::move(ok));
}

}  // namespace

Node FormInput(FormInputProps p) {
  // Only the handlers leave p here; Error and Success are still intact for the wrapper on the next
  // line.
  Node input = formInputElement(p, p.Class);
  return formWrapper(std::move(input), p.Error, p.Success);
}

Node FormInputGroup(FormInputProps p, Node prefix) {
  // The box is drawn even without a prefix, so grouped inputs line up.
  Node box = Span(Attr("class", prefixClass(p.Small, p.Error, p.OnDark).borrowed()), std::move(prefix));
  // The joined text is a temporary that lives until the end of this statement, long enough for
  // formInputElement to read the view. The class removes the left rounding where the input meets
  // the prefix box; with a Class of "mt-2" the extra part is "rounded-l-none mt-2".
  Node input = formInputElement(p, internal::classes("rounded-l-none", p.Class).view());
  // The messages go below the whole row, not beside the input.
  return formWrapper(Div(Attr("class", "flex flex-row items-stretch w-full text-sm"), std::move(box),
                         Span(Attr("class", "grow flex"), std::move(input))),
                     p.Error, p.Success);
}

Node FormEmailInput(FormInputProps p, bool showIcon) {
  // Both settings replace whatever the caller put there, and have to be made before p is moved on.
  p.Type = "email";
  p.InputMode = "email";
  if (showIcon) return FormInputGroup(std::move(p), IconInline("envelope", 16, ""));
  return FormInput(std::move(p));
}

Node FormLabel(FormLabelProps p, Nodes children) {
  // The order in which arguments are evaluated is not fixed, so each one moves only a field that
  // no other argument reads.
  return El("label",
            Attr("class", internal::classes(p.Inline ? "inline" : "block", p.OnDark ? "text-text-on-dark" : "text-neutral-700",
                                            "text-sm font-medium mb-2", p.Class)
                              .borrowed()),
            p.For.empty() ? none() : Attr("for", std::move(p.For)),
            p.Title.empty() ? none() : Attr("title", std::move(p.Title)), std::move(children));
}

// An option carries no selected mark; the choice is made through the value that FormSelect sets on
// the select element.
Node FormOption(std::string_view value, std::string_view label, bool disabled) {
  if (disabled) {
    return El("option", Attr("value", Borrowed{value}), Attr("disabled", "disabled"), Text(label));
  }
  return El("option", Attr("value", Borrowed{value}), Text(label));
}

Node FormSelect(FormSelectProps p, Nodes children) {
  // A select has no messages, so its border is always the normal one.
  const internal::classText cls = inputClass(p.Small, "", "", p.Class, p.OnDark);
  // Holds no reference to p: the callback is moved into the lambda, which can therefore outlive
  // this call.
  Mod change = p.OnChange ? OnEvent("change", [f = std::move(p.OnChange)](Event& e) { f(e.Value()); }) : none();
  // The class text was built before this point, so moving the remaining strings out of p cannot
  // disturb it.
  return Div(Attr("class", "ui-form"),
             El("select", Attr("class", cls.borrowed()), Prop("value", std::move(p.Value)),
                p.Disabled ? Attr("disabled", "disabled") : none(),
                p.Name.empty() ? none() : Attr("name", std::move(p.Name)),
                p.ID.empty() ? none() : Attr("id", std::move(p.ID)), std::move(change), std::move(children)));
}

}  // namespace vorn::webui
