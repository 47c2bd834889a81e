/*
 * print_sample: a host of the inkband library written in plain C against the
 * public header alone. It prints one built-in page in both call-sequence
 * modes, writes each command stream to a file and says what the file holds.
 *
 *   print_sample [directory]      (default: out)
 *
 * The page is for a seven-plane job (model code 410, media code 26, quality
 * code 0): planes 0-3 and 6 take six levels and are packed into dot codes,
 * planes 4 and 5 take sixteen levels and go to compression unpacked. Every
 * pixel has 4 bits. The pattern has blank bands at the top, in the middle
 * and at the bottom, margins on both sides with ink under them that must not
 * print, and in each plane shapes of every level the plane takes.
 */
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "inkband/output.h"

#if defined(_WIN32)
#include <direct.h>
#define MAKE_DIRECTORY(path) _mkdir(path)
#else
#include <sys/stat.h>
#define MAKE_DIRECTORY(path) mkdir(path, 0777)
#endif

#define PLANES 7
#define PAGE_WIDTH 960 /* pixels */
#define PAGE_LINES 240
#define LINE_BYTES (PAGE_WIDTH / 2)
#define MARGIN 32 /* pixels not printed at each side */

static const int kMaxLevel[PLANES] = {5, 5, 5, 5, 15, 15, 5};

/* A growing byte buffer for the stream. */
typedef struct Stream {
  unsigned char* bytes;
  size_t size;
  size_t capacity;
} Stream;

static int StreamAppend(Stream* s, const unsigned char* bytes, size_t n) {
  if (s->size + n > s->capacity) {
    size_t capacity = s->capacity ? s->capacity : 65536;
    unsigned char* grown;
    while (capacity < s->size + n) capacity *= 2;
    grown = (unsigned char*)realloc(s->bytes, capacity);
    if (grown == NULL) return 0;
    s->bytes = grown;
    s->capacity = capacity;
  }
  memcpy(s->bytes + s->size, bytes, n);
  s->size += n;
  return 1;
}

/* Sends every buffer of a list (here: appends it) and acknowledges it. */
static int Send(OutputHandle* handle, const OutputList* list, Stream* s) {
  uint16_t i;
  for (i = 0; i < list->count; ++i) {
    if (!StreamAppend(s, list->entries[i].bytes, list->entries[i].length)) return 0;
  }
  return OutputComplete(handle, 0) == OUTPUT_OK;
}

/* The level of plane p at pixel x of line y: a ring, a wedge and bars, each
 * plane shifted so that they overlap in places. 0 is no ink. */
static int Level(int p, int x, int y) {
  const int max = kMaxLevel[p];
  const int cx = 240 + 70 * p, cy = 70;
  const long dx = x - cx, dy = y - cy;
  const long r2 = dx * dx + dy * dy;
  if (y < 32 || (y >= 120 && y < 150) || y >= 210) return 0; /* blank bands */
  if (r2 > 40L * 40 && r2 < 56L * 56) return 1 + (int)((x / 8) % max);
  if (y >= 150 && x >= 60 * p && x < 60 * p + 200 && (x - 60 * p) > 2 * (y - 150)) {
    return 1 + ((x - 60 * p) * max) / 200 % max;
  }
  if (y >= 36 && y < 44) return 1 + (p + x / 64) % max; /* reaches into both margins */
  return 0;
}

static void RenderLine(int y, unsigned char rows[PLANES][LINE_BYTES]) {
  int p, x;
  for (p = 0; p < PLANES; ++p) {
    for (x = 0; x < PAGE_WIDTH; x += 2) {
      rows[p][x / 2] = (unsigned char)(Level(p, x, y) << 4 | Level(p, x + 1, y));
    }
  }
}

/* Walks the stream's commands: pages (ESC ( I), band data (ESC ( F, one per
 * plane and band) and blank bands announced by raster skips (ESC ( e). */
