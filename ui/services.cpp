/*
 * Implements the recording message box and clipboard, which append each request to a list in
 * memory so that a caller can check it afterwards.
 */
#include "ui/services.h"

namespace tarvenholm {

const char kMessageCaption[] = "Tarvenholm";

void RecordingMessageBox::Show(const std::string& text,
                               const std::string& caption, MessageKind kind) {
  messages_.push_back({text, caption, kind});
}

const RecordingMessageBox::Message* RecordingMessageBox::LastError() const {
  // Searches from the newest message back. The pointer refers into messages_, so a later Show or
  // ClearMessages can invalidate it.
  for (auto it = messages_.rbegin(); it != messages_.rend(); ++it) {
    if (it->kind == MessageKind::kError) return &*it;
  }
  return nullptr;
}

void RecordingClipboard::Clear() {
  calls_.push_back("Clear");
  text_.clear();
  has_text_ = false;
}

void RecordingClipboard::SetText(const std::string& text) {
  calls_.push_back("SetText");
  text_ = text;
  has_text_ = true;
}

}  // namespace tarvenholm
