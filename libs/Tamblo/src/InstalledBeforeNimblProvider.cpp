/*
 * Decides whether the app was first installed before a given build, and caches the answer. A
 * strategy is a custom callable, a check of the receipt's original version, or a list tried in
 * turn; `get` evaluates it afresh on each call. The live strategy wraps a decision in a cache that
 * looks in the keychain, then in user defaults, and only then runs the decision. Both stores hold
 * the Boolean as JSON text. The keychain, number and environment helpers below also serve callers
 * outside the provider.
 */
#include "Tamblo/InstalledBeforeNimblProvider.hpp"

#include <charconv>

#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/JSONDecoder.hpp"
#include "platform/foundation/JSONEncoder.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/security/SecConstants.hpp"
#include "platform/security/SecItem.hpp"

namespace tamblo {
namespace {

namespace sec = platform::security;
using Provider = InstalledBeforeNimblProvider;

// Declared ahead because evaluate and evaluateConcatenate call each other: a list may contain
// further lists.
platform::Task<bool> evaluate(Provider::Strategy strategy, ReadReceipt readReceipt);

platform::Task<bool> evaluateOriginalAppVersion(std::int64_t firstZNTBuildNumber, ReadReceipt readReceipt) {
    std::optional<StoreReceipt> receipt;
    try {
        // Whatever the reader throws is replaced by unableToGetReceipt, so callers see one error
        // for any read failure.
        receipt = co_await readReceipt();
    } catch (...) {
        receipt.reset();
    }
    if (!receipt) throw Provider::Error::unableToGetReceipt();
    const auto number = wholeDecimalNumber(receipt->originalApplicationVersion);
    if (!number) throw Provider::Error::originalAppVersionIsNotAnInteger();
    // Strictly less: with first build 100, an original version of 99 gives true and 100 gives
    // false.
    co_return *number < firstZNTBuildNumber;
}

// The first strategy that completes decides, even when its answer is false; later ones are not
// run. Failures are kept in list order and thrown together when no strategy completes, so an empty
// list throws with no errors inside.
platform::Task<bool> evaluateConcatenate(std::vector<Provider::Strategy> strategies, ReadReceipt readReceipt) {
    std::vector<std::exception_ptr> errors;
    for (auto& member : strategies) {
        std::exception_ptr failure;
        try {
            const bool answer = co_await evaluate(std::move(member), readReceipt);
            co_return answer;
        } catch (...) {
            failure = std::current_exception();
        }
        errors.push_back(failure);
    }
    throw Provider::Error::noValidStrategyFound(std::move(errors));
}

// Both parameters are taken by value so that the coroutine frame owns them across suspension; the
// pointers into `strategy` stay valid while the inner task is awaited.
platform::Task<bool> evaluate(Provider::Strategy strategy, ReadReceipt readReceipt) {
    if (auto* custom = std::get_if<Provider::Strategy::Custom>(&strategy.value)) {
        const bool answer = co_await (*custom)();
        co_return answer;
    }
    if (auto* original = std::get_if<Provider::Strategy::OriginalAppVersion>(&strategy.value)) {
        const bool answer = co_await evaluateOriginalAppVersion(original->firstZNTBuildNumber, std::move(readReceipt));
        co_return answer;
    }
    auto& concatenate = std::get<Provider::Strategy::Concatenate>(strategy.value);
    const bool answer = co_await evaluateConcatenate(std::move(concatenate.strategies), std::move(readReceipt));
    co_return answer;
}

std::string mainBundleService() { return platform::Bundle::main()->bundleIdentifier().value_or(""); }

// Class, service and account together pick out one item. Reading, updating and adding all start
// from this query, so a change here makes values stored earlier unreachable.
sec::SecDictionary keychainQuery(const std::string& account) {
    return sec::SecDictionary{
        {sec::SecValue(sec::kSecClass), sec::SecValue(sec::kSecClassGenericPassword)},
        {sec::SecValue(sec::kSecAttrService), sec::SecValue(mainBundleService())},
        {sec::SecValue(sec::kSecAttrAccount), sec::SecValue(account)},
    };
}

// Data that does not decode as a Boolean counts as no value, so a damaged cache entry leads to the
// next source instead of an error.
std::optional<bool> jsonBoolean(const platform::Data& data) {
    try {
        return platform::JSONDecoder().decode<bool>(data);
    } catch (...) {
        return std::nullopt;
    }
}

platform::Data jsonText(bool value) { return platform::JSONEncoder().encode(value); }

platform::Task<bool> cachedOrDecided(std::function<platform::Task<bool>()> decision) {
    if (auto cached = readCachedBoolFromKeychain(installedBeforeNimblCachedKey)) co_return *cached;
    if (auto cached = readCachedBoolFromUserDefaults(installedBeforeNimblCachedKey)) co_return *cached;
    // Written only after the decision completes: if it throws, nothing is cached and the next call
    // decides again.
    const bool decided = co_await decision();
    writeCachedBool(decided, installedBeforeNimblCachedKey);
    co_return decided;
}

}  // namespace

Provider::Error::Error(Kind kind, std::vector<std::exception_ptr> errors)
    : platform::Error("Tamblo.InstalledBeforeNimblProvider.Error", static_cast<long>(kind)),
      kind_(kind),
      errors_(std::move(errors)) {
    // Called in the body because localizedDescription() reads kind_ and errors_, which do not
    // exist yet while the base class is being constructed.
    refreshWhat();
}

Provider::Error Provider::Error::noValidStrategyFound(std::vector<std::exception_ptr> errors) {
    return Error(Kind::noValidStrategyFound, std::move(errors));
}
Provider::Error Provider::Error::unableToGetReceipt() { return Error(Kind::unableToGetReceipt, {}); }
Provider::Error Provider::Error::originalAppVersionIsNotAnInteger() {
    return Error(Kind::originalAppVersionIsNotAnInteger, {});
}

std::string Provider::Error::localizedDescription() const {
    switch (kind_) {
        case Kind::noValidStrategyFound:
            return "No valid strategy found (" + std::to_string(errors_.size()) + " failed)";
        case Kind::unableToGetReceipt: return "Unable to get the store receipt";
        case Kind::originalAppVersionIsNotAnInteger: return "The original application version is not an integer";
    }
    return "Unknown error";
}

Provider::InstalledBeforeNimblProvider(Strategy strategy, ReadReceipt readReceipt)
    : get([strategy = std::move(strategy), readReceipt = std::move(readReceipt)] {
          // The captures are const inside this closure, so every call passes copies and `get` can
          // be called repeatedly.
          return evaluate(strategy, readReceipt);
      }) {}

Provider::Strategy Provider::live(std::function<platform::Task<bool>()> decision) {
    return Strategy::custom([decision = std::move(decision)] { return cachedOrDecided(decision); });
}

// Accepts one optional sign followed by digits and nothing else: "+12" gives 12 and "-5" gives -5,
// while "", "-", "1.2" and " 7" give nothing. Callers can thus tell a real 0 from unusable text.
std::optional<std::int64_t> wholeDecimalNumber(const std::string& text) {
    std::string_view digits(text);
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty()) return std::nullopt;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    // Parsed with the sign so that the most negative value fits.
    const std::string signedDigits = (negative ? "-" : "") + std::string(digits);
    std::int64_t value = 0;
    // from_chars rejects a leading plus, which is why that sign was dropped above. A number out of
    // range is reported as an error: 9223372036854775808 gives nothing, but the same digits with a
    // minus sign fit.
    const auto [end, error] = std::from_chars(signedDigits.data(), signedDigits.data() + signedDigits.size(), value);
    if (error != std::errc() || end != signedDigits.data() + signedDigits.size()) return std::nullopt;
    return value;
}

