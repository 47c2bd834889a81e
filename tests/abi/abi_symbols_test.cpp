// The shared library's dynamic symbol table holds the ten Output calls and
// nothing else: no C++ name, no internal routine, no test hook. It needs no
// C++ runtime, and the stream decoders are no part of it.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Symbol {
  char type;
  std::string name;
};

// The lines a command prints; a failure to run it fails the test.
std::vector<std::string> OutputLines(const std::string& command) {
  std::vector<std::string> lines;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    ADD_FAILURE() << "cannot run " << command;
    return lines;
  }
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) lines.emplace_back(buffer);
  EXPECT_EQ(pclose(pipe), 0) << command << " failed";
  return lines;
}

// Lines of `nm -D --defined-only`: "<address> <type> <name>", the address
// missing for some types.
std::vector<Symbol> DefinedSymbols(const std::string& nm, const std::string& library) {
  std::vector<Symbol> symbols;
  const std::string command = "'" + nm + "' -D --defined-only '" + library + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    ADD_FAILURE() << "cannot run " << command;
    return symbols;
  }
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
    std::istringstream fields{std::string(buffer)};
    std::string first, second, third;
    fields >> first >> second >> third;
    if (third.empty()) {
      symbols.push_back({second.empty() ? '?' : first[0], second});
    } else {
      symbols.push_back({second[0], third});
    }
  }
  EXPECT_EQ(pclose(pipe), 0) << command << " failed";
  return symbols;
}

TEST(SharedLibrary, ExportsExactlyTheTenCalls) {
#if defined(INKBAND_ABI_WINDOWS)
  GTEST_SKIP() << "the DLL's export table is checked by the Windows build";
#else
  const std::set<std::string> expected = {
      "OutputOpen",    "OutputInitTwo",    "OutputInit",     "OutputClose", "OutputInitPart",
      "OutputProduce", "OutputProduceTwo", "OutputComplete", "OutputFlush", "OutputFormFeed",
  };
  std::set<std::string> functions;
  for (const Symbol& s : DefinedSymbols(INKBAND_NM, INKBAND_SHARED_LIBRARY)) {
    // Absolute symbols are the linker's version nodes, not code or data.
    if (s.type == 'A') continue;
    EXPECT_EQ(s.type, 'T') << s.name << " is exported but is not a function";
    EXPECT_TRUE(functions.insert(s.name).second) << s.name << " appears twice";
  }
  EXPECT_EQ(functions, expected);
#endif
}

TEST(SharedLibrary, NeedsNoCppRuntime) {
#if defined(INKBAND_ABI_WINDOWS)
  GTEST_SKIP() << "the DLL's imports are checked by the Windows build";
#elif defined(INKBAND_ABI_SANITIZED)
  GTEST_SKIP() << "a sanitized build links the sanitizer runtimes, which need the C++ runtime";
#else
  const std::string command =
      std::string("'") + INKBAND_READELF + "' -d '" + INKBAND_SHARED_LIBRARY + "'";
  std::vector<std::string> needed;
  for (const std::string& line : OutputLines(command)) {
    if (line.find("(NEEDED)") != std::string::npos) needed.push_back(line);
  }
  ASSERT_FALSE(needed.empty()) << command << " lists no needed library at all";
  for (const std::string& line : needed) {
    EXPECT_EQ(line.find("libstdc++"), std::string::npos) << line;
    EXPECT_EQ(line.find("libgcc_s"), std::string::npos) << line;
    EXPECT_EQ(line.find("libc++"), std::string::npos) << line;
  }
#endif
}

TEST(SharedLibrary, HoldsNoStreamDecoders) {
#if defined(INKBAND_ABI_WINDOWS)
  GTEST_SKIP() << "checked on the ELF library";
#else
  // The full symbol table, local symbols included: the decoders' names would
  // be there even though none of them is exported.
  const std::vector<std::string> lines =
      OutputLines(std::string("'") + INKBAND_NM + "' -C '" + INKBAND_SHARED_LIBRARY + "'");
  bool encoderSeen = false;
  for (const std::string& line : lines) {
    encoderSeen = encoderSeen || line.find("inkband::PackBitsEncode") != std::string::npos;
    for (const char* decoder : {"PackBitsDecode", "UnpackFiveLevel", "UnpackSixLevel"}) {
      EXPECT_EQ(line.find(decoder), std::string::npos) << line;
    }
  }
  // Without the encoder's name the table was stripped and proves nothing.
  EXPECT_TRUE(encoderSeen) << "no local symbols to look through";
#endif
}

}  // namespace
