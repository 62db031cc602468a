/*
 * Shows the stored settings or changes them by operating the add-in's options dialog in a
 * simulated host. AddOptionsCommand binds the command line to OptionsArgs, and RunOptions picks
 * its path by whether any option was given. A changing run takes the lock, connects the add-in,
 * fills in the dialog and presses OK; a showing run skips the lock and the dialog and works
 * through a store that discards writes. Both print the variables the add-in holds at the end.
 */
#include "cli/options_command.h"

#include <CLI/CLI.hpp>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "addin/settings.h"
#include "app/discarding_settings_store.h"
#include "app/hosted_addin.h"
#include "base/error.h"
#include "cli/command_line.h"
#include "cli/settings_lock.h"
#include "report/units.h"

namespace tarvenholm {

namespace {

std::string SettingsText(const PublicVars& vars, const std::string& line_end) {
  const std::pair<const char*, int16_t> values[] = {
      {"Lightweight", vars.UseLightweight},
      {"Suppressed", vars.UseSuppressed},
      {"CoordSys", vars.ShowCoordSys},
      {"Units", vars.UnitsIndex},
      {"Decimals", vars.DecimalPlaces}};
  std::string text;
  for (const auto& [key, value] : values) {
    text += std::string(key) + "=" + Int16ToSettingText(value) + line_end;
  }
  return text;
}

}  // namespace

// The parser writes into the members of `a` when it parses, so `a` must live until then. An option
// not given leaves its member empty, which RunOptions reads as "keep the stored value".
CLI::App* AddOptionsCommand(CLI::App& app, OptionsArgs& a) {
  CLI::App* cmd = app.add_subcommand(
      "options",
      "Show the stored defaults, or change them through the options dialog.");
  AddReportUnits(cmd, a.units, a.decimals);
  struct Switch {
    const char* name;
    std::optional<std::string>* target;
    const char* help;
  };
  for (const Switch& s :
       {Switch{"--suppressed", &a.suppressed,
               "whether suppressed components are measured (default: as "
               "stored; off on first use)"},
        Switch{"--lightweight", &a.lightweight,
               "whether lightweight components are measured (default: as "
               "stored; off on first use)"},
        Switch{"--coordsys", &a.coordsys,
               "whether the centre of volume is marked in the model "
               "(default: as stored; off on first use)"}}) {
    cmd->add_option(s.name, *s.target, s.help)
        ->check(OneOf({"on", "off"}))
        ->type_name("on|off");
  }
  return cmd;
}

int RunOptions(const OptionsArgs& a, std::ostream& out,
               const ConsoleEnvironment& env) {
  // A run that changes the settings holds them from loading to saving, so
  // that another run's change cannot be lost in between.
  std::optional<SettingsLock> lock;
  if (a.Any()) lock.emplace(SettingsPath());
  UserSettingsStore user_store;
  DiscardingSettingsStore read_only(user_store);
  // The casts give both branches one type; without them the conditional expression would not
  // compile.
  SettingsStore& store = a.Any() ? static_cast<SettingsStore&>(user_store)
                                 : static_cast<SettingsStore&>(read_only);
  HostedAddin addin(store, env.decimal_symbol);
  auto host = std::make_shared<SimApplication>(std::make_shared<SimHost>());
  addin.Connect(host);

  if (a.Any()) {
    addin.Pick(kOptionsItem);
    // Comes before the check on the dialog, so that an error the add-in has shown is raised in
    // preference to the general message below.
    addin.RaiseShownError();
    OptionsDlg* dialog = addin.App().OptionsDialog();
    if (!dialog || !dialog->IsOpen()) {
      throw Error(ErrorKind::kBadInput,
                  "The options dialog did not open on the command.");
    }
    OptionsControls& c = *dialog->Controls();
    // A box without a word keeps the state the dialog opened with, so pressing OK stores that
    // value again.
    auto check = [](CheckBox& box, const std::optional<std::string>& word) {
      if (word) box.SetValue(*word == "on" ? 1 : 0);
    };
    check(c.chkLightweight, a.lightweight);
    check(c.chkSuppressed, a.suppressed);
    check(c.chkCoordSys, a.coordsys);
    // The list is chosen by index, so the word is translated first: "mm" selects 1.
    if (a.units) c.cbxUnits.SetSelectedIndex(UnitIndexOfWord(*a.units));
    // Entered as text, as a user would type it, which leaves judging the number to the dialog.
    if (a.decimals) c.txtDecimals.SetText(std::to_string(*a.decimals));
    // An error from filling in the controls is raised before OK is pressed; the second call
    // catches a refusal by OK itself.
    addin.RaiseShownError();
    c.btnOK.Click();
    addin.RaiseShownError();
  }
  const std::string text = SettingsText(addin.Vars(), env.line_end);
  // Disconnecting before the lock is released keeps anything the add-in still stores under the
  // lock.
  addin.Disconnect();
  // Released before printing, so a slow reader of the output does not keep another run waiting.
  lock.reset();
  out << text;
  out.flush();
  return kExitSuccess;
}

}  // namespace tarvenholm
