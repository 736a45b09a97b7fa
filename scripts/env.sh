# Shared by the scripts: where the checkout and the build are, and the compiler cache set-up
# that lets a fresh clone in another folder reuse earlier results.
ZAV_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
ZAV_BUILD="${ZAV_BUILD:-$ZAV_ROOT/build}"
# The scripts keep their logs in the build folder, so it exists from the first script run on a
# fresh clone, whichever that is.
mkdir -p "$ZAV_BUILD"
export CCACHE_BASEDIR="$(dirname "$ZAV_ROOT")"
export CCACHE_NOHASHDIR=1
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
