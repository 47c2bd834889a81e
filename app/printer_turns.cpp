/*
 * Keeps a ticket queue for each printer and a collection of job ids, each class behind its own
 * mutex and shared through one process-wide object. A printer is free while its two counters are
 * equal: Take and a successful TryTake advance next, Give advances serving, so each turn taken
 * needs exactly one Give.
 */
#include "printer_turns.h"

namespace inkband::app {

void PrinterTurns::Take(const void* printer) {
  std::unique_lock<std::mutex> lock(mutex_);
  Turns& turns = printers_[printer];
  // On a new entry two takers draw 0 and 1; the second waits until a Give raises serving to 1.
  const uint64_t ticket = turns.next++;
  given_.wait(lock, [&] { return turns.serving == ticket; });
}

bool PrinterTurns::TryTake(const void* printer) {
  std::lock_guard<std::mutex> lock(mutex_);
  Turns& turns = printers_[printer];
  if (turns.next != turns.serving) return false;
  ++turns.next;
  return true;
}

void PrinterTurns::Give(const void* printer) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ++printers_[printer].serving;
  }
  // Waiters of all printers share this condition, so waking just one could miss the ticket now
  // served.
  given_.notify_all();
}

bool PrinterTurns::Taken(const void* printer) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto found = printers_.find(printer);
  return found != printers_.end() && found->second.next != found->second.serving;
}

PrinterTurns& TurnsOfPrinters() {
  static PrinterTurns turns;
  return turns;
}

void ArrivingDocuments::Add(int jobId) {
  std::lock_guard<std::mutex> lock(mutex_);
  jobs_.insert(jobId);
}

void ArrivingDocuments::Remove(int jobId) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Erasing by iterator removes one entry; an id added twice stays until its second Remove.
  if (const auto found = jobs_.find(jobId); found != jobs_.end()) jobs_.erase(found);
}

bool ArrivingDocuments::Contains(int jobId) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return jobs_.count(jobId) != 0;
}

ArrivingDocuments& DocumentsArriving() {
  static ArrivingDocuments documents;
  return documents;
}

}  // namespace inkband::app
