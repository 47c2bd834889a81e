/* Sample print jobs. The first is the page of examples/print_sample.c (seven
 * planes, one page); the other three are settings that between them give
 * every plane kind (six-level packed, five-level packed, unpacked at 4 bits
 * and at 1 bit), two pages each, with blank bands at the top and between
 * inked bands, planes that are blank on a line (no data, or data that is all
 * zero), odd margins on every plane, runs and literals for PackBits, every
 * ESC ( r form, and a last band that the page end writes. Every job is
 * printed in both call-sequence modes. */
#include "sample_job.h"

#include <stdio.h>
#include <string.h>

const char* const kSampleCallNames[SAMPLE_CALL_COUNT] = {
    "OutputOpen",    "OutputInitTwo",    "OutputInit",     "OutputClose", "OutputInitPart",
    "OutputProduce", "OutputProduceTwo", "OutputComplete", "OutputFlush", "OutputFormFeed"};

enum { kMaxWidth = 960, kMaxLineBytes = kMaxWidth / 2 };

typedef struct SampleJob SampleJob;

/* The level of plane p at pixel x of line y on page `page`; 0 is no ink. */
typedef int (*PixelRule)(const SampleJob* job, int page, int p, int x, int y);

struct SampleJob {
  const char* name;
  int16_t model;
  int16_t mediaCode;
  int16_t greyMode;
  int16_t qualityCode;
  int planes;
  int bitsPerPixel;
  int levels[OUTPUT_MAX_PLANES]; /* a pixel of plane p takes 0 to levels[p] - 1 */
  int width;
  int lines;
  int pages;
  int16_t rCommandMode[2]; /* per page, the second one for every later page */
  int16_t leftMargin[OUTPUT_MAX_PLANES];
  int16_t rightMargin[OUTPUT_MAX_PLANES];
  int blankPlanesWithoutData; /* a blank plane line is handed over as data NULL */
  PixelRule pixel;
};

/* Blank bands at the top and between inked bands (whole bands in 16- and
 * 8-line bands), solid runs, a line with ink in one plane only, and a ramp
 * with literal stretches; the second page starts lower. */
static int Bands(const SampleJob* job, int page, int p, int x, int y) {
  const int top = y - 8 * page;
  const int levels = job->levels[p];
  if (top < 32) return 0;
  if (top < 48) return (x / 24 + p) % 3 == 0 ? levels - 1 : 0;
  if (top < 64) return p == 0 && top == 50 ? 1 + x % (levels - 1) : 0;
  if (top < 80) return 0;
  return (x / 8 + top + p) % levels;
}

/* The page of examples/print_sample.c, pixel for pixel, so that its streams
 * can be compared with that program's: a ring, a wedge and bars in each
 * plane, shifted so that they overlap, blank bands at the top, in the middle
 * and at the bottom, and bars that reach into both margins. */
static int Shapes(const SampleJob* job, int page, int p, int x, int y) {
  const int max = job->levels[p] - 1;
  const int cx = 240 + 70 * p, cy = 70;
  const long dx = x - cx, dy = y - cy;
  const long r2 = dx * dx + dy * dy;
  (void)page;
  if (y < 32 || (y >= 120 && y < 150) || y >= 210) return 0;
  if (r2 > 40L * 40 && r2 < 56L * 56) return 1 + (int)((x / 8) % max);
  if (y >= 150 && x >= 60 * p && x < 60 * p + 200 && (x - 60 * p) > 2 * (y - 150)) {
    return 1 + ((x - 60 * p) * max) / 200 % max;
  }
  if (y >= 36 && y < 44) return 1 + (p + x / 64) % max;
  return 0;
}

#define ODD_LEFT \
  { 3, 8, 13, 18, 23, 28, 33 }
#define ODD_RIGHT \
  { 7, 10, 13, 16, 19, 22, 25 }
#define EVEN_32 \
  { 32, 32, 32, 32, 32, 32, 32 }

