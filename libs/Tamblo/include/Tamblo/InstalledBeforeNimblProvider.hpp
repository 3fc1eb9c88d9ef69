#pragma once
// Whether this installation predates the analytics library, from one of the
// strategies the application chooses at start:
//
//   auto strategy = InstalledBeforeNimblProvider::Strategy::concatenate({
//       InstalledBeforeNimblProvider::Strategy::originalAppVersion(633),
//       InstalledBeforeNimblProvider::live([]() -> platform::Task<bool> { co_return false; }),
//   });
//   bool before = co_await InstalledBeforeNimblProvider(strategy, readReceipt).get();
//
// `originalAppVersion` compares the store receipt's original application
// version (a whole decimal number, optional sign) with the first build that
// shipped the library; `concatenate` answers with its first member that
// answers; `live` puts a cached answer ("installedBeforeNimblCached": the
// keychain item first, then the user defaults, each the JSON text true or
// false) in front of the application's own decision and stores that
// decision in both once it has run.
//
// Errors: InstalledBeforeNimblProvider::Error (a `custom` closure's own
// errors pass through unchanged).
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/concurrency/Task.hpp"
#include "platform/foundation/Data.hpp"
#include "platform/foundation/Error.hpp"

namespace tamblo {

/// The store receipt as far as the setup library reads it.
struct StoreReceipt {
    std::string originalApplicationVersion;
};

/// Reads the application's store receipt; throws when it cannot.
using ReadReceipt = std::function<platform::Task<StoreReceipt>()>;

struct InstalledBeforeNimblProvider {
    class Error : public platform::Error {
    public:
        enum class Kind { noValidStrategyFound, unableToGetReceipt, originalAppVersionIsNotAnInteger };

        static Error noValidStrategyFound(std::vector<std::exception_ptr> errors);
        static Error unableToGetReceipt();
        static Error originalAppVersionIsNotAnInteger();

        Kind kind() const noexcept { return kind_; }
        /// The members' errors of `noValidStrategyFound`, in evaluation order.
        const std::vector<std::exception_ptr>& errors() const noexcept { return errors_; }
        std::string localizedDescription() const override;

    private:
        Error(Kind kind, std::vector<std::exception_ptr> errors);
        Kind kind_;
        std::vector<std::exception_ptr> errors_;
    };

    struct Strategy {
        using Custom = std::function<platform::Task<bool>()>;
        struct OriginalAppVersion {
            std::int64_t firstZNTBuildNumber;
        };
        struct Concatenate {
            std::vector<Strategy> strategies;
        };
        std::variant<Custom, OriginalAppVersion, Concatenate> value;

        static Strategy custom(Custom decide) { return Strategy{std::move(decide)}; }
        static Strategy originalAppVersion(std::int64_t firstZNTBuildNumber) {
            return Strategy{OriginalAppVersion{firstZNTBuildNumber}};
        }
        static Strategy concatenate(std::vector<Strategy> strategies) {
            return Strategy{Concatenate{std::move(strategies)}};
        }
    };

    std::function<platform::Task<bool>()> get;

    InstalledBeforeNimblProvider(Strategy strategy, ReadReceipt readReceipt);

    /// The caching strategy over the application's decision (which must not
    /// throw): the cached flag when one is stored, else the decision, then
    /// stored in the keychain and the user defaults.
    static Strategy live(std::function<platform::Task<bool>()> decision);
};

/// The cache key of the caching strategy.
inline constexpr const char* installedBeforeNimblCachedKey = "installedBeforeNimblCached";

/// A whole decimal number: optional "+" or "-", then digits only, within the
/// signed 64-bit range; nothing otherwise (an empty text included).
std::optional<std::int64_t> wholeDecimalNumber(const std::string& text);

/// False only when the main bundle's store receipt is named "sandboxReceipt".
bool isProductionEnvironment();

/// The library's keychain items: generic passwords of the main bundle's
/// service ("" without an identifier) and the given account.
std::optional<platform::Data> readKeychainData(const std::string& account);
/// Replaces the data of the account's item, or adds the item.
void writeKeychainData(const platform::Data& data, const std::string& account);
/// A JSON Boolean stored under the key, in the keychain or the standard user
/// defaults; anything else reads as nothing.
std::optional<bool> readCachedBoolFromKeychain(const std::string& key);
std::optional<bool> readCachedBoolFromUserDefaults(const std::string& key);
/// Writes the JSON text of the flag to the keychain, then the user defaults.
void writeCachedBool(bool value, const std::string& key);

}  // namespace tamblo
