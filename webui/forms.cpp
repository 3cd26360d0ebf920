#include "webui/forms.hpp"

#include <utility>

#include "webui/icons.hpp"

namespace vorn::webui {

using namespace vorn::vdom;

namespace {

// The class pieces as views of the literals, so that a control's class list is built with one
// allocation.
const char* controlH(bool small) { return small ? "h-[30px]" : "h-[38px]"; }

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
  if (p.OnInput) out.push_back(OnEvent("input", [f = std::forward<P>(p).OnInput](Event& e) { f(e.Value()); }));
  if (p.OnChange) out.push_back(OnEvent("change", [f = std::forward<P>(p).OnChange](Event& e) { f(e.Value()); }));
  if (p.OnBlur) out.push_back(On("blur", std::forward<P>(p).OnBlur));
  if (p.OnFocus) out.push_back(On("focus", std::forward<P>(p).OnFocus));
  if (p.OnKeyDown) out.push_back(On("keydown", std::forward<P>(p).OnKeyDown));
}

// Every modifier of the input element except its class; the handlers as appendEventMods takes
// them.
template <class P>
void appendCommonInputMods(std::vector<Mod>& out, P&& p) {
  out.push_back(Attr("type", pick(p.Type, "text")));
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
  if (p.Disabled) out.push_back(Attr("disabled", "disabled"));
  if (!p.MaxLength.empty()) out.push_back(Attr("maxlength", p.MaxLength));
  if (!p.Min.empty()) out.push_back(Attr("min", p.Min));
  if (!p.Max.empty()) out.push_back(Attr("max", p.Max));
  if (!p.Step.empty()) out.push_back(Attr("step", p.Step));
  if (!p.Name.empty()) out.push_back(Attr("name", p.Name));
  if (!p.ID.empty()) out.push_back(Attr("id", p.ID));
  appendEventMods(out, std::forward<P>(p));
}

// How many modifiers appendCommonInputMods adds for p. Counted rather than bounded: a list
// sized for the worst case would be a large block, and large requests make glibc's malloc
// consolidate its free lists.
size_t commonInputModCount(const FormInputProps& p) {
  return 2 + !p.Placeholder.empty() + (!p.Autocomplete.empty() || p.PasswordManagerIgnore) + !p.InputMode.empty() +
         (p.PasswordManagerIgnore ? 5 : 0) + p.Disabled + !p.MaxLength.empty() + !p.Min.empty() + !p.Max.empty() +
         !p.Step.empty() + !p.Name.empty() + !p.ID.empty() + static_cast<bool>(p.OnInput) +
         static_cast<bool>(p.OnChange) + static_cast<bool>(p.OnBlur) + static_cast<bool>(p.OnFocus) +
         static_cast<bool>(p.OnKeyDown);
}

}  // namespace

std::string formControlH(bool small) { return controlH(small); }

std::string formFieldBorder(std::string_view errMsg, std::string_view successMsg, bool onDark) {
  return fieldBorder(errMsg, successMsg, onDark);
}

std::string formInputCls(bool small, std::string_view errMsg, std::string_view successMsg,
                         std::string_view extra, bool onDark) {
  const char* base =
      onDark ? "bg-dark text-text-on-dark placeholder:text-text-on-dark-faint block w-full border rounded-default shadow-xs text-sm focus:outline-2 focus:outline-offset-1 disabled:opacity-50 disabled:cursor-not-allowed"
             : "bg-white block w-full border rounded-default shadow-xs text-sm focus:outline-2 focus:outline-offset-1 disabled:bg-neutral-100 disabled:cursor-not-allowed";
  return cx(base, controlH(small), small ? "p-1" : "p-2", fieldBorder(errMsg, successMsg, onDark), extra);
}

std::string formPrefixCls(bool small, std::string_view errMsg, bool onDark) {
  const char* base =
      onDark ? "bg-dark-raised text-text-on-dark-muted border shadow-xs border-r-0 flex items-center shrink-0 rounded-l-default"
             : "bg-neutral-100 border shadow-xs border-r-0 flex items-center shrink-0 rounded-l-default";
  // A success message colours only the input, not its prefix box.
  const char* border = !errMsg.empty() ? "border-red-500" : onDark ? "border-border-on-dark" : "border-neutral-300";
  return cx(base, border, small ? "p-1 text-sm" : "p-2");
}

