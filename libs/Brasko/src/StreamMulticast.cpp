#include "Brasko/StreamMulticast.hpp"

#include "platform/foundation/Error.hpp"

namespace brasko::detail {

std::string describeError(const std::exception_ptr& error) {
    if (!error) return "nil";
    try {
        std::rethrow_exception(error);
    } catch (const platform::Error& e) {
        return e.description();
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

}  // namespace brasko::detail
