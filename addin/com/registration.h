// Registration of the in-process server in the 64-bit view of
// HKEY_CLASSES_ROOT. Writes only under the class, its ProgID, the add-in's
// own interface _Application and its type library; the host's interface
// SwAddin, which the type library also describes, is the host's to register
// and is never written or removed.

#ifndef TARVENHOLM_ADDIN_COM_REGISTRATION_H_
#define TARVENHOLM_ADDIN_COM_REGISTRATION_H_

#include <string>

namespace tarvenholm {

extern const wchar_t kProgId[];  // "Tarvenholm.Application"

// Registers the class served by `module_path` and the type library embedded
// in it. Writing the same again is harmless. Raises kIo naming the key and
// the system's message.
void RegisterServer(const std::wstring& module_path);
// Removes what RegisterServer writes; keys already gone are no error.
void UnregisterServer();

}  // namespace tarvenholm

#endif  // TARVENHOLM_ADDIN_COM_REGISTRATION_H_
