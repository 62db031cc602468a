/*
 * Picks a round step for an axis, lists the multiples of it in a range and prints them with
 * matching decimals.
 */
#include "drawing/axis_ticks.h"

#include <cmath>
#include <locale>
#include <sstream>

namespace tarvenholm {

double NiceStep(double span, double parts) {
  if (!(span > 0) || !std::isfinite(span) || !(parts > 0)) return 1;
  const double raw = span / parts;
  // A span of 2 in 5 parts gives raw 0.4 and power 0.1; 0.1 and 0.2 are too small, so the step is
  // 0.5.
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0, 10.0})
    if (m * power >= raw) return m * power;
  return 10 * power;
}

std::vector<double> Ticks(double lo, double hi, double step) {
  std::vector<double> ticks;
  if (!(step > 0) || !std::isfinite(lo) || !std::isfinite(hi)) return ticks;
  const double first = std::ceil(lo / step - 1e-3);
  const double last = std::floor(hi / step + 1e-3);
  // A guard against a step far below the range's size.
  if (last - first > 1000) return ticks;
  // Multiplying a whole index keeps rounding errors from adding up along the axis.
  for (double k = first; k <= last; ++k) ticks.push_back(k * step);
  return ticks;
}

std::string TickText(double value, double step) {
  int decimals = 0;
  // A step of 0.5 gives 1 decimal, 0.02 gives 2.
  if (step > 0 && step < 1)
    decimals = static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
  std::ostringstream out;
  out.imbue(std::locale::classic());
  out.setf(std::ios::fixed);
  out.precision(decimals);
  // No "-0" for a tick at zero.
  out << (std::abs(value) < step * 1e-6 ? 0.0 : value);
  return out.str();
}

}  // namespace tarvenholm
