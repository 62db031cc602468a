// The module's one core Application and the process-wide state it works
// on: PublicVars, the registry settings store, the dialog factory and the
// services. It lives as long as the module, like the dialog instances it
// keeps.

#ifndef TARVENHOLM_ADDIN_COM_CORE_APPLICATION_H_
#define TARVENHOLM_ADDIN_COM_CORE_APPLICATION_H_

#include <cstdint>

#include "addin/application.h"
#include "host/com/com_host.h"

namespace tarvenholm {

// The core, made on first use. Its callback object is ModuleCallbacks().
Application& CoreApplication();
// The object registered with the host for the menu callbacks; the COM
// object that connects points it at its own _Application.
ComAddinCallbacks& ModuleCallbacks();

// The module handle's low 32 bits, as the host takes it.
int32_t ModuleHandleLow32();

}  // namespace tarvenholm

#endif  // TARVENHOLM_ADDIN_COM_CORE_APPLICATION_H_
