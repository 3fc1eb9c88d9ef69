/*
 * Reads a kernel value in two calls, one for its size and one for its bytes, then turns the bytes
 * into valid UTF-8 text.
 */
#include "SysctlReader.hpp"

#include <fmt/core.h>

#include <cstring>
#include <vector>

#include "Utf8.hpp"
#include "platform/core/Console.hpp"
#include "platform/system/Sysctl.hpp"

namespace arbolt::detail {

std::optional<std::string> readSysctl(std::string_view name, std::string_view errorLog) {
    auto fail = [&](int code) -> std::optional<std::string> {
        platform::console::print(fmt::format("{} {}", errorLog, code));
        return std::nullopt;
    };
    std::size_t size = 0;
    if (int rc = platform::system::sysctlbyname(name, nullptr, &size); rc != 0) return fail(rc);
    // Zero-filled, so a value without a terminator, or one shorter on the second call, still ends
    // correctly in strnlen.
    std::vector<char> buffer(size, '\0');
    if (int rc = platform::system::sysctlbyname(name, buffer.data(), &size); rc != 0) return fail(rc);
    std::string_view bytes(buffer.data(), strnlen(buffer.data(), buffer.size()));
    return repairedUtf8(bytes);
}

}  // namespace arbolt::detail
