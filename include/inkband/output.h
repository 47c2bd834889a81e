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

/* Calling convention of the exported calls: __stdcall on 32-bit Windows, as
 * the original hosts expect; the platform default everywhere else. */
#if defined(_WIN32) && !defined(_WIN64)
#define OUTPUT_CALL __stdcall
#else
#define OUTPUT_CALL
#endif

/* OUTPUT_EXPORT marks the ten exported calls. The library is built with
 * INKBAND_BUILDING_LIBRARY defined; hosts see the import form. */
#if defined(_WIN32)
#if defined(INKBAND_BUILDING_LIBRARY)
#define OUTPUT_EXPORT __declspec(dllexport)
#elif defined(INKBAND_STATIC)
#define OUTPUT_EXPORT
#else
#define OUTPUT_EXPORT __declspec(dllimport)
#endif
#else
#define OUTPUT_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
#define OUTPUT_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
extern "C" {
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define OUTPUT_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#else
/* C99: a negative array size stops the compiler instead. */
#define OUTPUT_ASSERT_NAME2(line) output_layout_check_##line
#define OUTPUT_ASSERT_NAME(line) OUTPUT_ASSERT_NAME2(line)
#define OUTPUT_STATIC_ASSERT(cond, msg) typedef char OUTPUT_ASSERT_NAME(__LINE__)[(cond) ? 1 : -1]
#endif

/* Status codes. A set top bit means refusal or failure. */
#define OUTPUT_OK 0x0000u                /* success */
#define OUTPUT_VERSION 0x0106u           /* OutputOpen: success, the interface version */
#define OUTPUT_OPEN_FAILED 0x8106u       /* OutputOpen: failure */
#define OUTPUT_REFUSED 0xff80u           /* general refusal or failure */
#define OUTPUT_NO_MEMORY 0xff94u         /* memory exhausted while writing commands */
#define OUTPUT_SEQUENCE_REFUSED 0xff00u  /* call out of sequence (OutputProduce only) */

/* The host keeps the context's address in a variable of its own and passes
 * the address of that variable to every call. */
typedef struct OutputContext* OutputHandle;

/* Records that cross to the host: little-endian, no padding, address fields
 * pointer-sized (4 bytes on 32-bit hosts). */
#pragma pack(push, 1)

/* One buffer to send: address and number of bytes. */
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

OUTPUT_STATIC_ASSERT(sizeof(OutputParams) == OUTPUT_PARAMS_SIZE, "OutputParams is 190 bytes");
OUTPUT_STATIC_ASSERT(offsetof(OutputParams, mediaCode) == 2, "mediaCode at 2");
OUTPUT_STATIC_ASSERT(offsetof(OutputParams, greyMode) == 16, "greyMode at 16");
OUTPUT_STATIC_ASSERT(offsetof(OutputParams, bandResolution) == 22, "bandResolution at 22");
OUTPUT_STATIC_ASSERT(offsetof(OutputParams, sequenceMode) == 26, "sequenceMode at 26");
OUTPUT_STATIC_ASSERT(offsetof(OutputParams, qualityCode) == 94, "qualityCode at 94");
OUTPUT_STATIC_ASSERT(offsetof(OutputParams, fourPlaneOverride) == 108, "fourPlaneOverride at 108");
OUTPUT_STATIC_ASSERT(offsetof(OutputParams, rCommandMode) == 160, "rCommandMode at 160");

#define OUTPUT_ADDR_SIZE sizeof(void*)
OUTPUT_STATIC_ASSERT(sizeof(OutputChunk) == OUTPUT_ADDR_SIZE + 2, "OutputChunk: address, length");
OUTPUT_STATIC_ASSERT(offsetof(OutputChunk, length) == OUTPUT_ADDR_SIZE, "OutputChunk.length");
OUTPUT_STATIC_ASSERT(sizeof(OutputList) == 2 + OUTPUT_ADDR_SIZE, "OutputList: count, entries");
OUTPUT_STATIC_ASSERT(offsetof(OutputList, entries) == 2, "OutputList.entries unaligned at 2");
OUTPUT_STATIC_ASSERT(sizeof(OutputResult) == 4 * OUTPUT_ADDR_SIZE, "OutputResult: four addresses");
OUTPUT_STATIC_ASSERT(sizeof(PlaneLine) == OUTPUT_ADDR_SIZE + 6, "PlaneLine: data, 3 x 16 bit");
OUTPUT_STATIC_ASSERT(offsetof(PlaneLine, width) == OUTPUT_ADDR_SIZE, "PlaneLine.width");
OUTPUT_STATIC_ASSERT(offsetof(LineInput, planes) == 4, "LineInput.planes at 4");
OUTPUT_STATIC_ASSERT(sizeof(LineInput) == 4 + OUTPUT_MAX_PLANES * (OUTPUT_ADDR_SIZE + 6),
                     "LineInput: line number, seven plane lines");
#if UINTPTR_MAX == 0xffffffffu
OUTPUT_STATIC_ASSERT(sizeof(OutputChunk) == 6 && sizeof(OutputList) == 6, "32-bit host records");
OUTPUT_STATIC_ASSERT(sizeof(OutputResult) == 16 && sizeof(LineInput) == 74, "32-bit host records");
#elif UINTPTR_MAX == 0xffffffffffffffffu
OUTPUT_STATIC_ASSERT(sizeof(OutputChunk) == 10 && sizeof(OutputList) == 10, "64-bit records");
OUTPUT_STATIC_ASSERT(sizeof(OutputResult) == 32 && sizeof(LineInput) == 102, "64-bit records");
#endif

/* Job set-up and tear-down. */
OUTPUT_EXPORT uint16_t OUTPUT_CALL OutputOpen(OutputHandle* handle);
OUTPUT_EXPORT uint16_t OUTPUT_CALL OutputInitTwo(OutputHandle* handle, const void* settings,
                                                 int32_t modelCode);
OUTPUT_EXPORT uint16_t OUTPUT_CALL OutputInit(uintptr_t a, uintptr_t b);
OUTPUT_EXPORT uint16_t OUTPUT_CALL OutputClose(OutputHandle* handle);

/* Pages and lines. */
OUTPUT_EXPORT uint16_t OUTPUT_CALL OutputInitPart(OutputHandle* handle, const void* settings);
OUTPUT_EXPORT uint16_t OUTPUT_CALL OutputProduce(OutputHandle* handle, uintptr_t a, uintptr_t b);
OUTPUT_EXPORT uint16_t OUTPUT_CALL OutputProduceTwo(OutputHandle* handle, const LineInput* line,
                                                    OutputList** listOut);
OUTPUT_EXPORT uint16_t OUTPUT_CALL OutputComplete(OutputHandle* handle, uintptr_t a);
OUTPUT_EXPORT uint16_t OUTPUT_CALL OutputFlush(OutputHandle* handle, OutputList** listOut);
OUTPUT_EXPORT uint16_t OUTPUT_CALL OutputFormFeed(OutputHandle* handle, OutputResult** resultOut,
                                                  uintptr_t c);

#ifdef __cplusplus
}
#endif

#endif /* INKBAND_OUTPUT_H */
