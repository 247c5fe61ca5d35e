#!/bin/bash
# The mixer in WebAssembly, with its vector kernel and with the portable
# one, gives the native build's samples for the 32-channel benchmark song:
# the hashes song_render_bench prints agree.
# usage: mixer_same_bits.sh NATIVE_BENCH WEB_DIR
set -u
native=$1
web=$2
export NODE_PATH=${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs
samples() { "$@" 1 | tee /dev/stderr | sed -n 's/.*samples \([0-9a-f]*\)$/\1/p'; }
expected=$(samples "$native")
[ -n "$expected" ] || { echo "FAIL: the native bench printed no hash"; exit 1; }
for bench in song_render_bench.js song_render_bench_portable.js; do
    got=$(samples node "$web/$bench")
    [ "$got" = "$expected" ] || { echo "FAIL: $bench gives samples $got, the native build $expected"; exit 1; }
done
echo "PASS: the same samples in WebAssembly (vector and portable kernels) as natively"
