#include "addin/com/core_application.h"

#include <cstdint>
#include <memory>

#include "addin/com/module.h"
#include "addin/com/registry_settings_store.h"
#include "addin/public_vars.h"
#include "ui/headless_window.h"
#include "ui/services.h"

namespace tarvenholm {
namespace {

// The module's process-wide state.
//
// The dialog factory and the services are the portable ones until the
// Win32 windows, message box, clipboard and decimal symbol are plugged in
// here; the window layer then also hands its open-window count to
// SetOpenWindowCounter, so that DllCanUnloadNow answers S_FALSE while a
// dialog is open.
struct ModuleState {
  PublicVars vars;
  RegistrySettingsStore store;
  HeadlessDialogFactory dialogs;
  RecordingMessageBox message_box;
  RecordingClipboard clipboard;
  FixedDecimalSymbol decimal_symbol;
  ComAddinCallbacks callbacks;
  Application application{vars,
                          ApplicationServices{store, dialogs, message_box,
                                              clipboard, decimal_symbol},
                          ModuleHandleLow32(), &callbacks};
};

// Never destroyed: at process exit the host's objects may already be gone,
// and releasing them then would call into freed code.
ModuleState& State() {
  static ModuleState* state = new ModuleState();
  return *state;
}

}  // namespace

Application& CoreApplication() { return State().application; }

ComAddinCallbacks& ModuleCallbacks() { return State().callbacks; }

int32_t ModuleHandleLow32() {
  return static_cast<int32_t>(
      static_cast<uint32_t>(reinterpret_cast<uintptr_t>(ModuleHandle())));
}

}  // namespace tarvenholm
