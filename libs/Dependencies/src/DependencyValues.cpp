/*
 * Holds the process-wide state behind the container: the context setting, which starts as live,
 * and one shared set of values. Both are created on first use.
 */
#include "Dependencies/DependencyValues.hpp"

#include "platform/core/Fatal.hpp"
#include "platform/core/ResetHooks.hpp"
#include "platform/core/ResettableSetting.hpp"

namespace dependencies {
namespace {

platform::ResettableSetting<DependencyContext>& contextSetting() {
    static platform::ResettableSetting<DependencyContext> setting("dependencies.context",
                                                                  [] { return DependencyContext::live; });
    return setting;
}

}  // namespace

DependencyContext currentContext() { return contextSetting().current(); }
void setCurrentContext(DependencyContext context) { contextSetting().set(context); }

void detail::noLiveValue(const std::type_info& key) {
    platform::fatalError(std::string("The dependency ") + key.name() +
                         " has no live value: set one before reading it in a live run");
}

DependencyValues& DependencyValues::current() {
    // The initialiser runs once, so one hook is registered. The object is never deleted, which
    // keeps the pointer captured by the hook valid for the life of the process.
    static DependencyValues* values = [] {
        auto* created = new DependencyValues();
        platform::registerResetHook("dependencies.values", [created] { created->clear(); });
        return created;
    }();
    return *values;
}

void DependencyValues::clear() {
    // Takes the same lock as the lookups and setters, so a reset cannot change the map under them.
    std::lock_guard lock(mutex_);
    values_.clear();
}

}  // namespace dependencies
