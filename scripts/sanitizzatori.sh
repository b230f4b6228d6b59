#!/usr/bin/env bash
# Builds a second tree, build-san/, with clang's AddressSanitizer and UndefinedBehaviorSanitizer,
# runs the whole test suite in it, then each fuzz program for a bounded time on its seeds.
# Any failure, sanitizer report or fuzz crash fails the run. Needs the packages of the test
# command (scripts/test.sh installs them).
set -eu
cd "$(dirname "$0")/.."
# Leak checking stays off: Qt, fontconfig and the D-Bus library keep caches alive until the
# process ends, and LeakSanitizer reports them at exit although nothing grows.
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
CC=clang CXX=clang++ cmake -S . -B build-san -G Ninja -DCMAKE_BUILD_TYPE=Sanitize \
  -DCMAKE_CXX_FLAGS="-O1 -gline-tables-only" -DLUDRANO_SANITIZE=ON -DLUDRANO_FUZZ=ON -DLUDRANO_BENCH=OFF >/dev/null
cmake --build build-san
dbus-run-session -- bash -c '
  set -e
  printf "ci" | gnome-keyring-daemon --unlock --components=secrets >/dev/null
  ctest --test-dir build-san --output-on-failure -j "$(nproc)"'
bash scripts/fuzz.sh "${LUDRANO_FUZZ_SECONDS:-20}"
