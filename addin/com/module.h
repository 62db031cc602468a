// The module's own bookkeeping: its handle, and what keeps it loaded. The
// module may be unloaded (DllCanUnloadNow answers S_OK) only while no COM
// object or class factory reference is alive, no lock is held, no dialog
// window is open, and the module holds no host object: not the host
// application, nor a document, selection manager, component or body that a
// dialog keeps. Unloaded with one of those inside, the host's reference
// would never be released.

#ifndef TARVENHOLM_ADDIN_COM_MODULE_H_
#define TARVENHOLM_ADDIN_COM_MODULE_H_

#include <string>

#include "base/win32/windows_api.h"

namespace tarvenholm {

// The handle under which Windows loaded the image holding this code.
HMODULE ModuleHandle();
// Its full path, for registration and for loading the type library.
std::wstring ModulePath();

// Counted by every COM object and class factory reference of the module.
void ModuleObjectCreated();
void ModuleObjectDestroyed();
// IClassFactory::LockServer.
void ModuleLock(bool lock);

// The number of the add-in's windows now open (its dialog windows and their
// hidden owner), asked by ModuleCanUnload. The window layer installs its
// counter here when the module sets up its dialog factory; until then no
// window counts.
using OpenWindowCounter = long (*)();
void SetOpenWindowCounter(OpenWindowCounter counter);

// The number of host objects the module holds now, asked by
// ModuleCanUnload. The module installs the host binding's counter when it
// sets up its state; until then it holds none.
using HeldHostObjectCounter = long (*)();
void SetHeldHostObjectCounter(HeldHostObjectCounter counter);

bool ModuleCanUnload();

}  // namespace tarvenholm

#endif  // TARVENHOLM_ADDIN_COM_MODULE_H_
