#include "Dependencies/DependencyValues.hpp"

#include "platform/core/Console.hpp"
#include "platform/core/ResetHooks.hpp"
#include "platform/core/ResettableSetting.hpp"

namespace dependencies {
namespace {

platform::ResettableSetting<DependencyContext>& contextSetting() {
    static platform::ResettableSetting<DependencyContext> setting("dependencies.context",
                                                                  [] { return DependencyContext::live; });
    return setting;
}

platform::ResettableSetting<UnimplementedReporter>& reporterSetting() {
    static platform::ResettableSetting<UnimplementedReporter> setting("dependencies.unimplemented",
                                                                      [] { return UnimplementedReporter(); });
    return setting;
}

}  // namespace

DependencyContext currentContext() { return contextSetting().current(); }
void setCurrentContext(DependencyContext context) { contextSetting().set(context); }

void reportUnimplemented(std::string_view description) {
    const auto reporter = reporterSetting().current();
    if (reporter) {
        reporter(std::string(description));
    } else {
        platform::console::log(platform::console::Level::error,
                               "Unimplemented: " + std::string(description) + " (a test value was used outside a test)",
                               "Dependencies");
    }
}

void setUnimplementedReporter(UnimplementedReporter reporter) { reporterSetting().set(std::move(reporter)); }

DependencyValues& DependencyValues::current() {
    static DependencyValues* values = [] {
        auto* created = new DependencyValues();
        platform::registerResetHook("dependencies.values", [created] { created->clear(); });
        return created;
    }();
    return *values;
}

void DependencyValues::clear() {
    std::lock_guard lock(mutex_);
    values_.clear();
}

}  // namespace dependencies
