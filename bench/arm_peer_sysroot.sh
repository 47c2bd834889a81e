#!/usr/bin/env bash
# Unpacks Debian 12's Ghostscript and CUPS's rastertohp for an ARM
# architecture (arm64 or armhf), with every library they need, into a
# folder of their own, to be run under qemu-user with that folder as its
# root (qemu-aarch64 -L SYSROOT /SYSROOT/usr/bin/gs ...). The packages come
# through a private apt configuration (bench/private_apt.sh) at the versions
# of the installed amd64 ones, and are unpacked with dpkg-deb -x: nothing is
# installed and the machine's apt set-up is not touched.
#
#   bench/arm_peer_sysroot.sh arm64|armhf      # prints the folder
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
arch=${1:?usage: arm_peer_sysroot.sh arm64|armhf}
case $arch in arm64 | armhf) ;; *) echo "arm_peer_sysroot.sh: arm64 or armhf" >&2; exit 2 ;; esac
OUT=${OUT:-/tmp/inkband-arm-peers}
sysroot=$OUT/$arch
if [ -x "$sysroot/usr/bin/gs" ] && [ -x "$sysroot/usr/lib/cups/filter/rastertohp" ]; then
  echo "$sysroot"
  exit 0
fi
APT_HOME=${APT_HOME:-$OUT/apt}
# shellcheck source=private_apt.sh
source "$here/private_apt.sh"
papt_update >&2
archives=$OUT/archives-$arch
mkdir -p "$archives/partial"
# The same versions as the amd64 programs they are compared with.
pin() { echo "$1:$arch=$(dpkg-query -W -f='${Version}' "$1")"; }
arch_apt=(-o "APT::Architecture=$arch" -o "Dir::Cache::archives=$archives")
# Ghostscript and CUPS's raster library with everything they depend on (the
# status file is empty, so apt fetches the whole closure, libc included);
# rastertohp is in the cups package, whose daemon and other dependencies are
# not needed.
papt "${arch_apt[@]}" -qq -y --no-install-recommends --download-only install \
  "$(pin ghostscript)" "$(pin libgs10)" "$(pin libcupsimage2)" "$(pin libcups2)" >&2
(cd "$archives" && papt "${arch_apt[@]}" -qq download "$(pin cups)" >&2)
rm -rf "$sysroot"
mkdir -p "$sysroot"
for deb in "$archives"/*.deb; do dpkg-deb -x "$deb" "$sysroot"; done
echo "$sysroot"
