// The content a remote notification's payload gives, read as the device
// reads the "aps" dictionary (RemoteNotifications.hpp).
#include <fmt/core.h>

#include <vector>

#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/BundleStrings.hpp"
#include "platform/foundation/JSONWriter.hpp"
#include "platform/foundation/StringFormat.hpp"
#include "platform/services/RemoteNotifications.hpp"

namespace platform::services {
namespace reading {
namespace {

// Carries the member's dotted path under PushPayloadKey beside the readable description, so a
// caller can tell which member was wrong without parsing the message.
Error malformed(std::string key, std::string description) {
    return Error(std::string(PushPayloadErrorDomain), static_cast<long>(PushPayloadError::malformed),
                 {{std::string(NSLocalizedDescriptionKey), JSONNode(std::move(description))},
                  {std::string(PushPayloadKey), JSONNode(std::move(key))}});
}

// "aps.alert.title" and the like, as errors name them.
std::string path(std::string_view parent, std::string_view key) { return fmt::format("{}.{}", parent, key); }

std::string keyName(std::string_view key) { return fmt::format("\u201C{}\u201D", key); }

std::string shown(const JSONNode& value) {
    std::string text = JSONWriter::write(value);
    // Longer values are cut to their first 40 bytes plus an ellipsis, which keeps a large
    // dictionary from filling the error message.
    if (text.size() > 40) text = text.substr(0, 40) + "\u2026";
    return text;
}

// A text member: absent or null is none; anything but a text is an error.
std::expected<std::optional<std::string>, Error> textMember(const JSONNode& object, std::string_view parent,
                                                            std::string_view key) {
    const auto* value = object.find(key);
    // The outer expected tells a wrong type, the inner optional an absent member; an empty text
    // counts as present.
    if (!value || value->isNull()) return std::optional<std::string>();
    if (const auto* text = value->stringValue()) return std::optional<std::string>(*text);
    return std::unexpected(malformed(path(parent, key), fmt::format("The payload's {} is {}, not a text",
                                                                    keyName(path(parent, key)), shown(*value))));
}

// The arguments of a localised text: texts, or numbers (which "%@" writes
// as their value), in an array.
std::expected<std::vector<std::string>, Error> argumentsMember(const JSONNode& object, std::string_view parent,
                                                               std::string_view key) {
    std::vector<std::string> arguments;
    const auto* value = object.find(key);
    // Absent or null gives an empty list and no error, so a localisation key without arguments is
    // still usable.
    if (!value || value->isNull()) return arguments;
    const auto* list = value->arrayValue();
    if (!list) {
        return std::unexpected(malformed(path(parent, key), fmt::format("The payload's {} is {}, not a list of texts",
                                                                        keyName(path(parent, key)), shown(*value))));
    }
    // The order is kept, because "%1$@" picks an argument by its position; one wrong item fails
    // the whole list.
    for (std::size_t i = 0; i < list->size(); ++i) {
        const auto& item = (*list)[i];
        if (const auto* text = item.stringValue()) {
            arguments.push_back(*text);
        } else if (item.isNumber()) {
            arguments.push_back(JSONWriter::write(item));
        } else {
            // The key names the item counted from 0: a null as the second item of "loc-args" is
            // reported as aps.alert.loc-args[1].
            return std::unexpected(malformed(
                fmt::format("{}[{}]", path(parent, key), i),
                fmt::format("The payload's {} holds {} at {}, not a text", keyName(path(parent, key)), shown(item), i)));
        }
    }
    return arguments;
}

// The text under a localisation key of the app's strings table (the key
// itself when the table lacks it), with its "%@" and "%1$@" replaced by the
// arguments; a placeholder without an argument writes nothing.
std::string localized(const std::string& key, const std::vector<std::string>& arguments) {
    const auto format = BundleStrings::localizedString(*Bundle::main(), key, "");
    std::vector<FormatArgument> values(arguments.begin(), arguments.end());
    return formatString(format, values);
}

// What the system draws of a text: no NUL or other control characters
// (a tab is a space; line feeds stay in a body, and are spaces in a
// one-line title or subtitle).
std::string printable(std::string_view text, bool oneLine) {
    // Works byte by byte on UTF-8 and drops or replaces only control characters, so the bytes of
    // longer characters pass through unchanged; a result of only spaces and line feeds becomes
    // empty.
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Unsigned, since with a signed char a byte such as 0xE2 would be negative and fall under
        // the c < 0x20 test.
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\n' || c == '\r') {
            // A CR before an LF is skipped and the LF writes the break, so "a\r\nb" gives one line
            // feed in a body and "a b" in a title; a lone CR counts as a break itself.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
            out += oneLine ? ' ' : '\n';
        } else if (c == '\t') {
            out += ' ';
        } else if (c < 0x20 || c == 0x7f) {
            continue;
        } else if (c == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9f) {
            // The pair C2 80 to C2 9F is skipped whole, as its second byte left alone would break
            // the UTF-8. C2 A0, the no-break space, is outside the range and stays.
            ++i;  // a C1 control character (U+0080 to U+009F)
        } else {
            out += static_cast<char>(c);
        }
    }
    // Nothing but spaces shows nothing.
    if (out.find_first_not_of(" \n") == std::string::npos) out.clear();
    return out;
}

// One shown text of an alert dictionary: its localisation key (with its
// arguments) before its plain text.
std::expected<std::string, Error> alertText(const JSONNode& alert, std::string_view plainKey, std::string_view locKey,
                                            std::string_view argsKey) {
    // All three members are checked before one is chosen, so a "title" of the wrong type fails the
    // payload even when "title-loc-key" would have been shown.
    auto plain = textMember(alert, "aps.alert", plainKey);
    if (!plain) return std::unexpected(plain.error());
    auto key = textMember(alert, "aps.alert", locKey);
    if (!key) return std::unexpected(key.error());
    auto arguments = argumentsMember(alert, "aps.alert", argsKey);
    if (!arguments) return std::unexpected(arguments.error());
    // With both present the key wins: for "title" "Hi" beside a "title-loc-key" the localised text
    // shows, and "Hi" is not used even when the table lacks the key.
    if (*key) return localized(**key, *arguments);
    return plain->value_or("");
}

std::optional<Error> readAlert(const JSONNode& alert, UserNotification& content) {
    if (alert.isNull()) return std::nullopt;
    if (const auto* text = alert.stringValue()) {
        content.body = printable(*text, false);
        return std::nullopt;
    }
    if (!alert.isObject()) {
        return malformed("aps.alert",
                         fmt::format("The payload's \u201Caps.alert\u201D is {}, neither a text nor a dictionary",
                                     shown(alert)));
    }
    auto title = alertText(alert, "title", "title-loc-key", "title-loc-args");
    if (!title) return title.error();
    auto subtitle = alertText(alert, "subtitle", "subtitle-loc-key", "subtitle-loc-args");
    if (!subtitle) return subtitle.error();
    // The body's localisation keys carry no prefix, unlike those of the title and subtitle.
    auto body = alertText(alert, "body", "loc-key", "loc-args");
    if (!body) return body.error();
    // Keys that show nothing here, but are texts all the same.
    for (const auto key : {"launch-image", "action-loc-key", "summary-arg"}) {
        if (auto checked = textMember(alert, "aps.alert", key); !checked) return checked.error();
    }
    // Stored only after every member passed, so a failed alert leaves the content's texts as they
    // were.
    content.title = printable(*title, true);
    content.subtitle = printable(*subtitle, true);
    content.body = printable(*body, false);
    return std::nullopt;
}

std::optional<Error> readBadge(const JSONNode& aps, UserNotification& content) {
    const auto* badge = aps.find("badge");
    if (!badge || badge->isNull()) return std::nullopt;
    // A JSON true or false is refused before integerValue is asked, so true cannot become a badge
    // of 1.
    const auto number = badge->isBool() ? std::nullopt : badge->integerValue();
    if (!number || *number < 0) {
        return malformed("aps.badge",
                         fmt::format("The payload's \u201Caps.badge\u201D is {}, not a whole number from 0",
                                     shown(*badge)));
    }
    // 0 is a value of its own: UserNotificationCenter::present sets the icon's number to 0 for it,
    // while an absent badge leaves the number alone.
    content.badge = static_cast<long>(*number);
    return std::nullopt;
}

std::optional<Error> readSound(const JSONNode& aps, UserNotification& content) {
    const auto* sound = aps.find("sound");
    if (!sound || sound->isNull()) return std::nullopt;
    if (const auto* name = sound->stringValue()) {
        // An empty name means no sound here, though inside a dictionary it is an error.
        if (!name->empty()) content.sound = NotificationSound{*name};
        return std::nullopt;
    }
    const auto notASound = [&] {
        return malformed("aps.sound", fmt::format("The payload's \u201Caps.sound\u201D is {}, neither a sound's name "
                                                  "nor a dictionary with its name, critical flag and volume",
                                                  shown(*sound)));
    };
    if (!sound->isObject()) return notASound();
    const auto* name = sound->find("name");
    const auto* critical = sound->find("critical");
    const auto* volume = sound->find("volume");
    if (!name || !name->stringValue() || name->stringValue()->empty()) return notASound();
    NotificationSound made{*name->stringValue()};
    if (critical && !critical->isNull()) {
        // Both forms of the flag are brought to 0 or 1: true and 1 make the sound critical, false
        // and 0 do not, and 2 is an error.
        const auto flag = critical->isBool() ? std::optional<std::int64_t>(*critical->boolValue() ? 1 : 0)
                                             : critical->integerValue();
        if (!flag || (*flag != 0 && *flag != 1)) return notASound();
        made.critical = *flag == 1;
    }
    if (volume && !volume->isNull()) {
        const auto level = volume->doubleValue();
        // Volume runs from 0 to 1, both ends included; a bool is refused by its own test, so true
        // is not read as full volume.
        if (!level || volume->isBool() || *level < 0 || *level > 1) return notASound();
        made.volume = *level;
    }
    // Reached only when name, flag and volume all passed, so a half-read sound is never stored.
    content.sound = std::move(made);
    return std::nullopt;
}

}  // namespace
}  // namespace reading

