#!/bin/sh
# Says (by exit status) whether a 32-bit build can be made on this machine:
#   cmake/have-toolchain.sh linux32   g++ builds and links a -m32 C++ program
#   cmake/have-toolchain.sh windows   the mingw-w64 i686 compilers and Wine exist, and
#                                     the kernel runs 32-bit x86 programs (Wine needs it)
set -u

# Builds and runs a small -m32 C++ program; fails when g++-multilib is
# missing or the kernel does not run 32-bit programs.
runs_m32() {
  tmp=$(mktemp -d) || return 1
  printf '#include <string>\nint main() { std::string s("x"); return static_cast<int>(s.size()) - 1; }\n' \
    >"$tmp/probe.cpp"
  g++ -m32 -o "$tmp/probe" "$tmp/probe.cpp" >/dev/null 2>&1 && "$tmp/probe"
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
  *)
    echo "usage: have-toolchain.sh linux32|windows" >&2
    exit 2
    ;;
esac
