#!/bin/bash
# The presentation's command line: --help and --version answer on stdout with
# 0 and open nothing; anything unknown is a usage error, status 2, with the
# usage line on stderr. None of them needs a display.
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
binary=$1
unset DISPLAY WAYLAND_DISPLAY

out=$("$binary" --help 2>/dev/null); status=$?
[ "$status" = 0 ] && grep -q "^usage: quillfen" <<<"$out" && grep -q -- "--pixel-exact" <<<"$out" || fail "--help: status $status, '$out'"
out=$("$binary" --version 2>/dev/null); status=$?
[ "$status" = 0 ] && grep -Eq "^quillfen [0-9]+\.[0-9]+\.[0-9]+$" <<<"$out" || fail "--version: status $status, '$out'"
for args in "--fullscreen" "-x" "window" "--window --bogus" "--help=yes"; do
    # shellcheck disable=SC2086
    err=$("$binary" $args 2>&1 >/dev/null); status=$?
    [ "$status" = 2 ] || fail "'$args': status $status, expected 2"
    grep -q "^usage: quillfen" <<<"$err" || fail "'$args': no usage line: $err"
    grep -q "unknown option" <<<"$err" || fail "'$args': the problem is not named: $err"
done
echo "PASS"
