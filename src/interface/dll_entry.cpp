// Load entry of inkband.dll. The library keeps no global state, so there is
// nothing to prepare on load or to tear down on unload: every notification
// is accepted as it comes.
#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
#endif
