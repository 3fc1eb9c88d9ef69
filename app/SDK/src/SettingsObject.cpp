/*
 * Holds one setting, an optional beep-tones flag, and converts it between the server's warning
 * tone text, a keyed archive, keyed JSON and a debug text. An empty optional means that the value
 * is not known, and the archive and JSON forms keep that apart from false.
 */
#include "QuorvoSDK/SettingsObject.hpp"

#include <mutex>

#include "QuorvoSDK/ModelDescription.hpp"
#include "platform/foundation/NSCoder.hpp"
#include "platform/foundation/NSKeyedUnarchiver.hpp"

namespace quorvo::sdk {
namespace {

// Registers the class during static initialization, so unarchiving can find it without an explicit
// call; later calls do nothing.
const bool registeredAtLoad = (SettingsObject::registerArchiveClass(), true);

}  // namespace

void SettingsObject::registerArchiveClass() {
    static std::once_flag once;
    std::call_once(once, [] { platform::NSKeyedUnarchiver::registerClass<SettingsObject>(); });
}

// Matches the text exactly: "1" gives true and "0" gives false, while an absent value or other
// text such as "true" gives an empty optional, not false.
std::optional<bool> SettingsObject::beepTonesFromWarningTone(const std::optional<std::string>& warningTone) {
    if (warningTone == "1") return true;
    if (warningTone == "0") return false;
    return std::nullopt;
}

void SettingsObject::encode(platform::NSCoder& coder) const {
    coder.encode(beepTones ? platform::ArchiveValue(*beepTones) : platform::ArchiveValue(), "beep_tones");
}

std::shared_ptr<SettingsObject> SettingsObject::init(const platform::NSCoder& coder) {
    auto object = std::make_shared<SettingsObject>();
    if (auto value = coder.decodeObject("beep_tones")) {
        if (const auto* flag = value->get_if<bool>()) object->beepTones = *flag;
    }
    return object;
}

void SettingsObject::encode(platform::Encoder& encoder) const {
    auto c = encoder.container();
    c.encodeIfPresent("beepTones", beepTones);
}

SettingsObject SettingsObject::decode(platform::Decoder& decoder) {
    auto c = decoder.container();
    return SettingsObject(c.decodeIfPresent<bool>("beepTones"));
}

std::string SettingsObject::description() const {
    return ModelDescription("QuorvoSDK.SettingsObject").field("beepTones", beepTones).text();
}

}  // namespace quorvo::sdk
