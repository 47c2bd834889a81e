// The printer's raster commands, composed byte by byte in the command chain.
// Every command is ESC ( letter, a 16-bit little-endian body length and the
// body:
//
//   ESC ( I  1B 28 49 01 00 01          start of page
//   ESC ( J  1B 28 4A 01 00 h           band height in lines
//   ESC ( r  1B 28 72 02 00 62 n        n from the page's rCommandMode
//   ESC ( L  1B 28 4C c 00 letters      colour list, one letter per plane
//   ESC ( e  1B 28 65 02 00 hi lo       blank bands to skip, count big-endian
//   ESC ( F  1B 28 46 ll hh body        one plane's lines of one band
//
// Writers that take the current link apply their room margin, may start new
// links, and return the link they ended in, or null when a new buffer could
// not be allocated (the bytes written so far stay; callers truncate).
#pragma once

#include <cstdint>

#include "job/output_context.h"

namespace inkband {

inline constexpr uint8_t kEsc = 0x1b;
inline constexpr uint8_t kLineEnd = 0x80;   // ends every line of an ESC ( F body
inline constexpr int16_t kNoRCommand = 10;  // rCommandMode that omits ESC ( r
inline constexpr int32_t kMaxSkipCount = 32767;

inline constexpr int32_t kPageHeaderSize = 12;
inline constexpr int32_t kRCommandSize = 7;
inline constexpr int32_t kSkipCommandSize = 7;

// Room margins: a new link is started when bytes used + margin > 32767.
inline constexpr int32_t kColourListMargin = 11;
inline constexpr int32_t kRasterSkipMargin = 14;
inline constexpr int32_t kBandDataMargin = 5;

// ESC ( I and ESC ( J at out, without a room check; returns 12.
int32_t PutPageHeader(const OutputContext* context, uint8_t* out) noexcept;

// ESC ( r for mode at out, without a room check; returns 7. Not called for
// mode 10.
int32_t PutRCommand(int16_t mode, uint8_t* out) noexcept;

// ESC ( e for count (1 to 32767) at out, without a room check; returns 7.
int32_t PutSkipCommand(int32_t count, uint8_t* out) noexcept;

// count (at least 1) blank bands as ESC ( e commands of at most 32767 each.
ChainNode* PutRasterSkip(OutputContext* context, int32_t count, ChainNode* current) noexcept;

// The colour list of the job's plane count.
ChainNode* PutColourList(OutputContext* context, int16_t planeCount, ChainNode* current) noexcept;

// One plane's ESC ( F for the band: every position's stored line followed by
// 0x80, or an empty body when no position holds a byte. The body is copied
// straight from the band store; a position that does not fit goes to a new
// link while the length field stays in the earlier buffer. The caller keeps
// the body within 65535 bytes.
ChainNode* PutBandData(OutputContext* context, int16_t bandHeight, const PlaneBand& band,
                       ChainNode* current) noexcept;

}  // namespace inkband
