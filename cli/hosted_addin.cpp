/*
 * Runs the add-in's properties command on a simulated host and copies out what it measured. A run
 * connects, lays the run's flags over the settings, picks the menu item, reads the open dialog
 * together with the records its traversal reported, presses OK and disconnects. Messages go to a
 * recording box that stops nothing, so each pick or click has to be followed by a look at that
 * box, which turns a message into a thrown error. Small helpers map unit words to the add-in's
 * index and to mesh units.
 */
#include "cli/hosted_addin.h"

#include "addin/settings.h"
#include "base/error.h"
#include "cli/discarding_settings_store.h"

namespace tarvenholm {

const char kPropertiesItem[] = "Tarvenholm...@Quorvel";
const char kOptionsItem[] = "Options...@Quorvel";
const char* const kUnitWords[3] = {"in", "mm", "m"};

namespace {

// What the add-in is given as its module handle and cookie; the simulated
// host only hands them back.
constexpr int32_t kModuleHandle = 0x400000;
constexpr int32_t kCookie = 1;

// Collects each record the properties dialog's traversal appends, with the
// simulated component it came from. It reads the simulator's own getters,
// which are no host calls.
class BodyCollector : public RecordObserver {
 public:
  // A component that is not a simulated one is still recorded, under an empty name, so its body
  // does not drop out of the list.
  void OnRecord(const BodyRecord& record, const HostComponentPtr& component,
                const HostBodyPtr&) override {
    SimComponentPtr sim = std::dynamic_pointer_cast<SimComponent>(component);
    bodies.push_back({sim ? sim->Name() : std::string(), record, sim});
  }
  std::vector<MeasuredBody> bodies;
};

}  // namespace

// The index is the word's place in kUnitWords, so "mm" gives 1; an unknown word falls back to 2,
// metres.
int16_t UnitIndexOf(const std::string& word) {
  for (int16_t i = 0; i < 3; ++i) {
    if (word == kUnitWords[i]) return i;
  }
  return 2;
}

LengthUnit MeshUnitOf(const std::string& word) {
  if (word == "mm") return LengthUnit::kMillimetre;
  if (word == "in") return LengthUnit::kInch;
  return LengthUnit::kMetre;
}

std::string SettingsPath() {
#ifdef _WIN32
  return std::string(
             "HKEY_CURRENT_USER\\Software\\VB and VBA Program Settings\\") +
         kSettingsApp;
#else
  return IniSettingsStore::DefaultPath(kSettingsApp);
#endif
}

// application_ is built on the members declared before it, so that order must stay: they are
// constructed first and destroyed after it.
HostedAddin::HostedAddin(SettingsStore& store,
                         const std::string& decimal_symbol)
    : decimal_symbol_(decimal_symbol),
      application_(vars_,
                   ApplicationServices{store, dialogs_, message_box_,
                                       clipboard_, decimal_symbol_},
                   kModuleHandle) {}

HostedAddin::~HostedAddin() { vars_.SwApp.reset(); }

void HostedAddin::Connect(const SimApplicationPtr& host) {
  host_ = host;
  try {
    application_.SwAddin_ConnectToSW(host, kCookie);
  } catch (const Error& error) {
    // An I/O error passes unchanged; other kinds gain the settings location in front and keep
    // their kind and cause.
    if (error.kind() == ErrorKind::kIo) throw;
    throw Error(error.kind(), SettingsPath() + ": " + error.what(),
                error.cause());
  }
}

void HostedAddin::Disconnect() { application_.SwAddin_DisconnectFromSW(); }

// Connect must have run first, since it sets host_.
void HostedAddin::Pick(const std::string& item) {
  host_->PickMenuItem(item);
  RaiseShownError();
}

// The throw ends the loop on its first pass, so only the first message is raised; with none
// recorded this simply returns.
void HostedAddin::RaiseShownError() {
  for (const RecordingMessageBox::Message& message : message_box_.Messages()) {
    throw Error(ErrorKind::kBadInput, message.text);
  }
}

Measurement MeasureWithAddin(const SimSession& session, const RunFlags& flags,
                             const ConsoleEnvironment& env) {
  UserSettingsStore user_store;
  DiscardingSettingsStore store(user_store);
  HostedAddin addin(store, env.decimal_symbol);
  BodyCollector collector;
  addin.App().SetRecordObserver(&collector);
  addin.Connect(session.application);

  PublicVars& vars = addin.Vars();
  // Set after Connect, which brings in the stored settings, and before the pick, which measures
  // with them. An absent flag leaves the stored value standing.
  if (flags.units) vars.UnitsIndex = UnitIndexOf(*flags.units);
  if (flags.decimals)
    vars.DecimalPlaces = static_cast<int16_t>(*flags.decimals);
  if (flags.suppressed) vars.UseSuppressed = *flags.suppressed ? 1 : 0;
  if (flags.lightweight) vars.UseLightweight = *flags.lightweight ? 1 : 0;
  if (flags.marker) vars.ShowCoordSys = *flags.marker ? 1 : 0;

  addin.Pick(kPropertiesItem);
  TarvenholmDlg* dialog = addin.App().PropertiesDialog();
  // Catches a pick that opened no dialog and showed no message either.
  if (!dialog || !dialog->IsOpen()) {
    throw Error(ErrorKind::kBadInput,
                "The properties dialog did not open on the command.");
  }
  Measurement m;
  m.document = session.document->Title();
  m.units_index = vars.UnitsIndex;
  m.decimals = vars.DecimalPlaces;
  m.list_lines = dialog->ListLines();
  m.report = dialog->OutputText();
  m.totals = dialog->Totals();
  m.bodies = collector.bodies;

  dialog->Controls()->btnOK.Click();
  // A message shown on OK throws before Disconnect, which leaves the release of the host to the
  // destructor.
  addin.RaiseShownError();
  addin.Disconnect();
  return m;
}

}  // namespace tarvenholm