static const SampleJob kJobs[] = {
    /* The page of examples/print_sample.c: seven planes, 0-3 and 6 six-level
     * packed, 4 and 5 sixteen-level unpacked. */
    {.name = "sample",
     .model = 410,
     .mediaCode = 26,
     .greyMode = 0,
     .qualityCode = 0,
     .planes = 7,
     .bitsPerPixel = 4,
     .levels = {6, 6, 6, 6, 16, 16, 6},
     .width = 960,
     .lines = 240,
     .pages = 1,
     .rCommandMode = {1, 1},
     .leftMargin = EVEN_32,
     .rightMargin = EVEN_32,
     .blankPlanesWithoutData = 0,
     .pixel = Shapes},
    /* SSSNSS: six-level packed planes and one unpacked 9-level plane. */
    {.name = "six-level",
     .model = 410,
     .mediaCode = 0,
     .greyMode = 0,
     .qualityCode = 0,
     .planes = 6,
     .bitsPerPixel = 4,
     .levels = {6, 6, 6, 9, 6, 6},
     .width = 720,
     .lines = 100,
     .pages = 2,
     .rCommandMode = {0, 2},
     .leftMargin = ODD_LEFT,
     .rightMargin = ODD_RIGHT,
     .blankPlanesWithoutData = 1,
     .pixel = Bands},
    /* FFFFFF: five-level packed planes. */
    {.name = "five-level",
     .model = 410,
     .mediaCode = 29,
     .greyMode = 0,
     .qualityCode = 15,
     .planes = 6,
     .bitsPerPixel = 4,
     .levels = {5, 5, 5, 5, 5, 5},
     .width = 720,
     .lines = 100,
     .pages = 2,
     .rCommandMode = {10, 3},
     .leftMargin = ODD_LEFT,
     .rightMargin = ODD_RIGHT,
     .blankPlanesWithoutData = 1,
     .pixel = Bands},
    /* B: one unpacked plane of 1 bit. */
    {.name = "grey",
     .model = 410,
     .mediaCode = 7,
     .greyMode = 1,
     .qualityCode = 15,
     .planes = 1,
     .bitsPerPixel = 1,
     .levels = {2},
     .width = 720,
     .lines = 100,
     .pages = 2,
     .rCommandMode = {2, 0},
     .leftMargin = ODD_LEFT,
     .rightMargin = ODD_RIGHT,
     .blankPlanesWithoutData = 1,
     .pixel = Bands},
};

/* The records' fields are little-endian on every machine, addresses too: a
 * big-endian host stores and reads them byte-reversed. Reverse turns the
 * `width` low bytes of a value from the machine's order into the record's
 * and back; nothing on a little-endian machine. */
static uintmax_t Reverse(uintmax_t value, size_t width) {
  const uint16_t one = 1;
  uint8_t first;
  memcpy(&first, &one, 1);
  if (first == 1) return value;
  uintmax_t reversed = 0;
  for (size_t i = 0; i < width; ++i) {
    reversed = (reversed << 8) | (value & 0xff);
    value >>= 8;
  }
  return reversed;
}
static int16_t Le16(int16_t value) { return (int16_t)Reverse((uint16_t)value, 2); }
static uint16_t LeCount(uint16_t value) { return (uint16_t)Reverse(value, 2); }
static int32_t Le32(int32_t value) { return (int32_t)Reverse((uint32_t)value, 4); }
static uintptr_t LeAddress(uintptr_t address) {
  return (uintptr_t)Reverse(address, sizeof address);
}

static void PutField(uint8_t* settings, int offset, int16_t value) {
  settings[offset] = (uint8_t)((uint16_t)value & 0xff);
  settings[offset + 1] = (uint8_t)((uint16_t)value >> 8);
}

/* Packs plane p of line y at the job's bits per pixel, first pixel in the
 * high bits. Returns 1 when the line has ink. */
static int PackLine(const SampleJob* job, int page, int p, int y, uint8_t* out) {
  const int bits = job->bitsPerPixel;
  const int perByte = 8 / bits;
  int inked = 0;
  memset(out, 0, (size_t)(job->width / perByte));
  for (int x = 0; x < job->width; ++x) {
    const int v = job->pixel(job, page, p, x, y);
    if (v != 0) inked = 1;
    const int shift = 8 - bits * (x % perByte + 1);
    out[x / perByte] |= (uint8_t)(v << shift);
  }
  return inked;
}

/* Writes the buffers of a list in order; returns the number of bytes. */
static long WriteList(const OutputList* list, FILE* out) {
  long bytes = 0;
  const OutputChunk* entries = (const OutputChunk*)LeAddress((uintptr_t)list->entries);
  for (uint16_t i = 0; i < LeCount(list->count); ++i) {
    const uint8_t* from = (const uint8_t*)LeAddress((uintptr_t)entries[i].bytes);
    const uint16_t length = LeCount(entries[i].length);
    if (fwrite(from, 1, length, out) != length) return -1;
    bytes += length;
  }
  return bytes;
}

static int Failed(const char* job, int mode, const char* call, uint16_t status) {
  fprintf(stderr, "%s, mode %d: %s answered 0x%04x\n", job, mode, call, (unsigned)status);
  return 1;
}

