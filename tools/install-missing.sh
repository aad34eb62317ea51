# Sourced by the set-up scripts: install_missing PACKAGE... installs with
# apt-get those of the named Debian packages whose files this machine lacks.

# Succeeds when what PACKAGE provides is already here.
have_package() {
  case $1 in
    ninja-build) command -v ninja ;;
    libgtest-dev) test -e /usr/include/gtest/gtest.h ;;
    libbenchmark-dev) test -e /usr/include/benchmark/benchmark.h ;;
    libfathom-dev) test -e /usr/include/tbprobe.h ;;
    stockfish) test -x /usr/games/stockfish ;;
    libclang-rt-16-dev) test -e /usr/lib/llvm-16/lib/clang/16/lib/linux/libclang_rt.fuzzer-x86_64.a ;;
    *) command -v "$1" ;;
  esac >/dev/null
}

install_missing() {
  local package missing=() sudo=
  for package in "$@"; do
    have_package "$package" || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return
  echo "Installing missing packages: ${missing[*]}" >&2
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  # apt-get's output goes to stderr too, so that standard output stays the engine's.
  $sudo apt-get update >&2
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}" >&2
}
