#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the suite in the normal tree, the
# same suite in a second tree built with AddressSanitizer and UndefinedBehaviorSanitizer,
# then each fuzz program for a bounded time on its seeds. Any failure, sanitizer report or
# fuzz crash fails the run. The credential-store tests need a private D-Bus session with an
# unlocked keyring, which this starts.
. "$(dirname "$0")/common.sh"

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
  ctest --test-dir build --output-on-failure -j "$(nproc)"
  echo "== the same tests under AddressSanitizer and UndefinedBehaviorSanitizer"
  ctest --test-dir build-san --output-on-failure -j "$(nproc)"'
bash "$(dirname "$0")/fuzz.sh" "${LUDRANO_FUZZ_SECONDS:-20}"
