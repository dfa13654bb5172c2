#!/usr/bin/env bash
# Load benchmark: builds the Release programs, writes invoice workbooks of
# 1,000 to 1,000,000 lines (texts as shared strings and inline), and prints
#   1. how time and memory grow with the line count (wimport-bench per file),
#   2. the 200,000-line workbooks loaded as whole processes beside the floor
#      and beside orcus (hyperfine medians; peak memory from /usr/bin/time),
#   3. Importa end to end on the 200,000-line workbook against a local
#      PostgreSQL server (the test servers' script starts one; left out when
#      it cannot), whose function only takes the document's length,
#   4. start-up, and the view with the 1,000,000-line workbook on screen,
#      with the figures (Sum, Count, Average) of its whole price column,
#   5. formulas: the load of a 200,000-line invoice whose prices are
#      formulas beside the same invoice holding their values, and an edit
#      of one unit price with the recalculation (the first edit, when the
#      engine learns what every formula reads, and the following ones);
#      $RECALC_LINES lines instead when set,
#   6. memory over a working day: the import window's soak (wimport-viewbench
#      --soak) on the same server, choosing a frozen and a plain workbook in
#      turn and pressing Importa for $SOAK_ROUNDS rounds (default 1000) after
#      50 warm-up rounds, Clear every 50; and the load and Importa apart.
# Usage: scripts/bench.sh [LINES...]     (default: 1000 10000 100000 200000 1000000)
#        scripts/bench.sh --soak          (the soak alone)
# Workbooks are kept in $BENCH_DIR (default /var/tmp/wimport-bench) and reused.
set -euo pipefail
cd "$(dirname "$0")/.."

