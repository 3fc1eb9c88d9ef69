/*
 * Reads and changes the user's account over HTTP and keeps the attribution record in user
 * defaults. The account methods check or encode their input, then hand a path, a body and a reply
 * callback to send, which builds the request and passes it to Service::send. Any HTTP status
 * reaches the reply callback, so each of these methods decides there what counts as success; 200
 * is the one status taken as such. Tracking of the invalid call notice skips that helper, posts to
 * a separately set base URL and reports to the console only. The attribution pair does no
 * networking and works through a keyed archive.
 */
#include "QuorvoSDK/AccountService.hpp"

#include "QuorvoSDK/AccountManager.hpp"
#include "QuorvoSDK/QuorvoSDK.hpp"
#include "platform/foundation/NSKeyedArchiver.hpp"
#include "platform/foundation/NSKeyedUnarchiver.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "QuorvoSDK/SDKError.hpp"
#include "platform/core/Console.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/JSONDecoder.hpp"
#include "JSONBody.hpp"
#include "platform/foundation/NSPredicate.hpp"
#include "platform/foundation/StringExtensions.hpp"

namespace quorvo::sdk {
namespace {

// The three fields may be absent, so a reply of {} still decodes and gives an account object
// without values.
struct AccountResponse {
    static constexpr std::string_view codingTypeName = "Response";
    std::optional<std::string> id;
    std::optional<std::string> phoneNumber;
    std::optional<std::string> emailAddress;
    static AccountResponse decode(platform::Decoder& decoder) {
        auto c = decoder.container();
        return {c.decodeIfPresent<std::string>("id"), c.decodeIfPresent<std::string>("phone_number"),
                c.decodeIfPresent<std::string>("email_address")};
    }
};

// Here the key is required, unlike in AccountResponse. updateEmail decodes this type only to
// confirm the shape of the reply and drops the value.
struct EmailResponse {
    static constexpr std::string_view codingTypeName = "Response";
    std::string email;
    static EmailResponse decode(platform::Decoder& decoder) {
        auto c = decoder.container();
        return {c.decode<std::string>("email")};
    }
};

// Reply to the tracking call: a list of results, each with its own success flag and optional error
// and warning texts. It is decoded just to be printed.
struct EngagementResponse {
    struct Message {
        std::string message;
        static Message decode(platform::Decoder& decoder) {
            auto c = decoder.container();
            return {c.decode<std::string>("message")};
        }
    };
    struct Object {
        bool success = false;
        std::optional<Message> error;
        std::optional<Message> warning;
        static Object decode(platform::Decoder& decoder) {
            auto c = decoder.container();
            return {c.decode<bool>("success"), c.decodeIfPresent<Message>("error"),
                    c.decodeIfPresent<Message>("warning")};
        }
    };
    static constexpr std::string_view codingTypeName = "Response";
    std::vector<Object> response;
    static EngagementResponse decode(platform::Decoder& decoder) {
        auto c = decoder.container();
        return {c.decode<std::vector<Object>>("response")};
    }

