# Sourced by scripts/run, scripts/test and scripts/fuzz: installs the Debian packages the build needs
# when missing.
VQ_PACKAGES=(
  build-essential cmake ninja-build ccache mold pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev libgmp-dev libpixman-1-dev
  qt6-base-dev libqt6opengl6-dev qt6-webengine-dev libxcb1-dev libxtst-dev libgl-dev libgl1-mesa-dri xvfb xauth openbox
  libtiff-dev libtiff-tools libjpeg-dev libpng-dev libgif-dev zlib1g-dev
  libxml2-dev libtinyxml-dev libcurl4-openssl-dev uuid-dev
  zip unzip locales imagemagick gimp xdg-utils fuse3 libfuse3-dev
  fonts-liberation2 fonts-dejavu-core
)

# Packages only the benchmarks use, never the application: libmypaint-dev builds Brush_peer_bench (the
# brush stroke painted by libmypaint beside ours). Install them with vq_install_deps "${VQ_BENCH_PACKAGES[@]}".
VQ_BENCH_PACKAGES=(libmypaint-dev)

# Arguments name further packages that only the caller needs (scripts/fuzz: clang).
vq_install_deps() {
  local missing=()
  local p
  for p in "${VQ_PACKAGES[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
      echo "Missing packages, and no sudo to install them with. As root, run:" >&2
      echo "  apt-get install -y --no-install-recommends ${missing[*]}" >&2
      exit 1
    fi
    sudo="sudo"
  fi
  echo "Installing missing packages: ${missing[*]}"
  $sudo apt-get update -qq || true
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# Parallel jobs: VQ_JOBS when set (a shared machine), else every processor.
vq_jobs() {
  local n
  n=${VQ_JOBS:-$(nproc 2>/dev/null || echo 2)}
  echo "$n"
}

# The compiler cache holds a sanitized tree, its ThreadSanitizer twin and a release tree: more
# than ccache's default 5 GB. Raised once, never lowered.
vq_ccache_size() {
  command -v ccache >/dev/null 2>&1 || return 0
  local max
  max=$(ccache -k max_size 2>/dev/null || echo 0)
  case "$max" in
    *G) [ "${max%.*G}" -ge 20 ] 2>/dev/null && return 0 ;;
  esac
  ccache -M 20G >/dev/null 2>&1 || true
}
