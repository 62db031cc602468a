#include "cli/command_line.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace tarvenholm {

CLI::Validator OneOf(std::vector<std::string> words) {
  CLI::Validator validator = CLI::IsMember(std::move(words));
  validator.description("");
  return validator;
}

CLI::Validator InRange(int low, int high) {
  CLI::Validator validator = CLI::Range(low, high);
  validator.description("");
  return validator;
}

CLI::Validator Positive() {
  return CLI::Validator(
      [](std::string& text) {
        char* end = nullptr;
        errno = 0;
        const double value = std::strtod(text.c_str(), &end);
        const bool good = !text.empty() && errno == 0 &&
                          end == text.c_str() + text.size() &&
                          std::isfinite(value) && value > 0;
        return good ? std::string()
                    : "must be a positive number, not '" + text + "'";
      },
      "");
}

void AddFlagPair(CLI::App* app, const std::string& name,
                 std::optional<bool>& target, const std::string& help_on,
                 const std::string& help_off) {
  CLI::Option* on = app->add_flag("--" + name, help_on);
  CLI::Option* off = app->add_flag("--no-" + name, help_off);
  // Callbacks run once the whole line is parsed, so both counts are known.
  on->each([&target, off, name](const std::string&) {
    if (off->count() > 0) {
      throw CLI::ValidationError("give --" + name + " or --no-" + name +
                                 ", not both");
    }
    target = true;
  });
  off->each([&target](const std::string&) { target = false; });
}

}  // namespace tarvenholm
