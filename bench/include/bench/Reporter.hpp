#pragma once
// Google Benchmark's console output without the line the system's library
// prints about its own build type: the library's code runs only around the
// timed work, so that line says nothing about the figures below it. The
// rest of the context (machine, caches, load) is printed as the library
// prints it.
#include <benchmark/benchmark.h>

namespace bench {

class ConsoleReporter : public benchmark::ConsoleReporter {
public:
    bool ReportContext(const Context& context) override;
};

}  // namespace bench
