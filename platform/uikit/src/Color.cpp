/*
 * Resolves colours by name, looking first in a process-wide table filled by registerNamed() and
 * then in the asset catalogue. One mutex guards the table, and a reset hook set up on first use
 * empties it. A registered colour has no style variants, so the requested style matters only for
 * the catalogue.
 */
#include "platform/uikit/Color.hpp"

#include <fmt/format.h>

#include <map>
#include <mutex>

#include "AssetCatalog.hpp"
#include "platform/core/ResetHooks.hpp"
#include "platform/uikit/View.hpp"

namespace platform::ui {
namespace {
struct ColorRegistry {
    std::mutex mutex;
    std::map<std::string, Color, std::less<>> colors;
};
ColorRegistry& colorRegistry() {
    static ColorRegistry r;
    static bool hooked = [] {
        registerResetHook("platform.ui.namedColors", [] {
            std::lock_guard lock(colorRegistry().mutex);
            colorRegistry().colors.clear();
        });
        return true;
    }();
    (void)hooked;
    return r;
}
}  // namespace

std::optional<Color> Color::named(std::string_view name) { return named(name, UserInterfaceStyle::unspecified); }

std::optional<Color> Color::named(std::string_view name, UserInterfaceStyle style) {
    auto& r = colorRegistry();
    std::lock_guard lock(r.mutex);
    auto it = r.colors.find(name);
    // The lock is still held during the catalogue lookup below and the mutex is not recursive, so
    // that lookup must not come back into this registry.
    if (it != r.colors.end()) return it->second;
    // The colours of the main bundle's asset catalogue.
    return assets::catalogColor(name, style);
}

void Color::registerNamed(std::string name, Color color) {
    auto& r = colorRegistry();
    std::lock_guard lock(r.mutex);
    r.colors[std::move(name)] = color;
}

std::string Color::description() const {
    return fmt::format("{}({},{},{},{})", space == ColorSpace::displayP3 ? "p3" : "rgba", formatNumber(red),
                       formatNumber(green), formatNumber(blue), formatNumber(alpha));
}

}  // namespace platform::ui
