#!/usr/bin/env bash
# Installs the Debian packages that building and testing kovo needs, only those missing.
# Runs `apt-get update` once before installing, and nothing at all when everything is there.
set -euo pipefail

packages=(
  # toolchain
  cmake ninja-build g++ clang libclang-rt-14-dev ccache pkg-config clang-format-14
  # libraries
  libexpected-dev libfmt-dev libspdlog-dev libglm-dev nlohmann-json3-dev libssl-dev zlib1g-dev
  # GameCube disc images: bzip2, LZMA and zstd groups of WIA and RVZ files
  libbz2-dev liblzma-dev libzstd-dev
  # devices: window, input, audio, OpenGL, PNG, system font; sample-rate conversion
  libsdl2-dev libepoxy-dev libspng-dev libxxhash-dev libfreetype-dev libfontconfig-dev fonts-dejavu-core
  libsamplerate0-dev
  # online hosting: router port mapping
  libminiupnpc-dev
  # the launcher's interface: Dear ImGui, whose libimgui.a carries the SDL2 and OpenGL 3 back ends
  libimgui-dev
  # headless drawing (SDL_VIDEODRIVER=offscreen): SDL opens EGL (libegl1) with Mesa's vendor
  # library (libegl-mesa0, libgbm1) and software renderer (libgl1-mesa-dri); libepoxy opens
  # libGL.so.1 (libgl1) for the GL entry points. All are opened at run time, not linked.
  libegl1 libegl-mesa0 libgbm1 libgl1-mesa-dri libgl1
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # reference tools the tests compare against; libtinygltf reads the exporter's glTF files back
  xorriso binutils-mipsel-linux-gnu libtinygltf-dev
  # movies: ffmpeg makes the tests' MPEG-2 fixture streams; libavcodec is the benchmark's peer
  # decoder. No library of the product links them.
  ffmpeg libavcodec-dev libavutil-dev
  # the documentation's pictures (scripts/docs-pictures.sh) are optimised PNGs
  optipng
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
# The glTF validator of the exporter's tests runs on Node.js (tools/gltf-validator).
command -v node >/dev/null 2>&1 || missing+=(nodejs)
command -v npm >/dev/null 2>&1 || missing+=(npm)

if [[ ${#missing[@]} -gt 0 ]]; then
  echo "install-deps: installing ${missing[*]}"
  if [[ $(id -u) -eq 0 ]]; then
    sudo=()
  elif command -v sudo >/dev/null 2>&1; then
    sudo=(sudo)
  else
    echo "install-deps: need root or sudo to install: ${missing[*]}" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -q
  "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The validator's npm package, pinned by tools/gltf-validator/package-lock.json, once.
validator="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/tools/gltf-validator"
if [[ ! -d "$validator/node_modules/gltf-validator" ]]; then
  echo "install-deps: installing the glTF validator into $validator"
  (cd "$validator" && npm ci --no-audit --no-fund --loglevel=error)
fi
