/*
 * Gets a numeric code and a readable text out of an exception, held directly or through an
 * exception pointer. The pointer has to be rethrown to learn its type; a null one and types
 * outside std::exception get the fallback code or text.
 */
#include "QuorvoUI/ErrorCode.hpp"

#include "platform/foundation/Error.hpp"

namespace quorvo::ui {
namespace {
// The code the platform gives an error bridged from a type without one.
constexpr long kBridgedCode = 1;
}  // namespace

long nsErrorCode(const std::exception& error) {
    if (const auto* ns = dynamic_cast<const platform::Error*>(&error)) return ns->code();
    return kBridgedCode;
}

long nsErrorCode(const std::exception_ptr& error) {
    if (!error) return kBridgedCode;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return nsErrorCode(e);
    } catch (...) {
        return kBridgedCode;
    }
}

std::string localizedDescription(const std::exception_ptr& error) {
    if (!error) return "Unknown error";
    try {
        // platform::Error is caught first so that its localized text is used in place of what().
        std::rethrow_exception(error);
    } catch (const platform::Error& e) {
        return e.localizedDescription();
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Unknown error";
    }
}

}  // namespace quorvo::ui
