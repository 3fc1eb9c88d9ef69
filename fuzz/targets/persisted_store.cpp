// The persisted stores: a stored value read back through the encrypted and
// codable storage forms the libraries keep their state in (the analytics
// events queue, the makers' backend state). The first byte picks the form;
// encrypted input is AES-256-CBC under the fixed key and vector below.
#include "FuzzSupport.hpp"
#include "Nimbl/StoredEvent.hpp"
#include "Persistence/Storage.hpp"
#include "Persistence/StorageEncryption.hpp"
#include "Vantor/AppSettings.hpp"
#include "Vantor/State.hpp"

namespace {

platform::Data repeated(std::uint8_t byte, std::size_t count) {
    return platform::Data(std::vector<std::uint8_t>(count, byte));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto choice = fuzz::choose(data, size, 3);
    if (!choice.valid) return 0;
    const auto stored = fuzz::bytes(choice.rest);
    persistence::ByteStorage bytes([&] { return std::optional<platform::Data>(stored); }, [](const platform::Data&) {});
    fuzz::refusable([&] {
        switch (choice.which) {
            case 0: {
                auto encrypted = bytes.encrypted(repeated(0x4b, 32), repeated(0x49, 16),
                                                 persistence::StorageEncryption::encrypt,
                                                 persistence::StorageEncryption::decrypt);
                (void)encrypted.codable<std::vector<nimbl::StoredEvent>>().get();
                break;
            }
            case 1: (void)bytes.codable<std::vector<nimbl::StoredEvent>>().get(); break;
            default: (void)bytes.strictlyCodable<vantor::State<vantor::AppSettings>>().get(); break;
        }
    });
    return 0;
}