# orcus, hyperfine and an X server for the comparison; the benchmark itself needs only the project's packages.
want=(liborcus-dev hyperfine xvfb xauth)
missing=()
for p in "${want[@]}"; do dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p"); done
if ((${#missing[@]})); then
  if [ "$(id -u)" = 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}" >/dev/null
  elif sudo -n true 2>/dev/null; then
    sudo DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}" >/dev/null
  else
    echo "note: not installed (${missing[*]}); the parts that need them are left out" >&2
  fi
fi

build=${BUILD_DIR:-build-bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON >/dev/null
cmake --build "$build" --target wimport-bench wimport-viewbench >/dev/null
if pkg-config --exists liborcus-0.17; then cmake --build "$build" --target orcus-load >/dev/null; fi
bench=$build/tests/bench

dir=${BENCH_DIR:-/var/tmp/wimport-bench}
mkdir -p "$dir"
sizes=("$@")
((${#sizes[@]})) || sizes=(1000 10000 100000 200000 1000000)

workbook() { # LINES KIND (shared, inline or frozen) -> path, written once
  local f=$dir/invoice-$1-$2.xlsx
  if [ ! -s "$f" ]; then
    case "$2" in
      inline) "$bench/wimport-bench" --generate "$1" "$f" --inline ;;
      frozen) "$bench/wimport-bench" --generate "$1" "$f" --frozen ;;
      *) "$bench/wimport-bench" --generate "$1" "$f" ;;
    esac
  fi
  echo "$f"
}

# The import window's soak against the server started below.
soak_table() {
  rounds=${SOAK_ROUNDS:-1000}
  echo
  echo "## Memory over a working day: the import window, $rounds rounds after 50 warm-up rounds"
  echo
  echo "| workbooks | each round | ms a round | resident after the warm-up MiB | resident at the end MiB | resident growth MiB | heap in use growth MiB | Qt objects after the warm-up | Qt objects growth |"
  echo "|---|---|---|---|---|---|---|---|---|"
  soak() { # LINES PARTS LABEL WORKBOOKS...
    local lines=$1 parts=$2 label=$3
    shift 3
    IFS=$'\t' read -r _ r0 r1 h0 h1 q0 q1 ms _ shown < <(WIFV_DB_PASSWORD=$pgpass QT_QPA_PLATFORM=offscreen \
      "$bench/wimport-viewbench" --soak "$rounds" --warmup 50 --parts "$parts" --tsv \
      --pg "$WIFV_PG_HOST" "$WIFV_PG_PLAIN_PORT" "$@" 2>/dev/null)
    [ "$shown" = 0 ] || echo "note: the soak of $lines lines ($parts) showed $shown messages" >&2
    awk -v n="$lines" -v l="$label" -v ms="$ms" -v r0="$r0" -v r1="$r1" -v h0="$h0" -v h1="$h1" -v q0="$q0" -v q1="$q1" \
      'BEGIN { printf "| %s lines, %s | %.1f | %.1f | %.1f | %+.2f | %+.2f | %d | %+d |\n",
               n, l, ms, r0, r1, r1 - r0, h1 - h0, q0, q1 - q0 }'
  }
  for n in 12 10000; do
    soak "$n" both "frozen and plain in turn | load + Importa" "$(workbook "$n" frozen)" "$(workbook "$n" shared)"
  done
  soak 12 load "frozen and plain in turn | load alone" "$(workbook 12 frozen)" "$(workbook 12 shared)"
  soak 12 importa "frozen | Importa alone" "$(workbook 12 frozen)"
  echo
  echo "(Offscreen platform; each round chooses the next workbook through the open-file dialog's seam and presses"
  echo "Importa, Clear every 50 rounds (Importa alone empties the log only). Resident memory: means over the last"
  echo "25 rounds of the warm-up and of the run, as it swings by a few MiB between rounds with what the allocator"
  echo "keeps; heap in use: glibc's count of what is allocated and not freed.)"
}

# A throwaway server from the test servers' script, stopped on exit.
pgstate=$(mktemp -u /tmp/wimport-bench-pg.XXXXXX)
pgpass=bench-$RANDOM$RANDOM
start_server() {
  [ -x /usr/lib/postgresql/15/bin/initdb ] &&
    scripts/pg-test-servers.sh start "$pgstate" "$pgpass" >/dev/null 2>&1 || return 1
  trap 'scripts/pg-test-servers.sh stop "$pgstate" >/dev/null 2>&1 || true' EXIT
  # shellcheck disable=SC1090
  . "$pgstate"
}

# scripts/bench.sh --soak: the soak alone.
if [ "${1:-}" = --soak ]; then
  start_server || { echo "no PostgreSQL test server could be started" >&2; exit 1; }
  soak_table
  exit 0
fi

echo "## Growth with the line count (medians of the runs; peaks per stage)"
echo
echo "| texts | lines | cells | floor s | load s | load/floor | read+JSON s | read+JSON/load | load peak MiB | document MB | read+JSON above the workbook MiB | above / document | load µs/line | KiB/line |"
echo "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|"
for kind in shared inline; do
  for n in "${sizes[@]}"; do
    f=$(workbook "$n" "$kind")
    runs=9; [ "$n" -ge 1000000 ] && runs=3
    IFS=$'\t' read -r cells fl ld rd _ pl _ doc above _ < <("$bench/wimport-bench" "$f" --runs "$runs" --tsv)
    awk -v k="$kind" -v n="$n" -v c="$cells" -v fl="$fl" -v ld="$ld" -v rd="$rd" -v pl="$pl" -v doc="$doc" -v above="$above" \
      'BEGIN { printf "| %s | %d | %d | %.3f | %.3f | %.2f | %.3f | %.2f | %.1f | %.1f | %.1f | %.2f | %.2f | %.3f |\n",
               k, n, c, fl, ld, ld / fl, rd, rd / ld, pl, doc / 1e6, above, above * 1048576 / doc, ld * 1e6 / n, pl * 1024 / n }'
  done
done

# Formulas: the load beside the same values, and edits with the recalculation.
recalc_lines=${RECALC_LINES:-200000}
echo
echo "## Formulas, $recalc_lines lines: prices =ROUND(Fn*Gn,2) and a SUM total (medians)"
echo
echo "| formulas | load, numbers s | load, formulas s | formulas/numbers | first edit + recalculation ms | following edits ms (median of 20) | worst following ms | cells an edit wrote |"
echo "|---|---|---|---|---|---|---|---|"
formulas=$dir/invoice-$recalc_lines-formulas.xlsx
values=$dir/invoice-$recalc_lines-values.xlsx
[ -s "$formulas" ] || "$bench/wimport-bench" --generate "$recalc_lines" "$formulas" --formulas
[ -s "$values" ] || "$bench/wimport-bench" --generate "$recalc_lines" "$values" --values
IFS=$'\t' read -r nf lv lf first following worst written < <("$bench/wimport-bench" --recalc "$formulas" "$values" --runs 5 --edits 20 --tsv)
awk -v nf="$nf" -v lv="$lv" -v lf="$lf" -v a="$first" -v b="$following" -v w="$worst" -v n="$written" \
  'BEGIN { printf "| %d | %.3f | %.3f | %.2f | %.1f | %.2f | %.2f | %d |\n", nf, lv, lf, lf / lv, a * 1000, b * 1000, w * 1000, n }'
echo
echo "(Load: the file read, parsed and the formulas stored without a result calculated, here none. An edit: one"
echo "unit price set and recalculate() told of it; the first one also learns what every formula reads.)"

# Importa end to end, on a throwaway server.
pg_up=0
if start_server; then
  pg_up=1
  echo
  echo "## Importa end to end, 200,000 lines, against a local PostgreSQL 15 (medians of 9 runs taking turns with the stages above)"
  echo
  echo "| texts | load s | read+JSON s | Importa s | Importa peak MiB | Importa above the workbook MiB | document MB |"
  echo "|---|---|---|---|---|---|---|"
  for kind in shared inline; do
    f=$(workbook 200000 "$kind")
    IFS=$'\t' read -r _ _ ld rd _ _ _ doc _ im ip ia < <(WIFV_DB_PASSWORD=$pgpass \
      "$bench/wimport-bench" "$f" --runs 9 --tsv --pg "$WIFV_PG_HOST" "$WIFV_PG_PLAIN_PORT")
    awk -v k="$kind" -v ld="$ld" -v rd="$rd" -v im="$im" -v ip="$ip" -v ia="$ia" -v doc="$doc" \
      'BEGIN { printf "| %s | %.3f | %.3f | %.3f | %.1f | %.1f | %.1f |\n", k, ld, rd, im, ip, ia, doc / 1e6 }'
  done
  echo
  echo "(Importa: the document written and the stored function called with it, on an open connection without TLS;"
  echo "the function returns the text's length.)"
else
  echo
  echo "(Importa end to end and the soak left out: no PostgreSQL test server could be started.)"
fi

if command -v hyperfine >/dev/null && [ -x "$bench/orcus-load" ]; then
  echo
  echo "## Whole processes, 200,000 lines (hyperfine, 15 runs each, median)"
  echo
  echo "| workbook | floor | our load | orcus (factory keeping nothing) | our peak | orcus peak |"
  echo "|---|---|---|---|---|---|"
  for kind in shared inline; do
    f=$(workbook 200000 "$kind")
    json=$(mktemp)
    hyperfine -N -w 2 -r 15 --export-json "$json" \
      "$bench/wimport-bench --floor $f" "$bench/wimport-bench --load $f" "$bench/orcus-load $f" >/dev/null 2>&1
    medians=$(python3 -c "import json,sys; print(' '.join('%.3f' % r['median'] for r in json.load(open(sys.argv[1]))['results']))" "$json")
    rm -f "$json"
    ours=$(/usr/bin/time -f %M "$bench/wimport-bench" --load "$f" 2>&1 >/dev/null | tail -1)
    theirs=$(/usr/bin/time -f %M "$bench/orcus-load" "$f" 2>&1 >/dev/null | tail -1)
    read -r a b c <<<"$medians"
    echo "| $kind | $a s | $b s | $c s | $((ours / 1024)) MiB | $((theirs / 1024)) MiB |"
  done
  echo
  echo "(orcus 0.17 reads no inline strings: on the inline workbook it skips three cells of five.)"
fi

echo
echo "## Start-up and the view"
echo
big=$(workbook 1000000 inline)
if command -v xvfb-run >/dev/null; then
  xvfb-run -a -s "-screen 0 1280x1024x24" "$bench/wimport-viewbench" "$big" --figures E 2>/dev/null
else
  QT_QPA_PLATFORM=offscreen "$bench/wimport-viewbench" "$big" --figures E 2>/dev/null
fi

if [ "$pg_up" = 1 ]; then
  soak_table
fi
