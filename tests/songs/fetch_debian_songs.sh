#!/bin/bash
# fetch_debian_songs.sh DIR: downloads two Debian packages that ship XM songs
# (without installing them) and extracts their .xm files into DIR/xm.
# Prints the folder; exits 0 with nothing extracted when apt cannot reach
# the archive, so callers can skip.
set -u
dir=$1
mkdir -p "$dir/debs" "$dir/xm"
if ! ls "$dir"/xm/*.xm >/dev/null 2>&1; then
    (cd "$dir/debs" && apt-get download heroes-sound-tracks flobopuyo >/dev/null 2>&1) || {
        echo "could not download the song packages" >&2
        exit 0
    }
    for deb in "$dir"/debs/*.deb; do
        tmp=$(mktemp -d)
        dpkg-deb -x "$deb" "$tmp"
        find "$tmp" -name '*.xm' -exec cp {} "$dir/xm/" \;
        rm -rf "$tmp"
    done
fi
echo "$dir/xm"
