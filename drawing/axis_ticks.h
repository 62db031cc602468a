// Round steps and ticks for a chart's axes, and the ticks' labels.

#ifndef TARVENHOLM_DRAWING_AXIS_TICKS_H_
#define TARVENHOLM_DRAWING_AXIS_TICKS_H_

#include <string>
#include <vector>

namespace tarvenholm {

// A step of 1, 2 or 5 times a power of ten that parts `span` into about
// `parts`; 1 for a span that is not positive.
double NiceStep(double span, double parts);

// The multiples of `step` from `lo` to `hi`, both ends within a thousandth
// of a step included.
std::vector<double> Ticks(double lo, double hi, double step);

// A tick's value with the decimals the step needs (none for a step of 1 or
// more), a leading zero and '.' whatever the locale.
std::string TickText(double value, double step);

}  // namespace tarvenholm

#endif  // TARVENHOLM_DRAWING_AXIS_TICKS_H_
