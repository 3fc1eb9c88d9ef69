/*
 * Tests whether a whole text matches a regular expression, given in one of two fixed format
 * strings. Any other format is a fatal error, whereas an invalid pattern leaves regex_ empty and
 * makes evaluate return false.
 */
#include "platform/foundation/NSPredicate.hpp"

#include "platform/core/Fatal.hpp"
#include "platform/foundation/Error.hpp"
#include "platform/foundation/NSRegularExpression.hpp"
#include "platform/foundation/StringExtensions.hpp"

namespace platform {

NSPredicate::NSPredicate(std::string_view format, std::string pattern) {
    // Case and outer whitespace do not matter, so " self matches %@" is accepted. Inner spacing
    // must be exact: two spaces between the words are fatal.
    std::string normalized = uppercased(trimmingWhitespacesAndNewlines(format));
    auto options = NSRegularExpression::Options::none;
    if (normalized == "SELF MATCHES[C] %@") {
        options = NSRegularExpression::Options::caseInsensitive;
    } else if (normalized != "SELF MATCHES %@") {
        fatalError("Unable to parse the format string \"" + std::string(format) + "\"");
    }
    try {
        regex_ = std::make_shared<const NSRegularExpression>(std::move(pattern), options);
    } catch (const Error&) {
        regex_.reset();  // an invalid pattern matches nothing
    }
}

bool NSPredicate::evaluate(std::string_view text) const { return regex_ && regex_->matchesEntirely(text); }

}  // namespace platform
