#pragma once
// Runs the benchmarks registered with Google Benchmark, which understands its own options only:
// any other argument prints its help and ends the program with a non-zero status.

#include <benchmark/benchmark.h>

namespace bench {

inline int RunBenchmarks(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        benchmark::PrintDefaultHelp();
        return 2;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace bench
