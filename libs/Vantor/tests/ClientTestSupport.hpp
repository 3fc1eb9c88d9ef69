/*
 * Supplies network tests with a predictable request environment and signer, plus helpers for tasks
 * that are expected to fail. A test keeps the shared EnvironmentValues and can change some of them
 * after the environment is built. failureOf() runs a task and captures its exception, and
 * carried() then extracts a typed error from it.
 */
#pragma once
// A request environment with fixed values, a signer with a fixed key, clock
// and request identifier, and an in-process backend for the network tests.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "Cryptalis/QuilletSigner.hpp"
#include "Vantor/Environment.hpp"
#include "Vantor/NetworkClient.hpp"
#include "platform/foundation/Date.hpp"
#include "platform/net/HttpTransport.hpp"
#include "platform/net/InProcessTransport.hpp"
#include "platform/testing/World.hpp"

namespace vantor::test {

// Shared between a test and its environment. Changes to base, hash and idfv show up in later
// calls, because closures read them; the other members are copied when the environment is made, so
// set those first.
struct EnvironmentValues {
    std::string base = "https://backend.example.test";
    std::optional<std::string> region = "GB";
    std::optional<std::string> language = "en";
    std::optional<std::string> hash;
    std::optional<std::string> secret;
    std::optional<std::string> idfv = "IDFV-1";
    std::optional<std::string> bundleVersion = "42";
    xbundle::XBundle::Environment buildEnvironment = xbundle::XBundle::Environment::appStore;
    std::string production = "https://backend.example.test";
};

template <class T>
platform::Task<T> ready(T value) {
    // The value is taken by copy and lives in the coroutine frame, so it remains valid until the
    // task is awaited.
    co_return value;
}

inline VantorImplementation::Environment makeEnvironment(std::shared_ptr<EnvironmentValues> values) {
    using VantorImplementation::Environment;
    platform::PropertyList::Dictionary info{{"CFBundleShortVersionString", "1.2.3"}};
    // With no bundle version the key is left out entirely, which lets a test cover an app without
    // a build number.
    if (values->bundleVersion) info.emplace("CFBundleVersion", *values->bundleVersion);
    auto bundle = std::make_shared<xbundle::XBundle>(
        std::make_shared<platform::Bundle>(std::filesystem::path("/nonexistent/App.app"), info));
    bundle->setEnvironment(values->buildEnvironment);
    Environment environment;
    environment.xbundle = bundle;
    environment.zntID = "znt-app";
    environment.advertisingIdentifier = [] { return std::string("AD-ID"); };
    // Filled by position, so the order of these functions must match the members of Device. Only
    // the last one reads the shared values when called.
    environment.device = Environment::Device{
        [] { return ready(std::string("17.4")); },
        [] { return ready(std::string("iOS")); },
        [] { return ready(std::optional<std::string>("iPhone15,2")); },
        [] { return ready(std::string("iPhone")); },
        [values] { return ready(values->idfv); },
    };
    environment.locale = Environment::UserLocale{"en_GB", values->language, values->region};
    // The text is parsed on each call and dereferenced without a check, so base must hold a valid
    // URL by the time a request is made.
    environment.baseURL = [values] { return *platform::URL::make(values->base); };
    environment.userDefaultsID = "ud-1";
    environment.keychainID = "kc-1";
    environment.keychainUserDefaultsID = "kcud-1";
    environment.notBackuppableKeychainFileID = "nb-1";
    environment.installedBeforeNimbl = true;
    environment.adid = [] { return std::string(); };
    environment.lastSettingsHash = [values] { return values->hash; };
    // Taken now, not through the shared pointer later: changing the secret afterwards does not
    // affect this environment.
    environment.wrenletSecret = Environment::secret(values->secret);
    environment.productionBaseURL = platform::URL::make(values->production);
    return environment;
}

inline cryptalis::QuilletSigner testSigner(std::string key = "test-key") {
    // The time stays at 1000 seconds after the reference date and the identifier is the same for
    // every request, so signatures can be compared with fixed expectations. Two requests from one
    // signer are therefore not told apart by identifier.
    return cryptalis::QuilletSigner::live(
        std::move(key), [] { return platform::Date::withTimeIntervalSinceReferenceDate(1000.0); }, [] { return std::string("REQ-1"); });
}

}  // namespace vantor::test

namespace vantor::test {

/// The error a task ends with, the clock advanced while it waits (fails the
/// test when the task succeeds).
template <class T>
std::exception_ptr failureOf(platform::test::World& world, platform::Task<T> task) {
    try {
        // Runs the task to its end while advancing the test world's clock, so a task that waits
        // between retries needs no real time.
        world.runAdvancing(std::move(task));
    } catch (...) {
        return std::current_exception();
    }
    // ADD_FAILURE records the failure but does not leave the function, so a null pointer is
    // returned. carried() accepts it and gives nullopt.
    ADD_FAILURE() << "the call succeeded";
    return nullptr;
}

/// The error of type E that `error` holds, if it does.
template <class E>
std::optional<E> carried(const std::exception_ptr& error) {
    if (!error) return std::nullopt;
    try {
        // An exception_ptr can only be inspected by throwing it again. The handler also matches
        // types derived from E and returns a copy of the E part.
        std::rethrow_exception(error);
    } catch (const E& e) {
        return e;
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace vantor::test
