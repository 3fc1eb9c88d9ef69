// What the benchmark programs share: their sizes from the command line and
// the console reporter.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench/Options.hpp"
#include "bench/Reporter.hpp"

namespace bench {
namespace {

struct Declared {
    std::int64_t fallback;
    std::int64_t min;
    std::int64_t max;
    std::string help;
    std::int64_t value;
};

std::map<std::string, Declared>& declared() {
    static std::map<std::string, Declared> options;
    return options;
}

std::vector<void (*)()>& registrations() {
    static std::vector<void (*)()> defines;
    return defines;
}

}  // namespace

Registration::Registration(void (*define)()) { registrations().push_back(define); }

void registerSized() {
    for (auto define : registrations()) define();
}

Option::Option(std::string name, std::int64_t fallback, std::string help, std::int64_t min, std::int64_t max)
    : name_(std::move(name)) {
    declared()[name_] = Declared{fallback, min, max, std::move(help), fallback};
}

std::int64_t Option::value() const { return declared().at(name_).value; }

bool takeOptions(int& argc, char** argv, std::string& error) {
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool ours = arg.starts_with("--") && !arg.starts_with("--benchmark_") && !arg.starts_with("--v=") &&
                          arg != "--help" && arg != "--options";
        if (!ours) {
            argv[kept++] = argv[i];
            continue;
        }
        const auto equals = arg.find('=');
        const std::string name = arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
        const auto found = declared().find(name);
        if (found == declared().end()) {
            error = "unknown option --" + name + " (--options lists this program's)";
            return false;
        }
        if (equals == std::string::npos) {
            error = "--" + name + " needs a value (--" + name + "=N)";
            return false;
        }
        const std::string text = arg.substr(equals + 1);
        std::int64_t value = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (ec != std::errc{} || end != text.data() + text.size() || value < found->second.min ||
            value > found->second.max) {
            error = "--" + name + "=" + text + ": not a whole number from " + std::to_string(found->second.min) +
                    " to " + std::to_string(found->second.max);
            return false;
        }
        found->second.value = value;
    }
    argc = kept;
    argv[argc] = nullptr;
    return true;
}

std::string describeOptions() {
    std::string out;
    for (const auto& [name, option] : declared()) {
        out += "  --" + name + "=" + std::to_string(option.fallback) + "  " + option.help + "\n";
    }
    return out.empty() ? "  (none)\n" : out;
}

bool ConsoleReporter::ReportContext(const Context& context) {
    name_field_width_ = context.name_field_width;
    printed_header_ = false;
    prev_counters_.clear();
    std::ostringstream basic;
    PrintBasicContext(&basic, context);
    std::istringstream lines(basic.str());
    for (std::string line; std::getline(lines, line);) {
        if (line.find("Library was built as DEBUG") == std::string::npos) GetErrorStream() << line << '\n';
    }
    return true;
}

}  // namespace bench

