#!/bin/sh
# Says (by exit status) whether a 32-bit build can be made on this machine:
#   cmake/have-toolchain.sh linux32   g++ builds and links a -m32 C++ program
#   cmake/have-toolchain.sh windows   the mingw-w64 i686 compilers and Wine exist, and
#                                     the kernel runs 32-bit x86 programs (Wine needs it)
#   cmake/have-toolchain.sh aarch64|armhf|s390x
#                                     the cross g++ builds a C++ program that runs under
#                                     qemu-user with the cross libraries
set -u

# Builds and runs a small -m32 C++ program; fails when g++-12-multilib is
# missing or the kernel does not run 32-bit programs. Without g++-multilib's
# /usr/include/asm the probe gets the link in its own folder, as the linux32
# toolchain file does.
runs_m32() {
  tmp=$(mktemp -d) || return 1
  printf '#include <cerrno>\n#include <string>\nint main() { std::string s("x"); return static_cast<int>(s.size()) - 1 + (errno & 0); }\n' \
    >"$tmp/probe.cpp"
  asm_flags=""
  if [ ! -e /usr/include/asm ] && [ -e /usr/include/x86_64-linux-gnu/asm ]; then
    ln -s /usr/include/x86_64-linux-gnu/asm "$tmp/asm"
    asm_flags="-idirafter $tmp"
  fi
  # shellcheck disable=SC2086
  g++ -m32 $asm_flags -o "$tmp/probe" "$tmp/probe.cpp" >/dev/null 2>&1 && "$tmp/probe"
  status=$?
  rm -rf "$tmp"
  return $status
}

# Builds a small C++ program with the cross g++ $1 and runs it under the
# qemu-user program $2, rooted in the cross libraries of /usr/$1.
runs_cross() {
  command -v "$1-g++" >/dev/null 2>&1 && command -v "$2" >/dev/null 2>&1 || return 1
  tmp=$(mktemp -d) || return 1
  printf '#include <string>\nint main() { std::string s("x"); return static_cast<int>(s.size()) - 1; }\n' \
    >"$tmp/probe.cpp"
  "$1-g++" -o "$tmp/probe" "$tmp/probe.cpp" >/dev/null 2>&1 && "$2" -L "/usr/$1" "$tmp/probe"
  status=$?
  rm -rf "$tmp"
  return $status
}

case "${1:-}" in
  linux32)
    runs_m32
    ;;
  windows)
    command -v i686-w64-mingw32-g++ >/dev/null 2>&1 &&
      command -v i686-w64-mingw32-gcc >/dev/null 2>&1 &&
      command -v wine >/dev/null 2>&1 && runs_m32
    ;;
  aarch64)
    runs_cross aarch64-linux-gnu qemu-aarch64
    ;;
  armhf)
    runs_cross arm-linux-gnueabihf qemu-arm
    ;;
  s390x)
    runs_cross s390x-linux-gnu qemu-s390x
    ;;
  *)
    echo "usage: have-toolchain.sh linux32|windows|aarch64|armhf|s390x" >&2
    exit 2
    ;;
esac
