#!/usr/bin/env bash
# Checks, from a build's dependency files, that a change to one module's
# state header rebuilds only the files that have a reason to see it.
#
# Usage: tools/rebuild_scope.sh BUILD_DIR
#
# For each state header it lists the objects that depend on it and fails
# when one of them is none of:
#   - a source of the module itself (src/MODULE/), or one of its tests (a
#     folder named MODULE under tests/);
#   - a file that includes the state header directly: the source, or a
#     header outside src/ that it uses (a test's fixture header, a tool's
#     or a fuzz target's helper), but not a header of src/, which would
#     hand the state to all its includers;
#   - a file that includes a header of inline hot paths (one whose name ends
#     in _inline.h) that includes the state header, directly or through
#     another such header. Those headers are included from sources only: a
#     header of src/ other than an _inline.h one that includes one fails.
# Exits 0 when every object is in scope, 1 when one is not (each listed),
# 77 when the build has no dependency files (not built, or a generator
# that keeps them elsewhere).
set -u
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:?usage: $0 BUILD_DIR}

# State header, and the module whose sources and tests may see it.
states=(
  "nes/areas.h nes"
  "nes/bank_windows.h nes"
  "nes/rom.h nes"
  "nes/io_registers.h nes"
  "nes/machine.h nes"
  "Vc6502/state.h Vc6502"
  "nes_ppu/state.h nes_ppu"
  "nes_mmc/state.h nes_mmc"
  "snd/state.h snd"
  "input/state.h input"
)

build=$(cd "$build" 2>/dev/null && pwd) || { echo "SKIPPED: no build folder ${1}"; exit 77; }
mapfile -t depfiles < <(find "$build" -name '*.o.d' -not -path '*/CMakeFiles/CMakeScratch/*' 2>/dev/null | sort)
if ((${#depfiles[@]} == 0)); then
  echo "SKIPPED: no dependency files (*.o.d) under $build: build it first with the Makefile generator"
  exit 77
fi

# The project's quoted includes of a file, one a line.
includes() { sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$1" 2>/dev/null; }

# The state headers an _inline.h header includes, through other such headers.
declare -A inline_states
inline_closure() {  # HEADER (relative to src/)
  local h=$1 i out=""
  [[ -n ${inline_states[$h]+x} ]] && { printf '%s' "${inline_states[$h]}"; return; }
  inline_states[$h]=""
  for i in $(includes "$here/src/$h"); do
    out+=" $i"
    [[ $i == *_inline.h ]] && out+=" $(inline_closure "$i")"
  done
  inline_states[$h]=$out
  printf '%s' "$out"
}

failed=0

# Inline hot-path headers are included by sources and by each other only.
while IFS= read -r header; do
  rel=${header#"$here/src/"}
  [[ $rel == *_inline.h ]] && continue
  for i in $(includes "$header"); do
    if [[ $i == *_inline.h ]]; then
      echo "src/$rel includes $i: a header of inline hot paths goes into sources only"
      failed=1
    fi
  done
done < <(find "$here/src" -name '*.h' | sort)

# Each object: its source, the project files it depends on (one a line,
# with "." and ".." taken out). One pass of awk over every dependency file
# ("target: prerequisites", continued with backslashes) prints
# "depfile<TAB>source<TAB>path" once and "depfile<TAB>dep<TAB>path" for
# each project file.
declare -A source_of deps_of
while IFS=$'\t' read -r d kind path; do
  if [[ $kind == source ]]; then source_of[$d]=$path; else deps_of[$d]+=$path$'\n'; fi
done < <(awk -v here="$here/" -v build="$build/" '
  function norm(p,   n, parts, out, i, k) {
    n = split(p, parts, "/"); k = 0
    for (i = 1; i <= n; i++) {
      if (parts[i] == "" || parts[i] == ".") continue
      if (parts[i] == "..") { if (k > 0) k--; continue }
      out[++k] = parts[i]
    }
    p = ""; for (i = 1; i <= k; i++) p = p "/" out[i]
    return p
  }
  # The source is the prerequisite named as the object is (X.cpp for
  # X.cpp.o.d): a compiler may list files of its own before it.
  FNR == 1 { first = 1; want = FILENAME; sub(/.*\//, "", want); sub(/\.o\.d$/, "", want) }
  {
    sub(/\\$/, "")
    for (i = 1; i <= NF; i++) {
      if ($i ~ /:$/) continue
      path = $i
      if (path !~ /^\//) path = build path
      path = norm(path)
      if (first && substr(path, length(path) - length(want)) == "/" want) { print FILENAME "\tsource\t" path; first = 0 }
      if (index(path, here) == 1) print FILENAME "\tdep\t" path
    }
  }' "${depfiles[@]}")

for entry in "${states[@]}"; do
  read -r header module <<<"$entry"
  full="$here/src/$header"
  count=0
  outside=()
  for d in "${depfiles[@]}"; do
    [[ $'\n'${deps_of[$d]-} == *$'\n'"$full"$'\n'* ]] || continue
    src=${source_of[$d]-}
    # An object left behind by a source since moved or removed is not built.
    [[ -f $src ]] || continue
    count=$((count + 1))
    rel=${src#"$here/"}
    # The module's own sources and tests.
    [[ $rel == src/$module/* ]] && continue
    [[ $rel == tests/* && /$rel == */$module/* ]] && continue
    # The source and, for a test, tool, benchmark or fuzz target, the
    # headers outside src/ that it uses (fixtures, helpers).
    own=("$src")
    if [[ $rel != src/* ]]; then
      while IFS= read -r f; do
        [[ $f == *.h && $f != "$here/src/"* && $f != "$build/"* ]] && own+=("$f")
      done <<<"${deps_of[$d]}"
    fi
    ok=0
    for f in "${own[@]}"; do
      for i in $(includes "$f"); do
        if [[ $i == "$header" ]]; then ok=1; break 2; fi
        if [[ $i == *_inline.h && " $(inline_closure "$i") " == *" $header "* ]]; then ok=1; break 2; fi
      done
    done
    ((ok)) || outside+=("$rel")
  done
  printf '%-20s %3d objects, %d outside its module and its users\n' "$header" "$count" "${#outside[@]}"
  for o in "${outside[@]}"; do echo "    $o"; done
  ((${#outside[@]} == 0)) || failed=1
done

if ((failed)); then
  echo "FAILED: a change to a state header above rebuilds files that neither use it nor include it"
  exit 1
fi
echo "passed: each state header is seen only by its module, its tests and the files that include it"
