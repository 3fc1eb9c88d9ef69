/*
 * Moves an access number between its in-memory fields and two stored forms, and works out the
 * country name to show for it. The keyed archive uses snake_case keys and is read leniently, field
 * by field; the keyed JSON form uses the field names and catches no decoding error. The two also
 * differ in the name they keep: the archive gets the computed `countryName()`, JSON the raw
 * `_countryName`.
 */
#include "QuorvoSDK/AccessNumberObject.hpp"

#include <mutex>

#include "QuorvoSDK/ModelDescription.hpp"
#include "platform/foundation/Locale.hpp"
#include "platform/foundation/NSKeyedUnarchiver.hpp"
#include "platform/foundation/StringExtensions.hpp"

namespace quorvo::sdk {
namespace {

// A value of another type reads as absent, just like a missing key, so one odd field does not stop
// the rest of the record from loading.
std::optional<std::string> archivedText(const platform::NSCoder& coder, std::string_view key) {
    auto value = coder.decodeObject(key);
    if (!value) return std::nullopt;
    if (const auto* text = value->get_if<std::string>()) return *text;
    return std::nullopt;
}

// A Boolean number: a stored Boolean, or an integer 0 or 1.
std::optional<bool> archivedBool(const platform::NSCoder& coder, std::string_view key) {
    auto value = coder.decodeObject(key);
    if (!value) return std::nullopt;
    if (const auto* flag = value->get_if<bool>()) return *flag;
    if (const auto* number = value->get_if<std::int64_t>()) {
        // An integer such as 2 is not taken as true, as a plain C++ conversion would do; it falls
        // through to absent.
        if (*number == 0 || *number == 1) return *number == 1;
    }
    return std::nullopt;
}

template <class T>
platform::ArchiveValue archived(const std::optional<T>& value) {
    return value ? platform::ArchiveValue(*value) : platform::ArchiveValue();
}

// Runs during static initialisation, for the effect of the call; the comma expression only
// supplies a value to store. `encode` names the constant so that it counts as used.
const bool accessNumberRegisteredAtLoad = (AccessNumberObject::registerArchiveClass(), true);

}  // namespace

void AccessNumberObject::registerArchiveClass() {
    static std::once_flag once;
    std::call_once(once, [] { platform::NSKeyedUnarchiver::registerClass<AccessNumberObject>(); });
}

// A name found for the code in the current locale wins, so the result can change with the user's
// locale. `_countryName` is the fallback when there is no code or the locale has no name for it.
std::optional<std::string> AccessNumberObject::countryName() const {
    if (countryCode) {
        const platform::Locale locale = platform::Locale::current();
        if (auto name = locale.localizedStringForRegionCode(*countryCode)) {
            return platform::capitalized(*name, locale);
        }
    }
    return _countryName;
}

std::string AccessNumberObject::description() const {
    return ModelDescription("QuorvoSDK.AccessNumberObject")
        .field("phoneNumber", phoneNumber)
        .field("countryCode", countryCode)
        .field("location", location)
        .field("autoSelect", autoSelect)
        .field("requiresEdit", requiresEdit)
        .field("_countryName", _countryName)
        .text();
}

void AccessNumberObject::encode(platform::NSCoder& coder) const {
    (void)accessNumberRegisteredAtLoad;
    coder.encode(archived(phoneNumber), "phone_number");
    coder.encode(archived(countryCode), "country_code");
    // Because the computed name is stored, `init` may put a localised name into `_countryName`
    // where the archived object held a different text or none.
    coder.encode(archived(countryName()), "country_name");
    coder.encode(archived(location), "location");
    coder.encode(archived(autoSelect), "auto_select");
    coder.encode(archived(requiresEdit), "requires_edit");
}

std::shared_ptr<AccessNumberObject> AccessNumberObject::init(const platform::NSCoder& coder) {
    auto object = std::make_shared<AccessNumberObject>();
    object->phoneNumber = archivedText(coder, "phone_number");
    object->countryCode = archivedText(coder, "country_code");
    object->_countryName = archivedText(coder, "country_name");
    object->location = archivedText(coder, "location");
    object->autoSelect = archivedBool(coder, "auto_select");
    object->requiresEdit = archivedBool(coder, "requires_edit");
    return object;
}

void AccessNumberObject::encode(platform::Encoder& encoder) const {
    auto c = encoder.container();
    c.encode("phoneNumber", phoneNumber);
    c.encode("countryCode", countryCode);
    c.encode("location", location);
    c.encode("autoSelect", autoSelect);
    c.encode("requiresEdit", requiresEdit);
    c.encode("_countryName", _countryName);
}

AccessNumberObject AccessNumberObject::decode(platform::Decoder& decoder) {
    auto c = decoder.container();
    AccessNumberObject object;
    object.phoneNumber = c.decodeIfPresent<std::string>("phoneNumber");
    object.countryCode = c.decodeIfPresent<std::string>("countryCode");
    object.location = c.decodeIfPresent<std::string>("location");
    object.autoSelect = c.decodeIfPresent<bool>("autoSelect");
    object.requiresEdit = c.decodeIfPresent<bool>("requiresEdit");
    object._countryName = c.decodeIfPresent<std::string>("_countryName");
    return object;
}

}  // namespace quorvo::sdk
