#!/usr/bin/env bash
# Installs the packages into this machine for real, as an administrator does
# (apt-get install ./*.deb, Debian's cups trigger, the system's cupsd), uses
# them, then purges them: nothing of ours may be left under /etc, /var and
# /usr. Not part of make test: it changes the running system while it runs
# (make package-install-test; root only). It refuses to start where any of
# the packages is installed already, so that it never replaces what an
# administrator installed, and it purges what it installed whatever fails.
#
#   install_for_real.sh PACKAGE_DIR
set -uo pipefail
DIR=$(cd "$1" && pwd)
[ "$(id -u)" -eq 0 ] || { echo "install_for_real.sh: needs root (it installs packages)"; exit 2; }
mapfile -t DEBS < <(ls "$DIR"/*.deb)
[ "${#DEBS[@]}" -gt 0 ] || { echo "no packages in $DIR"; exit 2; }
PACKAGES=()
for deb in "${DEBS[@]}"; do PACKAGES+=("$(dpkg-deb --field "$deb" Package)"); done
for p in "${PACKAGES[@]}"; do
  if dpkg-query -W -f '${Status}' "$p" 2>/dev/null | grep -q "installed"; then
    echo "install_for_real.sh: $p is installed already; not touching it"
    exit 2
  fi
done

WORK=$(mktemp -d "${TMPDIR:-/tmp}/inkband-install.XXXXXX")
FAILURES=0
fail() { echo "FAIL: $*"; FAILURES=$((FAILURES + 1)); }
pass() { echo "ok: $*"; }
APT=(apt-get -y -o DPkg::Lock::Timeout=300)
purge() { "${APT[@]}" purge "${PACKAGES[@]}" >"$WORK/purge.log" 2>&1; }
trap 'purge; rm -rf "$WORK"' EXIT

# Every file and link of ours, by name: what the packages hold, what their
# scripts and programs make.
ours() {
  find /etc /var /usr -xdev \( -path /var/lib/dpkg -o -path /var/cache/apt -o -path /var/lib/apt \
    -o -path /var/log \) -prune -o \( -iname '*inkband*' -o -iname 'inkb41*' \) -print 2>/dev/null |
    sort
}
ours >"$WORK/before"

if ! "${APT[@]}" install "${DEBS[@]}" >"$WORK/install.log" 2>&1; then
  cat "$WORK/install.log"
  fail "apt-get install"
  exit 1
fi
pass "apt-get install ${PACKAGES[*]}"
if grep -qiE '^(E:|dpkg: error)' "$WORK/install.log"; then fail "install: $(grep -iE '^(E:|dpkg: error)' "$WORK/install.log")"; fi

# The system's cupsd, where one runs: each model listed once, no error
# logged for the listing, a queue from the listing.
if lpstat -r 2>/dev/null | grep -q "scheduler is running"; then
  log=/var/log/cups/error_log
  lines=$(wc -l <"$log" 2>/dev/null || echo 0)
  lpinfo -m >"$WORK/listing" 2>&1
  for model in 410 411 412 413; do
    [ "$(grep -c "Inkband $model, " "$WORK/listing")" -eq 1 ] ||
      fail "lpinfo -m lists model $model $(grep -c "Inkband $model, " "$WORK/listing") times"
  done
  errors=$(tail -n +"$((lines + 1))" "$log" 2>/dev/null | grep '^E ' | grep -v 'ippfind')
  [ -z "$errors" ] || fail "cupsd logged errors for the listing: $errors"
  uri=$(sed -n 's/^\([^ ]*inkb410\.ppd\) .*/\1/p' "$WORK/listing")
  queue=inkband-install-test-$$
  if lpadmin -p "$queue" -v socket://127.0.0.1:9 -m "$uri" 2>"$WORK/lpadmin.log"; then
    pass "a queue from $uri"
    lpadmin -x "$queue"
    # cupsd keeps the deleted queue's localised strings in its cache; that
    # file is the test queue's, not the packages'.
    rm -f "/var/cache/cups/$queue.strings"
  else
    fail "lpadmin -m $uri: $(cat "$WORK/lpadmin.log")"
  fi
else
  echo "no cupsd runs here: the listing and queue checks are skipped"
fi

# The unit runs the packaged program.
exec_start=$(sed -n 's/^ExecStart=\([^ ]*\).*/\1/p' /usr/lib/systemd/system/inkband-printer-app.service 2>/dev/null)
if [ -n "$exec_start" ]; then
  [ "$exec_start" = /usr/bin/inkband-printer-app ] && [ -x "$exec_start" ] ||
    fail "the unit's ExecStart is '$exec_start'"
fi

if purge; then pass "apt-get purge"; else cat "$WORK/purge.log"; fail "apt-get purge"; fi
trap 'rm -rf "$WORK"' EXIT
ours >"$WORK/after"
left=$(comm -13 "$WORK/before" "$WORK/after")
if [ -z "$left" ]; then pass "purged: nothing of ours is left under /etc, /var and /usr"; else
  fail "left after purge:"
  echo "$left" | sed 's/^/    /'
fi

[ "$FAILURES" -eq 0 ] || { echo "$FAILURES failures"; exit 1; }
echo "installed, used and purged for real"
