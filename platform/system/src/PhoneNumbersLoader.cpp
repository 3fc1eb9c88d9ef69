// Loads the phone-number module on first use. It is looked for beside the
// running program first (an installed layout), then where the build put it;
// only those two fixed places, never a path from the environment.
#include <mutex>

#include "platform/system/PhoneNumbers.hpp"
#include "platform/core/LateLibrary.hpp"

#ifndef QUORVO_PHONE_NUMBERS_MODULE_NAME
#error "QUORVO_PHONE_NUMBERS_MODULE_NAME must name the phone-number module's file"
#endif
#ifndef QUORVO_PHONE_NUMBERS_MODULE_PATH
#define QUORVO_PHONE_NUMBERS_MODULE_PATH ""
#endif

namespace platform::system::phonenumbers {
namespace {

using LoadedPhoneNumbers = std::expected<const Module*, std::string>;

LoadedPhoneNumbers loadPhoneNumbers() {
    auto entry = openLateModule(
        {besideProgram(QUORVO_PHONE_NUMBERS_MODULE_NAME), QUORVO_PHONE_NUMBERS_MODULE_PATH}, entryPoint,
        [](void* address) {
            const Module* module = reinterpret_cast<EntryPoint>(address)();
            return module && module->version == interfaceVersion;
        });
    if (!entry) return std::unexpected("The phone-number library could not be loaded (" + entry.error() + ").");
    return reinterpret_cast<EntryPoint>(*entry)();
}

std::mutex phoneNumbersReplacementLock;
std::optional<LoadedPhoneNumbers> phoneNumbersReplacement;

}  // namespace

std::expected<const Module*, std::string> module() {
    {
        std::lock_guard lock(phoneNumbersReplacementLock);
        if (phoneNumbersReplacement) return *phoneNumbersReplacement;
    }
    static const LoadedPhoneNumbers loaded = loadPhoneNumbers();
    return loaded;
}

void replaceModuleForTesting(std::optional<std::expected<const Module*, std::string>> with) {
    std::lock_guard lock(phoneNumbersReplacementLock);
    phoneNumbersReplacement = std::move(with);
}

}  // namespace platform::system::phonenumbers
