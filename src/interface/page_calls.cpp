// Page calls: not built yet; they refuse until line intake and band flush land.
#include "inkband/output.h"

extern "C" {

uint16_t OUTPUT_CALL OutputInitPart(OutputHandle*, const void*) { return OUTPUT_REFUSED; }
uint16_t OUTPUT_CALL OutputProduce(OutputHandle*, uintptr_t, uintptr_t) { return OUTPUT_REFUSED; }
uint16_t OUTPUT_CALL OutputProduceTwo(OutputHandle*, const LineInput*, OutputList**) {
  return OUTPUT_REFUSED;
}
uint16_t OUTPUT_CALL OutputComplete(OutputHandle*, uintptr_t) { return OUTPUT_REFUSED; }
uint16_t OUTPUT_CALL OutputFlush(OutputHandle*, OutputList**) { return OUTPUT_REFUSED; }
uint16_t OUTPUT_CALL OutputFormFeed(OutputHandle*, OutputResult**, uintptr_t) {
  return OUTPUT_REFUSED;
}

}  // extern "C"