    // One failed entry with the error "bad key" prints as "Response(response:
    // [ResponseObject(success: false, error: bad key)])"; an empty list prints as
    // "Response(response: [])".
    std::string printed() const {
        std::string out = "Response(response: [";
        for (std::size_t i = 0; i < response.size(); ++i) {
            const auto& o = response[i];
            out += std::string(i ? ", " : "") + "ResponseObject(success: " + (o.success ? "true" : "false");
            if (o.error) out += ", error: " + o.error->message;
            if (o.warning) out += ", warning: " + o.warning->message;
            out += ")";
        }
        return out + "])";
    }
};

// Gives no value when there is no main bundle, when the key is absent, or when its value is not a
// string, so callers need a single check.
std::optional<std::string> infoText(std::string_view key) {
    auto bundle = platform::Bundle::main();
    const auto* value = bundle ? bundle->object(key) : nullptr;
    const auto* text = value ? value->get_if<std::string>() : nullptr;
    return text ? std::optional<std::string>(*text) : std::nullopt;
}

using body::asciiJSONText;
using body::jsonText;
using body::statusError;

std::string trimmed(std::string_view text) {
    static constexpr std::string_view blanks = " \t\n\r\v\f";
    const auto first = text.find_first_not_of(blanks);
    // Text made of blanks alone has no first position; without this return, substr would throw for
    // npos.
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(blanks);
    return std::string(text.substr(first, last - first + 1));
}

}  // namespace

platform::Error AccountService::makeError(long code, std::string message) {
    return makeSDKError(typeName, code, std::move(message));
}

std::string AccountService::escapeQueryValue(std::string_view value) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    // The byte is read as unsigned so that values from 0x80 up do not turn negative and index
    // outside hex. Escaping goes byte by byte: "é" in UTF-8 is C3 A9 and becomes "%C3%A9".
    for (unsigned char c : value) {
        // Both bounds are exclusive, so the space (0x20) and DEL (0x7F) are escaped along with
        // control characters, non-ASCII bytes and the reserved set. A space becomes "%20".
        if (c > 0x20 && c < 0x7F && queryValueReserved.find(static_cast<char>(c)) == std::string_view::npos) {
            out.push_back(static_cast<char>(c));
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

bool AccountService::isValidEmail(std::string_view address) {
    // MATCHES tests the whole string, not a part of it. The predicate is built on the first call
    // and then reused, and the pattern goes in as an argument so that it is not parsed as
    // predicate syntax.
    static const platform::NSPredicate predicate("SELF MATCHES %@", std::string(emailPattern));
    return predicate.evaluate(address);
}

// Common path of the account requests. A path that gives no URL and a request that Service::send
// turns down are both reported through onFailure with code 0 and the same message, before this
// method returns. The session is included in each request; requiresSession lets a caller such as
// updateConsent go ahead without insisting on one.
void AccountService::send(std::string_view path, Request::Method method, std::optional<std::string> body,
                          bool requiresSession, Request::SuccessCallback reply, Request::CancelledCallback onCancelled,
                          Request::FailureCallback onFailure) const {
    auto url = apiURL(path);
    if (!url) {
        if (onFailure) onFailure(makeError(0, std::string(unableToCreateURLMessage)), false);
        return;
    }
    auto request = Request::make(std::move(*url), method);
    request->apiVersion = Request::APIVersion::v3;
    request->includeSession = true;
    request->requiresSession = requiresSession;
    request->body = std::move(body);
    request->onSuccess = std::move(reply);
    request->onCancelled = std::move(onCancelled);
    // Copied rather than moved, because the next line may still have to call it.
    request->onFailure = onFailure;
    if (!Service::send(request) && onFailure) onFailure(makeError(0, std::string(unableToCreateURLMessage)), false);
}

// The phone number travels in the query, so it is escaped first, while the two hashes go in the
// JSON body. On a status other than 200 the body text becomes the error message, with the status
// text as fallback when the body gives no UTF-8 string.
void AccountService::updateConsent(const std::string& privacyPolicyHash, const std::string& termsOfServiceHash,
                                   const std::string& phoneNumber, SuccessCallback onSuccess,
                                   Request::CancelledCallback onCancelled, Request::FailureCallback onFailure) const {
    auto body = asciiJSONText({{"pp_hash", privacyPolicyHash}, {"tos_hash", termsOfServiceHash}});
    send("/v3/consent?phone_number=" + escapeQueryValue(phoneNumber), Request::Method::Put, std::move(body), false,
         [onSuccess = std::move(onSuccess), onFailure](int status, const platform::Data& data) {
             if (status == 200) {
                 if (onSuccess) onSuccess();
                 return;
             }
             if (onFailure) onFailure(makeError(0, data.utf8String().value_or(statusError(status))), false);
         },
         std::move(onCancelled), onFailure);
}

// The error code tells the failures apart: a refused request carries its HTTP status, while code
// 200 means that the server answered but the body could not be decoded.
void AccountService::fetchAccount(AccountCallback onSuccess, Request::CancelledCallback onCancelled,
                                  Request::FailureCallback onFailure) const {
    send("/v3/account", Request::Method::Get, std::nullopt, true,
         [onSuccess = std::move(onSuccess), onFailure](int status, const platform::Data& data) {
             if (status != 200) {
                 if (onFailure) onFailure(makeError(status, statusError(status)), false);
                 return;
             }
             // Declared outside the try block so that onSuccess runs after it; an error thrown by
             // the callback is then not mistaken for a decoding failure.
             AccountResponse response;
             try {
                 response = platform::JSONDecoder{}.decode<AccountResponse>(data);
             } catch (const platform::Error& error) {
                 if (onFailure) {
                     onFailure(makeError(200, std::string(undecodableResponsePrefix) + error.localizedDescription()),
                               false);
                 }
                 return;
             }
             auto account = std::make_shared<AccountInfoObject>();
             account->id = std::move(response.id);
             account->phoneNumber = std::move(response.phoneNumber);
             account->email = std::move(response.emailAddress);
             if (onSuccess) onSuccess(std::move(account));
         },
         std::move(onCancelled), onFailure);
}

// An absent address skips the check and sends an object without "email". An invalid one calls
// onInvalidEmail alone, and no request is made.
void AccountService::updateEmail(const std::optional<std::string>& email, SuccessCallback onSuccess,
                                 SuccessCallback onInvalidEmail, Request::CancelledCallback onCancelled,
                                 Request::FailureCallback onFailure) const {
    platform::JSONObject members;
    if (email) {
        if (!isValidEmail(*email)) {
            if (onInvalidEmail) onInvalidEmail();
            return;
        }
        // The check above sees the address as given; trimming applies only to what is sent.
        members.set("email", trimmed(*email));
    }
    send("/v3/email", Request::Method::Put, jsonText(std::move(members)), true,
         [onSuccess = std::move(onSuccess), onFailure](int status, const platform::Data& data) {
             if (status != 200) {
                 if (onFailure) {
                     onFailure(makeError(0, data.utf8String().value_or(std::string(noEmailReplyMessage))), false);
                 }
                 return;
             }
             // A 200 reply without a readable "email" counts as a failure, and the decoding error
             // is passed on as it is, without being wrapped by makeError.
             try {
                 (void)platform::JSONDecoder{}.decode<EmailResponse>(data);
             } catch (const platform::Error& error) {
                 if (onFailure) onFailure(error, false);
                 return;
             }
             if (onSuccess) onSuccess();
         },
         std::move(onCancelled), onFailure);
}

// Returns a reference to shared static storage, so the host sets the address by assigning to the
// result. This must happen before trackInvalidCallShown runs; while the string is empty, that
// method prints a message and sends nothing.
std::string& AccountService::engagementServiceBaseURL() {
    static std::string base;
    return base;
}

void AccountService::trackInvalidCallShown() const {
    auto account = AccountManager::loadStoredInfo();
    auto appId = infoText("LeanplumAppID");
    auto clientKey = infoText("LeanplumProductionKey");
    // The stored phone number serves as the user id, so tracking ends silently when it or either
    // bundle key is missing.
    if (!account || !account->phoneNumber || !appId || !clientKey) return;
    // The server is sent an increment of 1, not a total, so no count has to be kept on the device.
    platform::JSONObject increments{{"shown_invalid_call", 1}};
    auto payload = jsonText({{"appId", *appId},
                             {"clientKey", *clientKey},
                             {"userId", *account->phoneNumber},
                             {"userAttributeValuesToIncrement", platform::JSONNode::object(std::move(increments))}});
    // The base is tested first because appending the path to an empty string would leave a
    // relative address without a host.
    auto url = engagementServiceBaseURL().empty()
                   ? std::nullopt
                   : platform::URL::make(engagementServiceBaseURL() + "/api?action=setUserAttributes");
    if (!url) {
        platform::console::print(unableToCreateURLMessage);
        return;
    }
    auto request = Request::make(std::move(*url), Request::Method::Post);
    request->body = std::move(payload);
    request->onSuccess = [](int, const platform::Data& data) {
        try {
            platform::console::print(platform::JSONDecoder{}.decode<EngagementResponse>(data).printed());
        } catch (const platform::Error& error) {
            platform::console::print(error.localizedDescription());
        }
    };
    request->onCancelled = [] { platform::console::print("cancelled"); };
    request->onFailure = [](const platform::Error& error, bool) {
        platform::console::print("failed " + error.localizedDescription());
    };
    Service::send(request);
}

// Success means status 200 exactly; other statuses become the error code. The method itself clears
// no stored account data.
void AccountService::deleteAccount(SuccessCallback onSuccess, Request::CancelledCallback onCancelled,
                                   Request::FailureCallback onFailure) const {
    send("/v3/account", Request::Method::Delete, std::nullopt, true,
         [onSuccess = std::move(onSuccess), onFailure](int status, const platform::Data&) {
             if (status == 200) {
                 if (onSuccess) onSuccess();
             } else if (onFailure) {
                 onFailure(makeError(status, statusError(status)), false);
             }
         },
         std::move(onCancelled), onFailure);
}

std::shared_ptr<const platform::services::ADJAttribution> AccountService::attribution() {
    // The class has to be registered before the unarchiving below, which must map the archived
    // class name back to this type.
    platform::services::ADJAttribution::registerArchiveClass();
    auto stored = QuorvoSDK::userDefaultsObject(accountAttributionKey);
    if (!stored) return nullptr;
    // An entry of another type is treated like a missing one, and the caller gets null.
    const auto* data = stored->get_if<platform::Data>();
    if (!data) return nullptr;
    return platform::NSKeyedUnarchiver::unarchivedObject<platform::services::ADJAttribution>(*data);
}

// A null attribution is stored as an archive of an empty value; the key is not removed. The prefix
// is added by hand here, whereas attribution() passes the bare key to
// QuorvoSDK::userDefaultsObject, so both must keep leading to the same entry.
void AccountService::setAttribution(const std::shared_ptr<const platform::services::ADJAttribution>& attribution) {
    platform::ArchiveValue root;
    if (attribution) root = platform::ArchiveValue(std::const_pointer_cast<platform::services::ADJAttribution>(attribution));
    platform::UserDefaults::standard()->set(platform::NSKeyedArchiver::archivedData(root),
                                            std::string(QuorvoSDK::userDefaultsPrefix) + std::string(accountAttributionKey));
}

}  // namespace quorvo::sdk
