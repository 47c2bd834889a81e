// One job at a time on each printer's device; the others wait their turn.
//
// PAPPL 1.3.1 keeps one open device per printer and hands it to whichever
// job starts, and it can start two jobs of a printer at once, or one job
// twice: its job check looks for a job being processed before the thread
// it started has marked its job so. The server therefore runs every job of
// a printer in turn (job_start.cpp): a job's thread, and a raster document
// printed while it arrives, take the printer's turn before PAPPL opens the
// device and give it back once PAPPL has ended the job and closed the
// device. Turns are served in the order they were asked for.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>

namespace inkband::app {

class PrinterTurns {
 public:
  // Waits until every earlier turn of the printer has been given back.
  void Take(const void* printer);
  // Takes the printer's turn only when no one has it or waits for it.
  bool TryTake(const void* printer);
  void Give(const void* printer);
  // Whether a job has the printer's turn (others may be waiting).
  bool Taken(const void* printer) const;

 private:
  struct Turns {
    uint64_t next = 0;     // the ticket the next Take draws
    uint64_t serving = 0;  // the ticket whose holder has the device
  };
  mutable std::mutex mutex_;
  std::condition_variable given_;
  std::map<const void*, Turns> printers_;
};

// The process's turns: PAPPL's job threads, its clients' threads and the
// server's timer share them.
PrinterTurns& TurnsOfPrinters();

// The jobs whose document is being received now (job ids, unique in the
// system). A job waiting for its document is held; one still receiving it
// must not be taken for a Create-Job whose Send-Document never came.
class ArrivingDocuments {
 public:
  void Add(int jobId);
  void Remove(int jobId);
  bool Contains(int jobId) const;

 private:
  mutable std::mutex mutex_;
  std::multiset<int> jobs_;
};

ArrivingDocuments& DocumentsArriving();

}  // namespace inkband::app
