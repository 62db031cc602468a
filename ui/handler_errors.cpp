/*
 * Turns the exception in flight into text by rethrowing it and sorting it by type, then shows that
 * text in an error box.
 */
#include "ui/handler_errors.h"

#include <exception>
#include <stdexcept>

#include "base/error.h"

namespace tarvenholm {

std::string CurrentExceptionMessage() {
  try {
    // With no exception in flight, this bare throw would end the process through std::terminate.
    throw;
  } catch (const std::bad_alloc&) {
    return "there is not enough memory.";
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "an unexpected error occurred.";
  }
}

std::string HandlerFailureText(const std::string& doing) {
  return doing + ": " + CurrentExceptionMessage();
}

void ShowHandlerFailure(MessageBoxService& message_box,
                        const std::string& doing) noexcept {
  try {
    message_box.Show(HandlerFailureText(doing), kMessageCaption,
                     MessageKind::kError);
  } catch (...) {
  }
}

}  // namespace tarvenholm
