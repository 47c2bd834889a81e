#!/usr/bin/env bash
# An upgrade of printer-driver-inkband refreshes the PPD of an existing
# queue, through Debian's own mechanism: the cups package's trigger on
# /usr/share/cups/ppd-updaters runs its ppd_updater code for every driver
# whose updater file has a new date.
#
#   check_driver_upgrade.sh BUILD_DIR SOURCE_DIR
#
# The first version is the driver package of BUILD_DIR. The second is built
# here: the source copied, the version bumped and a changelog entry added as
# a release does, only the driver's targets built (about a minute on two
# cores), packed by CPack. Then, in a mount namespace of the test's own (root
# only), the system's CUPS folders are replaced by folders in the work
# folder: a private cupsd listens on /run/cups/cups.sock only, the first
# package's files are laid out as dpkg lays them, a queue is added from
# cups-driverd's listing, the updater code from cups's postinst runs, the
# second package's files replace the first's, the updater code runs again:
# the queue's PPD must be the second version's. Also checked: lpinfo -m
# lists each model once, and cupsd logs no error for the listing.
set -uo pipefail
BUILD_DIR=$1 SOURCE_DIR=$2
. "$SOURCE_DIR/tests/cups/cups_script_support.sh"

POSTINST=/var/lib/dpkg/info/cups.postinst
CUPSD=$(command -v cupsd || echo /usr/sbin/cupsd)
LPADMIN=$(command -v lpadmin || echo /usr/sbin/lpadmin)
LPINFO=$(command -v lpinfo || echo /usr/sbin/lpinfo)
[ "$(id -u)" -eq 0 ] || skip "needs root, for a mount namespace of its own"
unshare --mount true 2>/dev/null || skip "no mount namespace (unshare --mount)"
[ -x "$CUPSD" ] && [ -x "$LPADMIN" ] && [ -x "$LPINFO" ] || skip "cupsd, lpadmin or lpinfo missing (cups)"
grep -q '^ppd_updater ()' "$POSTINST" 2>/dev/null || skip "no ppd_updater in $POSTINST (Debian's cups)"
command -v git >/dev/null && git -C "$SOURCE_DIR" rev-parse >/dev/null 2>&1 ||
  skip "the source is not a git checkout (the second version is built from its files)"
for dir in /etc/cups /usr/share/ppd /usr/share/cups/drv /usr/share/cups/ppd-updaters /var/cache/cups /run; do
  [ -d "$dir" ] || skip "$dir is missing (cups)"
done

make_workdir
VERSION=$(sed -n 's/^VERSION=//p' "$BUILD_DIR/packaging/debian-packages.env")
ARCH=$(dpkg --print-architecture)
DEB=printer-driver-inkband

# The first version: this tree's.
cpack --config "$BUILD_DIR/CPackConfig.cmake" -B "$WORK/v1" -D CPACK_COMPONENTS_ALL=cups \
  >"$WORK/cpack-v1.log" 2>&1 || fail "cpack: $(tail -5 "$WORK/cpack-v1.log")"

