#pragma once
// Where an event was reported from: file, function and line.
#include <cstdint>
#include <source_location>
#include <string>

namespace tinglet {

struct CallSite {
    std::string file;
    std::string function;
    std::int64_t line = 0;

    static CallSite current(std::source_location site = std::source_location::current()) {
        return CallSite{site.file_name(), site.function_name(), static_cast<std::int64_t>(site.line())};
    }
};

}  // namespace tinglet