// Gives the extension's changed texts in RemoteNotifications::deliver the same treatment as the
// texts read here.
std::string notificationText(std::string_view text, bool oneLine) { return reading::printable(text, oneLine); }

// Reads in a fixed order, alert, badge, sound, thread, category, and stops at the first error;
// with two wrong members only the earlier is reported, and no partial content is returned.
std::expected<UserNotification, Error> notificationContent(std::string identifier, JSONNode payload) {
    UserNotification content;
    content.identifier = std::move(identifier);
    // Moved in first: aps and what is read from it point into content.userInfo, which must stay
    // unchanged until the last member is read.
    content.userInfo = std::move(payload);
    if (!content.userInfo.isObject()) {
        return std::unexpected(Error(std::string(PushPayloadErrorDomain),
                                     static_cast<long>(PushPayloadError::notJSONObject),
                                     {{std::string(NSLocalizedDescriptionKey),
                                       JSONNode("The payload is not a JSON object")}}));
    }
    const auto* aps = content.userInfo.find("aps");
    // A payload without "aps" is valid and carries only its identifier and userInfo.
    if (!aps || aps->isNull()) return content;
    if (!aps->isObject()) {
        return std::unexpected(reading::malformed(
            "aps", fmt::format("The payload's \u201Caps\u201D is {}, not a dictionary", reading::shown(*aps))));
    }
    if (const auto* alert = aps->find("alert")) {
        if (auto error = reading::readAlert(*alert, content)) return std::unexpected(std::move(*error));
    }
    if (auto error = reading::readBadge(*aps, content)) return std::unexpected(std::move(*error));
    if (auto error = reading::readSound(*aps, content)) return std::unexpected(std::move(*error));
    auto thread = reading::textMember(*aps, "aps", "thread-id");
    if (!thread) return std::unexpected(thread.error());
    auto category = reading::textMember(*aps, "aps", "category");
    if (!category) return std::unexpected(category.error());
    content.threadIdentifier = thread->value_or("");
    content.categoryIdentifier = category->value_or("");
    return content;
}

}  // namespace platform::services
