// A program that imports a DLL Windows cannot find, so it never starts.

extern "C" __declspec(dllimport) int AbsentImport();

int main() { return AbsentImport(); }
