/* A whole job in each call-sequence mode through the shared library, as a
 * plain C host would run it: meant to run under valgrind, which then finds
 * every read of uninitialised or released memory and every leak. Exits 1 on
 * any unexpected result. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "inkband/output.h"

static int failures = 0;

static void expect(uint16_t got, uint16_t want, const char* call) {
  if (got != want) {
    fprintf(stderr, "%s answered %04x, expected %04x\n", call, got, want);
    ++failures;
  }
}

static unsigned long sent = 0;

/* Sends the list: reads every byte of it, as a host writing to a port does. */
static void send(const OutputList* list) {
  uint16_t i;
  size_t k;
  for (i = 0; i < list->count; ++i) {
    for (k = 0; k < list->entries[i].length; ++k) sent += list->entries[i].bytes[k];
  }
}

static void field(uint8_t* record, int offset, int16_t value) {
  record[offset] = (uint8_t)((uint16_t)value & 0xff);
  record[offset + 1] = (uint8_t)((uint16_t)value >> 8);
}

static void run_job(int modeOne, int16_t media, int16_t quality, int32_t model) {
  OutputHandle handle = NULL;
  uint8_t settings[OUTPUT_PARAMS_SIZE];
  uint8_t* pixels[OUTPUT_MAX_PLANES];
  int page, p;
  int32_t n;
  const int16_t width = 3001;
  memset(settings, 0, sizeof settings);
  field(settings, 2, media);
  field(settings, 94, quality);
  field(settings, 26, (int16_t)modeOne);
  for (p = 0; p < OUTPUT_MAX_PLANES; ++p) {
    pixels[p] = malloc((size_t)width);
    if (pixels[p] == NULL) exit(2);
  }

  expect(OutputOpen(&handle), OUTPUT_VERSION, "OutputOpen");
  expect(OutputInitTwo(&handle, settings, model), OUTPUT_OK, "OutputInitTwo");
  for (page = 0; page < 3; ++page) {
    field(settings, 160, (int16_t)(page == 1 ? 10 : page));
    expect(OutputInitPart(&handle, settings), OUTPUT_OK, "OutputInitPart");
    for (n = 0; n < 70; n += 1 + (n % 5 == 4 ? 13 : 0)) {
      LineInput line;
      OutputList* list = NULL;
      memset(&line, 0, sizeof line);
      line.lineNumber = n + page;
      for (p = 0; p < OUTPUT_MAX_PLANES; ++p) {
        int k;
        /* Levels 0 to 4 suit every plane kind of these jobs. */
        for (k = 0; k < width; ++k)
          pixels[p][k] = (uint8_t)(((k * 7 + n + p) % 5) << 4 | (k + n) % 5);
        line.planes[p].data = (p + n) % 4 == 3 ? NULL : pixels[p];
        line.planes[p].width = (int16_t)(width - 40 * p);
        line.planes[p].leftMargin = (int16_t)(p * 3);
        line.planes[p].rightMargin = (int16_t)(p == 2 ? -5 : p);
      }
      expect(OutputProduceTwo(&handle, &line, &list), OUTPUT_OK, "OutputProduceTwo");
      if (list != NULL) send(list);
      expect(OutputComplete(&handle, 0), OUTPUT_OK, "OutputComplete");
    }
    if (modeOne) {
      OutputResult* result = NULL;
      expect(OutputFormFeed(&handle, &result, 0), OUTPUT_OK, "OutputFormFeed");
      if (result != NULL) send(result->list);
    } else {
      OutputList* list = NULL;
      expect(OutputFlush(&handle, &list), OUTPUT_OK, "OutputFlush");
      if (list != NULL) send(list);
    }
    expect(OutputComplete(&handle, 0), OUTPUT_OK, "OutputComplete");
  }
  if (modeOne) {
    OutputList* list = NULL;
    expect(OutputFlush(&handle, &list), OUTPUT_OK, "OutputFlush (job end)");
    if (list != NULL) send(list);
    expect(OutputComplete(&handle, 0), OUTPUT_OK, "OutputComplete");
  }
  expect(OutputClose(&handle), OUTPUT_OK, "OutputClose");
  if (handle != NULL) ++failures;
  for (p = 0; p < OUTPUT_MAX_PLANES; ++p) free(pixels[p]);
}

int main(void) {
  run_job(0, 29, 0, 412);  /* six-level and 16-level planes, mode 0 */
  run_job(1, 29, 15, 410); /* five-level planes, mode 1 */
  run_job(0, 28, 0, 411);  /* seven six-level planes */
  printf("checksum of the bytes sent: %lu\n", sent);
  return failures == 0 ? 0 : 1;
}
