#!/usr/bin/env bash
# Runs the same requests through two builds' orvane and compares the answers,
# design logs, reports and other files they write, byte for byte, apart from
# the lines that carry the date and time.
#
#   scripts/compare_designs.sh OLD_BUILD NEW_BUILD [WORK_DIR]
#
# The requests: every example, and a table of further requests over the
# design kinds, each with three seeds and three stop points. The stop points
# are deterministic: the runs load scripts/fake_time.c (LD_PRELOAD), whose
# clock moves one second per read, so a time limit of m minutes stops a
# search after 60 m clock reads. Exit status 0 when every run agrees.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
old=$(cd "$1" && pwd); new=$(cd "$2" && pwd)
work=${3:-$(mktemp -d)}
mkdir -p "$work"
for b in "$old" "$new"; do
  [ -x "$b/Orvkit/host/orvane" ] || { echo "no orvane in $b" >&2; exit 2; }
done
cc -shared -fPIC -O1 -o "$work/fake_time.so" "$here/fake_time.c"

# Further requests: name, then the request lines (\n between lines).
extra() {
  cat <<'REQ'
alpha_latinized|1 1\n24 6 4 0 0 2\n0 1 0\n2 0 0\n1\n1\n1\n5\n0 0.1 0.1
resrowcol_twostage_16|0 1\n16 4 4 4 4 2\n1 0 0\n0 0 0\n1\n1\n1\n5\n0 0.1 0.1
nonres_rowcol_twostage|0 0\n6 6 3 3 6 3\n1 0 0\n0 0 0\n1\n1\n1\n5\n0 0.1 0.1
resrowcol_latinized|0 1\n9 0 0 3 3 4\n0 0 0\n0 2 0\n2\n2 2\n1\n1\n5\n0 0.1 0.1
resrowcol_nested|0 1\n12 0 0 3 4 2\n0 0 0\n0 0 0\n1\n1\n2 6 6\n5\n0 0.1 0.1
factorial_resrowcol|0 1\n12 0 0 3 4 2\n0 0 0\n0 0 0\n1\n2 3 4\n1\n5\n0 0.1 0.1
factorial_resrowcol_twostage|0 1\n12 3 4 4 3 2\n1 0 0\n0 0 0\n1\n2 3 4\n1\n5\n0 0.1 0.1\nweights 1 1 1 1 0.5
factorial_rowcol_twostage|0 0\n6 6 3 3 6 3\n1 0 0\n0 0 0\n1\n2 2 3\n1\n5\n0 0.1 0.1
prep_odd|1 2\n30 10 3 0 0 2\n0 0 0\n0 0 0\n1\n1\n1\n5\n0 0.1 0.1\np-rep 3 40 4.0 2
spatial_block_linear|1 1\n16 4 4 0 0 2\n0 0 0\n0 0 0\n1\n1\n1\n5\n0 0.1 0.1\nspatial 0 0 0.1
spatial_block_integer|1 1\n16 4 4 0 0 2\n0 0 0\n0 0 0\n1\n1\n1\n5\n0 0.1 0.1\nspatial 1 0 0.1
spatial_alpha_second|1 1\n20 5 4 0 0 2\n0 1 0\n0 0 0\n1\n1\n1\n5\n0 0.1 0.1\nspatial 2 0 0.1
spatial_rowcol_twostage|0 1\n16 4 4 4 4 2\n1 0 0\n0 0 0\n1\n1\n1\n5\n0 0.1 0.1\nspatial 3 0.5 0.1
refused_block|1 0\n7 7 3 0 0 2\n0 0 0\n0 0 0\n1\n1\n1\n5\n0 0.1 0.1
REQ
}

