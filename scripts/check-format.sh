#!/usr/bin/env bash
# Checks that every C++ source and header of the tree is as clang-format
# leaves it under the tree's .clang-format.
#
# Usage: check-format.sh ROOT
#
# The files are the *.cpp and *.h files git tracks when ROOT is the top of a
# git checkout, otherwise every such file under ROOT outside build/, out/ and
# hidden folders. Prints one line per file that differs and exits 1 when
# there is any; exits 2 when the check cannot run (no .clang-format at ROOT,
# no clang-format), 0 with a one-line summary otherwise. CLANG_FORMAT names
# the program (default clang-format-14: another version formats otherwise).
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: check-format.sh ROOT" >&2
  exit 2
fi
root=$1
clang_format=${CLANG_FORMAT:-clang-format-14}

if [ ! -f "$root/.clang-format" ]; then
  echo "check-format.sh: $root has no .clang-format" >&2
  exit 2
fi
if ! command -v "$clang_format" >/dev/null; then
  echo "check-format.sh: $clang_format is not installed (scripts/setup.sh test installs it)" >&2
  exit 2
fi

cd "$root"
files=()
top=$(git rev-parse --show-toplevel 2>/dev/null || true)
if [ -n "$top" ] && [ "$(realpath "$top")" = "$(realpath .)" ]; then
  while IFS= read -r -d '' file; do
    # A tracked file deleted in the working tree has nothing to check.
    [ -f "$file" ] && files+=("$file")
  done < <(git ls-files -z -- '*.cpp' '*.h')
else
  while IFS= read -r -d '' file; do
    files+=("${file#./}")
  done < <(find . \( -path ./build -o -path ./out -o -name '.?*' \) -prune -o \
                -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)
fi

if [ ${#files[@]} -eq 0 ]; then
  echo "format: no C++ files under $root"
  exit 0
fi

# One run over every file is quick; only when it fails is each file run on
# its own, to name the ones that differ.
if "$clang_format" --dry-run -Werror "${files[@]}" >/dev/null 2>&1; then
  echo "format: ${#files[@]} files, all as $clang_format leaves them"
  exit 0
fi
differ=0
for file in "${files[@]}"; do
  if ! "$clang_format" --dry-run -Werror "$file" >/dev/null 2>&1; then
    echo "$file: differs from what $clang_format makes of it"
    differ=$((differ + 1))
  fi
done
if [ $differ -eq 0 ]; then
  echo "check-format.sh: $clang_format failed over all the files, though each alone passes" >&2
  exit 2
fi
echo "format: $differ of ${#files[@]} files differ; run $clang_format -i on them" >&2
exit 1
