/*
 * Carries the settings that are kept apart from the app's own: document versions and addresses,
 * user flags, experiments, encryption parameters and identity. encode and decode use the same
 * keys, so a value written by one can be read by the other. The settings mirror code converts an
 * instance to JSON and lays its members over the app settings, so a key written here replaces an
 * app setting of the same name.
 */
#include "Vantor/SpecialSettings.hpp"

#include "URLCoding.hpp"

namespace vantor::VantorModels {

namespace {
// The makers' public home page, used for both placeholder documents.
constexpr std::string_view placeholderDocumentsAddress = "https://www.wrenlet.com";
}  // namespace

// Several neighbouring parameters share a type, so the compiler will not notice two swapped
// strings, URLs or flags. Keep every call in exactly this order.
SpecialSettings::SpecialSettings(std::string tosVersion, platform::URL tosURL, std::string tosEffectiveDateString,
                                 std::string pnVersion, platform::URL pnURL, bool isTestFlight, bool isBaselineUser,
                                 Experiments experiments, std::string encryptionAlgorithm,
                                 std::string encryptionKeyID, std::string encryptionPublicKey,
                                 UserIdentity identity, bool isWrenletDevice)
    : tosVersion_(std::move(tosVersion)),
      tosURL_(std::move(tosURL)),
      tosEffectiveDateString_(std::move(tosEffectiveDateString)),
      pnVersion_(std::move(pnVersion)),
      pnURL_(std::move(pnURL)),
      isTestFlight_(isTestFlight),
      isBaselineUser_(isBaselineUser),
      experiments_(std::move(experiments)),
      encryptionAlgorithm_(std::move(encryptionAlgorithm)),
      encryptionKeyID_(std::move(encryptionKeyID)),
      encryptionPublicKey_(std::move(encryptionPublicKey)),
      identity_(std::move(identity)),
      isWrenletDevice_(isWrenletDevice) {}

const platform::URL& SpecialSettings::placeholderDocumentsURL() {
    // Built on first use and then shared by reference for the rest of the program. The result of
    // make() is dereferenced unchecked, so the address constant must stay a parseable URL.
    static const platform::URL url = *platform::URL::make(placeholderDocumentsAddress);
    return url;
}

// Only the two flags and the experiments come from the caller; the rest is fixed text, one shared
// document URL and isTestFlight set to false.
SpecialSettings SpecialSettings::placeholder(bool isBaselineUser, bool isWrenletDevice, Experiments experiments) {
    return SpecialSettings("tosVersion", placeholderDocumentsURL(), "2021-01-01T12:00:00+00:00", "pnVersion",
                           placeholderDocumentsURL(), false, isBaselineUser, std::move(experiments),
                           "encryptionAlgorithm", "encryptionKeyID", "encryptionPublicKey", UserIdentity("token"),
                           isWrenletDevice);
}

void SpecialSettings::encode(platform::Encoder& encoder) const {
    auto c = encoder.container();
    c.encode(Keys::tosVersion, tosVersion_);
    // Stored as the URL's absolute text, which decodeURL parses again on the way in.
    detail::encodeURL(c, Keys::tosURL, tosURL_);
    c.encode(Keys::tosEffectiveDateString, tosEffectiveDateString_);
    c.encode(Keys::pnVersion, pnVersion_);
    detail::encodeURL(c, Keys::pnURL, pnURL_);
    c.encode(Keys::isTestFlight, isTestFlight_);
    c.encode(Keys::isBaselineUser, isBaselineUser_);
    c.encode(Keys::experiments, experiments_);
    c.encode(Keys::encryptionAlgorithm, encryptionAlgorithm_);
    c.encode(Keys::encryptionKeyID, encryptionKeyID_);
    c.encode(Keys::encryptionPublicKey, encryptionPublicKey_);
    c.encode(Keys::identity, identity_);
    c.encode(Keys::isWrenletDevice, isWrenletDevice_);
}

// Every member is required: none is read with decodeIfPresent, so adding a key here makes older
// stored JSON without it fail to decode.
SpecialSettings SpecialSettings::decode(platform::Decoder& decoder) {
    // The list below must follow the constructor's parameter order as well, since the values are
    // matched by position and not by key.
    auto c = decoder.container();
    // Braced initialisation reads the keys in this order.
    return SpecialSettings{c.decode<std::string>(Keys::tosVersion),
                           detail::decodeURL(c, Keys::tosURL),
                           c.decode<std::string>(Keys::tosEffectiveDateString),
                           c.decode<std::string>(Keys::pnVersion),
                           detail::decodeURL(c, Keys::pnURL),
                           c.decode<bool>(Keys::isTestFlight),
                           c.decode<bool>(Keys::isBaselineUser),
                           c.decode<Experiments>(Keys::experiments),
                           c.decode<std::string>(Keys::encryptionAlgorithm),
                           c.decode<std::string>(Keys::encryptionKeyID),
                           c.decode<std::string>(Keys::encryptionPublicKey),
                           c.decode<UserIdentity>(Keys::identity),
                           c.decode<bool>(Keys::isWrenletDevice)};
}

}  // namespace vantor::VantorModels
