/*
 * Models dialog windows with a few flags and direct calls to the dialog's events. A window is
 * entered in its factory when created, becomes the active one when shown, and removes itself from
 * the factory's records when closed or destroyed. The factory holds plain pointers to windows that
 * its callers own, and the windows hold a reference back, so the factory must outlive them.
 */
#include "ui/headless_window.h"

namespace tarvenholm {

HeadlessWindow::HeadlessWindow(HeadlessDialogFactory& factory,
                               DialogEvents& events, std::string caption)
    : factory_(factory), events_(events), caption_(std::move(caption)) {}

// Repeats the clean-up of Close for a window destroyed without it. The comparisons with this keep
// a late destruction from erasing the record of a newer window.
HeadlessWindow::~HeadlessWindow() {
  if (factory_.active_ == this) factory_.active_ = nullptr;
  if (factory_.properties_ == this) {
    factory_.properties_ = nullptr;
    factory_.properties_controls_ = nullptr;
  }
  if (factory_.options_ == this) {
    factory_.options_ = nullptr;
    factory_.options_controls_ = nullptr;
  }
}

void HeadlessWindow::Show() {
  shown_ = true;
  Activate();
}

void HeadlessWindow::Activate() {
  if (!shown_ || closed_ || factory_.active_ == this) return;
  // Recorded before the event is sent, so an Activate made from inside OnActivated returns at the
  // check above.
  factory_.active_ = this;
  events_.OnActivated();
}

void HeadlessWindow::PressCloseBox() {
  if (!shown_ || closed_) return;
  // The flags stay as they are here; they change when the dialog responds by calling Close.
  events_.OnCloseBox();
}

void HeadlessWindow::Close() {
  closed_ = true;
  shown_ = false;
  // With no active window recorded, the next Activate of the other dialog counts as an activation.
  if (factory_.active_ == this) factory_.active_ = nullptr;
  if (factory_.properties_ == this) {
    factory_.properties_ = nullptr;
    factory_.properties_controls_ = nullptr;
  }
  if (factory_.options_ == this) {
    factory_.options_ = nullptr;
    factory_.options_controls_ = nullptr;
  }
}

std::unique_ptr<DialogWindow> HeadlessDialogFactory::CreatePropertiesWindow(
    PropertiesControls& controls, DialogEvents& events) {
  auto window = std::make_unique<HeadlessWindow>(*this, events,
                                                 PropertiesControls::kCaption);
  properties_ = window.get();
  properties_controls_ = &controls;
  ++windows_created_;
  return window;
}

std::unique_ptr<DialogWindow> HeadlessDialogFactory::CreateOptionsWindow(
    OptionsControls& controls, DialogEvents& events) {
  auto window = std::make_unique<HeadlessWindow>(*this, events,
                                                 OptionsControls::kCaption);
  options_ = window.get();
  options_controls_ = &controls;
  ++windows_created_;
  return window;
}

PropertiesControls* HeadlessDialogFactory::Properties() const {
  return properties_controls_;
}

OptionsControls* HeadlessDialogFactory::Options() const {
  return options_controls_;
}

}  // namespace tarvenholm
