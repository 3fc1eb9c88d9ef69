// The main of every benchmark program: its own sizes (bench/Options.hpp)
// taken from the command line first, then Google Benchmark's options, the
// console output through bench::ConsoleReporter. (Its own file, so that a
// program with a main of its own still links the rest.)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "bench/Options.hpp"
#include "bench/Reporter.hpp"

int main(int argc, char** argv) {
    if (std::any_of(argv + 1, argv + argc, [](const char* a) { return std::strcmp(a, "--options") == 0; })) {
        std::printf("%s's sizes:\n%s", argv[0], bench::describeOptions().c_str());
        return 0;
    }
    std::string error;
    if (!bench::takeOptions(argc, argv, error)) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
        return 2;
    }
    bench::registerSized();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    bench::ConsoleReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
