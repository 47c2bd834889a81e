/* Sample print jobs: three settings that between them give every plane kind
 * (six-level packed, five-level packed, unpacked at 4 bits and at 1 bit),
 * two pages each, in both call-sequence modes. A page has blank bands at its
 * top and between inked bands, planes that are blank on a line (no data, or
 * data that is all zero), odd margins on every plane, runs and literals for
 * PackBits, and ends inside a band, so that the page end writes a partly
 * filled band. */
#include "sample_job.h"

#include <stdio.h>
#include <string.h>

const char* const kSampleCallNames[SAMPLE_CALL_COUNT] = {
    "OutputOpen",    "OutputInitTwo",    "OutputInit",     "OutputClose", "OutputInitPart",
    "OutputProduce", "OutputProduceTwo", "OutputComplete", "OutputFlush", "OutputFormFeed"};

enum { kWidth = 720, kPageLines = 100, kPages = 2, kMaxLineBytes = kWidth / 2 };

typedef struct SampleJob {
  const char* name;
  int16_t model;
  int16_t mediaCode;
  int16_t greyMode;
  int16_t qualityCode;
  int planes;
  int bitsPerPixel;
  int levels[OUTPUT_MAX_PLANES]; /* a pixel of plane p takes 0 to levels[p] - 1 */
} SampleJob;

/* What the plane configuration gives for these settings. */
static const SampleJob kJobs[] = {
    /* SSSNSS: six-level packed planes and one unpacked 9-level plane. */
    {"six-level", 410, 0, 0, 0, 6, 4, {6, 6, 6, 9, 6, 6}},
    /* FFFFFF: five-level packed planes. */
    {"five-level", 410, 29, 0, 15, 6, 4, {5, 5, 5, 5, 5, 5}},
    /* B: one unpacked plane of 1 bit. */
    {"grey", 410, 7, 1, 15, 1, 1, {2}},
};

static void PutField(uint8_t* settings, int offset, int16_t value) {
  settings[offset] = (uint8_t)((uint16_t)value & 0xff);
  settings[offset + 1] = (uint8_t)((uint16_t)value >> 8);
}

/* The pixel of plane p at column x on line n of page `page`, or 0 for no
 * ink. Bands are 16 or 8 lines; the blank stretches are long enough to be
 * whole blank bands in both. */
static int Pixel(const SampleJob* job, int page, int p, int n, int x) {
  const int top = n - 8 * page; /* the second page starts lower */
  const int levels = job->levels[p];
  if (top < 32) return 0;
  if (top < 48) return (x / 24 + p) % 3 == 0 ? levels - 1 : 0;         /* solid runs */
  if (top < 64) return p == 0 && top == 50 ? 1 + x % (levels - 1) : 0; /* one plane, one line */
  if (top < 80) return 0;
  /* a ramp with literal stretches */
  return (x / 8 + top + p) % levels;
}

/* Packs plane p of line n at the job's bits per pixel, first pixel in the
 * high bits. Returns 1 when the line has ink. */
static int PackLine(const SampleJob* job, int page, int p, int n, uint8_t* out) {
  const int bits = job->bitsPerPixel;
  const int perByte = 8 / bits;
  int inked = 0;
  memset(out, 0, kWidth / perByte);
  for (int x = 0; x < kWidth; ++x) {
    const int v = Pixel(job, page, p, n, x);
    if (v != 0) inked = 1;
    const int shift = 8 - bits * (x % perByte + 1);
    out[x / perByte] |= (uint8_t)(v << shift);
  }
  return inked;
}

/* Writes the buffers of a list in order; returns the number of bytes. */
static long WriteList(const OutputList* list, FILE* out) {
  long bytes = 0;
  for (uint16_t i = 0; i < list->count; ++i) {
    const OutputChunk* chunk = &list->entries[i];
    if (fwrite(chunk->bytes, 1, chunk->length, out) != chunk->length) return -1;
    bytes += chunk->length;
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
  for (int page = 0; page < kPages; ++page) {
    /* The second page's header asks for the other ESC ( r form. */
    PutField(settings, 160, (int16_t)(page == 0 ? 0 : 2));
    CHECK(calls->initPart(&handle, settings), OUTPUT_OK);
    /* A producing step that hands over nothing still needs its acknowledgement. */
    CHECK(calls->produce(&handle, 0, 0), OUTPUT_OK);
    CHECK(calls->complete(&handle, 0), OUTPUT_OK);
    for (int n = 0; n < kPageLines; ++n) {
      LineInput line;
      memset(&line, 0, sizeof line);
      line.lineNumber = n;
      for (int p = 0; p < job->planes; ++p) {
        const int inked = PackLine(job, page, p, n, pixels[p]);
        /* Blank planes alternate between no data and all-zero data. */
        if (!inked && (n + p) % 2 == 0) continue;
        line.planes[p].data = pixels[p];
        line.planes[p].width = kWidth;
        line.planes[p].leftMargin = (int16_t)(3 + 5 * p);
        line.planes[p].rightMargin = (int16_t)(7 + 3 * p);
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
      list = result->list;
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
      printf("%s: %d pages, %d planes, %ld bytes\n", path, kPages, kJobs[j].planes, bytes);
    }
  }
  return failures == 0 ? 0 : 1;
}
