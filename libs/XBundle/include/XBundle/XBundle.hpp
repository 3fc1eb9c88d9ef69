#pragma once
// The application bundle as the in-house libraries see it: versions, display
// name, bundle identifier, the information dictionary and the distribution
// channel the app was installed from.
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/PropertyList.hpp"

namespace xbundle {

class XBundle {
public:
    /// The distribution channel.
    enum class Environment { debug, testFlight, appStore };

    /// "debug", "testFlight", "appStore".
    static std::string_view rawValue(Environment environment) noexcept;
    /// Exactly one of the raw values (case-sensitive); nothing otherwise.
    static std::optional<Environment> environment(std::string_view rawValue) noexcept;

    /// Reads nothing yet.
    explicit XBundle(std::shared_ptr<const platform::Bundle> appleBundle);

    const std::shared_ptr<const platform::Bundle>& appleBundle() const noexcept { return appleBundle_; }

    /// The bundle's information dictionary (empty when it has none), read on
    /// first use and kept; an assigned dictionary replaces the kept one.
    platform::PropertyList::Dictionary infoDictionary() const;
    void setInfoDictionary(platform::PropertyList::Dictionary dictionary);

    /// From the receipt's file name on first use ("sandboxReceipt":
    /// testFlight; any other name or no receipt: appStore), then kept; an
    /// assigned value replaces the kept one.
    Environment environment() const;
    void setEnvironment(Environment environment);

    /// "CFBundleShortVersionString" when it is a text.
    std::optional<std::string> shortVersion() const;
    /// "CFBundleVersion" when it is a text.
    std::optional<std::string> bundleVersion() const;
    /// "CFBundleDisplayName" when it is a text.
    std::optional<std::string> displayName() const;
    /// The wrapped bundle's own identifier (not read from infoDictionary).
    std::optional<std::string> bundleIdentifier() const;

private:
    std::optional<std::string> text(std::string_view key) const;

    std::shared_ptr<const platform::Bundle> appleBundle_;
    mutable std::mutex mutex_;
    mutable std::optional<platform::PropertyList::Dictionary> infoDictionary_;
    mutable std::optional<Environment> environment_;
};

}  // namespace xbundle
