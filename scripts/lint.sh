#!/usr/bin/env bash
# Static analysis: clang-tidy with the checked-in .clang-tidy, and cppcheck, over every folder of
# the program. Needs a configured build (compile_commands.json) in the folder given, default
# build/default. Exits non-zero on any finding.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/default}

folders=()
for d in protocol platform route capture net ui res session apps; do
    [ -d "$d" ] && folders+=("$d")
done
alternatives="$(IFS='|'; echo "${folders[*]}")"
pattern="^$(pwd)/($alternatives)/.*\\.cpp$"
# Our own headers only, anchored at this tree: a system path such as /usr/include/net/ is not ours.
headers="^$(pwd)/($alternatives)/.*\\.h$"

echo "clang-tidy over: ${folders[*]}"
# The compile commands are GCC's: a warning option only GCC knows (Asio's -Wno-tsan) is not a
# finding in our code.
run-clang-tidy -p "$build" -quiet -header-filter="$headers" -extra-arg=-Wno-unknown-warning-option \
    "$pattern" > "$build/clang-tidy.log" 2>&1 || true
if grep -E '(warning|error):' "$build/clang-tidy.log" | grep -v 'warnings generated'; then
    echo "clang-tidy found the problems above" >&2
    exit 1
fi

echo "cppcheck over: ${folders[*]}"
cppcheck --enable=warning,performance,portability --error-exitcode=1 --inline-suppr -q \
    --std=c++20 -I . "${folders[@]}"
echo "static analysis clean"
