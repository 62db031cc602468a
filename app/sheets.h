// Each study's results as a sheet (app/sheet.h), ready for the writers of
// app/sheet_writers.h: the measurement, a floating position, a hydrostatic
// table and a righting-lever curve. `notes` are the study's, handed on.

#ifndef TARVENHOLM_APP_SHEETS_H_
#define TARVENHOLM_APP_SHEETS_H_

#include <optional>
#include <vector>

#include "app/float_study.h"
#include "app/hydrostatics_study.h"
#include "app/measurement.h"
#include "app/note.h"
#include "app/sheet.h"
#include "app/stability_study.h"

namespace tarvenholm {

// The totals and the bodies, the table one row a body. The text is the
// add-in's report as published, passed through unchanged; with `list`, the
// dialog's list lines and an empty line before it.
Sheet MeasurementSheet(const Measurement& measurement, bool list,
                       std::vector<Note> notes);

// Said when figures of the report round to zero at its decimals though
// they are not zero (a coordinate beyond 1e-9 of the assembly's size, the
// cube root of its volume): which figures, and the units or decimals that
// would show them. Nothing when every figure shows.
std::optional<Note> RoundedAwayNote(const Measurement& measurement);

// The position, its figures and the hydrostatic stiffness; no table.
Sheet FloatSheet(const FloatReport& report, std::vector<Note> notes);

// The table one row a draft ("rows"), its columns the curves of form.
Sheet HydrostaticsSheet(const HydrostaticsReport& report,
                        std::vector<Note> notes);

// The curve one row a heel ("points", the rows found only for the figures
// not shown), the figures and criteria of each side.
Sheet StabilitySheet(const StabilityReport& report, std::vector<Note> notes);

}  // namespace tarvenholm

#endif  // TARVENHOLM_APP_SHEETS_H_
