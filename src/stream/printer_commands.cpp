#include "stream/printer_commands.h"

#include <cstring>
#include <string_view>

#include "config/job_format.h"
#include "stream/command_chain.h"

namespace inkband {
namespace {

uint8_t* PutCommandHead(uint8_t* out, uint8_t letter, uint16_t length) noexcept {
  out[0] = kEsc;
  out[1] = '(';
  out[2] = letter;
  out[3] = static_cast<uint8_t>(length & 0xff);
  out[4] = static_cast<uint8_t>(length >> 8);
  return out + 5;
}

}  // namespace

int32_t PutPageHeader(const OutputContext* context, uint8_t* out) noexcept {
  uint8_t* body = PutCommandHead(out, 'I', 1);
  body[0] = 0x01;
  body = PutCommandHead(body + 1, 'J', 1);
  body[0] = static_cast<uint8_t>(static_cast<uint16_t>(context->bandHeight) & 0xff);
  return kPageHeaderSize;
}

int32_t PutRCommand(int16_t mode, uint8_t* out) noexcept {
  uint8_t* body = PutCommandHead(out, 'r', 2);
  body[0] = 'b';
  switch (mode) {
    case 1:
      body[1] = 0x01;
      break;
    case 2:
      body[1] = 0x03;
      break;
    default:
      body[1] = 0x00;
      break;
  }
  return kRCommandSize;
}

int32_t PutSkipCommand(int32_t count, uint8_t* out) noexcept {
  uint8_t* body = PutCommandHead(out, 'e', 2);
  // The count goes high byte first, unlike the length before it.
  body[0] = static_cast<uint8_t>((count >> 8) & 0xff);
  body[1] = static_cast<uint8_t>(count & 0xff);
  return kSkipCommandSize;
}

ChainNode* PutRasterSkip(OutputContext* context, int32_t count, ChainNode* current) noexcept {
  while (count > 0) {
    current = ChainRoom(context, current, kRasterSkipMargin);
    if (current == nullptr) return nullptr;
    const int32_t part = count > kMaxSkipCount ? kMaxSkipCount : count;
    current->write += PutSkipCommand(part, current->write);
    count -= part;
  }
  return current;
}

ChainNode* PutColourList(OutputContext* context, int16_t planeCount, ChainNode* current) noexcept {
  current = ChainRoom(context, current, kColourListMargin);
  if (current == nullptr) return nullptr;
  const std::string_view letters = ColourList(planeCount);
  const uint16_t length = static_cast<uint16_t>(letters.size());
  uint8_t* body = PutCommandHead(current->write, 'L', length);
  std::memcpy(body, letters.data(), length);
  current->write = body + length;
  return current;
}

ChainNode* PutBandData(OutputContext* context, int16_t bandHeight, const PlaneBand& band,
                       ChainNode* current) noexcept {
  current = ChainRoom(context, current, kBandDataMargin);
  if (current == nullptr) return nullptr;
  uint8_t* head = current->write;
  current->write = PutCommandHead(head, 'F', 0);

  bool anyLine = false;
  for (int k = 0; k < bandHeight; ++k) anyLine = anyLine || band.lineLength[k] != 0;
  if (!anyLine) return current;

  uint16_t length = 0;
  for (int k = 0; k < bandHeight; ++k) {
    const uint16_t lineLength = band.lineLength[k];
    current = ChainRoom(context, current, static_cast<int32_t>(lineLength) + 1);
    if (current == nullptr) return nullptr;
    if (lineLength != 0) std::memcpy(current->write, band.lineSlot[k], lineLength);
    current->write += lineLength;
    *current->write++ = kLineEnd;
    length = static_cast<uint16_t>(length + lineLength + 1);
  }
  head[3] = static_cast<uint8_t>(length & 0xff);
  head[4] = static_cast<uint8_t>(length >> 8);
  return current;
}

}  // namespace inkband
