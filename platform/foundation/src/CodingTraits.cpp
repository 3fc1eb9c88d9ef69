/*
 * Gives the readable name of a type without its enclosing scopes, falling back to the raw
 * type_info name when demangling fails.
 */
#include "platform/foundation/CodingTraits.hpp"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace platform::detail {

std::string unqualifiedTypeName(const std::type_info& type) {
    int status = 0;
    // __cxa_demangle allocates its result with malloc, so the pointer must release it with free,
    // not delete.
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                     std::free);
    std::string name = (status == 0 && demangled) ? std::string(demangled.get()) : std::string(type.name());
    // Drop the namespaces and enclosing classes of the outermost name; keep
    // template arguments as they are.
    int depth = 0;
    // Start of the last name component seen outside brackets. For "a::B<c::D>" the cut stops after
    // "a::", giving "B<c::D>"; the parentheses of "(anonymous namespace)::X" close before its
    // "::", so that gives "X".
    std::size_t cut = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (c == '<' || c == '(') ++depth;
        else if (c == '>' || c == ')') --depth;
        else if (depth == 0 && c == ':' && i + 1 < name.size() && name[i + 1] == ':') {
            cut = i + 2;
            ++i;
        }
    }
    return name.substr(cut);
}

}  // namespace platform::detail
