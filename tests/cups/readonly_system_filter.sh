#!/usr/bin/env bash
# The CUPS script tests write nowhere but their scratch folders: they run
# here with the system's filter folder replaced, in a mount namespace of
# this test's own (root only), by a read-only folder that holds links to the
# system's filters and a rastertoinkband entry that is a dangling link into
# this test's folder. A test that wrote to the system's filter folder fails
# on the read-only folder; one that followed the link leaves the file it
# points at.
#   readonly_system_filter.sh RASTERTOINKBAND PPD_DIR INKBAND
set -uo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/cups_script_support.sh"

[ "$(id -u)" -eq 0 ] || skip "needs root, for a mount namespace of its own"
unshare --mount true 2>/dev/null || skip "no mount namespace (unshare --mount)"
SYSTEM_FILTERS=$(cups-config --serverbin 2>/dev/null || echo /usr/lib/cups)/filter
[ -d "$SYSTEM_FILTERS" ] || skip "no $SYSTEM_FILTERS (cups)"

make_workdir
# The links lead to the system's filters through a second mount of their
# folder, since the folder's own path is then the read-only one.
mkdir "$WORK/filters" "$WORK/system-filters"
for f in "$SYSTEM_FILTERS"/*; do
  name=$(basename "$f")
  [ "$name" = rastertoinkband ] || ln -s "$WORK/system-filters/$name" "$WORK/filters/"
done
ln -s "$WORK/written-through-the-link" "$WORK/filters/rastertoinkband"
chmod 755 "$WORK/filters"

status=0
for script in cupsfilter_pdf cupsd_queue; do
  unshare --mount --propagation private bash -c '
    mount --bind "$3" "$2" && mount --bind "$1" "$3" && mount -o remount,bind,ro "$3" || exit 1
    shift 3
    exec bash "$@"' _ "$WORK/filters" "$WORK/system-filters" "$SYSTEM_FILTERS" "$HERE/$script.sh" "$@" \
    >"$WORK/$script.log" 2>&1
  rc=$?
  if [ "$rc" -ne 0 ]; then
    echo "$script (status $rc) with a read-only system filter folder:"
    tail -20 "$WORK/$script.log"
    status=1
  else
    echo "$script passed with a read-only system filter folder"
  fi
done
[ ! -e "$WORK/written-through-the-link" ] ||
  fail "a test wrote through the system folder's rastertoinkband link"
[ "$status" -eq 0 ] || fail "a CUPS test needs to write outside its scratch folder"
echo "the CUPS tests wrote nothing outside their scratch folders"
