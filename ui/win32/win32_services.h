// The Windows message box, clipboard and decimal symbol behind the dialogs'
// service interfaces.

#ifndef TARVENHOLM_UI_WIN32_WIN32_SERVICES_H_
#define TARVENHOLM_UI_WIN32_WIN32_SERVICES_H_

#include <string>

#include "ui/services.h"
#include "ui/win32/win32_api.h"

namespace tarvenholm {

class Win32DialogFactory;

// A MessageBoxW with an OK button only, owned by the dialog whose handler
// shows it; validation messages without an icon, errors with the error
// icon. The add-in's other dialog is disabled while the box is up, so no
// second handler of the add-in starts inside the box's message loop.
class Win32MessageBox : public MessageBoxService {
 public:
  explicit Win32MessageBox(Win32DialogFactory& dialogs) : dialogs_(dialogs) {}
  void Show(const std::string& text, const std::string& caption,
            MessageKind kind) override;

 private:
  Win32DialogFactory& dialogs_;
};

// Opens the clipboard for `owner` (null: this thread), trying again for
// half a second while another program holds it open, as clipboard managers
// and viewers do for a moment after every change. False when it stays held.
bool OpenClipboardPatiently(HWND owner);

// The system clipboard, text as CF_UNICODETEXT. Raises kIo when the
// clipboard cannot be opened or written (another program holds it).
class Win32Clipboard : public ClipboardService {
 public:
  explicit Win32Clipboard(Win32DialogFactory& dialogs) : dialogs_(dialogs) {}
  void Clear() override;
  // Empties the clipboard and puts `text` (UTF-8) on it.
  void SetText(const std::string& text) override;

 private:
  Win32DialogFactory& dialogs_;
};

// The decimal symbol of the user's regional settings; "." when Windows
// cannot tell.
class Win32DecimalSymbol : public DecimalSymbolService {
 public:
  std::string DecimalSymbol() override;
};

}  // namespace tarvenholm

#endif  // TARVENHOLM_UI_WIN32_WIN32_SERVICES_H_
