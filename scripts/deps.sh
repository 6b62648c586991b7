# Sourced by scripts/run and scripts/test: installs the Debian packages the build needs when missing.
VQ_PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev libgl-dev xvfb xauth
  libtiff-dev libjpeg-dev libpng-dev libgif-dev zlib1g-dev
  libxml2-dev libtinyxml-dev libcurl4-openssl-dev uuid-dev
  zip unzip locales
)

vq_install_deps() {
  local missing=()
  local p
  for p in "${VQ_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing missing packages: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq || true
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

vq_jobs() {
  local n
  n=$(nproc 2>/dev/null || echo 2)
  echo "$n"
}
