#!/usr/bin/env bash
# Builds the Debian packages from this build tree with CPack, checks each
# one's metadata and file list with dpkg-deb, unpacks them all into a
# throw-away root and uses what is installed there: inkband --version and
# demo, examples/print_sample.c built through pkg-config (its streams against
# the golden ones), cupstestppd on the PPDs, inkband-printer-app drivers.
# Then lintian on every package: no error, and every tag it still reports
# must be explained in docs/packaging.md.
#
#   check_packages.sh BUILD_DIR SOURCE_DIR
#
# BUILD_DIR/packaging/debian-packages.env, written when the tree is
# configured, gives the version, the soversion, the library folder, the C
# compiler and the packaged components (component=package, comma-separated);
# for a cross tree also the packages' Debian architecture, the emulator that
# runs its programs and the sysroot of the architecture's Debian packages
# (scripts/arm64-sysroot), whose dpkg database says which package holds a
# library there.
set -uo pipefail

BUILD_DIR=$1 SOURCE_DIR=$2
VERSION="" SOVERSION="" LIBDIR="" CC="" COMPONENTS="" ARCH="" EMULATOR="" SYSROOT=""
while IFS='=' read -r name value; do
  case $name in
    VERSION | SOVERSION | LIBDIR | CC | COMPONENTS | ARCH | EMULATOR | SYSROOT) printf -v "$name" '%s' "$value" ;;
  esac
done <"$BUILD_DIR/packaging/debian-packages.env"
read -ra RUN <<<"$EMULATOR"

for tool in dpkg-deb dpkg-shlibdeps dpkg; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "$tool not found (no dpkg here): the package test is skipped"
    exit 0
  fi
done

WORK=$(mktemp -d "${TMPDIR:-/tmp}/inkband-package-test.XXXXXX")
FAILURES=0
trap '[ -n "${KEEP_WORK:-}" ] || rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*"; FAILURES=$((FAILURES + 1)); }
pass() { echo "ok: $*"; }

if ! cpack --config "$BUILD_DIR/CPackConfig.cmake" -B "$WORK/packages" >"$WORK/cpack.log" 2>&1; then
  cat "$WORK/cpack.log"
  echo "FAIL: cpack"
  exit 1
fi

# Reproducible: packed again a second later (every file staged anew, with
# the new time), the packages are the same bytes.
sleep 1
if cpack --config "$BUILD_DIR/CPackConfig.cmake" -B "$WORK/again" >"$WORK/cpack-again.log" 2>&1; then
  differ=""
  for deb in "$WORK"/packages/*.deb; do
    cmp -s "$deb" "$WORK/again/${deb##*/}" || differ="$differ ${deb##*/}"
  done
  if [ -z "$differ" ]; then pass "packed twice: byte-identical packages"; else fail "packed twice, these differ:$differ"; fi
else
  cat "$WORK/cpack-again.log"
  fail "cpack, second time"
fi

declare -A PACKAGE
for entry in ${COMPONENTS//,/ }; do PACKAGE[${entry%%=*}]=${entry#*=}; done
NATIVE_ARCH=$(dpkg --print-architecture)
[ -n "$ARCH" ] || ARCH=$NATIVE_ARCH
ROOT=$WORK/root
L=usr/$LIBDIR

# The files (not folders) each package must hold, beside its copyright and
# changelog.
expected_files() {
  case $1 in
    runtime) printf '%s\n' "$L/libinkband.so.$SOVERSION" "$L/libinkband.so.$VERSION" ;;
    development)
      printf '%s\n' usr/include/inkband/output.h "$L/libinkband.so" "$L/pkgconfig/inkband.pc" \
        "$L/cmake/inkband/inkbandConfig.cmake" "$L/cmake/inkband/inkbandConfigVersion.cmake" \
        "$L/cmake/inkband/inkbandTargets.cmake"
      # the targets of the build type the tree was configured with
      (cd "$WORK/unpacked/$1" && ls $L/cmake/inkband/inkbandTargets-*.cmake)
      ;;
    tool) printf '%s\n' usr/bin/inkband usr/share/man/man1/inkband.1.gz ;;
    cups)
      printf '%s\n' usr/lib/cups/filter/rastertoinkband \
        usr/share/cups/ppd-updaters/printer-driver-inkband usr/share/cups/mime/inkband.types
      for model in 410 411 412 413; do printf '%s\n' "usr/share/ppd/inkband/inkb$model.ppd"; done
      ;;
    app)
      printf '%s\n' usr/bin/inkband-printer-app usr/lib/systemd/system/inkband-printer-app.service \
        usr/share/man/man1/inkband-printer-app.1.gz
      ;;
  esac
  printf '%s\n' "usr/share/doc/$2/copyright" "usr/share/doc/$2/changelog.gz"
}

