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

# Debian's hardening flags (dpkg-buildflags: stack protector, _FORTIFY_SOURCE, format checks,
# full RELRO with immediate binding) for every build the scripts configure, so the tests run the
# binaries the package ships and every build shares one compiler cache. The build type keeps
# choosing optimisation and debug data (-g and -O2 are left to it), and the flags that would map
# this checkout's path are left out, so checkouts in other folders share the cache too.
ZAV_CMAKE_FLAGS=()
if command -v dpkg-buildflags > /dev/null; then
  zav_debflags() {
    DEB_BUILD_MAINT_OPTIONS="${DEB_BUILD_MAINT_OPTIONS:-hardening=+all reproducible=-fixfilepath,-fixdebugpath}" \
      dpkg-buildflags --get "$1" | tr ' ' '\n' | { grep -vxE -- '-g|-O[0-3s]?' || true; } | paste -sd' '
  }
  ZAV_CXXFLAGS="$(zav_debflags CPPFLAGS) $(zav_debflags CXXFLAGS)"
  ZAV_LDFLAGS="$(zav_debflags LDFLAGS)"
  ZAV_CMAKE_FLAGS=("-DCMAKE_CXX_FLAGS=$ZAV_CXXFLAGS" "-DCMAKE_EXE_LINKER_FLAGS=$ZAV_LDFLAGS"
                   "-DCMAKE_SHARED_LINKER_FLAGS=$ZAV_LDFLAGS")
fi
# ZAV_WERROR=ON (CI sets it) makes a compiler warning fail the build.
if [ "${ZAV_WERROR:-}" = ON ]; then ZAV_CMAKE_FLAGS+=("-DZAV_WERROR=ON"); fi
