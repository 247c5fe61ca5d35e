#!/bin/bash
# The Debian package as a user gets it: built by cpack from the install
# rules, holding the three programs, the desktop entry, the icon and the
# manual pages, depending on runtime packages only, and with programs that
# run from an unpacked copy.
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
build=$1
out=$2
rm -rf "$out"
mkdir -p "$out"

(cd "$build" && cpack -G DEB -B "$out" >"$out/cpack.log" 2>&1) || fail "cpack failed: $(tail -5 "$out/cpack.log")"
deb=$(ls "$out"/quillfen_*.deb 2>/dev/null | head -1)
[ -n "$deb" ] || fail "no .deb was made"
files=$(dpkg-deb -c "$deb" | awk '{print $6}')
for file in usr/bin/quillfen usr/bin/quillfen-xm usr/bin/quillfen-capture usr/share/applications/quillfen.desktop \
            usr/share/icons/hicolor/128x128/apps/quillfen.png usr/share/man/man6/quillfen.6 \
            usr/share/man/man1/quillfen-xm.1 usr/share/man/man1/quillfen-capture.1; do
    grep -qx "./$file" <<<"$files" || fail "the package lacks /$file"
done
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
grep -q -- "-dev" <<<"$depends" && fail "the package depends on development packages: $depends"
for package in libsdl2-2.0-0 libgl1 libc6; do
    grep -q "$package" <<<"$depends" || fail "the package does not depend on $package: $depends"
done

dpkg-deb -x "$deb" "$out/root"
info=$("$out/root/usr/bin/quillfen-xm" info --embedded 2>&1) || fail "quillfen-xm from the package failed: $info"
grep -q "^channels: " <<<"$info" || fail "quillfen-xm info printed no channels: $info"
"$out/root/usr/bin/quillfen" --version | grep -q "^quillfen " || fail "quillfen from the package has no version"
grep -q "^Exec=quillfen$" "$out/root/usr/share/applications/quillfen.desktop" || fail "the desktop entry does not run quillfen"
identify -format '%wx%h' "$out/root/usr/share/icons/hicolor/128x128/apps/quillfen.png" | grep -q 128x128 ||
    fail "the icon is not a 128x128 picture"
echo "PASS"
