/*
 * Formats the terms-of-service update message and builds the two stock ZNTLegal clients, one for
 * previews and one for tests. A client is a set of closures handed to the constructor, so the two
 * values differ only in what they pass. The preview's operations succeed and do nothing, while the
 * test value reports each call and makes most of them fail. legal and setLegal read and replace
 * the client held in DependencyValues.
 */
#include "ZNTLegal/ZNTLegal.hpp"

#include <array>
#include <string_view>

#include "Dependencies/DependencyValues.hpp"
#include "Tinglet/FailableOperations.hpp"
#include "platform/foundation/DateFormatter.hpp"
#include "platform/foundation/Locale.hpp"
#include "platform/foundation/StringFormat.hpp"

namespace zntlegal {
namespace {

platform::Task<void> done() { co_return; }

// The co_return is never reached, but it makes this a coroutine, so the exception is raised inside
// the task's body and not by an ordinary call. The name is taken by value so that the coroutine
// owns it.
platform::Task<void> failing(std::string operation) { throw UnimplementedError(operation); co_return; }

/// The backend's message as a format whose only conversions are those of
/// its one text, "%@" and "%1$@", and "%%": every other percent sign is
/// doubled, so text such as "50% off" stays as written.
std::string keepingStrayPercentSigns(std::string_view message) {
    std::string format;
    format.reserve(message.size() + 8);
    for (std::size_t i = 0; i < message.size(); ++i) {
        format += message[i];
        if (message[i] != '%') continue;
        // For a percent sign at the very end this is an empty view, which matches no case below,
        // so the sign gets doubled.
        const std::string_view rest = message.substr(i + 1);
        std::size_t length = 0;
        if (rest.starts_with('%') || rest.starts_with('@')) {
            // Accepts digits directly followed by "$@". For "%1$@" the rest is "1$@", the dollar
            // is at 1 and the length is 3. The check for a dollar beyond 0 turns down "%$@", and
            // the digit check turns down a dollar found further on in the text.
            length = 1;
        } else if (const auto dollar = rest.find('$'); dollar != std::string_view::npos && dollar > 0 &&
                                                       rest.find_first_not_of("0123456789") == dollar &&
                                                       rest.substr(dollar + 1).starts_with('@')) {
            length = dollar + 2;
        }
        if (length == 0) {
            // Doubling makes the formatter print a plain percent sign: "%d" becomes "%%d" and
            // comes out as "%d", with no argument read.
            format += '%';
        } else {
            format += rest.substr(0, length);
            // Steps over what was just copied. Without it the second sign of "%%" would be
            // examined as a new one and doubled again.
            i += length;
        }
    }
    return format;
}

}  // namespace

std::optional<std::string> ZNTLegal::TermsOfService::updateMessage() const {
    // No message gives no value, which differs from an empty message: that one is still formatted.
    if (!rawUpdateMessage) return std::nullopt;
    platform::DateFormatter formatter;
    formatter.setLocale(platform::Locale::autoupdatingCurrent());
    formatter.setDateStyle(platform::DateFormatter::Style::long_);
    formatter.setTimeStyle(platform::DateFormatter::Style::none);
    const std::array<platform::FormatArgument, 1> arguments{platform::FormatArgument(formatter.string(effectiveDate))};
    // The message comes from the backend: the safe formatter fills the one
    // date and reads nothing past it, whatever else the message asks for.
    return platform::formatString(keepingStrayPercentSigns(*rawUpdateMessage), platform::Locale::current(),
                                  arguments);
}

// updatePrivacyNotice comes before updateTermsOfService here, while the members are initialized
// the other way round. Both have the same type, as does firstLegalAcceptance, so arguments passed
// in the wrong order still compile.
ZNTLegal::ZNTLegal(std::function<std::optional<State>()> cachedState,
                   std::function<platform::Task<void>()> firstLegalAcceptance,
                   std::function<void()> skipTermsOfServiceUpdate,
                   std::function<platform::AsyncStream<State>()> stateStream,
                   std::function<platform::Task<void>()> updatePrivacyNotice,
                   std::function<platform::Task<void>()> updateTermsOfService,
                   std::function<platform::Task<void>(PresentingController, LegalAcceptanceStyle)> showLegalFlowIfNeeded,
                   TrackingConsentClient trackingConsent)
    : _cachedState(std::move(cachedState)),
      _firstLegalAcceptance(std::move(firstLegalAcceptance)),
      _skipTermsOfServiceUpdate(std::move(skipTermsOfServiceUpdate)),
      _stateStream(std::move(stateStream)),
      _updateTermsOfService(std::move(updateTermsOfService)),
      _updatePrivacyNotice(std::move(updatePrivacyNotice)),
      _showLegalFlowIfNeeded(std::move(showLegalFlowIfNeeded)),
      trackingConsent(std::move(trackingConsent)) {}

const ZNTLegal& ZNTLegal::previewValue() {
    static const ZNTLegal value(
        [] { return std::optional<State>(); }, [] { return done(); }, [] {},
        [] {
            // The continuation is dropped: the stream never delivers and never ends.
            return platform::AsyncStream<State>::makeStream().first;
        },
        [] { return done(); }, [] { return done(); },
        [](PresentingController, LegalAcceptanceStyle) { return done(); }, TrackingConsentClient::noop());
    return value;
}

const ZNTLegal& ZNTLegal::testValue() {
    static const ZNTLegal value(
        [] {
            tinglet::reportUnimplemented("ZNTLegal.cachedState");
            return std::optional<State>();
        },
        [] {
            tinglet::reportUnimplemented("ZNTLegal.firstLegalAcceptance");
            return failing("ZNTLegal.firstLegalAcceptance");
        },
        [] {
            tinglet::reportUnimplemented("ZNTLegal.skipTermsOfServiceUpdate");
            // This operation returns no task that could carry the failure, so it throws straight
            // at the caller.
            throw UnimplementedError("ZNTLegal.skipTermsOfServiceUpdate");
        },
        [] {
            tinglet::reportUnimplemented("ZNTLegal.stateStream");
            auto [stream, continuation] = platform::AsyncStream<State>::makeStream();
            // Ends at once, unlike the preview's stream, so a test that reads it gets no value
            // instead of hanging.
            continuation.finish();
            return std::move(stream);
        },
        [] {
            tinglet::reportUnimplemented("ZNTLegal.updatePrivacyNotice");
            return failing("ZNTLegal.updatePrivacyNotice");
        },
        [] {
            tinglet::reportUnimplemented("ZNTLegal.updateTermsOfService");
            return failing("ZNTLegal.updateTermsOfService");
        },
        [](PresentingController, LegalAcceptanceStyle) {
            tinglet::reportUnimplemented("ZNTLegal.showLegalFlowIfNeeded");
            // Reported like the others, but the task completes normally, so code under test
            // carries on past it.
            return done();
        },
        TrackingConsentClient::unimplemented());
    return value;
}

// Gives a copy. Changing it has no effect on the stored client until it is passed to setLegal.
ZNTLegal legal(const dependencies::DependencyValues& values) { return values.get<ZNTLegal>(); }

void setLegal(dependencies::DependencyValues& values, ZNTLegal client) { values.set<ZNTLegal>(std::move(client)); }

}  // namespace zntlegal
