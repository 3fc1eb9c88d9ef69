/*
 * Saves and restores an account's id, email and phone number as a keyed archive and as keyed JSON,
 * and describes the record with the last two masked. The phone number's key differs:
 * "phone_number" in the archive, "phoneNumber" in JSON. AccountManager keeps the archive form in
 * the keychain, so changing those keys would lose fields of records already stored.
 */
#include "QuorvoSDK/AccountInfoObject.hpp"

#include <mutex>

#include "ArchiveFields.hpp"
#include "QuorvoSDK/ModelDescription.hpp"
#include "QuorvoSDK/Redaction.hpp"
#include "platform/foundation/NSKeyedUnarchiver.hpp"

namespace quorvo::sdk {
namespace {

// Shows whether a value is present without revealing it. The Optional wrapper and the quotes are
// built here because the result goes to `rawField` as finished text.
std::string hidden(const std::optional<std::string>& value) {
    return value ? "Optional(\"" + std::string(redactedValue) + "\")" : "nil";
}

const bool accountInfoRegisteredAtLoad = (AccountInfoObject::registerArchiveClass(), true);

}  // namespace

void AccountInfoObject::registerArchiveClass() {
    // Registration is requested at load and again by `AccountManager::loadStoredInfo`; the flag
    // lets only the first call do the work.
    static std::once_flag once;
    std::call_once(once, [] { platform::NSKeyedUnarchiver::registerClass<AccountInfoObject>(); });
}

void AccountInfoObject::encode(platform::NSCoder& coder) const {
    coder.encode(archive::value(id), "id");
    coder.encode(archive::value(email), "email");
    coder.encode(archive::value(phoneNumber), "phone_number");
}

std::shared_ptr<AccountInfoObject> AccountInfoObject::init(const platform::NSCoder& coder) {
    auto object = std::make_shared<AccountInfoObject>();
    object->id = archive::text(coder, "id");
    object->email = archive::text(coder, "email");
    object->phoneNumber = archive::text(coder, "phone_number");
    return object;
}

void AccountInfoObject::encode(platform::Encoder& encoder) const {
    auto c = encoder.container();
    c.encodeIfPresent("id", id);
    c.encodeIfPresent("email", email);
    c.encodeIfPresent("phoneNumber", phoneNumber);
}

AccountInfoObject AccountInfoObject::decode(platform::Decoder& decoder) {
    auto c = decoder.container();
    AccountInfoObject object;
    object.id = c.decodeIfPresent<std::string>("id");
    object.email = c.decodeIfPresent<std::string>("email");
    object.phoneNumber = c.decodeIfPresent<std::string>("phoneNumber");
    return object;
}

std::string AccountInfoObject::description() const {
    return ModelDescription("QuorvoSDK.AccountInfoObject")
        .field("id", id)
        .rawField("email", hidden(email))
        .rawField("phoneNumber", hidden(phoneNumber))
        .text();
}

}  // namespace quorvo::sdk
