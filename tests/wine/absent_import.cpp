// The DLL that needs_absent_import imports, kept out of its reach.

extern "C" __declspec(dllexport) int AbsentImport() { return 0; }
