# Debian packages the project builds, tests and runs with; sourced by run.sh and test.sh.
LUMESCA_PACKAGES=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev qt6-svg-dev qt6-qpa-plugins libgl-dev libfontconfig-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libcpp-httplib-dev libcurl4-openssl-dev libssl-dev libhiredis-dev redis-server nginx-light
  libdlib-dev libdlib-data python3-skimage
  fonts-lato fonts-dejavu-core fonts-wqy-microhei fonts-symbola python3 python3-aiosmtpd postfix openssl
  xvfb xauth xdotool x11-apps imagemagick strace
  dbus-daemon at-spi2-core python3-pyatspi gir1.2-atspi-2.0
  desktop-file-utils appstream dpkg-dev file
  clang-14 libclang-rt-14-dev wrk
)

# The arm64 cross build (the "arm64" preset): Debian's cross compiler and qemu-user on the
# host, and the libraries the build links for arm64 beside the host's (multiarch). Each
# name in LUMESCA_ARM64_PACKAGES is installed as NAME:arm64, so a library the build starts
# linking is one more name there, as it is one more in LUMESCA_PACKAGES.
LUMESCA_CROSS_ARCH=arm64
LUMESCA_CROSS_PACKAGES=(g++-aarch64-linux-gnu qemu-user)
LUMESCA_ARM64_PACKAGES=(
  qt6-base-dev qt6-svg-dev qt6-qpa-plugins libgl-dev libfontconfig-dev
  libgtest-dev libgmock-dev
  libcpp-httplib-dev libcurl4-openssl-dev libssl-dev libhiredis-dev
  libdlib-dev libblas-dev liblapack-dev
)

lumesca_sudo() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# Installs whichever of the named packages are missing (needs root or sudo the first time).
install_missing() {
  local missing=()
  local pkg
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  lumesca_sudo apt-get -o DPkg::Lock::Timeout=600 update -qq
  DEBIAN_FRONTEND=noninteractive lumesca_sudo apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
}

ensure_packages() {
  install_missing "${LUMESCA_PACKAGES[@]}"
}

# The cross packages, after adding the arm64 architecture to dpkg if it is not there yet.
# Multiarch needs the host's and arm64's copies of a library at one version: apt upgrades
# the host's where the archive has moved on.
ensure_cross_packages() {
  if ! { dpkg --print-architecture; dpkg --print-foreign-architectures; } | grep -qx "$LUMESCA_CROSS_ARCH"; then
    lumesca_sudo dpkg --add-architecture "$LUMESCA_CROSS_ARCH"
  fi
  install_missing "${LUMESCA_CROSS_PACKAGES[@]}" "${LUMESCA_ARM64_PACKAGES[@]/%/:$LUMESCA_CROSS_ARCH}"
}
