#pragma once
// The platform's error object (the NSError model): a domain, a code, a user
// info dictionary and the texts derived from them. Every error that a
// throwing platform call raises is a platform::Error or derives from one, so
// a caller can always read domain, code and localizedDescription.
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/foundation/JSONNode.hpp"

namespace platform {

/// User-info keys the platform defines.
inline constexpr std::string_view NSLocalizedDescriptionKey = "NSLocalizedDescription";
inline constexpr std::string_view NSLocalizedFailureReasonErrorKey = "NSLocalizedFailureReason";
inline constexpr std::string_view NSDebugDescriptionErrorKey = "NSDebugDescription";
inline constexpr std::string_view NSCodingPathErrorKey = "NSCodingPath";
inline constexpr std::string_view NSCocoaErrorDomain = "NSCocoaErrorDomain";

class Error : public std::exception {
public:
    using UserInfo = std::map<std::string, JSONNode, std::less<>>;

    Error(std::string domain, long code, UserInfo userInfo = {},
          std::shared_ptr<const Error> underlyingError = nullptr);
    // Copies and the destructor are defined in Error.cpp, so that the user
    // info's map code is generated once, not in every source that throws.
    Error(const Error&);
    Error& operator=(const Error&);
    ~Error() override;

    const std::string& domain() const noexcept { return domain_; }
    long code() const noexcept { return code_; }
    const UserInfo& userInfo() const noexcept { return userInfo_; }
    /// The error under this one (NSUnderlyingErrorKey), if any.
    const std::shared_ptr<const Error>& underlyingError() const noexcept { return underlying_; }

    /// The user-info description when present, else the domain's text for the
    /// code, else "The operation couldn’t be completed. (<domain> error <code>.)".
    virtual std::string localizedDescription() const;
    /// "Error Domain=<domain> Code=<code> "<description>" UserInfo={...}".
    virtual std::string debugDescription() const;
    /// What a Swift caller sees when it prints the error. For a plain error it
    /// is the debug description; coding errors override it.
    virtual std::string description() const { return debugDescription(); }

    /// The description, computed when the error is made.
    const char* what() const noexcept override { return what_.c_str(); }

protected:
    /// Subclasses whose description differs call this at the end of their
    /// constructors, so that what() gives their own description.
    void refreshWhat() { what_ = description(); }

private:
    std::string domain_;
    long code_ = 0;
    UserInfo userInfo_;
    std::shared_ptr<const Error> underlying_;
    std::string what_;
};

/// The texts that the platform gives its own error codes when no localised
/// description is supplied; empty when the code has none.
std::string defaultLocalizedDescription(std::string_view domain, long code);

}  // namespace platform