# Writes REQUEST with its seed and time limits replaced (numeric requests:
# the seed and the two stage limits after the group lists, and the minutes
# of a spatial line; crossover requests: the seed and time-limit keywords).
variant() {  # source seed minutes
  python3 - "$1" "$2" "$3" <<'PY'
import re, sys
text = open(sys.argv[1]).read()
seed, minutes = sys.argv[2], sys.argv[3]
lines = text.split("\n")
if re.match(r"\s*(#|[a-z])", text):          # crossover request
    out, seen = [], set()
    for l in lines:
        w = l.split()
        if w and w[0] == "seed": l = "seed " + seed; seen.add("seed")
        elif w and w[0] == "time-limit": l = "time-limit " + minutes; seen.add("time")
        elif w and w[0] == "design": seen.add("design")
        out.append(l)
    sys.stdout.write("\n".join(out))
    sys.exit(0)
# numeric head: 14 fixed numbers, three counted lists, seed, progress, two limits
tokens = []
head_end = 0
pos = 0
for m in re.finditer(r"\S+", text):
    tokens.append(m)
i = 14
for _ in range(3):
    n = int(tokens[i].group()); i += 1
    if n > 1: i += n
seed_at, limits = i, (i + 2, i + 3)
pieces, last = [], 0
for j in (seed_at, limits[0], limits[1]):
    if j >= len(tokens): break
    m = tokens[j]
    pieces.append(text[last:m.start()]); pieces.append(seed if j == seed_at else minutes)
    last = m.end()
rest = text[last:]
rest = re.sub(r"(?m)^(spatial\s+\S+\s+\S+)\s+\S+", lambda m: m.group(1) + " " + minutes, rest)
sys.stdout.write("".join(pieces) + rest)
PY
}

# Lines that carry the date and time (the design log's and the report's).
strip_time() { grep -v -E '^Date and time are:|^Time generated:' "$1" || true; }

run() {  # build dir request out_dir
  local dir=$3 crossover=()
  mkdir -p "$dir"
  # a crossover request starts with a comment or a keyword
  case "$(tr -d ' \t\n' <"$2" | head -c 1)" in [#a-z]) crossover=(--crossover) ;; esac
  (cd "$dir" && rc=0 && { LD_PRELOAD="$work/fake_time.so" timeout 600 "$1/Orvkit/host/orvane" \
     "${crossover[@]}" "$2" answer.txt >stdout.txt 2>stderr.txt || rc=$?; } && echo "exit $rc" >>stdout.txt) </dev/null
}

mkdir -p "$work/requests"
for f in "$here"/../examples/*.req; do cp "$f" "$work/requests/"; done
extra | while IFS='|' read -r name body; do printf '%b\n' "$body" >"$work/requests/$name.req"; done

runs=0; diffs=0
for req in "$work"/requests/*.req; do
  name=$(basename "$req" .req)
  for seed in 5 77 4242; do
    for minutes in 0.05 0.5 3; do
      v="$work/variants/$name.s$seed.m$minutes.req"
      mkdir -p "$work/variants"
      variant "$req" "$seed" "$minutes" >"$v"
      run "$old" "$v" "$work/old/$name.s$seed.m$minutes"
      run "$new" "$v" "$work/new/$name.s$seed.m$minutes"
      runs=$((runs + 1))
      a="$work/old/$name.s$seed.m$minutes"; b="$work/new/$name.s$seed.m$minutes"
      if [ "$(cd "$a" && ls)" != "$(cd "$b" && ls)" ]; then
        echo "DIFFER $name seed $seed minutes $minutes: files $(cd "$a" && ls | tr '\n' ' ')| $(cd "$b" && ls | tr '\n' ' ')"
        diffs=$((diffs + 1)); continue
      fi
      for f in $(cd "$a" && ls); do
        if ! cmp -s <(strip_time "$a/$f") <(strip_time "$b/$f"); then
          echo "DIFFER $name seed $seed minutes $minutes: $f"
          diffs=$((diffs + 1))
        fi
      done
    done
  done
done
echo "compare_designs: $runs runs of each build, $diffs files differ (work in $work)"
[ "$diffs" -eq 0 ]
