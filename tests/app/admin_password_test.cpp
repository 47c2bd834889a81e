// The admin password: which passwords are taken, how its hash is placed in
// the server's state, and that the hash is PAPPL's and tells passwords apart.
#include "admin_password.h"

#include <gtest/gtest.h>
#include <pappl/pappl.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "password_hash.h"

namespace inkband::app {
namespace {

TEST(AdminPassword, TakesWhatPapplsSecurityPageTakes) {
  const struct {
    const char* password;
    bool taken;
  } cases[] = {
      {"Secret12", true},
      {"Secret1", false},
      {"secret12", false},
      {"SECRET12", false},
      {"SecretSecret", false},
      {"", false},
      {"Zz345678 with spaces", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PasswordWeakness(c.password).empty(), c.taken) << c.password;
  }
}

TEST(AdminPassword, StateGetsOneSystemPasswordLineAndKeepsTheRest) {
  const std::string printer =
      "<Printer name=p410 id=1 did=\"\" uri=file:///out driver=inkband_410>\n"
      "PrintGroup x\n"
      "</Printer>\n";
  const struct {
    std::string state, expected;
  } cases[] = {
      {"", "Password N~H\n"},
      {"DNSSDName inkband\nNextPrinterID 2\n",
       "DNSSDName inkband\nNextPrinterID 2\nPassword N~H\n"},
      // Replaced where it stood; a second one (which would win) dropped.
      {"DNSSDName a\nPassword old~1\nUUID u\npassword old~2\n",
       "DNSSDName a\nPassword N~H\nUUID u\n"},
      // Among the system's lines, never inside a printer.
      {"DNSSDName a\n" + printer, "DNSSDName a\nPassword N~H\n" + printer},
      {"Password old~1\n" + printer + "UUID u\n", "Password N~H\n" + printer + "UUID u\n"},
      // A last line without its end is kept whole.
      {"DNSSDName a\nUUID u", "DNSSDName a\nUUID u\nPassword N~H\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StateWithPassword(c.state, "N~H"), c.expected) << c.state;
  }
}

TEST(AdminPassword, WritesTheStateFileReadableByItsOwnerOnly) {
  char folder[] = "/tmp/inkband-password-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string path = std::string(folder) + "/app.state";
  EXPECT_EQ(WritePasswordToState(path, "a~1"), "");
  { std::ofstream(path, std::ios::app) << "<Printer x>\n</Printer>\n"; }
  EXPECT_EQ(WritePasswordToState(path, "b~2"), "");
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "Password b~2\n<Printer x>\n</Printer>\n");
  EXPECT_EQ(access((path + ".new").c_str(), F_OK), -1);
  EXPECT_NE(WritePasswordToState(std::string(folder) + "/missing/app.state", "c~3"), "");
  std::system(("rm -rf " + std::string(folder)).c_str());
}

// The test program does not link the program's replacement, so
// papplSystemHashPassword here is libpappl's own.
TEST(PasswordHash, ChecksHashesPapplMakesAndTellsPasswordsApart) {
  pappl_system_t* system = papplSystemCreate(PAPPL_SOPTIONS_NONE, "test", 0, nullptr, nullptr, "-",
                                             PAPPL_LOGLEVEL_FATAL, nullptr, false);
  ASSERT_NE(system, nullptr);
  char made[256];
  ASSERT_NE(papplSystemHashPassword(system, nullptr, "Secret123", made, sizeof made), nullptr);
  papplSystemDelete(system);
  const std::string stored = made;
  EXPECT_EQ(PasswordHash(made, "Secret123"), stored);
  for (const char* other : {"Secret124", "secret123", "Secret12", "", "Secret123 "}) {
    const std::optional<std::string> hash = PasswordHash(made, other);
    ASSERT_TRUE(hash) << other;
    EXPECT_NE(*hash, stored) << other;
    // Same nonce, same length: a check cannot pass on a common beginning.
    EXPECT_EQ(hash->size(), stored.size()) << other;
  }
  // A new hash has a new nonce, and checks against itself.
  const std::optional<std::string> first = PasswordHash(nullptr, "Secret123");
  const std::optional<std::string> second = PasswordHash(nullptr, "Secret123");
  ASSERT_TRUE(first && second);
  EXPECT_NE(*first, *second);
  EXPECT_EQ(PasswordHash(first->c_str(), "Secret123"), first);
  EXPECT_EQ(first->find('~'), 16u);
}

}  // namespace
}  // namespace inkband::app
