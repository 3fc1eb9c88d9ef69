// What the benchmark programs share: their sizes from the command line and
// the console reporter.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <optional>
#include <string_view>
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

// Keeps the registry of command-line sizes and sized benchmarks, and works out how the console
// report looks. Option and Registration objects at namespace scope fill the two containers before
// main starts. takeOptions then writes the given values into the entries that the Option objects
// point to, so registerSized has to run after it for the definitions to see them. consoleOutput
// reads the arguments takeOptions kept and leaves them for Google Benchmark.
struct Declared {
    std::int64_t fallback;
    std::int64_t min;
    std::int64_t max;
    std::string help;
    // Starts as the fallback and is overwritten from the command line; the fallback stays apart so
    // that the listing still shows the default.
    std::int64_t value;
};

// Built on first use, because Option objects in other source files may be constructed before this
// file's own globals would be.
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
    // A map's entries stay where they are: the option reads its entry's value.
    auto& entry = declared()[name_];
    // A name declared twice shares one entry, and the later declaration's default and limits
    // replace the earlier ones.
    entry = Declared{fallback, min, max, std::move(help), fallback};
    value_ = &entry.value;
}

// On failure the values already read stay set and argc is unchanged, so the caller is expected to
// stop, as main does.
bool takeOptions(int& argc, char** argv, std::string& error) {
    // The program name stays in slot 0. Kept arguments move down in place, which is safe to do
    // while reading because kept never passes i.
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
        // For "--calls=5000" the equals sign is at 7, so five characters from position 2 give
        // "calls".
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
        // from_chars stops at the first character that is no digit, so the end check refuses
        // "10k"; empty or overflowing text sets ec. Both limits are allowed values.
        if (ec != std::errc{} || end != text.data() + text.size() || value < found->second.min ||
            value > found->second.max) {
            error = "--" + name + "=" + text + ": not a whole number from " + std::to_string(found->second.min) +
                    " to " + std::to_string(found->second.max);
            return false;
        }
        found->second.value = value;
    }
    argc = kept;
    // Keeps the rule that argv ends in a null pointer after the list has shrunk.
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

namespace {

/// "true"/"yes"/"1", "false"/"no"/"0" (any case), "auto" when `allowAuto`.
std::optional<std::optional<bool>> flagValue(std::string value, bool allowAuto) {
    // The cast matters: tolower is undefined for a negative char.
    for (auto& c : value) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (value == "true" || value == "yes" || value == "1" || value == "on") return std::optional<bool>(true);
    if (value == "false" || value == "no" || value == "0" || value == "off") return std::optional<bool>(false);
    // The outer optional says whether the text was accepted, the inner one holds the choice; an
    // empty inner one means auto.
    if (allowAuto && value == "auto") return std::optional<bool>();
    return std::nullopt;
}

}  // namespace

std::optional<benchmark::ConsoleReporter::OutputOptions> consoleOutput(int argc, char** argv, std::string& error) {
    std::optional<bool> color;  // auto
    bool tabular = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        for (const std::string flag : {"--benchmark_color", "--benchmark_counters_tabular"}) {
            const bool isColor = flag == "--benchmark_color";
            // The added equals sign stops a longer flag that merely begins with this name from
            // matching. A bare flag counts as true, and a repeated flag overrides the earlier one.
            if (arg != flag && !arg.starts_with(flag + "=")) continue;
            const auto value = flagValue(arg == flag ? "true" : arg.substr(flag.size() + 1), isColor);
            if (!value) {
                error = arg + ": expected " + (isColor ? "auto, true or false" : "true or false");
                return std::nullopt;
            }
            if (isColor) {
                color = *value;
            } else {
                tabular = value->value_or(false);
            }
        }
    }
    if (!color) {
        const char* term = std::getenv("TERM");
        color = ::isatty(STDOUT_FILENO) != 0 && term && *term && std::string_view(term) != "dumb";
    }
    int options = benchmark::ConsoleReporter::OO_None;
    if (*color) options |= benchmark::ConsoleReporter::OO_Color;
    if (tabular) options |= benchmark::ConsoleReporter::OO_Tabular;
    return static_cast<benchmark::ConsoleReporter::OutputOptions>(options);
}

bool ConsoleReporter::ReportContext(const Context& context) {
    // The base version is not called, so the state it would set for the table's layout and header
    // is set here.
    name_field_width_ = context.name_field_width;
    printed_header_ = false;
    prev_counters_.clear();
    std::ostringstream basic;
    PrintBasicContext(&basic, context);
    std::istringstream lines(basic.str());
    for (std::string line; std::getline(lines, line);) {
        if (line.find("Library was built as DEBUG") == std::string::npos) GetErrorStream() << line << '\n';
    }
    // Returning false would tell the library not to run the benchmarks.
    return true;
}

}  // namespace bench

