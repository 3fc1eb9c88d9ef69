// The host's command line: the bytes split at NUL into arguments after the
// program name.
#include <sstream>
#include <string>
#include <vector>

#include "FuzzSupport.hpp"
#include "host/HostOptions.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto input = fuzz::text(data, size);
    std::vector<std::string> args{"quorvo"};
    while (!input.empty()) {
        auto end = input.find('\0');
        // Without a further NUL, substr takes all that is left. "a\0\0b" gives "a", an empty
        // argument and "b", while a NUL at the very end adds no argument.
        args.emplace_back(input.substr(0, end));
        if (end == std::string_view::npos) break;
        input.remove_prefix(end + 1);
    }
    if (args.size() > 64) return 0;
    std::vector<const char*> argv;
    for (const auto& arg : args) argv.push_back(arg.c_str());
    // Ends the array as main's argv ends; the count passed below leaves this entry out. The
    // pointers borrow from args, which must not change from here on.
    argv.push_back(nullptr);
    std::ostringstream out;
    std::ostringstream err;
    fuzz::refusable([&] {
        auto parsed = quorvo::host::parseHostOptions(static_cast<int>(args.size()), argv.data(), out, err);
        if (auto* status = std::get_if<int>(&parsed)) {
            if (*status < 0 || *status > 2) __builtin_trap();
        }
    });
    return 0;
}
