// A printer's turns: one holder at a time, served in the order asked for,
// and a turn taken at once only when no one has it or waits for it.
#include "printer_turns.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace inkband::app {
namespace {

TEST(PrinterTurns, OneHolderAtATimeInTheOrderAsked) {
  PrinterTurns turns;
  int printer = 0, other = 0;
  turns.Take(&printer);
  // Another printer's turn is its own.
  ASSERT_TRUE(turns.TryTake(&other));
  std::atomic<int> inside{0}, most{0}, waiting{0};
  std::mutex order;
  std::vector<int> served;
  std::vector<std::thread> threads;
  for (int i = 0; i < 6; ++i) {
    threads.emplace_back([&, i] {
      ++waiting;
      turns.Take(&printer);
      const int now = ++inside;
      if (now > most) most = now;
      {
        std::lock_guard<std::mutex> lock(order);
        served.push_back(i);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      --inside;
      turns.Give(&printer);
    });
    // Each thread has drawn its ticket before the next one starts.
    while (waiting.load() != i + 1) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(turns.Taken(&printer));
  EXPECT_FALSE(turns.TryTake(&printer));
  turns.Give(&printer);
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(most.load(), 1);
  EXPECT_EQ(served, (std::vector<int>{0, 1, 2, 3, 4, 5}));
  EXPECT_FALSE(turns.Taken(&printer));
  EXPECT_TRUE(turns.TryTake(&printer));
  EXPECT_TRUE(turns.Taken(&other));
}

TEST(ArrivingDocuments, CountsEachReceiptOfAJob) {
  ArrivingDocuments documents;
  documents.Add(7);
  documents.Add(7);
  documents.Remove(7);
  EXPECT_TRUE(documents.Contains(7));
  documents.Remove(7);
  EXPECT_FALSE(documents.Contains(7));
  documents.Remove(8);
  EXPECT_FALSE(documents.Contains(8));
}

}  // namespace
}  // namespace inkband::app
