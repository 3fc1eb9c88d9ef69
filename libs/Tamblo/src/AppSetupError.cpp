/*
 * Turns the stored exception of a setup error into one line of text. The exception is rethrown so
 * that the catch clauses can sort it by type: subclasses of the platform error describe
 * themselves, URL errors are searched for a known reason, and other errors fall back to their
 * debug or what() text. An empty pointer throws nothing and ends at the last return.
 */
#include <typeinfo>

#include "Tamblo/Tamblo.hpp"
#include "platform/net/URLError.hpp"

namespace tamblo {
namespace {

// The number stored under `key` is an index into `names`: 1 with {"cellular", "expensive",
// "constrained"} gives "expensive". A missing key, a non-integer, a negative number or one past
// the list gives nothing, so the caller can try its next choice.
std::optional<std::string> reason(const platform::Error& error, std::string_view key,
                                  const std::vector<std::string_view>& names) {
    const auto found = error.userInfo().find(key);
    if (found == error.userInfo().end()) return std::nullopt;
    const auto number = found->second.integerValue();
    if (!number || *number < 0 || static_cast<std::size_t>(*number) >= names.size()) return std::nullopt;
    return std::string(names[static_cast<std::size_t>(*number)]);
}

}  // namespace

std::string AppSetupError::localizedDescription() const {
    try {
        if (error_) std::rethrow_exception(error_);
    } catch (const platform::Error& error) {
        // A subclass describes itself.
        if (typeid(error) != typeid(platform::Error)) return error.localizedDescription();
        // The background reason is tried before the network reason, and the bare code is used when
        // neither yields a name.
        if (error.domain() == platform::net::NSURLErrorDomain) {
            if (auto why = reason(error, "NSURLErrorBackgroundTaskCancelledReasonKey",
                                  {"userForceQuitApplication", "backgroundUpdatesDisabled",
                                   "insufficientSystemResources"})) {
                return "URLError: " + *why;
            }
            if (auto why = reason(error, "NSURLErrorNetworkUnavailableReasonKey", {"cellular", "expensive", "constrained"})) {
                return "URLError: " + *why;
            }
            return "URLError: code " + std::to_string(error.code());
        }
        return "Error: " + error.debugDescription();
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
    }
    return "Error: unknown error";
}

}  // namespace tamblo
