/* A host written in plain C: includes the public header, links against the
 * shared library, and runs one job through set-up and tear-down. Compiled as
 * C so that the header stays free of C++. */
#include <stdio.h>
#include <string.h>

#include "inkband/output.h"

static int failures = 0;

static void expect(int condition, const char* what) {
  if (!condition) {
    fprintf(stderr, "failed: %s\n", what);
    ++failures;
  }
}

static void put16(unsigned char* record, int offset, int value) {
  record[offset] = (unsigned char)(value & 0xff);
  record[offset + 1] = (unsigned char)((value >> 8) & 0xff);
}

int main(void) {
  /* Each call through a pointer of the type a C host would write: a
   * signature that drifts from these stops the build. */
  uint16_t(OUTPUT_CALL * openJob)(OutputHandle*) = OutputOpen;
  uint16_t(OUTPUT_CALL * initTwo)(OutputHandle*, const void*, int32_t) = OutputInitTwo;
  uint16_t(OUTPUT_CALL * init)(uintptr_t, uintptr_t) = OutputInit;
  uint16_t(OUTPUT_CALL * closeJob)(OutputHandle*) = OutputClose;
  uint16_t(OUTPUT_CALL * initPart)(OutputHandle*, const void*) = OutputInitPart;
  uint16_t(OUTPUT_CALL * produce)(OutputHandle*, uintptr_t, uintptr_t) = OutputProduce;
  uint16_t(OUTPUT_CALL * produceTwo)(OutputHandle*, const LineInput*, OutputList**) =
      OutputProduceTwo;
  uint16_t(OUTPUT_CALL * complete)(OutputHandle*, uintptr_t) = OutputComplete;
  uint16_t(OUTPUT_CALL * flush)(OutputHandle*, OutputList**) = OutputFlush;
  uint16_t(OUTPUT_CALL * formFeed)(OutputHandle*, OutputResult**, uintptr_t) = OutputFormFeed;

  OutputHandle handle = NULL;
  unsigned char settings[OUTPUT_PARAMS_SIZE];
  LineInput line;
  OutputList* list = NULL;
  OutputResult* result = NULL;

  memset(settings, 0, sizeof settings);
  memset(&line, 0, sizeof line);
  put16(settings, 22, 600); /* bandResolution */

  expect(openJob(NULL) == OUTPUT_OPEN_FAILED, "open without a variable fails");
  expect(openJob(&handle) == OUTPUT_VERSION, "open answers the interface version");
  expect(handle != NULL, "open fills the variable");

  /* Nothing but set-up is accepted before set-up; a set top bit is a refusal. */
  expect(OUTPUT_FAILED(initPart(&handle, settings)), "page start before set-up refused");
  expect(OUTPUT_FAILED(produce(&handle, 0, 0)), "producing before set-up refused");
  expect(OUTPUT_FAILED(produceTwo(&handle, &line, &list)), "a line before set-up refused");
  expect(OUTPUT_FAILED(complete(&handle, 0)), "acknowledging before set-up refused");
  expect(OUTPUT_FAILED(flush(&handle, &list)), "flushing before set-up refused");
  expect(OUTPUT_FAILED(formFeed(&handle, &result, 0)), "form feed before set-up refused");
  expect(list == NULL && result == NULL, "refused calls hand nothing back");

  expect(init(0, 0) == OUTPUT_REFUSED, "the old set-up entry is refused");
  expect(initTwo(&handle, settings, 409) == OUTPUT_REFUSED, "model 409 is refused");
  expect(initTwo(&handle, settings, 410) == OUTPUT_OK, "model 410 sets up");
  expect(initTwo(&handle, settings, 410) == OUTPUT_REFUSED, "set-up happens once");
  expect(closeJob(&handle) == OUTPUT_OK, "close succeeds");
  expect(handle == NULL, "close clears the variable");
  expect(closeJob(&handle) == OUTPUT_OK, "closing nothing succeeds");

  if (failures != 0) return 1;
  printf("plain C host: all checks passed\n");
  return 0;
}
