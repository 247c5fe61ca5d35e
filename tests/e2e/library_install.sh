#!/bin/bash
# The installed library as its users meet it: cmake --install into a fresh
# prefix; the README's C example built with pkg-config and run as C; a C++
# program built against the CMake package, with the shared and the static
# library; the shared library exports the C API alone.
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
build=$1
source_dir=$2
writer=$3
xm=$4
out=$5
rm -rf "$out"
mkdir -p "$out"
prefix="$out/prefix"

cmake --install "$build" --prefix "$prefix" >"$out/install.log" 2>&1 || fail "cmake --install failed: $(tail -3 "$out/install.log")"
[ -f "$prefix/include/quillfen/xm.h" ] || fail "no header installed"
libdir=$(dirname "$(find "$prefix" -name 'libquillfen-xm.so.1' | head -1)")
[ -n "$libdir" ] && [ -f "$libdir/libquillfen-xm.a" ] || fail "the shared or static library is missing"
objdump -p "$libdir/libquillfen-xm.so.1" | grep -q "SONAME *libquillfen-xm.so.1" || fail "no SONAME"
others=$(nm -D --defined-only "$libdir/libquillfen-xm.so.1" | awk '{print $3}' | grep -v '^qfxm_')
[ -z "$others" ] || fail "the shared library exports more than its C API: $(echo $others | head -c 300)"

"$writer" "$out/song.xm" || fail "could not write the test song"
# The README's example, exactly as printed there.
sed -n '/^```c$/,/^```$/p' "$source_dir/README.md" | sed '1d;$d' >"$out/example.c"
[ "$(wc -l <"$out/example.c")" -le 26 ] && grep -q qfxm_render_s16 "$out/example.c" || fail "no short C example in the README"
export PKG_CONFIG_PATH="$libdir/pkgconfig"
# shellcheck disable=SC2046
cc -std=c99 -Wall -Wextra -pedantic -Werror "$out/example.c" -o "$out/example" $(pkg-config --cflags --libs quillfen-xm) \
    || fail "the README's example does not build with pkg-config"
LD_LIBRARY_PATH="$libdir" "$out/example" "$out/song.xm" >"$out/example.raw" || fail "the example failed"
"$xm" render "$out/song.xm" -o "$out/render.wav" 2>/dev/null || fail "render failed"
tail -c +45 "$out/render.wav" | cmp -s - "$out/example.raw" || fail "the example's PCM differs from quillfen-xm render"

for link in xm xm_static; do
    cmake -S "$here/../library/consumer" -B "$out/consumer_$link" -DCMAKE_PREFIX_PATH="$prefix" -DQF_LINK=$link \
        >"$out/consumer_$link.log" 2>&1 && cmake --build "$out/consumer_$link" >>"$out/consumer_$link.log" 2>&1 \
        || fail "the C++ program does not build against quillfen::$link: $(tail -5 "$out/consumer_$link.log")"
    result=$(LD_LIBRARY_PATH="$libdir" "$out/consumer_$link/consumer" "$out/song.xm") || fail "the C++ program failed ($link)"
    echo "$link: $result"
done
ldd "$out/consumer_xm_static/consumer" | grep -q quillfen && fail "the static build still needs the shared library"
echo "PASS"
