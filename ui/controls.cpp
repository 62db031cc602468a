/*
 * Implements the state changes of the dialog controls. A setter first rejects or clamps its input,
 * returns early if nothing would change, then stores the value, notifies the observer and raises
 * the handler as its last step. Changes to list items or to a spin range notify the observer only;
 * the handler runs just for a changed value or selection.
 */
#include "ui/controls.h"

#include <string>

#include "base/error.h"

namespace tarvenholm {

namespace {

[[noreturn]] void RaiseInvalidValue(const char* control, int64_t value) {
  throw Error(ErrorKind::kBadInput, std::string("Invalid property value: ") +
                                        std::to_string(value) +
                                        " cannot be set on " + control + ".");
}

}  // namespace

void ListBox::Clear() {
  if (items_.empty()) return;
  items_.clear();
  NotifyObserver();
}

void ListBox::AddItem(const std::string& text) {
  items_.push_back(text);
  NotifyObserver();
}

std::string ComboBox::Text() const {
  if (selected_index_ < 0) return std::string();
  return items_[static_cast<size_t>(selected_index_)];
}

// Both flags are read before the reset, which would erase them. A list with items but no selection
// notifies the observer without raising on_change.
void ComboBox::Clear() {
  const bool had_selection = selected_index_ != -1;
  const bool had_items = !items_.empty();
  items_.clear();
  selected_index_ = -1;
  if (had_items || had_selection) NotifyObserver();
  if (had_selection) Raise(on_change);
}

void ComboBox::AddItem(const std::string& text) {
  items_.push_back(text);
  NotifyObserver();
}

void ComboBox::SetSelectedIndex(int16_t index) {
  // The size is cast to a signed type because -1 compared with an unsigned size would become huge
  // and be rejected.
  if (index < -1 || index >= static_cast<int64_t>(items_.size()))
    RaiseInvalidValue(Name(), index);
  if (index == selected_index_) return;
  selected_index_ = index;
  NotifyObserver();
  Raise(on_change);
}

void TextBox::SetText(const std::string& text) {
  if (text == text_) return;
  text_ = text;
  NotifyObserver();
  Raise(on_change);
}

int32_t SpinButton::Clamp(int32_t value) const {
  if (value > max_) value = max_;
  if (value < min_) value = min_;
  return value;
}

void SpinButton::Store(int32_t value) {
  if (value == value_) return;
  value_ = value;
  NotifyObserver();
  Raise(on_change);
}

void SpinButton::SetValue(int32_t value) { Store(Clamp(value)); }

// A minimum above the maximum pulls the maximum up with it, so the range never inverts: from 0 to
// 100 holding 0, SetMin(150) gives 150 to 150 and the value 150. The observer learns of the range
// before Store() moves the value.
void SpinButton::SetMin(int32_t min) {
  if (min == min_) return;
  min_ = min;
  if (max_ < min_) max_ = min_;
  NotifyObserver();
  Store(Clamp(value_));
}

void SpinButton::SetMax(int32_t max) {
  if (max == max_) return;
  max_ = max;
  if (min_ > max_) min_ = max_;
  NotifyObserver();
  Store(Clamp(value_));
}

void SpinButton::SpinUp() {
  // Comparing before adding keeps value_ + 1 from overflowing, even with the largest possible
  // maximum.
  if (value_ < max_) Store(value_ + 1);
}

void SpinButton::SpinDown() {
  if (value_ > min_) Store(value_ - 1);
}

void CheckBox::SetValue(int16_t value) {
  if (value != 0 && value != 1) RaiseInvalidValue(Name(), value);
  if (value == value_) return;
  value_ = value;
  NotifyObserver();
  Raise(on_change);
}

}  // namespace tarvenholm
