// Form controls: text input, input with a prefix box, e-mail input, label, select and option.
//
// The controls are controlled: the caller passes the current value in and receives every edit
// through a callback with the control's current value; nothing keeps state of its own. Each
// control sits in a div with the marker class "ui-form" and shows the caller's error and
// success messages below it.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "webui/webui.hpp"

namespace vorn::webui {

// Options of the input controls; the zero value of every field is the default.
struct FormInputProps {
  std::string Value{};  // the value property (always set, even when empty)
  std::string Type{};   // input type; empty means "text"
  std::string Placeholder{};
  std::string Autocomplete{};
  std::string InputMode{};  // the inputmode attribute
  std::string Name{};
  std::string ID{};
  std::string Min{};
  std::string Max{};
  std::string Step{};
  std::string Accept{};     // carried for callers; no control here writes it
  std::string MaxLength{};  // the maxlength attribute, unchanged
  bool Disabled = false;
  bool Small = false;                               // small height and padding
  bool OnDark = false;                              // colours for a dark background
  std::string Error{};                              // red border and this message below
  std::string Success{};                            // green border (unless Error) and this message below
  std::string Class{};                              // extra classes for the input element
  bool PasswordManagerIgnore = false;               // ask password managers to leave the field alone
  vdom::Func<void(const std::string&)> OnInput{};   // every input event, current value
  vdom::Func<void(const std::string&)> OnChange{};  // every change event, current value
  vdom::Func<void()> OnBlur{};
  vdom::Func<void()> OnFocus{};
  vdom::Func<void()> OnKeyDown{};  // no key information is passed
};

// Options of FormLabel.
struct FormLabelProps {
  bool Inline = false;  // inline instead of block
  std::string For{};    // the for attribute
  std::string Title{};
  std::string Class{};
  bool OnDark = false;
};

// Options of FormSelect.
struct FormSelectProps {
  std::string Value{};  // the selected value, as the value property of the select
  bool Small = false;
  std::string Class{};  // extra classes for the select
  bool OnDark = false;
  bool Disabled = false;
  std::string Name{};
  std::string ID{};
  vdom::Func<void(const std::string&)> OnChange{};
};

// "h-[30px]" or "h-[38px]".
std::string formControlH(bool small);
// Border and focus-outline classes: error, else success, else dark, else normal.
std::string formFieldBorder(std::string_view errMsg, std::string_view successMsg, bool onDark);
// The class of an input or select element.
std::string formInputCls(bool small, std::string_view errMsg, std::string_view successMsg,
                         std::string_view extra, bool onDark);
// The class of the prefix box of FormInputGroup.
std::string formPrefixCls(bool small, std::string_view errMsg, bool onDark);
// The error span, then the success span, each only when its message is not empty.
std::vector<vdom::Mod> formValidationSpans(std::string_view errMsg, std::string_view successMsg);
// The handlers for the callbacks that are set: input, change, blur, focus, keydown.
std::vector<vdom::Mod> formEventMods(const FormInputProps& p);
// Every modifier of the input element except its class.
std::vector<vdom::Mod> formCommonInputMods(const FormInputProps& p);

// An input and its messages.
Node FormInput(FormInputProps p);
// A prefix box (holding `prefix` when it is set), the input and its messages.
Node FormInputGroup(FormInputProps p, Node prefix);
// An e-mail input (type and inputmode forced to "email"), with an envelope prefix when showIcon.
Node FormEmailInput(FormInputProps p, bool showIcon);
// A label holding the children.
Node FormLabel(FormLabelProps p, Nodes children = {});
// An option with `value` (written even when empty) and the text `label`.
Node FormOption(std::string_view value, std::string_view label, bool disabled);
// A select holding the options; the selection is conveyed by its value property only.
Node FormSelect(FormSelectProps p, Nodes children = {});

}  // namespace vorn::webui
