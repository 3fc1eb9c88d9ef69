// The main of every benchmark program: its own sizes (bench/Options.hpp)
// taken from the command line first, then Google Benchmark's options, the
// console output through bench::ConsoleReporter, in colour only on a
// terminal (or as --benchmark_color says), and without the app's own
// console lines unless --console=1 asks for them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "bench/Options.hpp"
#include "bench/Reporter.hpp"
#include "platform/core/Console.hpp"

namespace {

const bench::Option console("console", 0,
                            "1: the app's console lines (its prints and logs) to standard error; 0: dropped, so "
                            "that only the figures are printed",
                            0, 1);

}  // namespace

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
    const auto output = bench::consoleOutput(argc, argv, error);
    if (!output) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
        return 2;
    }
    if (console.value() == 0) platform::console::setSink([](const platform::console::Line&) {});
    bench::registerSized();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    bench::ConsoleReporter reporter(*output);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
