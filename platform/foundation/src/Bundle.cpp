/*
 * Gives access to a folder of resources and its information dictionary, and keeps one process-wide
 * main bundle. The main bundle is built on first request from a configured path and dropped when
 * that path changes or a reset hook runs. A bundle reads its dictionary from disk at the first
 * lookup unless one was supplied. Resource lookups go straight to the file system, and the receipt
 * location comes from an override or else the device profile.
 */
#include "platform/foundation/Bundle.hpp"

#include <fmt/core.h>

#include <fstream>
#include "platform/foundation/NlohmannJSON.hpp"

#include "PropertyListJSON.hpp"
#include "platform/core/Console.hpp"
#include "platform/core/DeviceProfile.hpp"
#include "platform/core/ResetHooks.hpp"

namespace platform {
namespace {

struct MainBundle {
    std::mutex mutex;
    std::filesystem::path path;
    std::shared_ptr<Bundle> bundle;
};

MainBundle& mainBundle() {
    static MainBundle m;
    // The static initializer registers the hook once, however often this function is called.
    static const bool registered = [] {
        registerResetHook("platform.foundation.mainBundle", [] {
            std::lock_guard lock(m.mutex);
            m.path.clear();
            m.bundle.reset();
        });
        return true;
    }();
    (void)registered;
    return m;
}

// A file that cannot be opened yields nothing silently; one that opens but holds no JSON object is
// also logged.
std::optional<PropertyList::Dictionary> readInfo(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    nlohmann::json doc = platform::parseJSONDocument(in);
    if (doc.is_discarded() || !doc.is_object()) {
        console::log(console::Level::error,
                     fmt::format("The bundle information file {} is not a JSON object; the bundle "
                                 "has no information dictionary.",
                                 file.string()),
                     "Foundation", "Bundle");
        return std::nullopt;
    }
    auto value = plistjson::fromPlain(doc);
    return *value->dictionaryValue();
}

// A leading dot in the extension is optional: "icon" with "png" or ".png" gives "icon.png".
std::string resourceName(std::string_view name, std::string_view extension) {
    std::string file(name);
    if (!extension.empty()) {
        if (extension.front() != '.') file += '.';
        file += extension;
    }
    return file;
}

}  // namespace

std::shared_ptr<Bundle> Bundle::main() {
    auto& m = mainBundle();
    std::lock_guard lock(m.mutex);
    if (!m.bundle) {
        // With no path set, passing an explicit nullopt marks the dictionary as given, so no file
        // is looked for.
        m.bundle = m.path.empty() ? std::make_shared<Bundle>(std::filesystem::path(), std::nullopt)
                                  : std::make_shared<Bundle>(m.path);
    }
    return m.bundle;
}

void Bundle::setMainBundlePath(std::filesystem::path path) {
    auto& m = mainBundle();
    std::lock_guard lock(m.mutex);
    m.path = std::move(path);
    // The next main() builds from the new path; holders of the earlier pointer keep the old
    // bundle.
    m.bundle.reset();
}

std::shared_ptr<Bundle> Bundle::atPath(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::is_directory(path, ec)) return nullptr;
    return std::make_shared<Bundle>(path);
}

Bundle::Bundle(std::filesystem::path path, std::optional<PropertyList::Dictionary> infoDictionary)
    : path_(std::move(path)), info_(std::move(infoDictionary)), infoGiven_(true) {}

Bundle::Bundle(std::filesystem::path path) : path_(std::move(path)) {}

const std::optional<PropertyList::Dictionary>& Bundle::infoDictionary() const {
    // Concurrent first callers wait for a single read, and later changes to the file are not
    // noticed.
    std::call_once(infoOnce_, [this] {
        if (!infoGiven_ && !path_.empty()) info_ = readInfo(path_ / infoFileName);
    });
    return info_;
}

// The returned pointer refers into this bundle's own dictionary, so it must not outlive the
// bundle.
const PropertyList* Bundle::object(std::string_view infoDictionaryKey) const {
    const auto& info = infoDictionary();
    if (!info) return nullptr;
    auto it = info->find(infoDictionaryKey);
    return it == info->end() ? nullptr : &it->second;
}

std::optional<std::string> Bundle::bundleIdentifier() const {
    const PropertyList* id = object("CFBundleIdentifier");
    if (id && id->stringValue()) return *id->stringValue();
    return std::nullopt;
}

URL Bundle::bundleURL() const { return URL::fileURL(path_.string(), true); }

URL Bundle::resourceURL() const { return bundleURL(); }

// With both arguments empty the joined path is the folder itself: "/app" answers "/app/" if it
// exists. bundleFolder in the strings lookup depends on this.
std::optional<std::string> Bundle::path(std::string_view resource, std::string_view type) const {
    if (path_.empty() || resource.find('/') != std::string_view::npos || resource == ".." ||
        resource == ".") {
        return std::nullopt;
    }
    auto file = path_ / resourceName(resource, type);
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return std::nullopt;
    return file.string();
}

std::optional<URL> Bundle::url(std::string_view resource, std::string_view withExtension) const {
    auto p = path(resource, withExtension);
    if (!p) return std::nullopt;
    return URL::fileURL(*p);
}

std::optional<URL> Bundle::appStoreReceiptURL() const {
    {
        std::lock_guard lock(receiptMutex_);
        if (receiptOverride_) return *receiptOverride_;
    }
    auto receipt = readDeviceProfile([](const DeviceProfile& p) { return p.appStoreReceiptPath; });
    if (receipt.empty()) return std::nullopt;
    return URL::fileURL(receipt);
}

// Passing nullopt removes the override, so the device profile's path applies again.
void Bundle::setAppStoreReceiptURL(std::optional<URL> url) {
    std::lock_guard lock(receiptMutex_);
    receiptOverride_ = std::move(url);
}

}  // namespace platform