static int Summarise(const Stream* s, long* pages, long* bands, long* skipped) {
  size_t at = 0;
  long planeBands = 0;
  *pages = *bands = *skipped = 0;
  while (at < s->size) {
    size_t length;
    if (s->size - at < 5 || s->bytes[at] != 0x1B || s->bytes[at + 1] != '(') return 0;
    length = (size_t)s->bytes[at + 3] | (size_t)s->bytes[at + 4] << 8;
    if (s->size - at - 5 < length) return 0;
    switch (s->bytes[at + 2]) {
      case 'I':
        ++*pages;
        break;
      case 'F':
        ++planeBands;
        break;
      case 'e':
        if (length == 2) *skipped += (long)s->bytes[at + 5] << 8 | s->bytes[at + 6];
        break;
      default:
        break;
    }
    at += 5 + length;
  }
  *bands = planeBands / PLANES;
  return 1;
}

/* Prints the page in the given call-sequence mode into s. */
static int PrintPage(int mode, Stream* s) {
  OutputHandle handle = NULL;
  OutputParams settings;
  static unsigned char rows[PLANES][LINE_BYTES];
  OutputList* list = NULL;
  int ok = 1;
  int y, p;

  memset(&settings, 0, sizeof(settings));
  settings.mediaCode = 26;
  settings.qualityCode = 0;
  settings.sequenceMode = (int16_t)mode;
  settings.rCommandMode = 1;

  if (OutputOpen(&handle) != OUTPUT_VERSION) return 0;
  if (OutputInitTwo(&handle, &settings, 410) != OUTPUT_OK ||
      OutputInitPart(&handle, &settings) != OUTPUT_OK) {
    OutputClose(&handle);
    return 0;
  }
  for (y = 0; ok && y < PAGE_LINES; ++y) {
    LineInput line;
    memset(&line, 0, sizeof(line));
    RenderLine(y, rows);
    line.lineNumber = y;
    for (p = 0; p < PLANES; ++p) {
      line.planes[p].data = rows[p];
      line.planes[p].width = PAGE_WIDTH;
      line.planes[p].leftMargin = MARGIN;
      line.planes[p].rightMargin = MARGIN;
    }
    ok = OutputProduceTwo(&handle, &line, &list) == OUTPUT_OK && Send(&handle, list, s);
  }
  if (ok && mode == 1) {
    OutputResult* result = NULL;
    ok = OutputFormFeed(&handle, &result, 0) == OUTPUT_OK && Send(&handle, result->list, s);
  }
  /* Mode 0 ends the page with OutputFlush; mode 1 ends the job with it. */
  ok = ok && OutputFlush(&handle, &list) == OUTPUT_OK && Send(&handle, list, s);
  OutputClose(&handle);
  return ok;
}

int main(int argc, char** argv) {
  const char* directory = argc > 1 ? argv[1] : "out";
  int mode;
  if (MAKE_DIRECTORY(directory) != 0 && errno != EEXIST) {
    fprintf(stderr, "print_sample: cannot create %s: %s\n", directory, strerror(errno));
    return 1;
  }
  for (mode = 0; mode <= 1; ++mode) {
    Stream s = {NULL, 0, 0};
    char path[4096];
    FILE* file;
    long pages, bands, skipped;
    if (!PrintPage(mode, &s)) {
      fprintf(stderr, "print_sample: printing in mode %d failed\n", mode);
      free(s.bytes);
      return 1;
    }
    snprintf(path, sizeof(path), "%s/sample-mode%d.prn", directory, mode);
    file = fopen(path, "wb");
    if (file == NULL || fwrite(s.bytes, 1, s.size, file) != s.size || fclose(file) != 0) {
      fprintf(stderr, "print_sample: cannot write %s\n", path);
      free(s.bytes);
      return 1;
    }
    if (!Summarise(&s, &pages, &bands, &skipped)) {
      fprintf(stderr, "print_sample: %s is not a well-formed command stream\n", path);
      free(s.bytes);
      return 1;
    }
    printf(
        "%s: mode %d, %ld page, %d planes, %d-line bands: %ld bands written, "
        "%ld blank bands skipped, %lu bytes\n",
        path, mode, pages, PLANES, mode == 1 ? 8 : 16, bands, skipped, (unsigned long)s.size);
    free(s.bytes);
  }
  return 0;
}
