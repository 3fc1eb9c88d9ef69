#pragma once
// Sizes a reader can change from the command line. A program declares each
// of its sizes once, at namespace scope:
//
//   const bench::Option calls("calls", 10'000, "calls in the library");
//
// and reads it where the fixture is made (`calls.value()`). The shared main
// takes `--calls=5000` before Google Benchmark's own options, rejects a name
// no option declares and a value that is not a whole number in range, and
// lists the program's options under `--options`.
#include <cstdint>
#include <string>

namespace bench {

class Option {
public:
    Option(std::string name, std::int64_t fallback, std::string help, std::int64_t min = 1,
           std::int64_t max = 1'000'000'000);
    /// The value given on the command line, or the default (read where it is
    /// used, in a loop's condition too: no look-up).
    std::int64_t value() const { return *value_; }
    const std::string& name() const { return name_; }

private:
    std::string name_;
    const std::int64_t* value_;
};

/// Benchmarks whose arguments are sizes from the command line: `define`
/// runs in main once the options are read, before the benchmarks run.
///
///   const bench::Registration pages([] {
///       benchmark::RegisterBenchmark("BM_Page", BM_Page)->Arg(calls.value());
///   });
class Registration {
public:
    explicit Registration(void (*define)());
};
/// Runs every Registration's `define` (the shared main calls it).
void registerSized();

/// Takes this program's options out of argv (the rest stays for Google
/// Benchmark). False, with `error` set, on an unknown name or a bad value.
bool takeOptions(int& argc, char** argv, std::string& error);
/// "--name=default  help" per declared option, one a line.
std::string describeOptions();

}  // namespace bench
