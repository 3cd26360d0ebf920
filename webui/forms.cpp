#include "webui/forms.hpp"

#include <utility>

#include "webui/icons.hpp"

namespace vorn::webui {

using namespace vorn::vdom;

std::string formControlH(bool small) { return small ? "h-[30px]" : "h-[38px]"; }

std::string formFieldBorder(std::string_view errMsg, std::string_view successMsg, bool onDark) {
  if (!errMsg.empty()) return "border-red-500 focus:outline-red-500";
  if (!successMsg.empty()) return "border-green-500 focus:outline-green-500";
  if (onDark) return "border-border-on-dark focus:outline-sky-500";
  return "border-neutral-300 focus:outline-sky-500";
}

std::string formInputCls(bool small, std::string_view errMsg, std::string_view successMsg,
                         std::string_view extra, bool onDark) {
  const char* base =
      onDark ? "bg-dark text-text-on-dark placeholder:text-text-on-dark-faint block w-full border rounded-default shadow-xs text-sm focus:outline-2 focus:outline-offset-1 disabled:opacity-50 disabled:cursor-not-allowed"
             : "bg-white block w-full border rounded-default shadow-xs text-sm focus:outline-2 focus:outline-offset-1 disabled:bg-neutral-100 disabled:cursor-not-allowed";
  return cx(base, formControlH(small), small ? "p-1" : "p-2", formFieldBorder(errMsg, successMsg, onDark), extra);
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
  if (!errMsg.empty()) out.push_back(Span(Attr("class", "block text-red-600 text-xs mt-1"), Text(std::string(errMsg))));
  if (!successMsg.empty())
    out.push_back(Span(Attr("class", "block text-green-600 text-xs mt-1"), Text(std::string(successMsg))));
  return out;
}

std::vector<Mod> formEventMods(const FormInputProps& p) {
  std::vector<Mod> out;
  if (p.OnInput) out.push_back(OnEvent("input", [f = p.OnInput](Event& e) { f(e.Value()); }));
  if (p.OnChange) out.push_back(OnEvent("change", [f = p.OnChange](Event& e) { f(e.Value()); }));
  if (p.OnBlur) out.push_back(On("blur", p.OnBlur));
  if (p.OnFocus) out.push_back(On("focus", p.OnFocus));
  if (p.OnKeyDown) out.push_back(On("keydown", p.OnKeyDown));
  return out;
}

std::vector<Mod> formCommonInputMods(const FormInputProps& p) {
  std::vector<Mod> out;
  out.push_back(Attr("type", pick(p.Type, "text")));
  out.push_back(Prop("value", p.Value));
  if (!p.Placeholder.empty()) out.push_back(Attr("placeholder", p.Placeholder));
  // The caller's own autocomplete wins over the "off" that ignoring password managers implies.
  std::string autocomplete = p.Autocomplete;
  if (autocomplete.empty() && p.PasswordManagerIgnore) autocomplete = "off";
  if (!autocomplete.empty()) out.push_back(Attr("autocomplete", autocomplete));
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
  for (Mod& m : formEventMods(p)) out.push_back(std::move(m));
  return out;
}

namespace {

// The input element: its class, then the common modifiers.
Node formInputElement(const FormInputProps& p, std::string_view extraClass) {
  std::vector<Mod> mods;
  mods.push_back(Attr("class", formInputCls(p.Small, p.Error, p.Success, extraClass, p.OnDark)));
  for (Mod& m : formCommonInputMods(p)) mods.push_back(std::move(m));
  return El("input", std::move(mods));
}

void append(std::vector<Mod>& to, std::vector<Mod> from) {
  for (Mod& m : from) to.push_back(std::move(m));
}

}  // namespace

Node FormInput(FormInputProps p) {
  std::vector<Mod> mods;
  mods.push_back(Attr("class", "ui-form"));
  mods.push_back(formInputElement(p, p.Class));
  append(mods, formValidationSpans(p.Error, p.Success));
  return Div(std::move(mods));
}

Node FormInputGroup(FormInputProps p, Node prefix) {
  // The box is drawn even without a prefix, so grouped inputs line up.
  std::vector<Mod> box = kids({Attr("class", formPrefixCls(p.Small, p.Error, p.OnDark))}, {prefix});
  std::vector<Mod> mods;
  mods.push_back(Attr("class", "ui-form"));
  mods.push_back(Div(Attr("class", "flex flex-row items-stretch w-full text-sm"), Span(std::move(box)),
                     Span(Attr("class", "grow flex"), formInputElement(p, cx("rounded-l-none", p.Class)))));
  append(mods, formValidationSpans(p.Error, p.Success));
  return Div(std::move(mods));
}

Node FormEmailInput(FormInputProps p, bool showIcon) {
  p.Type = "email";
  p.InputMode = "email";
  if (showIcon) return FormInputGroup(std::move(p), IconInline("envelope", 16, ""));
  return FormInput(std::move(p));
}

Node FormLabel(FormLabelProps p, Nodes children) {
  std::vector<Mod> mods;
  mods.push_back(Attr("class", cx(p.Inline ? "inline" : "block", p.OnDark ? "text-text-on-dark" : "text-neutral-700",
                                  "text-sm font-medium mb-2", p.Class)));
  if (!p.For.empty()) mods.push_back(Attr("for", p.For));
  if (!p.Title.empty()) mods.push_back(Attr("title", p.Title));
  return El("label", kids(std::move(mods), children));
}

Node FormOption(std::string_view value, std::string_view label, bool disabled) {
  std::vector<Mod> mods;
  mods.push_back(Attr("value", std::string(value)));
  if (disabled) mods.push_back(Attr("disabled", "disabled"));
  mods.push_back(Text(std::string(label)));
  return El("option", std::move(mods));
}

Node FormSelect(FormSelectProps p, Nodes children) {
  std::vector<Mod> mods;
  // A select has no messages, so its border is always the normal one.
  mods.push_back(Attr("class", formInputCls(p.Small, "", "", p.Class, p.OnDark)));
  mods.push_back(Prop("value", p.Value));
  if (p.Disabled) mods.push_back(Attr("disabled", "disabled"));
  if (!p.Name.empty()) mods.push_back(Attr("name", p.Name));
  if (!p.ID.empty()) mods.push_back(Attr("id", p.ID));
  if (p.OnChange) mods.push_back(OnEvent("change", [f = p.OnChange](Event& e) { f(e.Value()); }));
  return Div(Attr("class", "ui-form"), El("select", kids(std::move(mods), children)));
}

}  // namespace vorn::webui
