/*
 * Builds the errors of RequestExecutor and words them, and maps HTTP methods to and from their
 * names. Each factory creates an Error of one kind, fills in the fields that kind uses and then
 * calls refreshWhat(). localizedDescription() gives a sentence that may quote the response body,
 * and description() a compact form naming the kind.
 */
#include "Tinglet/RequestExecutor.hpp"

#include "Tinglet/ErrorInfo.hpp"

namespace tinglet {
namespace {

// Decides whether a response body can be quoted as text. The lead byte tells how many continuation
// bytes follow, and each of those adds six bits: C3 A9 gives 3 * 64 + 41 = 233. Empty text is
// valid.
bool isValidUTF8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t extra;
        std::uint32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // i + extra is the index of the last byte of the sequence, so a sequence cut off by the
        // end of the text is refused before it is read.
        if (i + extra >= text.size()) return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto d = static_cast<unsigned char>(text[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        // Refuses code points written longer than needed, such as C0 80 for 0, those above 10FFFF,
        // and the surrogates D800 to DFFF, such as ED A0 80.
        if ((extra == 1 && cp < 0x80) || (extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000) ||
            cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            return false;
        }
        i += extra + 1;
    }
    return true;
}

}  // namespace

// Leaves refreshWhat() to the factories, because the other fields are not filled in yet.
RequestExecutor::Error::Error(Kind kind)
    : platform::Error("Tinglet.RequestExecutor.Error", static_cast<long>(kind)), kind_(kind) {}

RequestExecutor::Error RequestExecutor::Error::generic(std::exception_ptr error) {
    Error e(Kind::generic);
    e.wrapped_ = std::move(error);
    e.refreshWhat();
    return e;
}

RequestExecutor::Error RequestExecutor::Error::unsuccessfulResponse(int statusCode,
                                                                   std::optional<platform::Data> responseData) {
    Error e(Kind::unsuccessfulResponse);
    e.statusCode_ = statusCode;
    e.responseData_ = std::move(responseData);
    e.refreshWhat();
    return e;
}

RequestExecutor::Error RequestExecutor::Error::decodingFailed(std::string text) {
    Error e(Kind::decodingFailed);
    e.text_ = std::move(text);
    e.refreshWhat();
    return e;
}

RequestExecutor::Error RequestExecutor::Error::unavailableResponseData() {
    Error e(Kind::unavailableResponseData);
    e.refreshWhat();
    return e;
}

RequestExecutor::Error RequestExecutor::Error::malformedResponse() {
    Error e(Kind::malformedResponse);
    e.refreshWhat();
    return e;
}

std::string RequestExecutor::Error::localizedDescription() const {
    switch (kind_) {
        case Kind::generic: return "A generic error was found: " + errorLocalizedDescription(wrapped_);
        case Kind::unsuccessfulResponse: {
            // "N/A" stands for a body that is absent or not valid UTF-8, while one that is present
            // but empty is shown as nothing. A 500 without data reads "The request failed [500]:
            // N/A".
            std::string body = "N/A";
            if (responseData_ && responseData_->size() > 0 && isValidUTF8(responseData_->view())) {
                body = std::string(responseData_->view());
            } else if (responseData_ && responseData_->size() == 0) {
                body = "";
            }
            return "The request failed [" + std::to_string(statusCode_) + "]: " + body;
        }
        case Kind::decodingFailed: return "Failed to decode the response: " + text_;
        case Kind::unavailableResponseData: return "Response data was not available";
        case Kind::malformedResponse: return "The request was completed but the response was not available";
    }
    // Reached only if kind_ matches none of the cases.
    return {};
}

// Gives the size of the body instead of its content, for example "unsuccessfulResponse(statusCode:
// 404, responseData: 3 bytes)", or nil when there was none.
std::string RequestExecutor::Error::description() const {
    switch (kind_) {
        case Kind::generic: return "generic(error: " + errorDescription(wrapped_) + ")";
        case Kind::unsuccessfulResponse:
            return "unsuccessfulResponse(statusCode: " + std::to_string(statusCode_) + ", responseData: " +
                   (responseData_ ? std::to_string(responseData_->size()) + " bytes" : std::string("nil")) + ")";
        case Kind::decodingFailed: return "decodingFailed(\"" + text_ + "\")";
        case Kind::unavailableResponseData: return "unavailableResponseData";
        case Kind::malformedResponse: return "malformedResponse";
    }
    return {};
}

// Any value other than post gives "GET".
std::string_view RequestExecutor::methodName(HTTPMethod method) noexcept {
    return method == HTTPMethod::post ? "POST" : "GET";
}

// The match is exact and case-sensitive, so "post" gives nothing.
std::optional<RequestExecutor::HTTPMethod> RequestExecutor::methodFromName(std::string_view name) noexcept {
    if (name == "POST") return HTTPMethod::post;
    if (name == "GET") return HTTPMethod::get;
    return std::nullopt;
}

}  // namespace tinglet
