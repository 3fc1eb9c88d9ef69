#pragma once
// One frequently asked question with its answer, as the FAQ screens show
// it, whether it came from the app API or from the support chat's help
// centre. Never persisted: it lives in the screen's list.
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Coding.hpp"

namespace quorvo::sdk {

class FAQObject {
public:
    static constexpr std::string_view codingTypeName = "FAQObject";

    /// Both fields absent.
    FAQObject() = default;

    std::optional<std::string> answer;
    std::optional<std::string> question;

    /// JSON keys "answer" and "question", each left out when absent and read
    /// as absent when missing or null; a present key of another type fails.
    void encode(platform::Encoder& encoder) const;
    static FAQObject decode(platform::Decoder& decoder);

    /// The model objects' debug form ("***** QuorvoSDK.FAQObject *****").
    std::string description() const;

    friend bool operator==(const FAQObject&, const FAQObject&) = default;
};

}  // namespace quorvo::sdk
