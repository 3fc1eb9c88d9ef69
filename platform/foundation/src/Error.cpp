/*
 * Holds an error as a domain, a code, user info and an optional underlying error, and turns these
 * into readable text. localizedDescription() gives the short message, and debugDescription() wraps
 * it with the domain, code and user info, recursing through underlying errors. The constructor
 * stores the debug text in what_, so constructing an error already runs this whole path.
 */
#include "platform/foundation/Error.hpp"

#include <fmt/format.h>

#include "platform/foundation/JSONWriter.hpp"

namespace platform {

Error::Error(const Error&) = default;
Error& Error::operator=(const Error&) = default;
Error::~Error() = default;

Error::Error(std::string domain, long code, UserInfo userInfo, std::shared_ptr<const Error> underlyingError)
    : domain_(std::move(domain)), code_(code), userInfo_(std::move(userInfo)), underlying_(std::move(underlyingError)) {
    // Qualified because a derived class's part does not exist yet at this point; a derived class
    // refreshes the text itself at the end of its own constructor.
    what_ = Error::debugDescription();
}

// Codes have meaning only within their domain, so the domain is matched first. An empty result
// means no message is known, and localizedDescription() then writes a generic one.
std::string defaultLocalizedDescription(std::string_view domain, long code) {
    if (domain == NSCocoaErrorDomain) {
        switch (code) {
            case 3840:
            case 4864: return "The data couldn’t be read because it isn’t in the correct format.";
            case 4865: return "The data couldn’t be read because it is missing.";
            case 4866: return "The data couldn’t be written because it isn’t in the correct format.";
            case 260: return "The file couldn’t be opened because there is no such file.";
            case 4: return "The file doesn’t exist.";
            case 513: return "You don’t have permission to save the file.";
            case 640: return "The file couldn’t be saved because there isn’t enough space.";
            default: break;
        }
    } else if (domain == "NSURLErrorDomain") {
        switch (code) {
            case -999: return "cancelled";
            case -1001: return "The request timed out.";
            case -1009: return "The Internet connection appears to be offline.";
            case -1004: return "Could not connect to the server.";
            case -1003: return "A server with the specified hostname could not be found.";
            case -1005: return "The network connection was lost.";
            case -1011: return "The server returned an unexpected response.";
            default: break;
        }
    }
    return {};
}

// Tries three sources in order: a string in the user info, the table for known codes, then a
// generic sentence. Domain D with code 7 gives "The operation couldn’t be completed. (D error
// 7.)".
std::string Error::localizedDescription() const {
    if (auto it = userInfo_.find(NSLocalizedDescriptionKey); it != userInfo_.end()) {
        // An entry that is not a string is passed over, and the search goes on to the table.
        if (const std::string* s = it->second.stringValue()) return *s;
    }
    std::string text = defaultLocalizedDescription(domain_, code_);
    if (!text.empty()) return text;
    return fmt::format("The operation couldn’t be completed. ({} error {}.)", domain_, code_);
}

std::string Error::debugDescription() const {
    std::string out = fmt::format("Error Domain={} Code={} \"{}\"", domain_, code_, localizedDescription());
    if (!userInfo_.empty() || underlying_) {
        out += " UserInfo={";
        bool first = true;
        for (const auto& [key, value] : userInfo_) {
            // first also covers the underlying error below, so a comma appears there only if an
            // entry came before it.
            if (!first) out += ", ";
            first = false;
            out += key;
            out += '=';
            // Strings are added bare, without JSON quotes; other values are written as JSON.
            if (const std::string* s = value.stringValue()) {
                out += *s;
            } else {
                try {
                    out += JSONWriter::write(value);
                } catch (const std::exception&) {
                    // A value the writer rejects becomes a question mark. The constructor calls
                    // this method, so an exception let through here would replace the error being
                    // built.
                    out += "?";
                }
            }
        }
        if (underlying_) {
            if (!first) out += ", ";
            out += "NSUnderlyingError=";
            // Recurses, so a chain of errors prints nested, each inside the braces of the one that
            // wraps it.
            out += underlying_->debugDescription();
        }
        out += '}';
    }
    return out;
}

}  // namespace platform
