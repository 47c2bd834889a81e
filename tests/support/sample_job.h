/* Sample print jobs driven through a table of the ten calls, so that the
 * same pages can go through a directly linked library and through a DLL
 * loaded at run time, on every target, and their streams be compared byte
 * for byte. Plain C, public header only. */
#ifndef INKBAND_SAMPLE_JOB_H
#define INKBAND_SAMPLE_JOB_H

#include <stdint.h>

#include "inkband/output.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The ten calls, as the host reaches them. */
typedef struct SampleCalls {
  uint16_t(OUTPUT_CALL* open)(OutputHandle* handle);
  uint16_t(OUTPUT_CALL* initTwo)(OutputHandle* handle, const void* settings, int32_t modelCode);
  uint16_t(OUTPUT_CALL* init)(uintptr_t a, uintptr_t b);
  uint16_t(OUTPUT_CALL* close)(OutputHandle* handle);
  uint16_t(OUTPUT_CALL* initPart)(OutputHandle* handle, const void* settings);
  uint16_t(OUTPUT_CALL* produce)(OutputHandle* handle, uintptr_t a, uintptr_t b);
  uint16_t(OUTPUT_CALL* produceTwo)(OutputHandle* handle, const LineInput* line,
                                    OutputList** listOut);
  uint16_t(OUTPUT_CALL* complete)(OutputHandle* handle, uintptr_t a);
  uint16_t(OUTPUT_CALL* flush)(OutputHandle* handle, OutputList** listOut);
  uint16_t(OUTPUT_CALL* formFeed)(OutputHandle* handle, OutputResult** resultOut, uintptr_t c);
} SampleCalls;

/* The names of the calls in the order of SampleCalls. */
#define SAMPLE_CALL_COUNT 10
extern const char* const kSampleCallNames[SAMPLE_CALL_COUNT];

/* Prints every sample job in call-sequence modes 0 and 1 and writes each
 * stream to OUTDIR/<job>-mode<m>.prn. Says on stdout what each file holds
 * and on stderr what failed; returns 0 when every call succeeded. */
int SampleRunAll(const SampleCalls* calls, const char* outDir);

#ifdef __cplusplus
}
#endif

#endif /* INKBAND_SAMPLE_JOB_H */
