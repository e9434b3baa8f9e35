# Debian packages the project builds, tests and runs with; sourced by run.sh and test.sh.
LUMESCA_PACKAGES=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev qt6-svg-dev qt6-qpa-plugins libgl-dev libfontconfig-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libcpp-httplib-dev libcurl4-openssl-dev
  libdlib-dev libdlib-data python3-skimage
  fonts-lato python3 python3-aiosmtpd
  xvfb xauth xdotool x11-apps imagemagick strace
  desktop-file-utils appstream dpkg-dev file
  clang-14 libclang-rt-14-dev wrk
)

# Installs whatever of the list is missing (needs root or sudo the first time).
ensure_packages() {
  local missing=()
  local pkg
  for pkg in "${LUMESCA_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
