/* A Windows host as a printer driver is one: it loads inkband.dll at run time,
 * finds the ten calls by their plain names, prints the sample jobs in both
 * call-sequence modes and writes their streams:
 *   load_dll_host PATH\TO\inkband.dll OUTDIR
 * The decorated forms of the names (Name@N, _Name@N) must not be found: a
 * host asks for the plain ones only. */
#define WIN32_LEAN_AND_MEAN
#include <stdio.h>
#include <string.h>
#include <windows.h>

#include "sample_job.h"

/* GetProcAddress answers a generic function pointer; going through void
 * (*)(void) converts it to the call's own type without a cast warning. */
typedef void (*AnyCall)(void);

static int Resolve(HMODULE dll, const char* name, AnyCall* out) {
  FARPROC proc = GetProcAddress(dll, name);
  if (proc == NULL) {
    fprintf(stderr, "load_dll_host: %s not exported (error %lu)\n", name, GetLastError());
    return 1;
  }
  *out = (AnyCall)proc;
  return 0;
}

static int Decorated(HMODULE dll, const char* name) {
  static const int kArgBytes[SAMPLE_CALL_COUNT] = {4, 12, 8, 4, 8, 12, 12, 8, 8, 12};
  int found = 0;
  for (int i = 0; i < SAMPLE_CALL_COUNT; ++i) {
    if (strcmp(kSampleCallNames[i], name) != 0) continue;
    char decorated[64];
    snprintf(decorated, sizeof decorated, "%s@%d", name, kArgBytes[i]);
    if (GetProcAddress(dll, decorated) != NULL) found = 1;
    snprintf(decorated, sizeof decorated, "_%s@%d", name, kArgBytes[i]);
    if (GetProcAddress(dll, decorated) != NULL) found = 1;
    if (found) fprintf(stderr, "load_dll_host: %s is also exported decorated\n", name);
  }
  return found;
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: load_dll_host DLL OUTDIR\n");
    return 2;
  }
  HMODULE dll = LoadLibraryA(argv[1]);
  if (dll == NULL) {
    fprintf(stderr, "load_dll_host: cannot load %s (error %lu)\n", argv[1], GetLastError());
    return 1;
  }

  AnyCall found[SAMPLE_CALL_COUNT];
  int missing = 0;
  for (int i = 0; i < SAMPLE_CALL_COUNT; ++i) {
    missing += Resolve(dll, kSampleCallNames[i], &found[i]);
    missing += Decorated(dll, kSampleCallNames[i]);
  }
  if (missing != 0) {
    FreeLibrary(dll);
    return 1;
  }

  SampleCalls calls;
  calls.open = (uint16_t(OUTPUT_CALL*)(OutputHandle*))found[0];
  calls.initTwo = (uint16_t(OUTPUT_CALL*)(OutputHandle*, const void*, int32_t))found[1];
  calls.init = (uint16_t(OUTPUT_CALL*)(uintptr_t, uintptr_t))found[2];
  calls.close = (uint16_t(OUTPUT_CALL*)(OutputHandle*))found[3];
  calls.initPart = (uint16_t(OUTPUT_CALL*)(OutputHandle*, const void*))found[4];
  calls.produce = (uint16_t(OUTPUT_CALL*)(OutputHandle*, uintptr_t, uintptr_t))found[5];
  calls.produceTwo =
      (uint16_t(OUTPUT_CALL*)(OutputHandle*, const LineInput*, OutputList**))found[6];
  calls.complete = (uint16_t(OUTPUT_CALL*)(OutputHandle*, uintptr_t))found[7];
  calls.flush = (uint16_t(OUTPUT_CALL*)(OutputHandle*, OutputList**))found[8];
  calls.formFeed = (uint16_t(OUTPUT_CALL*)(OutputHandle*, OutputResult**, uintptr_t))found[9];

  const int failed = SampleRunAll(&calls, argv[2]);
  if (!FreeLibrary(dll)) {
    fprintf(stderr, "load_dll_host: FreeLibrary failed (error %lu)\n", GetLastError());
    return 1;
  }
  return failed;
}
