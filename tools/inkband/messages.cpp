#include "messages.h"

#include <cstdio>

#include "inspect/printable_text.h"

namespace inkband::tool {

void Say(const std::string& text) {
  std::fputs(("inkband: " + host::PrintableText(text) + "\n").c_str(), stderr);
}

void SayWarning(const std::string& text) { Say("warning: " + text); }

}  // namespace inkband::tool
