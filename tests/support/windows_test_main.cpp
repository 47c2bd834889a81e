// main() of the Windows test programs, in place of gtest_main.
//
// On Windows, GoogleTest keeps its per-thread values through a watcher thread
// for every thread that touches them; the watcher waits for its thread to end.
// With the tests on the main thread, that watcher is still waiting when the
// program exits, and Wine kills it during process teardown: now and then the
// teardown then crashes inside Wine (SIGSEGV after every test has passed).
//
// So the tests run on a thread of their own. When it ends, its watcher wakes,
// releases the values and ends too; main waits for every other thread of the
// process to be gone before it returns, so the process exits with one thread.
#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// tlhelp32.h needs the declarations of windows.h first.
#include <tlhelp32.h>

#include <cstdio>

namespace {

struct TestRun {
  int argc;
  char** argv;
  int result;
};

DWORD WINAPI RunTests(LPVOID parameter) {
  auto* run = static_cast<TestRun*>(parameter);
  testing::InitGoogleTest(&run->argc, run->argv);
  run->result = RUN_ALL_TESTS();
  return 0;
}

// Waits for one thread to end, bounded: a thread that does not end is
// reported, and the program fails rather than hangs.
bool WaitForThread(HANDLE thread) {
  constexpr DWORD kThreadEndMs = 60000;
  return WaitForSingleObject(thread, kThreadEndMs) == WAIT_OBJECT_0;
}

// Waits for every thread of this process but the calling one to end. A
// thread that ends may start another before it goes, so a few snapshots are
// taken, until one finds no other thread; an ended thread still held by a
// handle can stay in the list, which is why the rounds are bounded.
bool WaitForOtherThreads() {
  const DWORD self = GetCurrentThreadId();
  const DWORD process = GetCurrentProcessId();
  constexpr int kRounds = 3;
  for (int round = 0; round < kRounds; ++round) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return false;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    bool found = false;
    bool ended = true;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
      if (entry.th32OwnerProcessID != process || entry.th32ThreadID == self) continue;
      HANDLE thread = OpenThread(SYNCHRONIZE, FALSE, entry.th32ThreadID);
      if (thread == nullptr) continue;  // already gone
      found = true;
      ended = WaitForThread(thread) && ended;
      CloseHandle(thread);
    }
    CloseHandle(snapshot);
    if (!ended) return false;
    if (!found) return true;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  TestRun run{argc, argv, 1};
  HANDLE tests = CreateThread(nullptr, 0, RunTests, &run, 0, nullptr);
  if (tests == nullptr) {
    std::fprintf(stderr, "cannot start the test thread (error %lu)\n", GetLastError());
    return 1;
  }
  const bool testsEnded = WaitForThread(tests);
  CloseHandle(tests);
  if (!testsEnded || !WaitForOtherThreads()) {
    std::fprintf(stderr, "a thread of the test program did not end\n");
    return 1;
  }
  return run.result;
}
