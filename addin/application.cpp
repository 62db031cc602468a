/*
 * Ties a connection to the host together with the two dialogs that its menu opens. A connect
 * stores the host in the shared PublicVars, registers the callbacks object, builds the menu and
 * loads the settings; a disconnect saves first and lets the host go last. The dialogs are built on
 * the same PublicVars that the settings are loaded into and saved from.
 */
#include "addin/application.h"

#include <utility>

#include "addin/settings.h"
#include "base/error.h"

namespace tarvenholm {

namespace {

const char kMenuName[] = "Quorvel";
constexpr int32_t kMenuPosition = 5;
constexpr int32_t kItemPosition = -1;

}  // namespace

Application::Application(PublicVars& vars, ApplicationServices services,
                         int32_t module_handle, AddinCallbacks* callbacks)
    : vars_(vars),
      services_(services),
      module_handle_(module_handle),
      callbacks_(callbacks != nullptr ? callbacks : this) {}

Application::~Application() = default;

bool Application::SwAddin_ConnectToSW(std::shared_ptr<HostApplication> this_sw,
                                      int32_t cookie) {
  if (!this_sw) {
    throw Error(ErrorKind::kObjectRequired,
                "Could not connect to the host: no host application object "
                "was given.");
  }
  // Connected already (the last connect completed, no disconnect since): the
  // menu is in place, and loading the settings again would replace changes
  // the user has not saved yet.
  const bool connected = settings_loaded_;
  vars_.SwApp = std::move(this_sw);
  vars_.SwCookie = cookie;
  // Runs on a repeated connect too, because the registration carries the cookie, which may differ
  // from the previous one.
  vars_.SwApp->SetAddinCallbackInfo(module_handle_, *callbacks_,
                                    vars_.SwCookie);
  if (connected) return true;
  AddMenus();
  LoadSettings();
  // Reached only when the load did not throw, so a load that stops halfway leaves the flag false
  // and the next disconnect writes nothing.
  settings_loaded_ = true;
  return true;
}

bool Application::SwAddin_DisconnectFromSW() {
  // Settings that this connection did not load are zeros or what an earlier
  // connection left; writing them would replace the user's stored values.
  if (settings_loaded_) SaveSettings();
  // Has to come before the reset below: RemoveMenus needs SwApp and throws without it, which is
  // also how a disconnect with no connection fails.
  RemoveMenus();
  vars_.SwApp.reset();
  settings_loaded_ = false;
  return true;
}

// Neither saves the settings nor removes the menu, so unlike a disconnect it needs no connection.
void Application::ReleaseHost() {
  vars_.SwApp.reset();
  settings_loaded_ = false;
  if (tarvenholm_dlg_) tarvenholm_dlg_->ReleaseHostObjects();
}

void Application::AddMenus() {
  HostApplication& app = *vars_.SwApp;
  app.AddMenu(kAssemblyDocumentType, kMenuName, kMenuPosition);
  app.AddMenuItem2(kAssemblyDocumentType, vars_.SwCookie,
                   "Tarvenholm...@Quorvel", kItemPosition, "OnTarvenholm", "",
                   "Calculates mass properties including center of volume.");
  app.AddMenuItem2(kAssemblyDocumentType, vars_.SwCookie, "Options...@Quorvel",
                   kItemPosition, "OnOptions", "",
                   "Set mass property options.");
}

void Application::RemoveMenus() {
  if (!vars_.SwApp) {
    throw Error(ErrorKind::kObjectRequired,
                "Could not remove the menu: the add-in is not connected to "
                "the host.");
  }
  vars_.SwApp->RemoveMenu(kAssemblyDocumentType, kMenuName, "");
}

void Application::LoadSettings() {
  // The qualified name reaches the namespace's free function; unqualified, the member of the same
  // name would hide it.
  tarvenholm::LoadSettings(services_.store, vars_,
                           services_.decimal_symbol.DecimalSymbol());
}

void Application::SaveSettings() {
  tarvenholm::SaveSettings(services_.store, vars_);
}

void Application::OnTarvenholm() {
  if (!tarvenholm_dlg_) {
    tarvenholm_dlg_ = std::make_unique<TarvenholmDlg>(
        vars_, services_.dialogs,
        DialogServices{services_.message_box, services_.clipboard,
                       services_.decimal_symbol});
  }
  tarvenholm_dlg_->Show();
}

void Application::OnOptions() {
  if (!options_dlg_) {
    options_dlg_ = std::make_unique<OptionsDlg>(vars_, services_.dialogs,
                                                services_.message_box);
  }
  options_dlg_->Show();
}

// The names compared here must stay equal to the callback names that AddMenus gives to
// AddMenuItem2.
void Application::InvokeByName(const std::string& method) {
  if (method == "OnTarvenholm") {
    OnTarvenholm();
  } else if (method == "OnOptions") {
    OnOptions();
  } else {
    throw Error(ErrorKind::kBadInput,
                "The add-in has no method named '" + method + "'.");
  }
}

}  // namespace tarvenholm