#define CHECK(call, expected)                           \
  do {                                                  \
    const uint16_t status_ = (call);                    \
    if (status_ != (expected)) {                        \
      failed = Failed(job->name, mode, #call, status_); \
      goto done;                                        \
    }                                                   \
  } while (0)

static int PrintJob(const SampleCalls* calls, const SampleJob* job, int mode, FILE* out,
                    long* bytes) {
  uint8_t settings[OUTPUT_PARAMS_SIZE];
  static uint8_t pixels[OUTPUT_MAX_PLANES][kMaxLineBytes];
  OutputHandle handle = NULL;
  OutputList* list = NULL;
  OutputResult* result = NULL;
  int failed = 0;
  long written = 0;

  memset(settings, 0, sizeof settings);
  PutField(settings, 2, job->mediaCode);
  PutField(settings, 16, job->greyMode);
  PutField(settings, 26, (int16_t)mode);
  PutField(settings, 94, job->qualityCode);

  CHECK(calls->open(&handle), OUTPUT_VERSION);
  CHECK(calls->init(0, 0), OUTPUT_REFUSED);
  CHECK(calls->initTwo(&handle, settings, job->model), OUTPUT_OK);
  for (int page = 0; page < job->pages; ++page) {
    PutField(settings, 160, job->rCommandMode[page == 0 ? 0 : 1]);
    CHECK(calls->initPart(&handle, settings), OUTPUT_OK);
    /* A producing step that hands over nothing still needs its acknowledgement. */
    CHECK(calls->produce(&handle, 0, 0), OUTPUT_OK);
    CHECK(calls->complete(&handle, 0), OUTPUT_OK);
    for (int y = 0; y < job->lines; ++y) {
      LineInput line;
      memset(&line, 0, sizeof line);
      line.lineNumber = Le32(y);
      for (int p = 0; p < job->planes; ++p) {
        const int inked = PackLine(job, page, p, y, pixels[p]);
        /* Blank planes alternate between no data and all-zero data. */
        if (!inked && job->blankPlanesWithoutData && (y + p) % 2 == 0) continue;
        line.planes[p].data = (const uint8_t*)LeAddress((uintptr_t)pixels[p]);
        line.planes[p].width = Le16((int16_t)job->width);
        line.planes[p].leftMargin = Le16(job->leftMargin[p]);
        line.planes[p].rightMargin = Le16(job->rightMargin[p]);
      }
      CHECK(calls->produceTwo(&handle, &line, &list), OUTPUT_OK);
      const long n_bytes = WriteList(list, out);
      if (n_bytes < 0) goto write_error;
      written += n_bytes;
      CHECK(calls->complete(&handle, 0), OUTPUT_OK);
    }
    if (mode == 0) {
      CHECK(calls->flush(&handle, &list), OUTPUT_OK);
    } else {
      CHECK(calls->formFeed(&handle, &result, 0), OUTPUT_OK);
      list = (OutputList*)LeAddress((uintptr_t)result->list);
    }
    const long end_bytes = WriteList(list, out);
    if (end_bytes < 0) goto write_error;
    written += end_bytes;
    CHECK(calls->complete(&handle, 0), OUTPUT_OK);
  }
  if (mode == 1) {
    CHECK(calls->flush(&handle, &list), OUTPUT_OK);
    const long end_bytes = WriteList(list, out);
    if (end_bytes < 0) goto write_error;
    written += end_bytes;
    CHECK(calls->complete(&handle, 0), OUTPUT_OK);
  }
  goto done;

write_error:
  fprintf(stderr, "%s, mode %d: cannot write the stream\n", job->name, mode);
  failed = 1;
done:
  if (handle != NULL) {
    const uint16_t closed = calls->close(&handle);
    if (closed != OUTPUT_OK || handle != NULL)
      failed = Failed(job->name, mode, "OutputClose", closed);
  }
  *bytes = written;
  return failed;
}

int SampleRunAll(const SampleCalls* calls, const char* outDir) {
  int failures = 0;
  for (size_t j = 0; j < sizeof kJobs / sizeof kJobs[0]; ++j) {
    for (int mode = 0; mode <= 1; ++mode) {
      char path[1024];
      snprintf(path, sizeof path, "%s/%s-mode%d.prn", outDir, kJobs[j].name, mode);
      FILE* out = fopen(path, "wb");
      if (out == NULL) {
        fprintf(stderr, "cannot create %s\n", path);
        return 1;
      }
      long bytes = 0;
      const int failed = PrintJob(calls, &kJobs[j], mode, out, &bytes);
      if (fclose(out) != 0 || failed) {
        fprintf(stderr, "%s: not written completely\n", path);
        remove(path);
        ++failures;
        continue;
      }
      printf("%s: %d page(s), %d plane(s), %ld bytes\n", path, kJobs[j].pages, kJobs[j].planes,
             bytes);
    }
  }
  return failures == 0 ? 0 : 1;
}
