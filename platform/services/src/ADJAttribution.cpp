/*
 * Archives an attribution's optional texts through one table of keys and member pointers. Encoding
 * and decoding both walk that table, so the two directions can't drift apart, and the class
 * registers itself with the unarchiver.
 */
#include "platform/services/ADJAttribution.hpp"

#include <array>
#include <mutex>
#include <utility>

#include "platform/foundation/ArchiveValue.hpp"
#include "platform/foundation/NSCoder.hpp"
#include "platform/foundation/NSKeyedUnarchiver.hpp"

namespace platform::services {
namespace {

using Field = std::optional<std::string> ADJAttribution::*;

// The keys are the archive's format: renaming one makes values stored under the old key
// unreadable. A new field needs a row here to be archived.
constexpr std::array<std::pair<std::string_view, Field>, 8> fields{{
    {"trackerToken", &ADJAttribution::trackerToken},
    {"trackerName", &ADJAttribution::trackerName},
    {"network", &ADJAttribution::network},
    {"campaign", &ADJAttribution::campaign},
    {"adgroup", &ADJAttribution::adgroup},
    {"creative", &ADJAttribution::creative},
    {"clickLabel", &ADJAttribution::clickLabel},
    {"adid", &ADJAttribution::adid},
}};

// Registers during static initialisation; the once flag makes further explicit calls harmless.
const bool registeredAtLoad = (ADJAttribution::registerArchiveClass(), true);

}  // namespace

void ADJAttribution::registerArchiveClass() {
    static std::once_flag once;
    std::call_once(once, [] { platform::NSKeyedUnarchiver::registerClass<ADJAttribution>(); });
}

void ADJAttribution::encode(platform::NSCoder& coder) const {
    for (const auto& [key, field] : fields) {
        const auto& value = this->*field;
        // An absent text is still written, as an empty archive value under its key.
        coder.encode(value ? platform::ArchiveValue(*value) : platform::ArchiveValue(), key);
    }
}

std::shared_ptr<ADJAttribution> ADJAttribution::init(const platform::NSCoder& coder) {
    auto attribution = std::make_shared<ADJAttribution>();
    for (const auto& [key, field] : fields) (*attribution).*field = coder.decodeString(key);
    return attribution;
}

}  // namespace platform::services
