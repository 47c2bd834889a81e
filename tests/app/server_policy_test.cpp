// How the server reads its command line, where it listens and who may
// administer it, and when a job waiting for its document ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_line.h"
#include "held_jobs.h"
#include "listen_policy.h"
#include "spool_recovery.h"

namespace inkband::app {
namespace {

// Checks the server's decisions by handing plain values to the functions that make them and
// comparing what comes back; no server is started. Most tests walk a table of cases in which each
// row carries its input and the expected answer, and a failure prints a label for the row. Command
// line reading and refusal are tested apart, the refusal on hand-built results. Times, the state
// text and the spool listing are passed in as values too, so a new rule is usually one more row.
TEST(CommandLine, FindsTheSubcommandPastOptionValues) {
  struct Case {
    std::vector<std::string> args;
    std::string subcommand;
    // True only in the rows that give -v a value; naming a printer with -d or a driver with -m
    // leaves it false.
    bool setsDevice;
  };
  const Case cases[] = {
      {{"app", "server", "-o", "listen-hostname=*"}, "server", false},
      // Option values that spell a sub-command are values, not sub-commands.
      {{"app", "-d", "drivers", "modify", "-v", "file:///x"}, "modify", true},
      {{"app", "-o", "server", "devices"}, "devices", false},
      // Letters share one dash; each that takes a value takes the next word.
      {{"app", "-dv", "p", "file:///x", "modify"}, "modify", true},
      {{"app", "modify", "-m", "inkband_410", "-d", "p"}, "modify", false},
      {{"app", "document.pdf"}, "", false},
      {{"app"}, "", false},
  };
  for (const Case& c : cases) {
    const CommandLine line = ReadCommandLine(c.args);
    EXPECT_EQ(line.subcommand, c.subcommand) << c.args.size();
    EXPECT_EQ(line.setsDevice, c.setsDevice) << c.args.size();
  }
}

TEST(CommandLine, RefusesOnlyWhatPapplWouldIgnore) {
  // An empty string means the command may run. Only modify together with a device is refused;
  // either one alone, or add with a device, passes.
  EXPECT_NE(RefusalOf(CommandLine{"modify", true}), "");
  EXPECT_EQ(RefusalOf(CommandLine{"modify", false}), "");
  EXPECT_EQ(RefusalOf(CommandLine{"add", true}), "");
  EXPECT_EQ(RefusalOf(CommandLine{"", true}), "");
}

TEST(ListenPolicy, LoopbackByDefaultAndAuthenticationBeyondIt) {
  struct Case {
    // A null pointer stands for an option that was not given. For auth and group an empty string
    // counts the same, as the printhost.example row shows.
    const char* listen;
    const char* auth;
    const char* group;
    std::string host, service, admin;
  };
  // The host "*" comes back as an empty host. Service and group stay empty only on loopback with
  // no service asked for; once a service applies, a missing group is filled with the default.
  const Case cases[] = {
      {nullptr, nullptr, nullptr, "localhost", "", ""},
      {"127.0.0.1", nullptr, nullptr, "127.0.0.1", "", ""},
      {"::1", nullptr, nullptr, "::1", "", ""},
      {"*", nullptr, nullptr, "", kDefaultAuthService, kDefaultAdminGroup},
      {"192.0.2.7", nullptr, nullptr, "192.0.2.7", kDefaultAuthService, kDefaultAdminGroup},
      {"printhost.example", "", "", "printhost.example", kDefaultAuthService, kDefaultAdminGroup},
      {"*", "login", "wheel", "", "login", "wheel"},
      // An administrator may ask for logins on loopback too.
      {"localhost", "login", nullptr, "localhost", "login", kDefaultAdminGroup},
      // 127.example.com is a name, not a loopback address.
      {"127.example.com", nullptr, nullptr, "127.example.com", kDefaultAuthService,
       kDefaultAdminGroup},
  };
  for (const Case& c : cases) {
    const ListenPolicy policy = ListenPolicyOf(c.listen, c.auth, c.group);
    // A std::string must not be built from a null pointer, so the row without a host gets a label
    // of its own.
    const std::string what = c.listen != nullptr ? c.listen : "(none)";
    EXPECT_EQ(policy.listenHost, c.host) << what;
    EXPECT_EQ(policy.authService, c.service) << what;
    EXPECT_EQ(policy.adminGroup, c.admin) << what;
  }
}

TEST(HeldJobs, OnlyAJobWaitingForItsDocumentEndsAfterTheTimeOut) {
  // A fixed creation time keeps the clock out of the test: now is always 1000 plus the row's age.
  constexpr std::time_t kCreated = 1000;
  constexpr int kTimeOut = kMultipleOperationTimeOut;
  struct Case {
    const char* what;
    ipp_jstate_t state;
    bool hasDocument, arriving;
    int age;
    bool overdue;
  };
  // The limit is inclusive: at kTimeOut - 1 seconds the job stays, at kTimeOut it is overdue. It
  // takes a held state, no document and none arriving; each other row breaks at least one of
  // these, however old its job is.
  const Case cases[] = {
      {"held by job-hold-until", IPP_JSTATE_HELD, true, false, 10 * kTimeOut, false},
      {"no document, just in time", IPP_JSTATE_HELD, false, false, kTimeOut - 1, false},
      {"no document, time-out passed", IPP_JSTATE_HELD, false, false, kTimeOut, true},
      {"document arriving for longer", IPP_JSTATE_HELD, false, true, 10 * kTimeOut, false},
      {"pending", IPP_JSTATE_PENDING, true, false, 10 * kTimeOut, false},
      {"streaming raster", IPP_JSTATE_PROCESSING, false, true, 10 * kTimeOut, false},
  };
  for (const Case& c : cases) {
    const WaitingJob job{kCreated, c.state, c.hasDocument, c.arriving};
    EXPECT_EQ(DocumentOverdue(job, kCreated + c.age), c.overdue) << c.what;
  }
}

TEST(SpoolRecovery, KeepsOnlyTheFilesOfJobsStillWaiting) {
  // A state file as PAPPL writes it: job 1 was printing when the server
  // died, job 2 is pending, 3 held, 4 completed.
  const std::string state =
      "Printer p410\n"
      "Job created=\"1\" filename=\"/s/p00001j000000001-big.pdf\" format=\"application/pdf\" "
      "id=\"1\" name=\"big\" state=\"5\" username=\"root\"\n"
      "Job created=\"2\" filename=\"/s/p00001j000000002-next.png\" format=\"image/png\" "
      "id=\"2\" state=\"3\"\n"
      "Job created=\"3\" filename=\"/s/p00001j000000003-held.png\" format=\"image/png\" "
      "id=\"3\" state=\"4\"\n"
      "Job created=\"4\" filename=\"/s/p00001j000000004-done.png\" format=\"image/png\" "
      "id=\"4\" state=\"9\"\n"
      "Job id=\"5\" name=\"no-document\" state=\"4\"\n";
  // The state names only the document of a job, yet the .ipp file beside it must share its fate:
  // both files of jobs 2 and 3 stay. Job 6 is not in the state at all, so its file is stale.
  const std::vector<std::string> spool = {
      "p00001j000000001-big.pdf",  "p00001j000000001-big.ipp",  "p00001j000000002-next.png",
      "p00001j000000002-next.ipp", "p00001j000000003-held.png", "p00001j000000003-held.ipp",
      "p00001j000000004-done.ipp", "p00001j000000006-half.pdf", "stray"};
  // Vectors compare element by element, so the result must also keep the order of the spool
  // listing.
  const std::vector<std::string> stale = {"p00001j000000001-big.pdf", "p00001j000000001-big.ipp",
                                          "p00001j000000004-done.ipp", "p00001j000000006-half.pdf",
                                          "stray"};
  EXPECT_EQ(StaleSpoolFiles(state, spool), stale);
  // Without a state file nothing waits.
  EXPECT_EQ(StaleSpoolFiles("", spool), spool);

  // Mended: the document-less job (no format) goes, the limit is lifted,
  // every other line stays.
  const std::string mended = MendedState("Printer p410\nMaxActiveJobs 1\n" + state);
  EXPECT_EQ(mended.find("MaxActiveJobs 1"), std::string::npos);
  // The line breaks on both sides prove that the new limit stands as a whole line of its own.
  EXPECT_NE(mended.find("\nMaxActiveJobs 0\n"), std::string::npos);
  EXPECT_EQ(mended.find("no-document"), std::string::npos);
  // Job 1 goes from state 5 (processing) to 8 (aborted), with the fields before it unchanged.
  EXPECT_NE(mended.find("id=\"1\" name=\"big\" state=\"8\""), std::string::npos) << mended;
  EXPECT_EQ(mended.find("state=\"5\""), std::string::npos);
  // Job 5 is missing from this list because its line is the one that is dropped.
  for (const char* kept : {"id=\"1\"", "id=\"2\"", "id=\"3\"", "id=\"4\"", "Printer p410"}) {
    EXPECT_NE(mended.find(kept), std::string::npos) << kept;
  }
}

}  // namespace
}  // namespace inkband::app
