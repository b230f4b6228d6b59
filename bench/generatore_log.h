#pragma once
// Realistic generated logs for the benchmarks: 15-25 fields per contact, real bands,
// modes, calls, dates; deterministic for a given seed.

#include "core/qso.h"

namespace ludrano::bench {

QsoList genera_log(int n, unsigned seed = 1);
// Writes a generated log as an ADIF file (once per path and size) and returns its path.
QString file_log(int n);

// Resident memory of this process, in kB.
long rss_kb();

// The program of a benchmark file: a headless application, then the registered cases.
int esegui_benchmark(int argc, char** argv);

} // namespace ludrano::bench
