// The add-in hosted on a simulated host, as `measure`, `float` and `options`
// run it: the real Application with headless dialogs and recording
// services, connected to a simulated host application. The measurement is
// read from the value the properties dialog publishes, never from its
// controls.

#ifndef TARVENHOLM_CLI_HOSTED_ADDIN_H_
#define TARVENHOLM_CLI_HOSTED_ADDIN_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "addin/application.h"
#include "addin/ini_settings_store.h"
#include "addin/settings_store.h"
#include "cli/console_host.h"
#include "cli/measurement.h"
#include "host/sim/sim_model.h"
#include "ui/headless_window.h"
#include "ui/measurement_result.h"
#include "ui/public_vars.h"
#include "ui/services.h"
#ifdef _WIN32
#include "addin/win32/registry_settings_store.h"
#endif

namespace tarvenholm {

extern const char kPropertiesItem[];  // "Tarvenholm...@Quorvel"
extern const char kOptionsItem[];     // "Options...@Quorvel"

// The add-in's own per-user store: the registry on Windows, where the
// console host and the DLL share it, the INI file elsewhere.
#ifdef _WIN32
using UserSettingsStore = RegistrySettingsStore;
#else
using UserSettingsStore = IniSettingsStore;
#endif
// Where UserSettingsStore keeps the settings, for messages and the help.
std::string SettingsPath();

class HostedAddin {
 public:
  HostedAddin(SettingsStore& store, const std::string& decimal_symbol);
  // An error left the add-in connected: releases the host without saving.
  ~HostedAddin();

  // Connects; an error in the stored settings names the settings file.
  void Connect(const SimApplicationPtr& host);
  void Disconnect();
  // Picks the menu item as the user would.
  void Pick(const std::string& item);
  // Raises the first message a dialog showed, as the run's error. When that
  // message is `measurement`'s failure, the error keeps its kind and cause.
  void RaiseShownError(const MeasurementResult* measurement = nullptr);

  PublicVars& Vars() { return vars_; }
  Application& App() { return application_; }

 private:
  PublicVars vars_;
  HeadlessDialogFactory dialogs_;
  RecordingMessageBox message_box_;
  RecordingClipboard clipboard_;
  FixedDecimalSymbol decimal_symbol_;
  Application application_;
  SimApplicationPtr host_;
};

// The flags that act on one run only, over the stored settings.
struct RunFlags {
  std::optional<std::string> units;
  std::optional<int> decimals;
  std::optional<bool> suppressed;
  std::optional<bool> lightweight;
  std::optional<bool> marker;
};

// Runs the properties command on the session as the host would: connects
// with the stored settings (read, never written), applies `flags`, picks
// "Tarvenholm...", takes the measurement the dialog published, naming and
// placing each record from the simulated objects it came from, presses OK
// and disconnects. An error the dialog showed is raised as the run's error,
// with its kind. The result holds no host object.
Measurement MeasureWithAddin(const SimSession& session, const RunFlags& flags,
                             const ConsoleEnvironment& env);

}  // namespace tarvenholm

#endif  // TARVENHOLM_CLI_HOSTED_ADDIN_H_
