#include "addin/com/core_application.h"

#include <cstdint>
#include <memory>

#include "addin/com/module.h"
#include "addin/win32/registry_settings_store.h"
#include "ui/public_vars.h"
#include "ui/win32/win32_dialog_factory.h"
#include "ui/win32/win32_services.h"

namespace tarvenholm {
namespace {

// The module's process-wide state: the add-in with the real dialog windows,
// message box, clipboard and the user's decimal symbol.
struct ModuleState {
  PublicVars vars;
  RegistrySettingsStore store;
  Win32DialogFactory dialogs{ModuleHandle()};
  Win32MessageBox message_box{dialogs};
  Win32Clipboard clipboard{dialogs};
  Win32DecimalSymbol decimal_symbol;
  ComAddinCallbacks callbacks;
  Application application{vars,
                          ApplicationServices{store, dialogs, message_box,
                                              clipboard, decimal_symbol},
                          ModuleHandleLow32(), &callbacks};
};

// Never destroyed: at process exit the host's objects may already be gone,
// and releasing them then would call into freed code.
ModuleState& State() {
  static ModuleState* state = [] {
    // DllCanUnloadNow answers S_FALSE while a window of the module is open, and
    // while the add-in holds a host object (SwApp, a dialog's document,
    // selection manager or measured components and bodies).
    SetOpenWindowCounter(&ModuleWindowCount);
    SetHeldHostObjectCounter(&HeldHostObjectCount);
    return new ModuleState();
  }();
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
