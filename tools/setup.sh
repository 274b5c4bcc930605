#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need (only those missing).
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config locales python3
  lld  # the linker: about three times faster than the default one
  libgtest-dev libgmock-dev libbenchmark-dev
  # window system (X11 with its extensions), and Xvfb, XTest, xclip and a
  # window manager (openbox) for its tests
  libx11-dev libxext-dev libxrandr-dev libxcursor-dev libxi-dev libxfixes-dev
  libxkbcommon-dev libxkbcommon-x11-dev libxtst-dev xvfb xclip openbox
  libdbus-1-dev  # the session bus: the desktop's settings portal and the launcher entry
  # 2-D drawing, text and images
  libcairo2-dev libfreetype-dev libharfbuzz-dev libfontconfig-dev
  liblcms2-dev  # the display's colour profile
  libicu-dev  # bidi levels and line-break opportunities for the text layer
  libpng-dev libjpeg62-turbo-dev pngcheck fonts-jetbrains-mono
  # GPU path with the software Vulkan driver, sound and game controllers
  libvulkan-dev mesa-vulkan-drivers glslang-tools libsdl2-dev
  vulkan-validationlayers  # the GPU debug layer, and the gpu tests that run under it
  # loudness measurement of the soundtrack
  libebur128-dev
  xdg-utils dbus-bin  # shell open (xdg-open) and file-manager reveal (dbus-send)
  sox  # the end-to-end tests read the rendered WAV file's format with it
  # the desktop accessibility bus: the bridge, and for its end-to-end tests the
  # bus launcher and registry, a private session bus, a client and xwininfo
  libatk1.0-dev libatk-bridge2.0-dev libatspi2.0-dev libdbus-1-dev at-spi2-core dbus-daemon python3-pyatspi x11-utils
  orca  # the screen reader its end-to-end cases run (with a debug file; no speech engine needed)
  gir1.2-gtk-3.0  # tools/key_latency.py --screen-reader types into a GTK 3 entry to compare with
)
# The fuzz targets' libFuzzer build (tools/fuzz.sh) needs clang; others do not.
if [ "${VESK_FUZZ_SETUP:-0}" = 1 ]; then packages+=(clang); fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  echo "setup: installing ${missing[*]}"
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
