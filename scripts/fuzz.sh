#!/usr/bin/env bash
# Runs every fuzz program of build-san (built by scripts/sanitizzatori.sh), or only those named
# after the seconds, for the given number of seconds each (default 20) on its seeds in
# tests/fuzz/corpus/<program>/, the ADIF programs also on the sample logs of tests/data/adif/.
# New inputs go to a scratch folder; a crash or a broken property leaves its input as
# build-san/fuzz-crash-<program>-* and fails the run.
set -eu
cd "$(dirname "$0")/.."
secondi=${1:-20}
shift || true
scelti=" $* "
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=offscreen
# One program's run; its output is printed when it ends, whole, so parallel runs do not mix.
fuzza() {
  local programma=$1 nome lavoro
  nome=$(basename "$programma")
  lavoro=$(mktemp -d)
  local semi=(tests/fuzz/corpus/"$nome")
  case "$nome" in fuzz_adif_*) semi+=(tests/data/adif) ;; esac
  if ! "$programma" "$lavoro" "${semi[@]}" -max_total_time="$secondi" -max_len=16384 -timeout=60 \
      -rss_limit_mb=4096 -print_final_stats=0 -artifact_prefix="build-san/fuzz-crash-$nome-" \
      >"$lavoro.log" 2>&1; then
    tail -40 "$lavoro.log"
    rm -rf "$lavoro" "$lavoro.log"
    echo "FUZZ FAILURE: $nome"
    return 1
  fi
  echo "== $nome: $secondi s $(grep -E "^#[0-9]+.*DONE" "$lavoro.log" | tail -1)"
  rm -rf "$lavoro" "$lavoro.log"
}
# As many programs at once as there are processors; each uses one.
paralleli=$(nproc)
in_corso=0
esito=0
for programma in build-san/tests/fuzz/fuzz_*; do
  [ -f "$programma" ] && [ -x "$programma" ] || continue
  nome=$(basename "$programma")
  [ $# -eq 0 ] || [[ "$scelti" == *" $nome "* ]] || continue
  if [ "$in_corso" -ge "$paralleli" ]; then
    wait -n || esito=1
    in_corso=$((in_corso - 1))
  fi
  fuzza "$programma" &
  in_corso=$((in_corso + 1))
done
while [ "$in_corso" -gt 0 ]; do
  wait -n || esito=1
  in_corso=$((in_corso - 1))
done
exit "$esito"
