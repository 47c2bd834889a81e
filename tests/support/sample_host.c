/* Prints the sample jobs through the shared library linked in the ordinary
 * way (on Windows through inkband.dll's import library):
 *   sample_host OUTDIR */
#include "sample_job.h"

int main(int argc, char** argv) {
  const SampleCalls calls = {OutputOpen,     OutputInitTwo, OutputInit,       OutputClose,
                             OutputInitPart, OutputProduce, OutputProduceTwo, OutputComplete,
                             OutputFlush,    OutputFormFeed};
  return SampleRunAll(&calls, argc > 1 ? argv[1] : ".");
}
