#!/bin/bash
# Installs the Debian packages Quillfen needs to build, run and test, when
# they are missing. Run as root or with sudo available.
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config dpkg-dev file
    libsdl2-dev libgl-dev libopengl-dev libegl-dev libgl1-mesa-dri
    libgtest-dev libbenchmark-dev
    libstb-dev libfreetype-dev fonts-dejavu-core libpng-dev
    xvfb xauth xdotool x11-utils xfonts-base fontconfig openbox imagemagick tmux
)
for option in "$@"; do
    case $option in
        --with-clang) packages+=(clang libclang-rt-14-dev) ;;
        # The Windows build and its tests under Wine.
        --with-windows) packages+=(g++-mingw-w64-x86-64-posix wine wine64) ;;
        # The browser pages (emscripten, Node) and their tests in headless Chromium.
        --with-web) packages+=(emscripten nodejs chromium chromium-driver python3-selenium) ;;
    esac
done

# chromedriver and Chromium reach each other by the name localhost; a minimal
# system may come without the /etc/hosts line that names it.
if [[ " ${packages[*]} " == *" chromium "* ]] && ! getent hosts localhost >/dev/null; then
    hosts_line="127.0.0.1 localhost"
    if [ "$(id -u)" -eq 0 ]; then echo "$hosts_line" >>/etc/hosts; else echo "$hosts_line" | sudo tee -a /etc/hosts >/dev/null; fi
fi

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}" >&2
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
