/*
 * Turns a type_info into a readable name without namespaces, falling back to the raw name when
 * demangling fails.
 */
#include "Vantor/ResponseType.hpp"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace vantor::detail {

std::string unqualifiedTypeName(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                     std::free);
    const std::string full = status == 0 && demangled ? demangled.get() : type.name();
    // Drop every namespace qualifier, inside template arguments too.
    std::string result;
    std::size_t start = 0;
    // Runs one step past the end, where a '\0' stands in as a last delimiter and flushes the final
    // piece. For "a::Box<b::Item>", each "::" moves start forward, which gives "Box<Item>".
    for (std::size_t i = 0; i <= full.size(); ++i) {
        const char c = i < full.size() ? full[i] : '\0';
        if (c == ':' && i + 1 < full.size() && full[i + 1] == ':') {
            start = i + 2;
            ++i;
        } else if (c == '<' || c == '>' || c == ',' || c == ' ' || c == '\0') {
            result.append(full, start, i - start);
            if (c != '\0') result.push_back(c);
            start = i + 1;
        }
    }
    return result;
}

}  // namespace vantor::detail
