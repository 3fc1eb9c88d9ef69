/*
 * Answers system queries by name in the manner of the C call, with a return of 0 or -1 and a
 * reason in errno. A value comes from the overrides first, then from the device profile or
 * built-in defaults.
 */
#include "platform/system/Sysctl.hpp"

#include <cerrno>
#include <cstring>

#include "SystemState.hpp"
#include "platform/core/DeviceProfile.hpp"

namespace platform::system {
namespace {

std::optional<std::string> valueOf(std::string_view name) {
    // The outer optional tells whether an override exists and the inner one whether it has a
    // value. An override of nullopt thus hides a built-in name such as "hw.model" and makes it
    // unknown.
    auto overridden = detail::withSystemState([&](detail::SystemState& s) -> std::optional<std::optional<std::string>> {
        auto it = s.sysctlOverrides.find(name);
        if (it == s.sysctlOverrides.end()) return std::nullopt;
        return it->second;
    });
    if (overridden) return *overridden;
    if (name == "hw.machine") return readDeviceProfile([](const DeviceProfile& p) { return p.modelIdentifier; });
    if (name == "hw.model") return std::string(kDefaultHardwareModel);
    if (name == "kern.osversion") return std::string(kDefaultOSBuild);
    return std::nullopt;
}

}  // namespace

int sysctlbyname(std::string_view name, void* oldp, std::size_t* oldlenp) {
    auto value = valueOf(name);
    if (!value || oldlenp == nullptr) {
        // An unknown name gives ENOENT even when the length pointer is null as well.
        errno = value ? EFAULT : ENOENT;
        return -1;
    }
    std::size_t size = value->size() + 1;  // with the terminating zero
    // A null buffer asks for the size alone: a value of three characters reports 4, and a second
    // call with that much room succeeds.
    if (oldp == nullptr) {
        *oldlenp = size;
        return 0;
    }
    if (*oldlenp < size) {
        errno = ENOMEM;
        return -1;
    }
    std::memcpy(oldp, value->c_str(), size);
    *oldlenp = size;
    return 0;
}

void setSysctlValue(std::string_view name, std::optional<std::string> value) {
    detail::withSystemState([&](detail::SystemState& s) {
        s.sysctlOverrides.insert_or_assign(std::string(name), std::move(value));
    });
}

}  // namespace platform::system
