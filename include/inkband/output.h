/*
 * inkband: raster output library of an ink-jet printer driver.
 *
 * The host renders each page into raster lines, one pixel buffer per colour
 * plane, and hands them over one line at a time. The library trims, packs and
 * compresses every plane line, gathers lines into bands and wraps each band in
 * the printer's raster commands. It never writes to a device: every call that
 * produces bytes hands back a list of buffers that the host sends in order and
 * then acknowledges with OutputComplete.
 *
 * One job:
 *
 *   OutputOpen(&h);
 *   OutputInitTwo(&h, &settings, modelCode);
 *   for each page:
 *     OutputInitPart(&h, &settings);
 *     for each line: OutputProduceTwo(&h, &line, &list); send list; OutputComplete(&h, 0);
 *     mode 0: OutputFlush(&h, &list);          send list; OutputComplete(&h, 0);
 *     mode 1: OutputFormFeed(&h, &result, 0);  send result->list; OutputComplete(&h, 0);
 *   mode 1 only: OutputFlush(&h, &list); send list; OutputComplete(&h, 0);
 *   OutputClose(&h);
 *
 * This header is plain C (C99 or later) and C++.
 */
#ifndef INKBAND_OUTPUT_H
#define INKBAND_OUTPUT_H

#include <stddef.h>
#include <stdint.h>

/* The library's version, the same as its package's. INKBAND_VERSION_NUMBER
 * grows with every release: 100 * (100 * major + minor) + patch. */
#define INKBAND_VERSION_MAJOR 0
#define INKBAND_VERSION_MINOR 1
#define INKBAND_VERSION_PATCH 0
#define INKBAND_VERSION_NUMBER \
  ((INKBAND_VERSION_MAJOR * 100 + INKBAND_VERSION_MINOR) * 100 + INKBAND_VERSION_PATCH)

/* Calling convention of the exported calls: __stdcall on 32-bit Windows, as
 * the original hosts expect; the platform default everywhere else. A host
 * that loads the library at run time declares its call pointers with it. */
#if defined(_WIN32) && !defined(_WIN64)
#define OUTPUT_CALL __stdcall
#else
#define OUTPUT_CALL
#endif

/* OUTPUT_EXPORT marks the ten exported calls. The library is built with
 * INKBAND_BUILDING_LIBRARY defined; hosts see the import form (a host that
 * links a static build on Windows defines INKBAND_STATIC). */
#if defined(_WIN32)
#if defined(INKBAND_BUILDING_LIBRARY)
#define OUTPUT_EXPORT __declspec(dllexport)
#elif defined(INKBAND_STATIC)
#define OUTPUT_EXPORT
#else
#define OUTPUT_EXPORT __declspec(dllimport)
#endif
#elif defined(__GNUC__) || defined(__clang__)
#define OUTPUT_EXPORT __attribute__((visibility("default")))
#else
#define OUTPUT_EXPORT
#endif

