// The control model the dialogs are written against. Each control holds its
// own value and behaves as the dialogs' platform does: writing a value from
// code raises the control's change handler at once, nested inside the
// writer, and a write that leaves the value unchanged raises nothing.
//
// Every control has two slots:
//  - the handler slot (`on_change` / `on_click`), which the dialog fills;
//  - the observer slot, which a window binding fills to mirror each model
//    change into its real window. The observer runs after the value has
//    changed and before the handler, so the window already shows the new
//    value when the handler runs (and nested writes reach it in order).
// A binding feeds user input into the model through the same setters (or the
// spin arrows and Click), so user input and code raise handlers alike. The
// observer also runs for changes the binding made itself; the binding compares
// the model with its window and skips the write when they already agree.
//
// Handlers may destroy the controls (a button that closes the dialog), so a
// setter copies the handler before calling it and touches nothing afterwards.

#ifndef TARVENHOLM_UI_CONTROLS_H_
#define TARVENHOLM_UI_CONTROLS_H_

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tarvenholm {

// Where a control sits: pixels at 96 DPI, relative to the client area or to
// the frame named in `parent`, and its place in the tab order (-1: none).
struct ControlLayout {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  int tab_index = -1;
  const char* parent = nullptr;
};

class Control {
 public:
  Control(const char* name, ControlLayout layout)
      : name_(name), layout_(layout) {}
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;
  virtual ~Control() = default;

  // The control's name in the dialog ("txtDecimals").
  const char* Name() const { return name_; }
  const ControlLayout& Layout() const { return layout_; }

  // The window binding's slot, told of every change of the model's state.
  std::function<void()> observer;

 protected:
  void NotifyObserver() {
    if (observer) observer();
  }
  // Runs `handler` from a copy, so the handler may destroy this control.
  static void Raise(const std::function<void()>& handler) {
    if (!handler) return;
    std::function<void()> copy = handler;
    copy();
  }

 private:
  const char* name_;
  ControlLayout layout_;
};

// A label or a frame: a fixed caption, no events.
class Caption : public Control {
 public:
  Caption(const char* name, ControlLayout layout, std::string caption)
      : Control(name, layout), caption_(std::move(caption)) {}
  const std::string& Text() const { return caption_; }

 private:
  std::string caption_;
};

class Button : public Control {
 public:
  Button(const char* name, ControlLayout layout, std::string caption)
      : Control(name, layout), caption_(std::move(caption)) {}
  const std::string& Text() const { return caption_; }
  // The button is pressed (by the user, or the Esc key for a cancel button).
  // The control may be gone when this returns.
  void Click() { Raise(on_click); }

  std::function<void()> on_click;

 private:
  std::string caption_;
};

// An unsorted list of lines.
class ListBox : public Control {
 public:
  using Control::Control;
  const std::vector<std::string>& Items() const { return items_; }
  void Clear();
  // Adds `text` at the end.
  void AddItem(const std::string& text);

 private:
  std::vector<std::string> items_;
};

// A drop-down list without typing. Its value is the selected index, -1 for
// none; the shown text is the selected item's text, or empty.
class ComboBox : public Control {
 public:
  using Control::Control;
  const std::vector<std::string>& Items() const { return items_; }
  int16_t SelectedIndex() const { return selected_index_; }
  std::string Text() const;
  // Empties the list; a selection that was set becomes -1, which is a change.
  void Clear();
  void AddItem(const std::string& text);
  // -1 or an item's index; anything else raises kBadInput ("invalid property
  // value") and changes nothing.
  void SetSelectedIndex(int16_t index);

  std::function<void()> on_change;

 private:
  std::vector<std::string> items_;
  int16_t selected_index_ = -1;
};

class TextBox : public Control {
 public:
  TextBox(const char* name, ControlLayout layout, std::string text,
          bool read_only = false, bool multi_line = false)
      : Control(name, layout),
        text_(std::move(text)),
        read_only_(read_only),
        multi_line_(multi_line) {}
  const std::string& Text() const { return text_; }
  void SetText(const std::string& text);
  // A read-only box takes no typing; code still writes it.
  bool ReadOnly() const { return read_only_; }
  bool MultiLine() const { return multi_line_; }

  std::function<void()> on_change;

 private:
  std::string text_;
  bool read_only_;
  bool multi_line_;
};

// A spin button: Value within Min to Max, arrows that stop at the bounds.
// Fresh, it holds 0 with the range 0 to 100.
class SpinButton : public Control {
 public:
  using Control::Control;
  int32_t Value() const { return value_; }
  int32_t Min() const { return min_; }
  int32_t Max() const { return max_; }
  // A value outside Min to Max is held at the nearest bound, as the up-down
  // control holds its position.
  void SetValue(int32_t value);
  // Narrowing the range moves a value that falls outside it to the bound,
  // which is a change.
  void SetMin(int32_t min);
  void SetMax(int32_t max);
  void SpinUp();
  void SpinDown();

  std::function<void()> on_change;

 private:
  int32_t Clamp(int32_t value) const;
  void Store(int32_t value);

  int32_t value_ = 0;
  int32_t min_ = 0;
  int32_t max_ = 100;
};

// A check box holding 0 (clear) or 1 (checked).
class CheckBox : public Control {
 public:
  CheckBox(const char* name, ControlLayout layout, std::string caption)
      : Control(name, layout), caption_(std::move(caption)) {}
  const std::string& Text() const { return caption_; }
  int16_t Value() const { return value_; }
  // 0 or 1; anything else raises kBadInput and changes nothing.
  void SetValue(int16_t value);

  std::function<void()> on_change;

 private:
  std::string caption_;
  int16_t value_ = 0;
};

}  // namespace tarvenholm

#endif  // TARVENHOLM_UI_CONTROLS_H_
