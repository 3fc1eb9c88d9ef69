/*
 * Supplies the values an Environment reads from the running system. Device::live hands out
 * closures, so a device fact is read when its closure's task runs, on the main actor by way of
 * onMain. The locale, by contrast, is a snapshot taken when UserLocale::current is called.
 */
#include "Vantor/Environment.hpp"

#include <cstring>

#include "platform/concurrency/MainActor.hpp"
#include "platform/foundation/Locale.hpp"
#include "platform/foundation/UUID.hpp"
#include "platform/system/AdIdentifierManager.hpp"
#include "platform/system/Device.hpp"
#include "platform/system/UtsName.hpp"

namespace vantor::VantorImplementation {

namespace {

// Takes body by value so the coroutine frame owns it until the main actor has run it.
template <class F>
auto onMain(F body) -> platform::Task<std::invoke_result_t<F&>> {
    co_return co_await platform::MainActor::run(body);
}

std::optional<std::string> modelIdentifier() {
    platform::system::UtsName record;
    if (platform::system::uname(record) != 0) return std::nullopt;
    // strnlen stops at the array's size, so a name that fills the field without a NUL is still
    // read within bounds.
    return std::string(record.machine.data(), strnlen(record.machine.data(), record.machine.size()));
}

}  // namespace

Environment::Device Environment::Device::live() {
    using platform::system::Device;
    return Environment::Device{
        [] { return onMain([] { return Device::current().systemVersion(); }); },
        [] { return onMain([] { return Device::current().systemName(); }); },
        [] { return onMain([] { return modelIdentifier(); }); },
        [] { return onMain([] { return Device::current().model(); }); },
        [] { return onMain([] { return Device::current().identifierForVendor(); }); },
    };
}

Environment::UserLocale Environment::UserLocale::current() {
    const platform::Locale locale = platform::Locale::current();
    return UserLocale{locale.identifier(), locale.languageCode(), locale.regionCode()};
}

std::string Environment::liveAdvertisingIdentifier() {
    const std::string text = platform::system::AdIdentifierManager::shared().advertisingIdentifier();
    // Parsing and printing again gives one spelling of the identifier; text that is no UUID yields
    // zeroIdentifier.
    if (auto uuid = platform::UUID::fromString(text)) return uuid->uuidString();
    return platform::system::AdIdentifierManager::zeroIdentifier;
}

}  // namespace vantor::VantorImplementation