/* Layout checks of this header; the helpers are undefined at its end. */
#ifdef __cplusplus
#define INKBAND_PRIVATE_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
extern "C" {
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define INKBAND_PRIVATE_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#else
/* C99: a negative array size stops the compiler instead. */
#define INKBAND_PRIVATE_ASSERT_NAME2(line) inkband_private_layout_check_##line
#define INKBAND_PRIVATE_ASSERT_NAME(line) INKBAND_PRIVATE_ASSERT_NAME2(line)
#define INKBAND_PRIVATE_STATIC_ASSERT(cond, msg) \
  typedef char INKBAND_PRIVATE_ASSERT_NAME(__LINE__)[(cond) ? 1 : -1]
#endif

/* Status codes, the result of every call. A set top bit means refusal or
 * failure. Each call below lists the codes it can return. */
#define OUTPUT_OK 0x0000u               /* success */
#define OUTPUT_VERSION 0x0106u          /* OutputOpen: success, the interface version */
#define OUTPUT_OPEN_FAILED 0x8106u      /* OutputOpen: failure */
#define OUTPUT_REFUSED 0xff80u          /* general refusal or failure */
#define OUTPUT_NO_MEMORY 0xff94u        /* memory exhausted while writing commands */
#define OUTPUT_SEQUENCE_REFUSED 0xff00u /* call out of sequence (OutputProduce only) */

/* Whether a status is a refusal or failure: its top bit is set. */
#define OUTPUT_FAILED(status) (((status)&0x8000u) != 0)

/* The host keeps the context's address in a variable of its own and passes
 * the address of that variable to every call. */
typedef struct OutputContext* OutputHandle;

/* Records that cross to the host: little-endian, no padding, address fields
 * pointer-sized (4 bytes on 32-bit hosts). */
#pragma pack(push, 1)

/* One buffer to send: address and number of bytes.
 *
 * Lifetime of output: the buffers that a list describes, and the entries
 * array itself, stay valid until the host's next OutputComplete (or
 * OutputClose). After it the library reuses them: a host sends every listed
 * buffer, in order, before it acknowledges the list, and keeps no address
 * from it. The OutputList record and the OutputResult record themselves stay
 * at their addresses for the whole job. */
typedef struct OutputChunk {
  uint8_t* bytes;
  uint16_t length;
} OutputChunk;

/* The buffers of one call, to be sent in order. */
typedef struct OutputList {
  uint16_t count;
  OutputChunk* entries; /* not aligned */
} OutputList;

/* The job's output descriptor, handed out by OutputFormFeed. */
typedef struct OutputResult {
  OutputList* list;
  OutputChunk* chunk;
  void* listBlock;
  void* chunkBlock;
} OutputResult;

/* One plane of a raster line. Pixels from leftMargin up to, not including,
 * width - rightMargin are printed; data NULL means the plane is blank. */
typedef struct PlaneLine {
  const uint8_t* data;
  int16_t width;
  int16_t leftMargin;
  int16_t rightMargin;
} PlaneLine;

#define OUTPUT_MAX_PLANES 7

/* One raster line: its number on the page (top line 0) and one PlaneLine per
 * plane of the job; entries beyond the job's plane count are not read. */
typedef struct LineInput {
  int32_t lineNumber;
  PlaneLine planes[OUTPUT_MAX_PLANES];
} LineInput;

/* The 190-byte settings record. Only the named fields are interpreted, each a
 * signed 16-bit little-endian value; every other byte is carried unchanged. */
typedef struct OutputParams {
  int16_t hostField; /* 0: not interpreted; the library keeps the model code here */
  int16_t mediaCode; /* 2 */
  uint8_t reserved4[12];
  int16_t greyMode; /* 16: 1 selects grey printing */
  uint8_t reserved18[4];
  int16_t bandResolution; /* 22: 300 selects 8-line bands */
  uint8_t reserved24[2];
  int16_t sequenceMode; /* 26: 1 selects form-feed mode and 8-line bands */
  uint8_t reserved28[66];
  int16_t qualityCode; /* 94 */
  uint8_t reserved96[12];
  int16_t fourPlaneOverride; /* 108 */
  uint8_t reserved110[50];
  int16_t rCommandMode; /* 160: selects the page header's ESC ( r */
  uint8_t reserved162[28];
} OutputParams;

#pragma pack(pop)

#define OUTPUT_PARAMS_SIZE 190

INKBAND_PRIVATE_STATIC_ASSERT(sizeof(OutputParams) == OUTPUT_PARAMS_SIZE,
                              "OutputParams is 190 bytes");
INKBAND_PRIVATE_STATIC_ASSERT(offsetof(OutputParams, mediaCode) == 2, "mediaCode at 2");
INKBAND_PRIVATE_STATIC_ASSERT(offsetof(OutputParams, greyMode) == 16, "greyMode at 16");
INKBAND_PRIVATE_STATIC_ASSERT(offsetof(OutputParams, bandResolution) == 22, "bandResolution at 22");
INKBAND_PRIVATE_STATIC_ASSERT(offsetof(OutputParams, sequenceMode) == 26, "sequenceMode at 26");
INKBAND_PRIVATE_STATIC_ASSERT(offsetof(OutputParams, qualityCode) == 94, "qualityCode at 94");
INKBAND_PRIVATE_STATIC_ASSERT(offsetof(OutputParams, fourPlaneOverride) == 108,
                              "fourPlaneOverride at 108");
INKBAND_PRIVATE_STATIC_ASSERT(offsetof(OutputParams, rCommandMode) == 160, "rCommandMode at 160");

#define INKBAND_PRIVATE_ADDR_SIZE sizeof(void*)
INKBAND_PRIVATE_STATIC_ASSERT(sizeof(OutputChunk) == INKBAND_PRIVATE_ADDR_SIZE + 2,
                              "OutputChunk: address, length");
INKBAND_PRIVATE_STATIC_ASSERT(offsetof(OutputChunk, length) == INKBAND_PRIVATE_ADDR_SIZE,
                              "OutputChunk.length");
INKBAND_PRIVATE_STATIC_ASSERT(sizeof(OutputList) == 2 + INKBAND_PRIVATE_ADDR_SIZE,
                              "OutputList: count, entries");
INKBAND_PRIVATE_STATIC_ASSERT(offsetof(OutputList, entries) == 2,
                              "OutputList.entries unaligned at 2");
INKBAND_PRIVATE_STATIC_ASSERT(sizeof(OutputResult) == 4 * INKBAND_PRIVATE_ADDR_SIZE,
                              "OutputResult: four addresses");
INKBAND_PRIVATE_STATIC_ASSERT(sizeof(PlaneLine) == INKBAND_PRIVATE_ADDR_SIZE + 6,
                              "PlaneLine: data, 3 x 16 bit");
INKBAND_PRIVATE_STATIC_ASSERT(offsetof(PlaneLine, width) == INKBAND_PRIVATE_ADDR_SIZE,
                              "PlaneLine.width");
INKBAND_PRIVATE_STATIC_ASSERT(offsetof(LineInput, planes) == 4, "LineInput.planes at 4");
INKBAND_PRIVATE_STATIC_ASSERT(sizeof(LineInput) ==
                                  4 + OUTPUT_MAX_PLANES * (INKBAND_PRIVATE_ADDR_SIZE + 6),
                              "LineInput: line number, seven plane lines");
#if defined(UINTPTR_MAX) && UINTPTR_MAX == 0xffffffffu
INKBAND_PRIVATE_STATIC_ASSERT(sizeof(OutputChunk) == 6 && sizeof(OutputList) == 6,
                              "32-bit host records");
INKBAND_PRIVATE_STATIC_ASSERT(sizeof(OutputResult) == 16 && sizeof(LineInput) == 74,
                              "32-bit host records");
#elif defined(UINTPTR_MAX) && UINTPTR_MAX == 0xffffffffffffffffu
INKBAND_PRIVATE_STATIC_ASSERT(sizeof(OutputChunk) == 10 && sizeof(OutputList) == 10,
                              "64-bit records");
INKBAND_PRIVATE_STATIC_ASSERT(sizeof(OutputResult) == 32 && sizeof(LineInput) == 102,
                              "64-bit records");
#endif

/* The ten calls.
 *
 * Every argument is one slot; the first is always the address of the host's
 * OutputHandle variable. Slots without a name (a, b, c) are never read. A
 * call made out of order is refused before it touches anything: it returns
 * its refusal code and changes nothing, no variable of the host included.
 * Calls on one job must not overlap; separate jobs are independent.
 *
 * After OUTPUT_NO_MEMORY from OutputProduceTwo the call sequence has not
 * moved on: the host either sends the same line again, which gives the
 * stream of a run without the failure, or goes on with the next line or the
 * page's end. OutputFlush and OutputFormFeed move the sequence on even when
 * they answer OUTPUT_NO_MEMORY; OutputComplete follows them as always. */

/* Job set-up and tear-down. */

/* Creates a job and stores its handle in *handle (set to NULL first).
 *   handle  address of the host's OutputHandle variable
 * Returns OUTPUT_VERSION on success; OUTPUT_OPEN_FAILED when handle is NULL
 * (nothing written) or memory is exhausted (*handle is then NULL and nothing
 * is kept). */
OUTPUT_EXPORT uint16_t OUTPUT_CALL OutputOpen(OutputHandle* handle);

/* Sets the job up, once, right after OutputOpen: chooses the call-sequence
 * mode (sequenceMode 1: pages end with OutputFormFeed and OutputFlush ends the
 * job; otherwise pages end with OutputFlush), the band height and the planes
 * of the job from the plane table, and allocates the job's stores.
 *   settings   address of a 190-byte OutputParams, read whole and copied;
 *              only its named fields are interpreted
 *   modelCode  the printer model, 410 to 413, in the low 16 bits of the slot
 * Returns OUTPUT_OK, or OUTPUT_REFUSED when there is no job, settings is
 * NULL, the job is already set up, the model code is out of range, the plane
 * table has no planes for the media, grey mode and quality, or memory is
 * exhausted. A refused call leaves the sequence where it was, with one
 * exception: a record with sequenceMode 1 switches the job to form-feed mode
 * before the model code is checked, and after such a failure only OutputClose
 * is useful. Otherwise the host may call OutputInitTwo again. */
OUTPUT_EXPORT uint16_t OUTPUT_CALL OutputInitTwo(OutputHandle* handle, const void* settings,
                                                 int32_t modelCode);

/* The set-up call of an older interface: reads neither slot, changes nothing
 * and always returns OUTPUT_REFUSED. Hosts use OutputInitTwo. */
OUTPUT_EXPORT uint16_t OUTPUT_CALL OutputInit(uintptr_t a, uintptr_t b);

/* Ends the job in any state and releases everything it holds, listed
 * buffers included; *handle becomes NULL.
 * Returns OUTPUT_OK, also when handle or *handle is NULL (nothing done). */
OUTPUT_EXPORT uint16_t OUTPUT_CALL OutputClose(OutputHandle* handle);

/* Pages and lines. */

/* Starts a page, after set-up or after the previous page's end was
 * acknowledged.
 *   settings  address of a 190-byte OutputParams for the page, copied; of it
 *             only rCommandMode is used (the page header's ESC ( r; 10 gives
 *             none). Planes, band height and mode stay as set up.
 * Returns OUTPUT_OK, or OUTPUT_REFUSED when there is no job, settings is NULL
 * or the call is out of sequence. */
OUTPUT_EXPORT uint16_t OUTPUT_CALL OutputInitPart(OutputHandle* handle, const void* settings);

/* A producing step that hands over nothing and hands back no list; like any
 * producing call it is acknowledged with OutputComplete.
 * Returns OUTPUT_OK, OUTPUT_REFUSED when there is no job, or
 * OUTPUT_SEQUENCE_REFUSED when the call is out of sequence. */
OUTPUT_EXPORT uint16_t OUTPUT_CALL OutputProduce(OutputHandle* handle, uintptr_t a, uintptr_t b);

/* Hands over one raster line of the open page, every plane at once, and
 * hands back the commands it produced (often none: a band is written when it
 * is complete).
 *   line     address of a LineInput: the line's number on the page and one
 *            PlaneLine per plane of the job, in the job's bits per pixel (1,
 *            2 or 4; the first pixel in the most significant bits). Read only
 *            during the call.
 *   listOut  address of a variable that receives the address of the job's
 *            OutputList on success
 * Returns OUTPUT_OK; OUTPUT_REFUSED when there is no job, line or listOut is
 * NULL, the call is out of sequence (one producing call per OutputComplete)
 * or the line would make a band's data for a plane longer than 65535 bytes;
 * OUTPUT_NO_MEMORY when a command buffer could not be allocated. On any
 * failure *listOut is not written, nothing of the line is stored and the
 * sequence does not move on; bands that the call completed before running
 * out of memory reach the host with the next list. */
OUTPUT_EXPORT uint16_t OUTPUT_CALL OutputProduceTwo(OutputHandle* handle, const LineInput* line,
                                                    OutputList** listOut);

/* Acknowledges the list (or descriptor) of the previous producing or
 * page-ending call: the host has sent every buffer, which the library may
 * now reuse.
 * Returns OUTPUT_OK, or OUTPUT_REFUSED when there is no job or no output
 * awaits acknowledgement (after a failed OutputProduceTwo, for example). */
OUTPUT_EXPORT uint16_t OUTPUT_CALL OutputComplete(OutputHandle* handle, uintptr_t a);

/* Ends the page (form-feed mode: ends the job, after the last page's
 * OutputFormFeed was acknowledged) and hands back the commands of its last,
 * partly filled band.
 *   listOut  address of a variable that receives the address of the job's
 *            OutputList
 * Returns OUTPUT_OK; OUTPUT_REFUSED when there is no job, listOut is NULL or
 * the call is out of sequence (*listOut not written, nothing changed);
 * OUTPUT_NO_MEMORY when the last band could not be written: *listOut is
 * still written, the list is empty and the sequence moves on. */
OUTPUT_EXPORT uint16_t OUTPUT_CALL OutputFlush(OutputHandle* handle, OutputList** listOut);

/* Form-feed mode only: ends the page like OutputFlush, but hands back the
 * job's OutputResult, whose list field leads to the OutputList.
 *   resultOut  address of a variable that receives the OutputResult's address
 * Returns OUTPUT_OK; OUTPUT_REFUSED when there is no job, resultOut is NULL,
 * the job is not in form-feed mode or the call is out of sequence
 * (*resultOut not written, nothing changed); OUTPUT_NO_MEMORY as for
 * OutputFlush: *resultOut written, the list empty, the sequence moved on. */
OUTPUT_EXPORT uint16_t OUTPUT_CALL OutputFormFeed(OutputHandle* handle, OutputResult** resultOut,
                                                  uintptr_t c);

#ifdef __cplusplus
}
#endif

#undef INKBAND_PRIVATE_STATIC_ASSERT
#undef INKBAND_PRIVATE_ASSERT_NAME
#undef INKBAND_PRIVATE_ASSERT_NAME2
#undef INKBAND_PRIVATE_ADDR_SIZE

#endif /* INKBAND_OUTPUT_H */