std::vector<Mod> formValidationSpans(std::string_view errMsg, std::string_view successMsg) {
  std::vector<Mod> out;
  out.reserve(2);
  if (!errMsg.empty()) out.push_back(Span(Attr("class", "block text-red-600 text-xs mt-1"), Text(std::string(errMsg))));
  if (!successMsg.empty())
    out.push_back(Span(Attr("class", "block text-green-600 text-xs mt-1"), Text(std::string(successMsg))));
  return out;
}

std::vector<Mod> formEventMods(const FormInputProps& p) {
  std::vector<Mod> out;
  out.reserve(5);
  appendEventMods(out, p);
  return out;
}

std::vector<Mod> formCommonInputMods(const FormInputProps& p) {
  std::vector<Mod> out;
  out.reserve(commonInputModCount(p));
  appendCommonInputMods(out, p);
  return out;
}

namespace {

// The input element: its class, then the common modifiers. Takes the handlers out of p.
Node formInputElement(FormInputProps& p, std::string_view extraClass) {
  std::vector<Mod> mods;
  mods.reserve(1 + commonInputModCount(p));
  mods.push_back(Attr("class", formInputCls(p.Small, p.Error, p.Success, extraClass, p.OnDark)));
  appendCommonInputMods(mods, std::move(p));
  return El("input", std::move(mods));
}

// The ui-form wrapper around `control`, with the messages below it.
Node formWrapper(Node control, std::string_view errMsg, std::string_view successMsg) {
  Node err, ok;
  if (!errMsg.empty()) err = Span(Attr("class", "block text-red-600 text-xs mt-1"), Text(std::string(errMsg)));
  if (!successMsg.empty()) ok = Span(Attr("class", "block text-green-600 text-xs mt-1"), Text(std::string(successMsg)));
  return Div(Attr("class", "ui-form"), std::move(control), std::move(err), std::move(ok));
}

}  // namespace

Node FormInput(FormInputProps p) {
  Node input = formInputElement(p, p.Class);
  return formWrapper(std::move(input), p.Error, p.Success);
}

Node FormInputGroup(FormInputProps p, Node prefix) {
  // The box is drawn even without a prefix, so grouped inputs line up.
  Node box = Span(Attr("class", formPrefixCls(p.Small, p.Error, p.OnDark)), std::move(prefix));
  Node input = formInputElement(p, cx("rounded-l-none", p.Class));
  return formWrapper(Div(Attr("class", "flex flex-row items-stretch w-full text-sm"), std::move(box),
                         Span(Attr("class", "grow flex"), std::move(input))),
                     p.Error, p.Success);
}

Node FormEmailInput(FormInputProps p, bool showIcon) {
  p.Type = "email";
  p.InputMode = "email";
  if (showIcon) return FormInputGroup(std::move(p), IconInline("envelope", 16, ""));
  return FormInput(std::move(p));
}

Node FormLabel(FormLabelProps p, Nodes children) {
  std::vector<Mod> mods;
  mods.reserve(3);
  mods.push_back(Attr("class", cx(p.Inline ? "inline" : "block", p.OnDark ? "text-text-on-dark" : "text-neutral-700",
                                  "text-sm font-medium mb-2", p.Class)));
  if (!p.For.empty()) mods.push_back(Attr("for", std::move(p.For)));
  if (!p.Title.empty()) mods.push_back(Attr("title", std::move(p.Title)));
  return El("label", std::move(mods), std::move(children));
}

Node FormOption(std::string_view value, std::string_view label, bool disabled) {
  if (disabled) {
    return El("option", Attr("value", std::string(value)), Attr("disabled", "disabled"), Text(std::string(label)));
  }
  return El("option", Attr("value", std::string(value)), Text(std::string(label)));
}

Node FormSelect(FormSelectProps p, Nodes children) {
  std::vector<Mod> mods;
  mods.reserve(6);
  // A select has no messages, so its border is always the normal one.
  mods.push_back(Attr("class", formInputCls(p.Small, "", "", p.Class, p.OnDark)));
  mods.push_back(Prop("value", std::move(p.Value)));
  if (p.Disabled) mods.push_back(Attr("disabled", "disabled"));
  if (!p.Name.empty()) mods.push_back(Attr("name", std::move(p.Name)));
  if (!p.ID.empty()) mods.push_back(Attr("id", std::move(p.ID)));
  if (p.OnChange) mods.push_back(OnEvent("change", [f = std::move(p.OnChange)](Event& e) { f(e.Value()); }));
  return Div(Attr("class", "ui-form"), El("select", std::move(mods), std::move(children)));
}

}  // namespace vorn::webui
