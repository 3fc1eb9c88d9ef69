#pragma once
// The one predicate form the system uses: "SELF MATCHES %@" (optionally
// "MATCHES[c]" for case-insensitive), a regular expression that must match
// the whole text. An invalid pattern matches nothing (the platform raises
// an exception at evaluation time; here the answer is simply false).
#include <memory>
#include <string>
#include <string_view>

namespace platform {

class NSRegularExpression;

class NSPredicate {
public:
    /// `NSPredicate(format: "SELF MATCHES %@", pattern)`. Any other format is a
    /// programming error and stops the process.
    NSPredicate(std::string_view format, std::string pattern);

    /// `evaluate(with:)`.
    bool evaluate(std::string_view text) const;

private:
    std::shared_ptr<const NSRegularExpression> regex_;
};

}  // namespace platform
