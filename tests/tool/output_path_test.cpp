// Where `-o` writes: the name keeps standing for what it stood for. A
// regular file or a new name is replaced whole or not at all; a symbolic
// link is written through, a file with other links in place, its mode kept;
// what the user could not write is refused; devices, FIFOs and /dev/stdout
// are written straight; a name of any length that the system takes works;
// and a signal that ends the program leaves no temporary file behind.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "image/image_png.h"
#include "support/pipeline_host.h"
#include "tool_runner.h"

namespace inkband::host::testing {
namespace {

namespace fs = std::filesystem;

void Spit(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

class OutputPath : public inkband::testing::ScratchDirTest {
 protected:
  OutputPath() : ScratchDirTest("output") {}

  void SetUp() override {
    ScratchDirTest::SetUp();
    if (HasFatalFailure()) return;
    const std::vector<uint8_t> png = EncodePng(GreyRamp(30, 20));
    std::ofstream(At("page.png"), std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    // The stream every case should produce, printed to a new name.
    ASSERT_EQ(Print(At("want.prn")).status, 0);
    want_ = SlurpFile(At("want.prn"));
    fs::remove(At("want.prn"));
    ASSERT_FALSE(want_.empty());
  }
  void TearDown() override {
    fs::permissions(dir_, fs::perms::owner_all);
    ScratchDirTest::TearDown();
  }

  ToolRun Print(const std::string& output, ToolIo io = {}, bool force = false) const {
    std::vector<std::string> args = {"print", At("page.png"), "-o", output, "-q"};
    if (force) args.push_back("--force");
    return RunTool(dir_, args, io);
  }

  std::string want_;
};

TEST_F(OutputPath, ASymbolicLinkIsWrittenThroughToItsTarget) {
  Spit(At("real.prn"), "old");
  fs::create_symlink("real.prn", At("link.prn"));
  fs::create_symlink("missing.prn", At("dangling.prn"));
  fs::create_symlink("link.prn", At("chain.prn"));
  for (const char* name : {"link.prn", "dangling.prn", "chain.prn"}) {
    SCOPED_TRACE(name);
    const ToolRun run = Print(At(name));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::is_symlink(At(name)));
  }
  EXPECT_EQ(SlurpFile(At("real.prn")), want_);
  EXPECT_EQ(SlurpFile(At("missing.prn")), want_);
  EXPECT_EQ(
      Leftovers({"page.png", "real.prn", "link.prn", "dangling.prn", "missing.prn", "chain.prn"}),
      std::vector<std::string>{});
  fs::create_symlink("loop-b.prn", At("loop-a.prn"));
  fs::create_symlink("loop-a.prn", At("loop-b.prn"));
  const ToolRun loop = Print(At("loop-a.prn"));
  EXPECT_EQ(loop.status, 1);
  EXPECT_EQ(loop.err, "inkband: " + At("loop-a.prn").string() +
                          ": cannot create (Too many levels of symbolic links)\n");
}

TEST_F(OutputPath, AnExistingFileKeepsItsModeAndItsOtherLinks) {
  Spit(At("private.prn"), "old");
  fs::permissions(At("private.prn"), fs::perms::owner_read | fs::perms::owner_write);
  Spit(At("shared.prn"), "old");
  fs::create_hard_link(At("shared.prn"), At("other-name.prn"));
  ASSERT_EQ(Print(At("private.prn")).status, 0);
  ASSERT_EQ(Print(At("shared.prn")).status, 0);
  EXPECT_EQ(SlurpFile(At("private.prn")), want_);
  EXPECT_EQ(fs::status(At("private.prn")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(SlurpFile(At("other-name.prn")), want_);
  EXPECT_EQ(fs::hard_link_count(At("shared.prn")), 2u);
  EXPECT_TRUE(fs::equivalent(At("shared.prn"), At("other-name.prn")));
}

// A file the user may not write is refused, although the directory would
// let it be replaced. As root, the tool runs as the user nobody for this:
// a copy of it in the scratch folder, which nobody can reach wherever the
// build tree lies (a clone inside a folder of mode 700, say).
TEST_F(OutputPath, AFileTheUserMayNotWriteIsRefused) {
  Spit(At("theirs.prn"), "old");
  fs::permissions(At("theirs.prn"),
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  ToolIo io;
  if (::getuid() == 0) {
    io.user = 65534;
    fs::permissions(dir_, fs::perms::all);  // anyone may create and rename here
    io.program = At("inkband").string();
    fs::copy_file(INKBAND_TOOL, io.program);
    fs::permissions(io.program, fs::perms::owner_all | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read |
                                    fs::perms::others_exec);
    for (fs::path up = dir_.parent_path(); up != up.root_path(); up = up.parent_path()) {
      ASSERT_EQ(::access(up.c_str(), X_OK), 0) << up;  // (as root: only a sanity check)
    }
  }
  const ToolRun run = Print(At("theirs.prn"), io);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "inkband: " + At("theirs.prn").string() + ": cannot write (Permission denied)\n");
  EXPECT_EQ(SlurpFile(At("theirs.prn")), "old");
  EXPECT_EQ(Leftovers({"page.png", "theirs.prn", "inkband"}), std::vector<std::string>{});
}

// An output that stands for one of the images is refused before anything is
// written, whichever way it is named, and the image stays as it was.
TEST_F(OutputPath, AnOutputThatIsOneOfTheImagesIsRefused) {
  const std::string image = SlurpFile(At("page.png"));
  fs::create_symlink("page.png", At("link.prn"));
  const std::string refusal = "too; refusing to write over an image while it is read\n";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string input;  // standard input
    bool appended;      // standard output appends to the image, as >> would
    std::string message;
  } cases[] = {
      {"the same name",
       {"print", At("page.png"), "-o", At("page.png")},
       "/dev/null",
       false,
       At("page.png").string() + ": is the input " + At("page.png").string() + " " + refusal},
      {"a link to it",
       {"print", At("page.png"), "-o", At("link.prn")},
       "/dev/null",
       false,
       At("link.prn").string() + ": is the input " + At("page.png").string() + " " + refusal},
      {"read from standard input",
       {"print", "-", "-o", At("page.png")},
       At("page.png"),
       false,
       At("page.png").string() + ": is the input standard input " + refusal},
      {"the second image, through standard output",
       {"print", At("link.prn"), At("page.png"), "-o", "-"},
       "/dev/null",
       true,
       "standard output: is the input " + At("link.prn").string() + " " + refusal},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ToolIo io;
    io.input = c.input;
    if (c.appended) io.outputFd = ::open(At("page.png").c_str(), O_WRONLY | O_APPEND);
    const ToolRun run = RunTool(dir_, c.args, io);
    if (io.outputFd != -1) ::close(io.outputFd);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "inkband: " + c.message);
    EXPECT_EQ(SlurpFile(At("page.png")), image);
    EXPECT_EQ(Leftovers({"page.png", "link.prn"}), std::vector<std::string>{});
  }
}

// A missing image is reported before the output is opened: a FIFO no one
// reads would otherwise hold the program until a reader came.
TEST_F(OutputPath, TheImagesAreCheckedBeforeTheOutputIsOpened) {
  ASSERT_EQ(::mkfifo(At("pipe.prn").c_str(), 0600), 0);
  ToolProcess tool(dir_, {"print", At("missing.png"), "-o", At("pipe.prn")});
  int raw = 0;
  pid_t done = 0;
  for (int i = 0; i < 500 && done == 0; ++i) {  // 5 s at most
    done = ::waitpid(tool.pid(), &raw, WNOHANG);
    if (done == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (done == 0) {
    // Let it go on: a reader opening the FIFO frees the program.
    ADD_FAILURE() << "still waiting for a reader of its output";
    std::thread([&] { SlurpFile(At("pipe.prn")); }).join();
    tool.Wait();
    return;
  }
  EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 1);
  EXPECT_EQ(SlurpFile(dir_ / ".tool-stderr"), "inkband: " + At("missing.png").string() +
                                                  ": cannot open (No such file or directory)\n");
  fs::remove(dir_ / ".tool-stdout");
  fs::remove(dir_ / ".tool-stderr");
}

TEST_F(OutputPath, DevicesFifosAndStandardOutputAreWrittenStraight) {
  // /dev/stdout, with standard output a file of the test's.
  ToolIo toFile;
  toFile.output = At("captured.prn").string();
  ASSERT_EQ(Print("/dev/stdout", toFile).status, 0);
  EXPECT_EQ(SlurpFile(At("captured.prn")), want_);
  EXPECT_EQ(Print("/dev/null").status, 0);
  // A FIFO, read by a thread of the test.
  ASSERT_EQ(::mkfifo(At("pipe.prn").c_str(), 0600), 0);
  std::string piped;
  std::thread reader([&] { piped = SlurpFile(At("pipe.prn")); });
  const ToolRun run = Print(At("pipe.prn"));
  reader.join();
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(piped, want_);
  EXPECT_TRUE(fs::is_fifo(At("pipe.prn")));
  EXPECT_EQ(Leftovers({"page.png", "captured.prn", "pipe.prn"}), std::vector<std::string>{});
}

// Names up to the longest a directory entry may have (255 bytes) work: the
// temporary file has a short name of its own.
TEST_F(OutputPath, NamesOfAnyLengthTheSystemTakesWork) {
  for (const size_t length : {size_t{200}, size_t{241}, size_t{250}, size_t{255}}) {
    SCOPED_TRACE(length);
    const std::string name = std::string(length - 4, 'n') + ".prn";
    Spit(At(name), "old");  // replacing an existing file
    const ToolRun run = Print(At(name));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(SlurpFile(At(name)), want_);
    fs::remove(At(name));
    ASSERT_EQ(Print(At(name)).status, 0);  // and a new name
    EXPECT_EQ(SlurpFile(At(name)), want_);
    fs::remove(At(name));
  }
  const ToolRun tooLong = Print(At(std::string(252, 'n') + ".prn"));
  EXPECT_EQ(tooLong.status, 1);
  EXPECT_NE(tooLong.err.find("File name too long"), std::string::npos) << tooLong.err;
  EXPECT_EQ(Leftovers({"page.png"}), std::vector<std::string>{});
}

// The tool is stopped by the signal while it waits for its image (a FIFO
// nobody writes to), its temporary file already made: the file is removed,
// the old output is untouched, and the signal ends the program as it would.
TEST_F(OutputPath, ASignalRemovesTheTemporaryFileAndKeepsTheOldOne) {
  ASSERT_EQ(::mkfifo(At("slow.png").c_str(), 0600), 0);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM, SIGXCPU}) {
    SCOPED_TRACE(signal);
    Spit(At("job.prn"), "old");
    ToolProcess tool(dir_, {"print", At("slow.png"), "-o", At("job.prn"), "-q"});
    bool started = false;
    for (int i = 0; i < 1000 && !started; ++i) {
      started =
          Leftovers({"page.png", "slow.png", "job.prn", ".tool-stdout", ".tool-stderr"}).size() ==
          1;
      if (!started) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(started) << "no temporary file appeared";
    ::kill(tool.pid(), signal);
    const ToolRun run = tool.Wait();
    EXPECT_EQ(run.signal, signal) << run.err;
    EXPECT_EQ(SlurpFile(At("job.prn")), "old");
    EXPECT_EQ(Leftovers({"page.png", "slow.png", "job.prn"}), std::vector<std::string>{});
  }
}

// Binary output is refused on a terminal unless asked for.
TEST_F(OutputPath, ATerminalIsRefusedWithoutForce) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const std::string terminal = ::ptsname(master);
  const int slave = ::open(terminal.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  ToolIo onTerminal;
  onTerminal.outputFd = slave;
  const ToolRun piped = Print("-", onTerminal);
  EXPECT_EQ(piped.status, 1);
  EXPECT_EQ(piped.err,
            "inkband: standard output is a terminal: refusing to write a binary stream to it "
            "(pipe it, redirect it, or give --force)\n");
  const ToolRun named = Print(terminal);
  EXPECT_EQ(named.status, 1);
  EXPECT_EQ(named.err, "inkband: " + terminal +
                           ": is a terminal: refusing to write a binary stream to it (give --force "
                           "to do it anyway)\n");
  // With --force the stream goes out; a thread drains the terminal meanwhile.
  std::thread drain([&] {
    char buffer[4096];
    while (::read(master, buffer, sizeof buffer) > 0) {
    }
  });
  const ToolRun forced = Print(terminal, {}, true);
  EXPECT_EQ(forced.status, 0) << forced.err;
  ::close(slave);
  ::close(master);
  drain.join();
  EXPECT_EQ(Leftovers({"page.png"}), std::vector<std::string>{});
}

}  // namespace
}  // namespace inkband::host::testing
