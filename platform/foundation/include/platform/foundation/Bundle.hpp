#pragma once
// A bundle: a folder of resources with an information dictionary, read from
// the file "Info.json" in the folder (a JSON object; its texts, numbers,
// Booleans, arrays and objects become property-list values). The main bundle
// is the app's resource folder, set by the host or a test world
// (`setMainBundlePath`); a reset forgets it. The store-receipt URL comes
// from the device profile.
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/PropertyList.hpp"
#include "platform/foundation/URL.hpp"

namespace platform {

class Bundle {
public:
    static constexpr std::string_view infoFileName = "Info.json";

    /// The app's bundle. Without a configured folder it is an empty bundle
    /// (no information dictionary, no identifier).
    static std::shared_ptr<Bundle> main();
    static void setMainBundlePath(std::filesystem::path path);

    /// `Bundle(path:)`: nothing when the folder does not exist.
    static std::shared_ptr<Bundle> atPath(const std::filesystem::path& path);

    /// A bundle with the given information dictionary instead of its file
    /// (no dictionary: a bundle without one); for tests and built-in bundles.
    Bundle(std::filesystem::path path, std::optional<PropertyList::Dictionary> infoDictionary);
    explicit Bundle(std::filesystem::path path);

    /// The information dictionary; nothing when the bundle has none. A
    /// malformed info file is reported on the console and reads as none.
    const std::optional<PropertyList::Dictionary>& infoDictionary() const;
    const PropertyList* object(std::string_view infoDictionaryKey) const;
    /// "CFBundleIdentifier" when it is a text.
    std::optional<std::string> bundleIdentifier() const;

    URL bundleURL() const;
    URL resourceURL() const;
    std::optional<std::string> path(std::string_view resource, std::string_view type) const;
    std::optional<URL> url(std::string_view resource, std::string_view withExtension) const;

    /// The store receipt's URL: the override when one was set, else the
    /// device profile's receipt path; nothing when there is neither.
    std::optional<URL> appStoreReceiptURL() const;
    void setAppStoreReceiptURL(std::optional<URL> url);

private:
    std::filesystem::path path_;
    mutable std::once_flag infoOnce_;
    mutable std::optional<PropertyList::Dictionary> info_;
    bool infoGiven_ = false;
    mutable std::mutex receiptMutex_;
    std::optional<std::optional<URL>> receiptOverride_;
};

}  // namespace platform
