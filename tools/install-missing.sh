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
    util-linux) command -v flock ;;
    *) command -v "$1" ;;
  esac >/dev/null
}

install_missing() {
  local package missing=() sudo=
  for package in "$@"; do
    have_package "$package" || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return
  if ! command -v apt-get >/dev/null; then
    echo "Missing packages: ${missing[*]}. apt-get is not here to install them:" \
      "install them with this system's package manager, then run this again." >&2
    return 1
  fi
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
      echo "Missing packages: ${missing[*]}. Installing them needs root, and sudo is not installed." \
        "Install them as root (su -c 'apt-get install -y ${missing[*]}'), or install sudo," \
        "then run this again." >&2
      return 1
    fi
    sudo=sudo
  fi
  echo "Installing missing packages: ${missing[*]}" >&2
  # apt-get's output goes to stderr too, so that standard output stays the engine's.
  $sudo apt-get update >&2
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}" >&2
}
