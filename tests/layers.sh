#!/usr/bin/env bash
# The house's shape, read off its sources: each layer includes only the layers below it, the
# folder service's executable links no display, terminal or picture library, and each rule
# of the folder is written in one source file only.
# Arguments: the zjmail binary (the build tree is its folder), the source folder.
set -uo pipefail

build=$(dirname "$1")
cd "$2" || exit 1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The sources of a folder, tests left out: a test may reach wherever it needs.
sources() { find "$1" -maxdepth 1 \( -name '*.h' -o -name '*.cpp' \) ! -name '*_test.cpp'; }

# Each layer and the folders its files must not include.
while read -r layer forbidden; do
  hits=$(sources "$layer" | xargs -r grep -H -n -E "#include \"($forbidden)/" || true)
  [ -z "$hits" ] || fail "$layer/ includes what is above it:
$hits"
done <<'LAYERS'
base files|rules|folder|service|screen|app|accounts|mail|export|check
files rules|folder|service|screen|app|accounts|mail|export|check
rules folder|service|screen|app|accounts|mail|export|check
folder service|screen|app|accounts|mail|export|check
service screen|app|accounts|mail|export
check folder|service|screen|app|accounts|mail|export
export service|screen/terminal|screen/window|app|accounts|mail|check
screen/web app|accounts|mail|export|check|folder|service|web|screen/terminal|screen/window
web base|files|rules|folder|service|screen|app|accounts|mail|export|check
LAYERS

# Each of these texts, or definitions, stands in one source file of the program only.
program_sources() {
  find base files rules folder service screen app accounts mail export check web \
    \( -name '*.h' -o -name '*.cpp' \) ! -name '*_test.cpp'
}
while IFS= read -r text; do
  # Comments may name the text; code and definitions may not repeat it.
  files=$(program_sources | xargs grep -H -F -- "$text" | grep -v -E '^[^:]+:[[:space:]]*//' |
    cut -d: -f1 | sort -u)
  count=$(printf '%s' "$files" | grep -c . || true)
  [ "$count" -eq 1 ] || fail "'$text' is in $count source files, not one:
$files"
done <<'ONCE'
"Administrator"
"WELCOME"
"Sun", "Mon"
"Jan", "Feb"
"zjmail removal"
"zjmail orphans"
"zjmail.txt"
enum class Kind : std::uint8_t
std::uint8_t sign_in_code(rules::SignIn who) {
std::uint8_t standing_code(rules::AddressStanding standing) {
ONCE

service="$build/zjmail-folder-service"
if [ -x "$service" ]; then
  libraries=$(ldd "$service")
  for library in libSDL2 libncurses libtinfo libpng; do
    if printf '%s\n' "$libraries" | grep -q "$library"; then
      fail "the folder service links $library"
    fi
  done
else
  fail "no folder service at $service"
fi

[ "$failures" -eq 0 ] && echo "the layers and the rules are as they should be"
exit $((failures > 0))
