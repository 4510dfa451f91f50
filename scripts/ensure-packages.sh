# Sourced by the project's scripts: installs the Debian packages the build
# needs, but only those that are missing.
MCB_PACKAGES=(
  cmake ninja-build g++ clang libclang-rt-14-dev pkg-config
  qtbase5-dev libqt5sensors5-dev libqt5x11extras5-dev libx11-dev zlib1g-dev
  libgtest-dev libgmock-dev libbenchmark-dev libasmjit-dev python3
  xvfb xauth xdotool dpkg-dev
)

mcb_ensure_packages() {
  local missing=() p
  for p in "${MCB_PACKAGES[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing missing packages: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
