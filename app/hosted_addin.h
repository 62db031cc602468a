// The add-in hosted on a simulated host, as a study and the options command
// run it: the real Application with headless dialogs and recording
// services, connected to a simulated host application. The measurement is
// read from the value the properties dialog publishes, never from its
// controls.

#ifndef TARVENHOLM_APP_HOSTED_ADDIN_H_
#define TARVENHOLM_APP_HOSTED_ADDIN_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "addin/application.h"
#include "addin/ini_settings_store.h"
#include "addin/settings_store.h"
#include "app/measurement.h"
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

// The report's unit sets; each one's value is the add-in's 16-bit unit
// index.
enum class UnitSet : int16_t { kInches = 0, kMillimetres = 1, kMetres = 2 };

// The settings that act on one measurement only, over the stored ones.
struct MeasureFlags {
  std::optional<UnitSet> units;
  std::optional<int16_t> decimals;  // 0 to 6
  std::optional<bool> suppressed;
  std::optional<bool> lightweight;
  std::optional<bool> marker;
  // False: the add-in starts from a first run's defaults, and the stored
  // settings are neither read nor written (a script's measurement depends
  // only on what it asks).
  bool stored = true;
};

// Runs the properties command on the session as the host would: connects
// with the stored settings (read, never written; none when `flags` say
// so), applies `flags`, picks "Tarvenholm...", takes the measurement the
// dialog published, naming and placing each record from the simulated
// objects it came from, presses OK
// and disconnects. An error the dialog showed is raised as the run's error,
// with its kind. The add-in writes numbers with `decimal_symbol`. The result
// holds no host object. A floating-point error that one record's own
// figures cause where the totals multiply them (its mass or volume times a
// coordinate of its centroid, its volume in litres times one, its volume
// times the sea water's density)
// sets `fault_component`, when given, to that record's component.
Measurement MeasureWithAddin(const SimSession& session,
                             const MeasureFlags& flags,
                             const std::string& decimal_symbol,
                             std::string* fault_component = nullptr);

}  // namespace tarvenholm

#endif  // TARVENHOLM_APP_HOSTED_ADDIN_H_
