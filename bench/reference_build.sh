#!/usr/bin/env bash
# The reference of the invalid-choices row: zjmail as it was just before headless runs stopped
# drawing the pixels of every frame, built once from the repository's history into DIR and kept
# there for later runs. Prints the program's path, or nothing when it cannot be built (no git
# history, a failed build: the log is DIR/build.log).
# Usage: bench/reference_build.sh SOURCE_DIR DIR. Settings: JOBS (default 4).
set -uo pipefail

source_dir=$1
dir=$2
# The last commit whose headless runs still drew every frame's pixels.
commit=66b4a8d711d6ecddb88ad17eea2bdd2a69782e0d
program=$dir/build/zjmail

if [[ ! -x $program || $(cat "$dir/commit" 2>/dev/null) != "$commit" ]]; then
  rm -rf "$dir" && mkdir -p "$dir/src" || exit 0
  {
    git -C "$source_dir" archive "$commit" | tar -x -C "$dir/src" &&
      cmake -S "$dir/src" -B "$dir/build" -DZJ_BUILD_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo &&
      cmake --build "$dir/build" -j "${JOBS:-4}" --target zjmail
  } >"$dir/build.log" 2>&1 || exit 0
  echo "$commit" >"$dir/commit"
fi
[[ -x $program ]] && echo "$program"
