#pragma once
// Google Benchmark's console output without the line the system's library
// prints about its own build type: the library's code runs only around the
// timed work, so that line says nothing about the figures below it. The
// rest of the context (machine, caches, load) is printed as the library
// prints it.
//
// A reporter handed to Google Benchmark is not told its colour options, so
// consoleOutput reads them from the command line as the library would:
// --benchmark_color=auto (the default: colour when the output is a
// terminal other than "dumb"), true/yes/1 or false/no/0, and
// --benchmark_counters_tabular.
#include <benchmark/benchmark.h>

#include <optional>
#include <string>

namespace bench {

class ConsoleReporter : public benchmark::ConsoleReporter {
public:
    explicit ConsoleReporter(OutputOptions options) : benchmark::ConsoleReporter(options) {}
    bool ReportContext(const Context& context) override;
};

/// The console's options from argv (left as it is); nothing, with `error`
/// set, for a value neither flag takes.
std::optional<benchmark::ConsoleReporter::OutputOptions> consoleOutput(int argc, char** argv, std::string& error);

}  // namespace bench
