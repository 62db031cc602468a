// The boundary of a dialog's event handlers: an error that ends a handler is
// shown to the user in an error box and goes no further.

#ifndef TARVENHOLM_UI_HANDLER_ERRORS_H_
#define TARVENHOLM_UI_HANDLER_ERRORS_H_

#include <string>

#include "ui/services.h"

namespace tarvenholm {

// The message of the exception being handled: the text of a
// tarvenholm::Error or std::exception, or a plain note for anything else.
// Only valid inside a catch block.
std::string CurrentExceptionMessage();

// Inside a catch block: "<doing>: <message>", the text a failed handler
// shows.
std::string HandlerFailureText(const std::string& doing);

// Inside a catch block: shows "<doing>: <message>" with caption "Tarvenholm"
// and the error icon. Never throws; when even the box cannot be shown, the
// error is dropped, since a handler has no caller to hand it to.
void ShowHandlerFailure(MessageBoxService& message_box,
                        const std::string& doing) noexcept;

// Runs `handler`, showing any error it raises. For the handler slots of the
// controls and the activation.
template <typename Handler>
void RunHandler(MessageBoxService& message_box, const char* doing,
                Handler&& handler) noexcept {
  try {
    handler();
  } catch (...) {
    ShowHandlerFailure(message_box, doing);
  }
}

}  // namespace tarvenholm

#endif  // TARVENHOLM_UI_HANDLER_ERRORS_H_