# The package that holds a shared library in the architecture's library
# folders: this machine's, or the sysroot's as its dpkg database lists them.
MULTIARCH=$("$CC" -print-multiarch)
owner_of() {
  case $1 in
    libinkband.so.*) echo "${PACKAGE[runtime]}" ;;
    *)
      local lib_root="" admin=/var/lib/dpkg
      if [ -n "$SYSROOT" ]; then lib_root=$(realpath "$SYSROOT") admin=$SYSROOT/var/lib/dpkg; fi
      for dir in "/lib/$MULTIARCH" "/usr/lib/$MULTIARCH" /lib /usr/lib; do
        if owner=$(dpkg-query --admindir="$admin" -S "$lib_root$dir/$1" 2>/dev/null); then
          echo "${owner%%:*}"
          return
        fi
      done
      ;;
  esac
}

for component in "${!PACKAGE[@]}"; do
  package=${PACKAGE[$component]}
  deb=$WORK/packages/${package}_${VERSION}_$ARCH.deb
  if [ ! -f "$deb" ]; then
    fail "$package: no $deb"
    continue
  fi
  field() { dpkg-deb --field "$deb" "$1"; }
  [ "$(field Package)" = "$package" ] || fail "$package: Package is '$(field Package)'"
  [ "$(field Version)" = "$VERSION" ] || fail "$package: Version is '$(field Version)', not $VERSION"
  [ "$(field Architecture)" = "$ARCH" ] || fail "$package: Architecture '$(field Architecture)'"
  for name in Maintainer Section Priority Description; do
    [ -n "$(field $name)" ] || fail "$package: no $name"
  done
  [ "$(field Description | wc -l)" -ge 3 ] || fail "$package: no long description"

  # Exactly the expected files.
  mkdir -p "$WORK/unpacked/$component"
  dpkg-deb --extract "$deb" "$WORK/unpacked/$component"
  dpkg-deb --extract "$deb" "$ROOT"
  got=$(dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./||' | sort)
  want=$(expected_files "$component" "$package" | sort)
  if [ "$got" != "$want" ]; then
    fail "$package holds other files than expected:"
    diff <(echo "$want") <(echo "$got") | sed 's/^/    /'
  fi
  if dpkg-deb --contents "$deb" | awk '{print $2}' | grep -v '^root/root$' >/dev/null; then
    fail "$package: files not owned by root"
  fi
  grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
    "$WORK/unpacked/$component/usr/share/doc/$package/copyright" ||
    fail "$package: copyright is not in the machine-readable format"

  # Depends: every shared library that its programs link, by the package that
  # holds it; the library's development files on exactly this version.
  depends=$(field Depends)
  depends_on=" $(sed 's/ ([^)]*)//g; s/,//g' <<<"$depends") "
  while read -r elf; do
    for needed in $(readelf -d "$elf" 2>/dev/null | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
      owner=$(owner_of "$needed")
      if [ -z "$owner" ]; then
        fail "$package: no installed package holds $needed"
      elif [[ $depends_on != *" $owner "* ]]; then
        fail "$package: ${elf#$WORK/unpacked/$component/} needs $needed ($owner), Depends: $depends"
      fi
    done
  done < <(find "$WORK/unpacked/$component" -type f -exec sh -c \
    'head -c 4 "$1" | grep -q "^.ELF" && echo "$1"' _ {} \;)

  # Maintainer scripts: only the printer application's, for its unit and
  # state (what they do is tried in a throw-away root below).
  scripts=$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | sed -n 's|^\./||; /^\(preinst\|postinst\|prerm\|postrm\)$/p' | sort | xargs)
  want_scripts=""
  [ "$component" != app ] || want_scripts="postinst postrm prerm"
  [ "$scripts" = "$want_scripts" ] || fail "$package has maintainer scripts [$scripts], not [$want_scripts]"
  # Library and development files side by side for several architectures,
  # where they lie in the architecture's library folder.
  want_multiarch=no
  if [[ $LIBDIR == lib/*-* ]] && [[ $component == runtime || $component == development ]]; then
    want_multiarch=same
  fi
  [ "$(field Multi-Arch)" = "$want_multiarch" ] ||
    fail "$package: Multi-Arch '$(field Multi-Arch)', not '$want_multiarch'"
  pass "$package $VERSION: fields, files, Depends ($depends)"
done

# The library: its shlibs and symbols files, and the ldconfig trigger.
if [ -n "${PACKAGE[runtime]:-}" ]; then
  deb=$WORK/packages/${PACKAGE[runtime]}_${VERSION}_$ARCH.deb
  dpkg-deb --control "$deb" "$WORK/control"
  grep -qx "libinkband $SOVERSION ${PACKAGE[runtime]} (>= $VERSION)" "$WORK/control/shlibs" ||
    fail "shlibs: $(cat "$WORK/control/shlibs")"
  grep -qx "activate-noawait ldconfig" "$WORK/control/triggers" || fail "no ldconfig trigger"
  exported=$(readelf --dyn-syms -W "$ROOT/$L/libinkband.so.$VERSION" |
    awk '$5 == "GLOBAL" && $7 != "UND" {print $8}' | sort)
  listed=$(sed -n 's/^ \([A-Za-z]*\)@Base .*/\1/p' "$WORK/control/symbols" | sort)
  [ -n "$exported" ] && [ "$exported" = "$listed" ] ||
    fail "the symbols file lists [$listed], the library exports [$exported]"
  [ "$(dpkg-deb --field "$WORK/packages/${PACKAGE[development]}_${VERSION}_$ARCH.deb" Depends)" = \
    "${PACKAGE[runtime]} (= $VERSION)" ] || fail "libinkband-dev does not depend on exactly $VERSION"
fi

# The versions as installed: library file and soname, header, tool, man pages.
gzip -dc "$ROOT/usr/share/man/man1/inkband.1.gz" >"$WORK/inkband.1"
tool_command=("${RUN[@]}" "$ROOT/usr/bin/inkband")
if cmake -DVERSION="$VERSION" -DSOVERSION="$SOVERSION" \
  -DLIBRARY="$ROOT/$L/libinkband.so.$VERSION" -DREADELF=readelf \
  -DHEADER="$ROOT/usr/include/inkband/output.h" -DTOOL="$(IFS=';' && echo "${tool_command[*]}")" \
  -DMANPAGE="$WORK/inkband.1" -DPC_FILE="$ROOT/$L/pkgconfig/inkband.pc" \
  -P "$SOURCE_DIR/tests/package/check_versions.cmake" >"$WORK/versions.log" 2>&1; then
  pass "installed: library, soname, header, inkband --version, man page, inkband.pc say $VERSION"
else
  fail "installed versions:"
  cat "$WORK/versions.log"
fi
if [ -n "${PACKAGE[app]:-}" ]; then
  gzip -dc "$ROOT/usr/share/man/man1/inkband-printer-app.1.gz" | grep -q "^\.TH .*\"inkband $VERSION\"" ||
    fail "the printer application's man page names another version"
fi

# The tool from the installed files.
if "${RUN[@]}" "$ROOT/usr/bin/inkband" demo -o "$WORK/demo" >"$WORK/demo.log" 2>&1 &&
  [ -s "$WORK/demo/demo.prn" ] && grep -q "sound" "$WORK/demo.log"; then
  pass "installed inkband demo printed and inspected its page"
else
  fail "installed inkband demo:"
  cat "$WORK/demo.log"
fi

# examples/print_sample.c through the installed inkband.pc, run against the
# installed library: the golden streams.
# The .pc file names /usr plainly; the root is pkg-config's system root.
# Its /usr/include and library folder are system folders, which pkg-config
# leaves out unless told: here they are the root's.
export PKG_CONFIG_LIBDIR=$ROOT/$L/pkgconfig PKG_CONFIG_PATH= PKG_CONFIG_SYSROOT_DIR=$ROOT
export PKG_CONFIG_ALLOW_SYSTEM_CFLAGS=1 PKG_CONFIG_ALLOW_SYSTEM_LIBS=1
if grep -qx 'prefix=/usr' "$ROOT/$L/pkgconfig/inkband.pc" &&
  flags=$(pkg-config --cflags --libs inkband) &&
  [ "$(pkg-config --modversion inkband)" = "$VERSION" ] &&
  # shellcheck disable=SC2086
  "$CC" -Wall -Werror "$SOURCE_DIR/examples/print_sample.c" -o "$WORK/print_sample" $flags \
    -Wl,-rpath,"$ROOT/$L" 2>"$WORK/cc.log" &&
  "${RUN[@]}" "$WORK/print_sample" "$WORK/streams" >/dev/null &&
  cmp -s "$WORK/streams/sample-mode0.prn" "$SOURCE_DIR/tests/golden/sample-mode0.prn" &&
  cmp -s "$WORK/streams/sample-mode1.prn" "$SOURCE_DIR/tests/golden/sample-mode1.prn"; then
  pass "print_sample built through pkg-config ($flags) writes the golden streams"
else
  fail "print_sample through the installed pkg-config file"
  cat "$WORK/cc.log"
fi

# The PPDs as CUPS would check them, their filter looked up in the root.
if [ -n "${PACKAGE[cups]:-}" ]; then
  if ! command -v cupstestppd >/dev/null 2>&1; then
    fail "cupstestppd not found (cups-client)"
  elif cupstestppd -R "$ROOT" "$ROOT"/usr/share/ppd/inkband/*.ppd >"$WORK/ppd.log" 2>&1 &&
    [ "$(grep -c ': PASS$' "$WORK/ppd.log")" -eq 4 ]; then
    pass "cupstestppd passes the four installed PPDs"
  else
    fail "cupstestppd:"
    cat "$WORK/ppd.log"
  fi
fi

# The printer application lists its drivers. Listing creates the system, so
# its state goes to the work folder, it listens on 127.0.0.1 and a free port
# only, and DNS-SD cannot reach the network.
if [ -n "${PACKAGE[app]:-}" ]; then
  port_in_use() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
  port=$((20000 + RANDOM % 40000))
  while port_in_use "$port"; do port=$((20000 + RANDOM % 40000)); done
  mkdir -p "$WORK/app"
  if SNAP_COMMON=$WORK/app DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent \
    timeout 60 "${RUN[@]}" "$ROOT/usr/bin/inkband-printer-app" drivers -o listen-hostname=127.0.0.1 \
    -o server-port="$port" -o log-file="$WORK/app/log" >"$WORK/drivers" 2>&1 &&
    [ "$(grep -cE '^inkband_41[0-3] ' "$WORK/drivers")" -eq 4 ]; then
    pass "installed inkband-printer-app lists its four drivers"
  else
    fail "inkband-printer-app drivers:"
    cat "$WORK/drivers"
  fi
fi

# The unit starts the packaged program by its full path, and the man page
# names the unit where the package puts it.
if [ -n "${PACKAGE[app]:-}" ]; then
  unit=usr/lib/systemd/system/inkband-printer-app.service
  exec_start=$(sed -n 's/^ExecStart=\([^ ]*\).*/\1/p' "$ROOT/$unit")
  [ "$exec_start" = /usr/bin/inkband-printer-app ] && [ -x "$ROOT$exec_start" ] ||
    fail "the unit's ExecStart names '$exec_start', not the packaged /usr/bin/inkband-printer-app"
  gzip -dc "$ROOT/usr/share/man/man1/inkband-printer-app.1.gz" | grep -qx "\.I /$unit" ||
    fail "the man page's FILES does not name /$unit"
fi

# Installed with dpkg into a throw-away root (the maintainer scripts run
# there, DPKG_ROOT set), the unit enabled and the application's state and
# spool made as a running server makes them; removed, then purged: nothing
# of ours is left.
if [ -n "${PACKAGE[app]:-}" ]; then
  dpkg_root=$WORK/dpkg-root
  mkdir -p "$dpkg_root/var/lib/dpkg/updates" "$dpkg_root/var/lib/dpkg/info"
  : >"$dpkg_root/var/lib/dpkg/status"
  in_root() {
    dpkg --root="$dpkg_root" --force-script-chrootless --force-depends --force-not-root \
      --log="$WORK/dpkg.log" "$@" >>"$WORK/dpkg-root.log" 2>&1
  }
  # Another architecture's packages go into that root as they would into a
  # multiarch system: its dpkg is told of the architecture.
  [ "$ARCH" = "$NATIVE_ARCH" ] || in_root --add-architecture "$ARCH"
  debs=()
  for component in "${!PACKAGE[@]}"; do debs+=("$WORK/packages/${PACKAGE[$component]}_${VERSION}_$ARCH.deb"); done
  leftovers() { find "$dpkg_root" -path "$dpkg_root/var/lib/dpkg" -prune -o ! -type d -print; }
  if in_root --install "${debs[@]}"; then
    wants=$dpkg_root/etc/systemd/system/multi-user.target.wants
    mkdir -p "$wants" "$dpkg_root/var/lib/inkband-printer-app" "$dpkg_root/var/spool/inkband-printer-app"
    ln -s /usr/lib/systemd/system/inkband-printer-app.service "$wants/"
    echo printers >"$dpkg_root/var/lib/inkband-printer-app/inkband-printer-app.state"
    echo job >"$dpkg_root/var/spool/inkband-printer-app/job.prn"
    packages=("${PACKAGE[@]}")
    if in_root --remove "${packages[@]}" && in_root --purge "${packages[@]}"; then
      left=$(leftovers)
      if [ -z "$left" ]; then
        pass "dpkg into a throw-away root: installed, removed and purged, nothing left"
      else
        fail "purged, these are left:"
        echo "$left" | sed "s|^$dpkg_root|    |"
      fi
    else
      fail "dpkg --remove/--purge in a throw-away root:"
      cat "$WORK/dpkg-root.log"
    fi
  else
    fail "dpkg --install in a throw-away root:"
    cat "$WORK/dpkg-root.log"
  fi
fi

# lintian: no error; every tag it reports, at every level, explained in
# docs/packaging.md.
if command -v lintian >/dev/null 2>&1; then
  lintian --display-info --display-experimental --pedantic --no-tag-display-limit \
    "$WORK"/packages/*.deb >"$WORK/lintian.log" 2>&1
  grep -E '^[EWIXP]: ' "$WORK/lintian.log" | sed 's/^/    /'
  if grep -q '^E: ' "$WORK/lintian.log"; then fail "lintian reports errors"; fi
  unexplained=0
  for tag in $(sed -n 's/^[EWIXP]: [^ ]*: \([^ ]*\).*/\1/p' "$WORK/lintian.log" | sort -u); do
    if ! grep -q "\`$tag\`" "$SOURCE_DIR/docs/packaging.md"; then
      fail "lintian tag $tag is not explained in docs/packaging.md"
      unexplained=1
    fi
  done
  [ "$unexplained" -ne 0 ] || pass "lintian: no error, every finding explained in docs/packaging.md"
else
  fail "lintian not found (scripts/install-deps installs it)"
fi

if [ "$FAILURES" -ne 0 ]; then
  echo "$FAILURES failures"
  exit 1
fi
echo "all packages built, checked, installed and used"
