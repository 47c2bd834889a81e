// A test's own temporary folder, made before each test and removed after;
// the files it holds; and shell command lines run with their standard output
// and error captured, for the tests that run programs (the tool's, the CUPS
// filter's).
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace inkband::testing {

inline std::string SlurpFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The names in dir other than the known ones, sorted.
inline std::vector<std::string> FilesOtherThan(const std::filesystem::path& dir,
                                               const std::vector<std::string>& known = {}) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (std::find(known.begin(), known.end(), name) == known.end()) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

struct ShellRun {
  int status = -1;  // exit status, -1 when a signal ended the shell
  std::string out, err;
  long peakKb = 0;  // the largest resident set of the line's processes
};

// Runs a shell command line with standard output and error captured in
// scratch files of dir (removed again before it returns).
inline ShellRun RunShell(const std::filesystem::path& dir, const std::string& command) {
  const std::filesystem::path out = dir / "stdout.txt", err = dir / "stderr.txt";
  const std::string line = command + " >'" + out.string() + "' 2>'" + err.string() + "'";
  ShellRun run;
  const pid_t child = ::fork();
  if (child == 0) {
    ::execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int raw = 0;
  rusage usage{};
  // The shell's usage includes that of the programs it waited for.
  if (child > 0 && ::wait4(child, &raw, 0, &usage) == child) {
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.peakKb = usage.ru_maxrss;
  }
  run.out = SlurpFile(out);
  run.err = SlurpFile(err);
  std::filesystem::remove(out);
  std::filesystem::remove(err);
  return run;
}

// A fixture whose test works in a folder of its own, named after prefix.
class ScratchDirTest : public ::testing::Test {
 protected:
  explicit ScratchDirTest(std::string prefix) : prefix_(std::move(prefix)) {}

  void SetUp() override {
    std::string pattern =
        (std::filesystem::path(::testing::TempDir()) / ("inkband-" + prefix_ + "-XXXXXX")).string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::filesystem::path At(const std::string& name) const { return dir_ / name; }

  // Files in the folder other than the given inputs.
  std::vector<std::string> Leftovers(const std::vector<std::string>& inputs = {}) const {
    return FilesOtherThan(dir_, inputs);
  }

  std::filesystem::path dir_;

 private:
  std::string prefix_;
};

}  // namespace inkband::testing
