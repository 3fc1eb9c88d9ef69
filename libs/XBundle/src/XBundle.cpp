/*
 * Answers questions about the app from a wrapped platform bundle and keeps the dictionary and the
 * environment once they are known. Both stay unset until a getter reads them or a setter assigns
 * them, and one mutex guards the two. The text getters go through infoDictionary(), so an assigned
 * dictionary changes their answers.
 */
#include "XBundle/XBundle.hpp"

namespace xbundle {

std::string_view XBundle::rawValue(Environment environment) noexcept {
    switch (environment) {
        case Environment::debug: return "debug";
        case Environment::testFlight: return "testFlight";
        case Environment::appStore: return "appStore";
    }
    // Reached only for a value outside the three enumerators, such as one made by a cast.
    return "appStore";
}

std::optional<XBundle::Environment> XBundle::environment(std::string_view rawValue) noexcept {
    for (auto e : {Environment::debug, Environment::testFlight, Environment::appStore}) {
        // The parameter hides the static function of the same name, so the call needs the class
        // qualifier.
        if (XBundle::rawValue(e) == rawValue) return e;
    }
    return std::nullopt;
}

XBundle::XBundle(std::shared_ptr<const platform::Bundle> appleBundle) : appleBundle_(std::move(appleBundle)) {}

platform::PropertyList::Dictionary XBundle::infoDictionary() const {
    std::lock_guard lock(mutex_);
    if (!infoDictionary_) {
        const auto& info = appleBundle_->infoDictionary();
        // A missing dictionary is kept as an empty one, so the bundle is not asked again.
        infoDictionary_ = info.value_or(platform::PropertyList::Dictionary{});
    }
    return *infoDictionary_;
}

void XBundle::setInfoDictionary(platform::PropertyList::Dictionary dictionary) {
    std::lock_guard lock(mutex_);
    infoDictionary_ = std::move(dictionary);
}

XBundle::Environment XBundle::environment() const {
    std::lock_guard lock(mutex_);
    if (!environment_) {
        auto receipt = appleBundle_->appStoreReceiptURL();
        // Never yields debug; that value can only come from setEnvironment().
        environment_ = receipt && receipt->lastPathComponent() == "sandboxReceipt" ? Environment::testFlight
                                                                                   : Environment::appStore;
    }
    return *environment_;
}

void XBundle::setEnvironment(Environment environment) {
    std::lock_guard lock(mutex_);
    environment_ = environment;
}

std::optional<std::string> XBundle::text(std::string_view key) const {
    // Works on a copy: infoDictionary() takes the mutex and releases it on return, so this method
    // must not hold it.
    auto info = infoDictionary();
    auto it = info.find(key);
    if (it == info.end() || !it->second.stringValue()) return std::nullopt;
    return *it->second.stringValue();
}

std::optional<std::string> XBundle::shortVersion() const { return text("CFBundleShortVersionString"); }
std::optional<std::string> XBundle::bundleVersion() const { return text("CFBundleVersion"); }
std::optional<std::string> XBundle::displayName() const { return text("CFBundleDisplayName"); }
std::optional<std::string> XBundle::bundleIdentifier() const { return appleBundle_->bundleIdentifier(); }

}  // namespace xbundle
