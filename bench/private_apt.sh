# Sourced by the ARM counting scripts: an apt configuration of their own under
# $APT_HOME (Debian 12's archive, source packages and the arm64 and armhf
# binary packages), so that nothing of the machine's apt set-up changes.
# Defines `papt` (apt-get with that configuration) and `papt_update`.
APT_HOME=${APT_HOME:-/tmp/inkband-arm-apt}
mkdir -p "$APT_HOME"/{state/lists/partial,cache/archives/partial,parts,prefs}
: >"$APT_HOME/status"
cat >"$APT_HOME/sources.list" <<LIST
deb [arch=arm64,armhf] http://deb.debian.org/debian bookworm main
deb [arch=arm64,armhf] http://deb.debian.org/debian bookworm-updates main
deb [arch=arm64,armhf] http://deb.debian.org/debian-security bookworm-security main
deb-src http://deb.debian.org/debian bookworm main
deb-src http://deb.debian.org/debian bookworm-updates main
deb-src http://deb.debian.org/debian-security bookworm-security main
LIST
papt_options=(
  -o "Dir::Etc::SourceList=$APT_HOME/sources.list"
  -o "Dir::Etc::SourceParts=$APT_HOME/parts"
  -o "Dir::Etc::PreferencesParts=$APT_HOME/prefs"
  -o "Dir::State=$APT_HOME/state"
  -o "Dir::State::status=$APT_HOME/status"
  -o "Dir::Cache=$APT_HOME/cache"
  -o "APT::Architectures::=arm64" -o "APT::Architectures::=armhf"
  -o "Debug::NoLocking=1"
)
papt() { apt-get "${papt_options[@]}" "$@"; }
papt_update() { papt -qq update; }
