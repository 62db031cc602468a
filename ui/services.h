// The platform services the dialogs use besides their controls: the message
// box, the clipboard and the decimal symbol of the user's locale. Each is an
// interface with a Windows implementation (ui/win32/), and a recording one
// here for tests and the console host.

#ifndef TARVENHOLM_UI_SERVICES_H_
#define TARVENHOLM_UI_SERVICES_H_

#include <string>
#include <vector>

namespace tarvenholm {

// The add-in's title, the caption of every message box it shows.
extern const char kMessageCaption[];  // "Tarvenholm"

enum class MessageKind {
  kValidation,  // an input that was refused: OK button, no icon
  kError,       // a handler that failed: OK button, error icon
};

class MessageBoxService {
 public:
  virtual ~MessageBoxService() = default;
  // Shows a box with an OK button only and returns when it has been closed.
  virtual void Show(const std::string& text, const std::string& caption,
                    MessageKind kind) = 0;
};

class ClipboardService {
 public:
  virtual ~ClipboardService() = default;
  // Empties the clipboard.
  virtual void Clear() = 0;
  // Puts `text` on the clipboard as plain text.
  virtual void SetText(const std::string& text) = 0;
};

class DecimalSymbolService {
 public:
  virtual ~DecimalSymbolService() = default;
  // The decimal symbol of the user's regional settings ("." or ",").
  virtual std::string DecimalSymbol() = 0;
};

// Keeps every message it is asked to show; shows nothing.
class RecordingMessageBox : public MessageBoxService {
 public:
  struct Message {
    std::string text;
    std::string caption;
    MessageKind kind;
  };
  void Show(const std::string& text, const std::string& caption,
            MessageKind kind) override;
  const std::vector<Message>& Messages() const { return messages_; }
  // The last message of kind kError, or nullptr.
  const Message* LastError() const;
  void ClearMessages() { messages_.clear(); }

 private:
  std::vector<Message> messages_;
};

// Holds the clipboard's text in memory and counts the calls made on it.
class RecordingClipboard : public ClipboardService {
 public:
  void Clear() override;
  void SetText(const std::string& text) override;
  const std::string& Text() const { return text_; }
  bool HasText() const { return has_text_; }
  // "Clear" and "SetText", in the order they were called.
  const std::vector<std::string>& Calls() const { return calls_; }

 private:
  std::string text_;
  bool has_text_ = false;
  std::vector<std::string> calls_;
};

// Always answers the symbol it was given.
class FixedDecimalSymbol : public DecimalSymbolService {
 public:
  explicit FixedDecimalSymbol(std::string symbol = ".")
      : symbol_(std::move(symbol)) {}
  std::string DecimalSymbol() override { return symbol_; }
  void Set(std::string symbol) { symbol_ = std::move(symbol); }

 private:
  std::string symbol_;
};

}  // namespace tarvenholm

#endif  // TARVENHOLM_UI_SERVICES_H_
