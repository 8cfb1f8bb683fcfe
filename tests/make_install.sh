#!/usr/bin/env bash
# `make install` into a scratch DESTDIR, then `make uninstall`: the installed program is an
# optimised, stripped one (at most 3 MB, where a build with debug information is eight times that),
# `prefix=` places it, and the uninstall leaves the scratch root empty.
# Arguments: the zjmail binary (the build tree is its folder), the source folder.
set -uo pipefail

build=$(cd "$(dirname "$1")" && pwd)
source=$2
if grep -q '^ZJ_SANITIZE:BOOL=ON' "$build/CMakeCache.txt" 2>/dev/null; then
  echo "make install: left to the plain tree (an install tree of its own is built here)"
  exit 0
fi
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# A tree of the test's own build tree, so that the source folder's build-install/ is left alone.
tree="$build/make-install-tree"
make_in_source() { make -C "$source" --no-print-directory INSTALL_BUILD="$tree" "$@"; }

make_in_source install DESTDIR="$root" prefix=/opt/zj >"$root.log" 2>&1 ||
  { tail -20 "$root.log"; rm -f "$root.log"; echo "FAIL: make install"; exit 1; }
rm -f "$root.log"
bin="$root/opt/zj/bin/zjmail"
[[ -x "$bin" ]] || fail "prefix=/opt/zj: no $bin"
size=$(stat -c %s "$bin" 2>/dev/null || echo 0)
((size > 0 && size <= 3 * 1024 * 1024)) || fail "the installed program is $size bytes"
# Stripped, as a package's program is: no symbol table left.
if readelf -S "$bin" 2>/dev/null | grep -q '\.symtab'; then fail "the installed program is not stripped"; fi
[[ -f "$root/opt/zj/lib/zjmail/zjmail-window.so" ]] || fail "no window module in lib/zjmail"
"$bin" --version >/dev/null || fail "the installed program does not run"

make_in_source uninstall DESTDIR="$root" || fail "make uninstall"
left=$(find "$root" -mindepth 1 | head -5)
[[ -z "$left" ]] || fail "make uninstall left: $left"

[[ $failures -eq 0 ]] && echo "make install: all checks passed"
exit $((failures > 0))
