// The add-in's process-wide state: the host connection and the five user
// settings, all 16-bit. Starts at zero and null.

#ifndef TARVENHOLM_UI_PUBLIC_VARS_H_
#define TARVENHOLM_UI_PUBLIC_VARS_H_

#include <cstdint>
#include <memory>

#include "host/host.h"

namespace tarvenholm {

struct PublicVars {
  std::shared_ptr<HostApplication> SwApp;
  int32_t SwCookie = 0;
  int16_t UseLightweight = 0;
  int16_t UseSuppressed = 0;
  int16_t ShowCoordSys = 0;
  int16_t UnitsIndex = 0;
  int16_t DecimalPlaces = 0;
};

}  // namespace tarvenholm

#endif  // TARVENHOLM_UI_PUBLIC_VARS_H_
