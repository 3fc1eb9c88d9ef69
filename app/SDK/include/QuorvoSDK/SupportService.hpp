#pragma once
// The app API of the support area: the frequently asked questions (the
// legacy command "get_faq" of "/api/", API v1) and the feedback of the
// rating prompts (POST "/v3/feedback", API v3). Both need a session. Errors
// this service makes have the domain "QuorvoSDK.SupportService", code 0.
// Every operation ends in exactly one of its callbacks; a problem found
// before anything is sent is reported before the operation returns.
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "QuorvoSDK/FAQObject.hpp"
#include "QuorvoSDK/ReplyError.hpp"
#include "QuorvoSDK/Request.hpp"
#include "QuorvoSDK/Service.hpp"
#include "platform/foundation/Coding.hpp"

namespace quorvo::sdk {

class SupportService : public Service {
public:
    static constexpr std::string_view typeName = "SupportService";
    static constexpr std::string_view faqPath = "/api/";
    static constexpr std::string_view faqCommand = "get_faq";
    static constexpr std::string_view feedbackPath = "/v3/feedback";
    static constexpr std::string_view noStatusMessage = "We did not get a status of pass, or an error message";
    static constexpr std::string_view encodeFailedPrefix = "Failed to encode body: ";
    static constexpr std::string_view feedbackFailedLinePrefix =
        "[QuorvoSDK.SupportService] Failed to submit feedback. Response: ";

    /// The FAQ reply; every key optional.
    struct Response {
        static constexpr std::string_view codingTypeName = "Response";
        using Error = ReplyError;
        struct FAQ {
            static constexpr std::string_view codingTypeName = "FAQ";
            std::optional<std::string> question;
            std::optional<std::string> answer;
            static FAQ decode(platform::Decoder& decoder);
        };
        std::optional<std::string> status;
        std::optional<Error> error;
        std::optional<std::string> language;
        std::optional<std::vector<FAQ>> faq;
        static Response decode(platform::Decoder& decoder);
    };

    /// The feedback body: "rating" and "source" always, "title" and "body"
    /// only when present.
    struct Body {
        static constexpr std::string_view codingTypeName = "Body";
        std::int64_t rating = 0;
        std::optional<std::string> title;
        std::optional<std::string> body;
        std::string source;
        void encode(platform::Encoder& encoder) const;
    };

    using FAQSuccessCallback = std::function<void(std::vector<std::shared_ptr<FAQObject>>)>;
    using DoneCallback = std::function<void()>;

    SupportService() = default;
    explicit SupportService(std::weak_ptr<SDKContext> root) : Service(std::move(root)) {}

    static platform::Error makeError(std::string message);

    void fetchFAQ(FAQSuccessCallback onSuccess, Request::CancelledCallback onCancelled,
                  Request::FailureCallback onFailure) const;

    void sendFeedback(std::int64_t rating, std::optional<std::string> title, std::optional<std::string> body,
                      std::string source, DoneCallback onSuccess, Request::CancelledCallback onCancelled,
                      Request::FailureCallback onFailure) const;

    /// The FAQ reply handling (the HTTP status is not looked at): the
    /// entries in reply order, or the error.
    static std::expected<std::vector<std::shared_ptr<FAQObject>>, platform::Error> parseFAQReply(
        const platform::Data& body);
    /// The feedback body as JSON text, or the error the service reports for it.
    static std::expected<std::string, platform::Error> encodeBody(const Body& body);
};

}  // namespace quorvo::sdk
