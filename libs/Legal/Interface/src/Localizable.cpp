#include "ZNTLegal/Localizable.hpp"

#include <array>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>

#include "platform/core/Fatal.hpp"
#include "platform/core/ResetHooks.hpp"
#include "platform/foundation/BundleStrings.hpp"
#include "platform/foundation/Locale.hpp"
#include "platform/foundation/StringFormat.hpp"

namespace zntlegal {
namespace {

namespace fs = std::filesystem;

// The bundle holding the library's code: the folder of the running program,
// which links the library.
struct BundleFinder {
    static std::optional<fs::path> resourceFolder() {
        std::error_code ec;
        const auto program = fs::read_symlink("/proc/self/exe", ec);
        if (ec || program.empty()) return std::nullopt;
        return program.parent_path();
    }
};

// A bundle's own folder, or nothing for a bundle without one.
std::optional<fs::path> folderOf(const platform::Bundle& bundle) {
    auto folder = bundle.path("", "");
    if (!folder) return std::nullopt;
    return fs::path(*folder);
}

std::shared_ptr<platform::Bundle> findResourceBundle() {
    const auto main = platform::Bundle::main();
    // The main bundle's resource folder is its own folder here, so it is
    // searched once, before the folder of the code.
    const std::array<std::optional<fs::path>, 2> candidates{folderOf(*main), BundleFinder::resourceFolder()};
    for (const auto& candidate : candidates) {
        if (!candidate) continue;
        if (auto bundle = platform::Bundle::atPath(*candidate / resourceBundleName)) return bundle;
    }
    platform::fatalError(missingResourceBundleMessage);
}

struct Cache {
    std::mutex mutex;
    std::shared_ptr<platform::Bundle> bundle;
    // Node-based, so references handed out stay valid until a reset.
    std::map<std::string, std::string, std::less<>> constants;
};

Cache& cache() {
    static Cache c;
    static const bool registered = [] {
        platform::registerResetHook("zntlegal.localizable", [] {
            std::lock_guard lock(c.mutex);
            c.bundle.reset();
            c.constants.clear();
        });
        return true;
    }();
    (void)registered;
    return c;
}

std::string format(std::string_view key, std::span<const platform::FormatArgument> arguments) {
    const auto bundle = resourceBundle();
    const auto text = platform::BundleStrings::localizedString(*bundle, key, "", "Localizable");
    return platform::formatString(text, platform::Locale::current(), arguments);
}

}  // namespace

std::shared_ptr<platform::Bundle> resourceBundle() {
    auto& c = cache();
    std::lock_guard lock(c.mutex);
    if (!c.bundle) c.bundle = findResourceBundle();
    return c.bundle;
}

namespace detail {

const std::string& constantText(std::string_view key) {
    auto& c = cache();
    {
        std::lock_guard lock(c.mutex);
        if (auto it = c.constants.find(key); it != c.constants.end()) return it->second;
    }
    auto text = format(key, {});
    std::lock_guard lock(c.mutex);
    // A text made meanwhile by another thread wins, so every reader sees one value.
    return c.constants.emplace(std::string(key), std::move(text)).first->second;
}

std::string textWithInteger(std::string_view key, std::int64_t value) {
    const std::array<platform::FormatArgument, 1> arguments{platform::FormatArgument(value)};
    return format(key, arguments);
}

std::string textWithValue(std::string_view key, const std::string& description) {
    const std::array<platform::FormatArgument, 1> arguments{platform::FormatArgument(description)};
    return format(key, arguments);
}

std::string textWithCString(std::string_view key, const char* value) {
    const std::array<platform::FormatArgument, 1> arguments{platform::FormatArgument(value)};
    return format(key, arguments);
}

}  // namespace detail
}  // namespace zntlegal
