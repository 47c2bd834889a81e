#!/usr/bin/env bash
# Builds qemu's instruction-counting TCG plugin (tests/plugin/insn.c,
# libinsn.so) from Debian's source package of the qemu-user that is
# installed, against that source's own plugin header: Debian 12 accepts
# `qemu-ARCH -plugin` but ships no plugin. A measuring tool for
# bench/arm_instruction_counts.sh, not part of the build or of make test.
#
#   bench/qemu_insn_plugin.sh            # prints the plugin's path
#   OUT=/tmp/q bench/qemu_insn_plugin.sh
#
# Use: qemu-aarch64 -plugin "$(bench/qemu_insn_plugin.sh)" -d plugin -D log PROGRAM
# (the log's "cpu N insns" lines, one per thread, add up to the program's
# instructions). Needs dpkg-dev, libglib2.0-dev and Debian's archive.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
OUT=${OUT:-/tmp/inkband-qemu-plugin}
version=$(dpkg-query -W -f='${source:Version}' qemu-user)
plugin=$OUT/libinsn-${version//:/_}.so
if [ -s "$plugin" ]; then
  echo "$plugin"
  exit 0
fi
APT_HOME=${APT_HOME:-$OUT/apt}
# shellcheck source=private_apt.sh
source "$here/private_apt.sh"
papt_update >&2
mkdir -p "$OUT/src"
rm -rf "$OUT/src/tree"
(cd "$OUT/src" && papt -qq source --download-only "qemu=$version" >&2 &&
  dpkg-source -x "qemu_${version#*:}.dsc" tree >&2)
tree=$OUT/src/tree
# apt checked the source files against the archive's signed index, so
# dpkg-source's warning that it cannot verify the .dsc's own signature (no
# Debian keyring here) does not matter.
# The header's QEMU_PLUGIN_VERSION is the one this qemu accepts.
gcc -O2 -shared -fPIC -Wall -I "$tree/include/qemu" $(pkg-config --cflags glib-2.0) \
  "$tree/tests/plugin/insn.c" -o "$plugin" $(pkg-config --libs glib-2.0)
echo "$plugin"
