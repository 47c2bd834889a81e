#include "set_password_command.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>

#include "admin_password.h"
#include "password_hash.h"
#include "system_paths.h"

namespace inkband::app {

namespace {

// Where papplMainloop puts root's server socket: $SNAP_COMMON or /run.
std::string RootServerSocket(const std::string& baseName) {
  const char* snap = std::getenv("SNAP_COMMON");
  const std::string folder = snap != nullptr && *snap != '\0' ? snap : "/run";
  return folder + "/" + baseName + ".sock";
}

bool SocketAnswers(const std::string& path) {
  sockaddr_un address{};
  if (path.size() >= sizeof address.sun_path) return false;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool answers =
      connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return answers;
}

// One line of standard input without its line end; nothing at end of file.
std::optional<std::string> ReadLine() {
  std::string line;
  if (!std::getline(std::cin, line)) return std::nullopt;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// A line typed at the terminal with echo off, after a prompt on standard error.
std::optional<std::string> ReadHidden(const char* prompt) {
  std::fputs(prompt, stderr);
  std::fflush(stderr);
  termios saved{};
  const bool terminal = tcgetattr(STDIN_FILENO, &saved) == 0;
  if (terminal) {
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    quiet.c_lflag |= ECHONL;
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
  }
  std::optional<std::string> line = ReadLine();
  if (terminal) tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
  return line;
}

std::optional<std::string> ReadPassword(std::string& why) {
  if (isatty(STDIN_FILENO) == 0) {
    std::optional<std::string> line = ReadLine();
    if (!line) why = "no password on standard input";
    return line;
  }
  const std::optional<std::string> first = ReadHidden("New admin password: ");
  const std::optional<std::string> second =
      first ? ReadHidden("The same again: ") : std::optional<std::string>();
  if (!first || !second) {
    why = "no password was typed";
    return std::nullopt;
  }
  if (*first != *second) {
    why = "the two passwords differ";
    return std::nullopt;
  }
  return first;
}

}  // namespace

int RunSetPassword(const char* baseName, int numOptions, cups_option_t* options, int numFiles,
                   char** files, void* context) {
  (void)files;
  (void)context;
  auto refuse = [&](const std::string& why) {
    std::fprintf(stderr, "%s: %s\n", baseName, why.c_str());
    return 1;
  };
  if (numFiles > 0) {
    return refuse(
        "set-password takes no file: it reads the password from the terminal or "
        "standard input, never from the command line");
  }
  if (getuid() != 0 || geteuid() != 0) {
    return refuse("set-password must be run as root (sudo " + std::string(baseName) +
                  " set-password): it sets the admin password of the server root runs");
  }
  const std::string socketPath = RootServerSocket(baseName);
  if (SocketAnswers(socketPath)) {
    return refuse("the server is running (" + socketPath +
                  " answers); a running server keeps its own password and writes it back over "
                  "its state. Stop it (systemctl stop inkband-printer-app), run set-password, "
                  "then start it again");
  }
  std::string why;
  const std::optional<std::string> password = ReadPassword(why);
  if (!password) return refuse(why);
  if (const std::string weak = PasswordWeakness(*password); !weak.empty()) return refuse(weak);
  const std::optional<std::string> hash = PasswordHash(nullptr, *password);
  if (!hash) return refuse("the password could not be hashed (no random nonce or SHA-256)");
  const SystemPaths paths = ChoosePaths(numOptions, options);
  if (!MakeFolders(paths)) {
    return refuse("cannot create the state folder: " + std::string(std::strerror(errno)));
  }
  if (const std::string failed = WritePasswordToState(paths.stateFile, *hash); !failed.empty()) {
    return refuse(failed);
  }
  std::printf("The admin password is set in %s; the server uses it from its next start.\n",
              paths.stateFile.c_str());
  return 0;
}

}  // namespace inkband::app
