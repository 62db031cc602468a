// The add-in's one public class: connection to and disconnection from the
// host, the "Quorvel" menu with its two commands, and the one instance of
// each dialog that the commands show. All state lives in PublicVars and the
// two dialogs, but for one flag: whether the settings were loaded in the
// current connection, without which disconnect does not save them.
//
// Errors of connect, disconnect and the commands go to the caller (the COM
// boundary or the console host converts them). Errors inside the dialogs'
// handlers are shown by the dialogs and do not reach the caller.

#ifndef TARVENHOLM_ADDIN_APPLICATION_H_
#define TARVENHOLM_ADDIN_APPLICATION_H_

#include <cstdint>
#include <memory>
#include <string>

#include "addin/settings_store.h"
#include "host/host.h"
#include "ui/dialog_window.h"
#include "ui/options_dlg.h"
#include "ui/public_vars.h"
#include "ui/services.h"
#include "ui/tarvenholm_dlg.h"

namespace tarvenholm {

// What the Application is given by its creator (the COM module or the
// console host). Everything here outlives the Application.
struct ApplicationServices {
  SettingsStore& store;
  DialogFactory& dialogs;
  MessageBoxService& message_box;
  ClipboardService& clipboard;
  DecimalSymbolService& decimal_symbol;
};

class Application : public AddinCallbacks {
 public:
  // `module_handle` is the low 32 bits of the module's instance handle.
  // `callbacks` is the object registered with the host for the menu
  // callbacks; nullptr registers this Application itself.
  Application(PublicVars& vars, ApplicationServices services,
              int32_t module_handle, AddinCallbacks* callbacks = nullptr);
  ~Application() override;

  // Stores the host and the cookie, registers the callbacks object, adds
  // the menu and loads the settings. Returns true when every step
  // completed; raises at the first failed step, leaving the steps before it
  // in effect. A null host raises kObjectRequired before anything changes.
  // While connected (the last connect completed and no disconnect has
  // since), only the host, the cookie and the callbacks are renewed: the
  // menu stays single and the settings keep their unsaved changes.
  bool SwAddin_ConnectToSW(std::shared_ptr<HostApplication> this_sw,
                           int32_t cookie);
  // Saves the settings, when the connect that began this connection loaded
  // them, then removes the menu and releases the host. Returns true when
  // every step completed. Open dialogs stay open. A failed save stops it
  // before the menu is removed; a later disconnect saves again.
  bool SwAddin_DisconnectFromSW();

  // The host let go of the add-in for good, connected or not: releases
  // every host object still held, SwApp and what the properties dialog
  // keeps, so that nothing the host closed stays alive here. The add-in is
  // then not connected; an open dialog stays open, and its next activation
  // finds no host.
  void ReleaseHost();

  // The two menu commands: create the dialog on first use and show it
  // without modality. Raise only when the dialog's window cannot be made.
  void OnTarvenholm();
  void OnOptions();

  // Runs "OnTarvenholm" or "OnOptions"; any other name raises kBadInput.
  void InvokeByName(const std::string& method) override;

  // The dialog instances, or nullptr before their first command.
  TarvenholmDlg* PropertiesDialog() const { return tarvenholm_dlg_.get(); }
  OptionsDlg* OptionsDialog() const { return options_dlg_.get(); }

 private:
  void AddMenus();
  void RemoveMenus();
  void LoadSettings();
  void SaveSettings();

  PublicVars& vars_;
  ApplicationServices services_;
  int32_t module_handle_;
  AddinCallbacks* callbacks_;
  // Set when LoadSettings completes in a connect, which makes the add-in
  // connected; cleared once a disconnect has released the host.
  bool settings_loaded_ = false;
  std::unique_ptr<TarvenholmDlg> tarvenholm_dlg_;
  std::unique_ptr<OptionsDlg> options_dlg_;
};

}  // namespace tarvenholm

#endif  // TARVENHOLM_ADDIN_APPLICATION_H_
