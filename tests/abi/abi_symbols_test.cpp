// The shared library's dynamic symbol table holds the ten Output calls and
// nothing else: no C++ name, no internal routine, no test hook.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>

namespace {

struct Symbol {
  char type;
  std::string name;
};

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

}  // namespace
