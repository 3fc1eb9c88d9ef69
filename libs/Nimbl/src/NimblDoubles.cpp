/*
 * Hands out one shared manager for previews and another for tests through the `NimblKey` slots,
 * and routes test failure messages to a replaceable reporter. Setting and reading the reporter go
 * through one mutex. While no reporter is set, a message goes to the console at error level
 * instead.
 */
#include "Nimbl/NimblDoubles.hpp"

#include <mutex>

#include "Dependencies/DependencyValues.hpp"
#include "platform/core/Console.hpp"

namespace nimbl {
namespace {

std::mutex reporterMutex;
std::function<void(const std::string&)>& reporter() {
    static std::function<void(const std::string&)> current;
    return current;
}

}  // namespace

const platform::UUID& placeholderIdentifier() {
    static const platform::UUID id = *platform::UUID::fromString("123e4567-e89b-12d3-a456-426614174000");
    return id;
}

void setTestFailureReporter(std::function<void(const std::string& message)> newReporter) {
    std::lock_guard lock(reporterMutex);
    reporter() = std::move(newReporter);
}

void reportTestFailure(const std::string& message) {
    std::function<void(const std::string&)> current;
    {
        std::lock_guard lock(reporterMutex);
        // Copied under the lock and called after it is released, so a reporter that itself calls
        // `setTestFailureReporter` does not deadlock on the non-recursive mutex.
        current = reporter();
    }
    if (current) {
        current(message);
    } else {
        platform::console::log(platform::console::Level::error, message);
    }
}

std::shared_ptr<NimblManager>& NimblKey::previewValue() {
    static std::shared_ptr<NimblManager> value = std::make_shared<NimblNoop>();
    return value;
}

std::shared_ptr<NimblManager>& NimblKey::testValue() {
    static std::shared_ptr<NimblManager> value = std::make_shared<NimblUnimplemented>();
    return value;
}

std::shared_ptr<NimblManager> nimbl(const dependencies::DependencyValues& values) { return values.get<NimblKey>(); }

void setNimbl(dependencies::DependencyValues& values, std::shared_ptr<NimblManager> manager) {
    values.set<NimblKey>(std::move(manager));
}

}  // namespace nimbl