bool isProductionEnvironment() {
    const auto receipt = platform::Bundle::main()->appStoreReceiptURL();
    // With no receipt URL the environment counts as production; only a receipt file named
    // sandboxReceipt makes it false.
    if (!receipt) return true;
    return receipt->lastPathComponent() != "sandboxReceipt";
}

std::optional<platform::Data> readKeychainData(const std::string& account) {
    auto query = keychainQuery(account);
    query.set(sec::SecValue(sec::kSecReturnData), sec::SecValue(true));
    sec::SecValue result;
    // The status is not needed: unless the lookup put data into `result`, the type check below
    // fails and the function returns nothing.
    static_cast<void>(sec::SecItemCopyMatching(query, &result));
    if (const auto* data = result.get_if<sec::SecData>()) return *data;
    return std::nullopt;
}

void writeKeychainData(const platform::Data& data, const std::string& account) {
    // An item that exists has to be updated, since adding a second one with the same class,
    // service and account is refused as a duplicate. The update dictionary carries just the new
    // data; the query selects the item.
    if (readKeychainData(account)) {
        const sec::SecDictionary update{{sec::SecValue(sec::kSecValueData), sec::SecValue(data)}};
        static_cast<void>(sec::SecItemUpdate(keychainQuery(account), update));
        return;
    }
    auto attributes = keychainQuery(account);
    attributes.set(sec::SecValue(sec::kSecValueData), sec::SecValue(data));
    static_cast<void>(sec::SecItemAdd(attributes, nullptr));
}

std::optional<bool> readCachedBoolFromKeychain(const std::string& key) {
    const auto data = readKeychainData(key);
    return data ? jsonBoolean(*data) : std::nullopt;
}

std::optional<bool> readCachedBoolFromUserDefaults(const std::string& key) {
    const auto data = platform::UserDefaults::standard()->data(key);
    return data ? jsonBoolean(*data) : std::nullopt;
}

void writeCachedBool(bool value, const std::string& key) {
    writeKeychainData(jsonText(value), key);
    // Stored as data holding the same JSON text as the keychain item, because the reader fetches
    // data and decodes it.
    platform::UserDefaults::standard()->set(platform::PropertyList(jsonText(value)), key);
}

}  // namespace tamblo