# The second version: the next patch release of the same source.
NEXT=${VERSION%.*}.$((${VERSION##*.} + 1))
mkdir "$WORK/src"
(cd "$SOURCE_DIR" && git ls-files -z --cached --others --exclude-standard |
  xargs -0 cp --parents -t "$WORK/src" 2>/dev/null) || fail "copying the source"
sed -i "s/^project(inkband VERSION $VERSION /project(inkband VERSION $NEXT /" "$WORK/src/CMakeLists.txt"
grep -q "^project(inkband VERSION $NEXT " "$WORK/src/CMakeLists.txt" || fail "no version line to bump"
{
  echo "inkband (@VERSION@) unstable; urgency=medium"
  echo
  echo "  * Upgrade test release."
  echo
  echo " -- @MAINTAINER@  $(date --utc -R)"
  echo
  cat "$SOURCE_DIR/packaging/changelog.in"
} >"$WORK/src/packaging/changelog.in"
# CMAKE_SKIP_INSTALL_ALL_DEPENDENCY: CPack installs what is built below and
# builds nothing else.
cmake -S "$WORK/src" -B "$WORK/v2-build" -G Ninja -DINKBAND_BUILD_TESTS=OFF \
  -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >"$WORK/v2.log" 2>&1 &&
  cmake --build "$WORK/v2-build" --target rastertoinkband inkband_ppds >>"$WORK/v2.log" 2>&1 &&
  cpack --config "$WORK/v2-build/CPackConfig.cmake" -B "$WORK/v2" -D CPACK_COMPONENTS_ALL=cups \
    >>"$WORK/v2.log" 2>&1 || fail "building version $NEXT: $(tail -20 "$WORK/v2.log")"
for v in v1 v2; do
  deb=$(ls "$WORK/$v/${DEB}_"*"_$ARCH.deb" 2>/dev/null) || fail "no $DEB package in $WORK/$v"
  mkdir "$WORK/$v/root"
  dpkg-deb --extract "$deb" "$WORK/$v/root"
done
[ -f "$WORK/v1/${DEB}_${VERSION}_$ARCH.deb" ] && [ -f "$WORK/v2/${DEB}_${NEXT}_$ARCH.deb" ] ||
  fail "expected $DEB $VERSION and $NEXT: $(ls "$WORK"/v1 "$WORK"/v2)"

# Debian's updater code as the cups package ships it, without its debconf
# lines.
sed -n '/^ppd_updater ()/,/^db_stop/p' "$POSTINST" | sed '$d' >"$WORK/cups-ppd-updater.sh"

make_serverbin "$WORK/v1/root/usr/lib/cups/filter/rastertoinkband"
mkdir -p "$WORK"/sys/{etc/ppd,ppd,drv,updaters,cache,run/cups} "$WORK"/{spool,tmp,state,logs}
# The system's driver files stay visible to cups-driverd beside whatever the
# packages put there.
for f in /usr/share/cups/drv/*; do [ -e "$f" ] && ln -s "$f" "$WORK/sys/drv/"; done
chmod 755 "$WORK"/sys/{etc,cache,run,run/cups} "$WORK"/{spool,state,logs}
chmod 1777 "$WORK/tmp"
cat >"$WORK/sys/etc/cups-files.conf" <<CONF
ServerRoot /etc/cups
RequestRoot $WORK/spool
TempDir $WORK/tmp
CacheDir /var/cache/cups
StateDir $WORK/state
ServerBin $WORK/serverbin
AccessLog $WORK/logs/access_log
ErrorLog $WORK/logs/error_log
PageLog $WORK/logs/page_log
CONF
cat >"$WORK/sys/etc/cupsd.conf" <<CONF
Listen /run/cups/cups.sock
Browsing No
LogLevel debug
MaxLogSize 0
DefaultAuthType None
WebInterface No
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF

cat >"$WORK/in-namespace.sh" <<'INNER'
set -uo pipefail
WORK=$1 CUPSD=$2 LPADMIN=$3 LPINFO=$4 VERSION=$5 NEXT=$6
problem() { echo "FAILED: $*" >&2; [ -z "${pid:-}" ] || kill "$pid"; exit 1; }
mount --bind "$WORK/sys/etc" /etc/cups &&
  mount --bind "$WORK/sys/ppd" /usr/share/ppd &&
  mount --bind "$WORK/sys/drv" /usr/share/cups/drv &&
  mount --bind "$WORK/sys/updaters" /usr/share/cups/ppd-updaters &&
  mount --bind "$WORK/sys/cache" /var/cache/cups &&
  mount --bind "$WORK/sys/run" /run || problem "bind mounts"
SOCK=/run/cups/cups.sock
# As dpkg unpacks: the package's files under these folders, with their
# mtimes, in place of the other version's.
SHARED="usr/share/ppd usr/share/cups/drv usr/share/cups/ppd-updaters"
lay_out() {
  local dir
  for dir in $SHARED; do
    [ ! -d "$WORK/$2/root/$dir" ] || (cd "$WORK/$2/root/$dir" && find . ! -type d -exec rm -f "/$dir/{}" \;)
    [ ! -d "$WORK/$1/root/$dir" ] || cp -a "$WORK/$1/root/$dir/." "/$dir/" || return 1
  done
}
# What the cups package runs when the trigger fires; as root, TMPDIR ours.
trigger() { (cd "$WORK" && TMPDIR=$WORK/tmp sh "$WORK/cups-ppd-updater.sh" triggered) >>"$WORK/logs/updater" 2>&1; }
nickname() { sed -n 's/^\*NickName: "\(.*\)"/\1/p' /etc/cups/ppd/q410.ppd; }

lay_out v1 none || problem "laying out version $VERSION"
"$CUPSD" -f -c /etc/cups/cupsd.conf -s /etc/cups/cups-files.conf >"$WORK/logs/cupsd.out" 2>&1 &
pid=$!
for _ in $(seq 100); do
  lpstat -h "$SOCK" -r 2>/dev/null | grep -q "scheduler is running" && break
  kill -0 "$pid" 2>/dev/null || problem "cupsd exited: $(tail -5 "$WORK/logs/cupsd.out" "$WORK/logs/error_log")"
  sleep 0.1
done
lpstat -h "$SOCK" -r 2>/dev/null | grep -q "scheduler is running" || problem "cupsd did not answer"

"$LPINFO" -h "$SOCK" -m >"$WORK/listing" 2>&1 || problem "lpinfo -m: $(cat "$WORK/listing")"
for model in 410 411 412 413; do
  count=$(grep -c "Inkband $model, " "$WORK/listing")
  [ "$count" -eq 1 ] || problem "lpinfo -m lists model $model $count times: $(grep Inkband "$WORK/listing")"
done
# cups-filters' driverless listing asks ippfind, which fails without
# avahi-daemon: not ours, every other error is.
errors=$(grep '^E ' "$WORK/logs/error_log" | grep -v '\[CGI\] ippfind (PID [0-9]*) stopped with status')
[ -z "$errors" ] || problem "cupsd logged errors for the listing: $errors"
echo "lpinfo -m lists each model once, no error logged"

uri=$(sed -n 's/^\([^ ]*inkb410\.ppd\) .*/\1/p' "$WORK/listing")
"$LPADMIN" -h "$SOCK" -p q410 -E -v file:///dev/null -m "$uri" 2>&1 | grep -vi deprecated
[ "$(nickname)" = "Inkband 410, $VERSION" ] || problem "the new queue's PPD is '$(nickname)'"
trigger
[ "$(nickname)" = "Inkband 410, $VERSION" ] || problem "after installing $VERSION: '$(nickname)'"

lay_out v2 v1 || problem "laying out version $NEXT"
trigger
[ "$(nickname)" = "Inkband 410, $NEXT" ] ||
  problem "after the upgrade to $NEXT the queue's PPD is '$(nickname)': $(cat "$WORK/logs/updater")"
echo "upgraded from $VERSION to $NEXT: the queue's PPD is the new one ($(nickname))"
kill "$pid"
wait "$pid" 2>/dev/null
exit 0
INNER
unshare --mount --propagation private bash "$WORK/in-namespace.sh" "$WORK" "$CUPSD" "$LPADMIN" \
  "$LPINFO" "$VERSION" "$NEXT" || fail "see above"
echo "the driver's upgrade refreshed the existing queue's PPD"
