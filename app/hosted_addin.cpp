/*
 * Runs the add-in's properties command on a simulated host and turns what its dialog measured into
 * a plain Measurement. MeasureWithAddin drives one HostedAddin through a fixed order: connect,
 * override settings, pick the menu item, copy the result, press OK, disconnect. Messages the
 * add-in shows are only recorded, so RaiseShownError is called after the pick and again after OK
 * to turn the first one into an exception.
 */
#include "app/hosted_addin.h"

#include <cmath>

#include "addin/memory_settings_store.h"
#include "addin/settings.h"
#include "app/discarding_settings_store.h"
#include "base/error.h"
#include "base/physics.h"

namespace tarvenholm {

const char kPropertiesItem[] = "Tarvenholm...@Quorvel";
const char kOptionsItem[] = "Options...@Quorvel";

namespace {

// What the add-in is given as its module handle and cookie; the simulated
// host only hands them back.
constexpr int32_t kModuleHandle = 0x400000;
constexpr int32_t kCookie = 1;

// A record as plain values from the simulated objects it came from; their
// getters are no host calls.
MeasuredBody BodyOf(const MeasuredRecord& measured) {
  MeasuredBody body;
  body.record = measured.record;
  const SimComponentPtr component =
      std::dynamic_pointer_cast<SimComponent>(measured.component);
  // Without a simulated component only the figures are filled in, and the component's name stays
  // empty.
  if (!component) return body;
  body.component = component->Name();
  body.simulated = true;
  body.transform = component->Transform();
  if (const SimBodyPtr sim_body =
          std::dynamic_pointer_cast<SimBody>(measured.body)) {
    body.source = sim_body->Source();
    body.shells = sim_body->Shells();
    body.fixed_mass = sim_body->FixedMass().has_value();
    body.spread = sim_body->Inertia();
  }
  return body;
}

// The component of the first record whose own figures overflow in the
// totals' products; empty when no record does on its own.
std::string OverflowingRecord(const std::vector<MeasuredRecord>& records) {
  // Each product is tested alone: a mass of 1e200 at a coordinate of 1e200 exceeds the range of a
  // double and becomes infinite. An overflow that arises only from adding records up is not found
  // here.
  for (const MeasuredRecord& measured : records) {
    const BodyRecord& r = measured.record;
    bool finite = std::isfinite(r.Volume * kSeaWaterDensity);
    for (double c : {r.Centroid.X, r.Centroid.Y, r.Centroid.Z})
      finite =
          finite && std::isfinite(r.Mass * c) && std::isfinite(r.Volume * c);
    if (!finite) return BodyOf(measured).component;
  }
  return "";
}

[[noreturn]] void RaiseFailure(const MeasurementFailure& failure) {
  throw Error(failure.kind.value_or(ErrorKind::kBadInput), failure.message,
              failure.cause);
}

}  // namespace

std::string SettingsPath() {
#ifdef _WIN32
  return std::string(
             "HKEY_CURRENT_USER\\Software\\VB and VBA Program Settings\\") +
         kSettingsApp;
#else
  return IniSettingsStore::DefaultPath(kSettingsApp);
#endif
}

HostedAddin::HostedAddin(SettingsStore& store,
                         const std::string& decimal_symbol)
    : decimal_symbol_(decimal_symbol),
      application_(vars_,
                   ApplicationServices{store, dialogs_, message_box_,
                                       clipboard_, decimal_symbol_},
                   kModuleHandle) {}

// Runs before the members are destroyed, so application_ is torn down with SwApp already empty.
HostedAddin::~HostedAddin() { vars_.SwApp.reset(); }

void HostedAddin::Connect(const SimApplicationPtr& host) {
  // Pick goes through host_, so Connect must come before it.
  host_ = host;
  try {
    application_.SwAddin_ConnectToSW(host, kCookie);
  } catch (const Error& error) {
    // I/O errors pass unchanged; other kinds gain the settings path in front and keep their kind
    // and cause.
    if (error.kind() == ErrorKind::kIo) throw;
    throw Error(error.kind(), SettingsPath() + ": " + error.what(),
                error.cause());
  }
}

void HostedAddin::Disconnect() { application_.SwAddin_DisconnectFromSW(); }

void HostedAddin::Pick(const std::string& item) { host_->PickMenuItem(item); }

void HostedAddin::RaiseShownError(const MeasurementResult* measurement) {
  const std::vector<RecordingMessageBox::Message>& messages =
      message_box_.Messages();
  // The messages are not cleared here. As one message is enough to throw, a call that returns
  // shows there were none so far, and the next call can only meet later ones.
  if (messages.empty()) return;
  const std::string& text = messages.front().text;
  // The failure is matched to the message by its text; only then do its kind and cause survive.
  if (measurement && measurement->error &&
      measurement->error->message == text) {
    RaiseFailure(*measurement->error);
  }
  // Any other message: a refused input or a handler's failure.
  throw Error(ErrorKind::kBadInput, text);
}

Measurement MeasureWithAddin(const SimSession& session,
                             const MeasureFlags& flags,
                             const std::string& decimal_symbol,
                             std::string* fault_component) {
  UserSettingsStore user_store;
  MemorySettingsStore no_settings;
  // Both stores are declared before the add-in, so they outlive it. The cast gives the two
  // unrelated store types a common base to choose between.
  DiscardingSettingsStore store(
      flags.stored ? static_cast<SettingsStore&>(user_store) : no_settings);
  HostedAddin addin(store, decimal_symbol);
  addin.Connect(session.application);

  // Set between connecting, which brings in the stored settings, and the pick, which measures with
  // them. An unset flag leaves the setting as it was.
  PublicVars& vars = addin.Vars();
  if (flags.units) vars.UnitsIndex = static_cast<int16_t>(*flags.units);
  if (flags.decimals) vars.DecimalPlaces = *flags.decimals;
  if (flags.suppressed) vars.UseSuppressed = *flags.suppressed ? 1 : 0;
  if (flags.lightweight) vars.UseLightweight = *flags.lightweight ? 1 : 0;
  if (flags.marker) vars.ShowCoordSys = *flags.marker ? 1 : 0;

  addin.Pick(kPropertiesItem);
  TarvenholmDlg* dialog = addin.App().PropertiesDialog();
  // Must come before RaiseShownError, which throws on the same failure and would leave the caller
  // without the component.
  if (dialog && fault_component) {
    const MeasurementResult& failed = dialog->LastMeasurement();
    if (failed.error && failed.error->kind == ErrorKind::kFloatingPoint)
      *fault_component = OverflowingRecord(failed.records);
  }
  // Raised before the check that the dialog is open, so a specific message wins over the general
  // one below.
  addin.RaiseShownError(dialog ? &dialog->LastMeasurement() : nullptr);
  if (!dialog || !dialog->IsOpen()) {
    throw Error(ErrorKind::kBadInput,
                "The properties dialog did not open on the command.");
  }
  const MeasurementResult& result = dialog->LastMeasurement();
  // Reached when no message was shown, so a failure that was only published still ends the run.
  if (result.error) RaiseFailure(*result.error);
  Measurement m;
  m.document = session.document->Title();
  m.units_index = result.units_index;
  m.decimals = result.decimal_places;
  m.list_lines = result.list_lines;
  m.report = result.report;
  m.totals = result.totals;
  m.bodies.reserve(result.records.size());
  for (const MeasuredRecord& record : result.records) {
    m.bodies.push_back(BodyOf(record));
  }

  // Pressed only once everything is copied, as `result` refers into the dialog. An error shown on
  // OK skips Disconnect and leaves the release to the destructor.
  dialog->Controls()->btnOK.Click();
  addin.RaiseShownError();
  addin.Disconnect();
  return m;
}

}  // namespace tarvenholm
