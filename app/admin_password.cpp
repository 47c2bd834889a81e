/*
 * Checks a new admin password and puts its hash into the server's state file. WritePasswordToState
 * reads the file, passes its text through StateWithPassword, and writes the result to a temporary
 * file that is renamed over the old one. StateWithPassword tells lines apart by their first word,
 * which DirectiveOf gives in lower case. Failures come back as text, and an empty string means
 * success.
 */
#include "admin_password.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace inkband::app {

std::string PasswordWeakness(const std::string& password) {
  bool lower = false, upper = false, digit = false;
  for (const char c : password) {
    // The ctype functions accept only unsigned char values and EOF; passing them a negative char
    // is undefined behaviour.
    const auto u = static_cast<unsigned char>(c);
    lower = lower || std::islower(u) != 0;
    upper = upper || std::isupper(u) != 0;
    digit = digit || std::isdigit(u) != 0;
  }
  if (password.size() >= 8 && lower && upper && digit) return "";
  return "the password must be at least eight characters long and contain an uppercase letter, "
         "a lowercase letter and a digit";
}

namespace {

// The directive a state line starts with (PAPPL's names are case-blind).
std::string DirectiveOf(const std::string& line) {
  std::string name = line.substr(0, line.find_first_of(" \t"));
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

}  // namespace

std::string StateWithPassword(const std::string& state, const std::string& hash) {
  const std::string passwordLine = "Password " + hash + "\n";
  std::string out;
  // Example: in a state without a system Password line, ours goes just above the first "<Printer"
  // line; a Password line inside a printer section is copied unchanged.
  bool placed = false, inPrinter = false;
  std::istringstream lines(state);
  for (std::string line; std::getline(lines, line);) {
    const std::string directive = DirectiveOf(line);
    if (!inPrinter && directive == "password") {
      // A second system Password line would win over ours when loaded.
      if (!placed) out += passwordLine;
      placed = true;
      continue;
    }
    if (directive == "<printer") {
      if (!placed) out += passwordLine;
      placed = true;
      inPrinter = true;
    } else if (directive == "</printer>") {
      inPrinter = false;
    }
    out += line + "\n";
  }
  if (!placed) out += passwordLine;
  return out;
}

std::string WritePasswordToState(const std::string& path, const std::string& hash) {
  std::string state;
  {
    std::ifstream in(path, std::ios::binary);
    if (in) {
      std::ostringstream text;
      text << in.rdbuf();
      state = text.str();
    } else if (errno != ENOENT) {
      return "cannot read " + path + ": " + std::strerror(errno);
    }
  }
  const std::string text = StateWithPassword(state, hash);
  // The new file sits beside the old one, because rename replaces a file in one step only within a
  // file system.
  const std::string temporary = path + ".new";
  // The state holds the hash: readable by its owner only.
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return "cannot write " + temporary + ": " + std::strerror(errno);
  size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  // The data must reach the disk before the rename makes it the state file. errno is saved next,
  // as close may change it.
  const bool complete = written == text.size() && fsync(fd) == 0;
  const int error = errno;
  close(fd);
  if (!complete || rename(temporary.c_str(), path.c_str()) != 0) {
    const std::string why = std::strerror(complete ? errno : error);
    unlink(temporary.c_str());
    return "cannot write " + path + ": " + why;
  }
  return "";
}

}  // namespace inkband::app
