/*
 * Exercises the legal state values and the client that is assembled from one closure per
 * operation. The state tests cover the formatting of the update message and field-by-field
 * equality. The client tests check which constructor position feeds which method, then compare two
 * ready-made clients: the preview, whose operations do nothing, and the one found in the test
 * context, which reports each call made here. Asynchronous operations return tasks that have to be
 * run through the test world before their effects or errors can be checked.
 */
#include <gtest/gtest.h>

#include "Dependencies/DependencyValues.hpp"
#include "Tinglet/FailableOperations.hpp"
#include "ZNTLegal/ZNTLegal.hpp"
#include "platform/testing/World.hpp"

namespace zntlegal::test {
namespace {

using platform::Date;

// 2024-05-01 12:00 UTC.
const Date kEffective = Date::withTimeIntervalSince1970(1714564800);

// The message is stored raw, placeholders included; the date is put in when `updateMessage` is
// called.
ZNTLegal::TermsOfService terms(std::optional<std::string> message, Date effective = kEffective) {
    return {*platform::URL::make("https://legal.example/tos"), "2", "1", effective, true, std::move(message)};
}

ZNTLegal::State legalState() {
    return {terms("From %@"), {*platform::URL::make("https://legal.example/pp"), "5", std::nullopt, false}};
}

// Takes the stream by value so that the coroutine frame owns it; a reference could dangle once the
// caller's temporary is gone. The result is false when the stream has ended, and the task stays
// suspended while the stream is open but silent.
platform::Task<bool> deliversAState(platform::AsyncStream<ZNTLegal::State> stream) {
    co_return (co_await stream.next()).has_value();
}

TEST(LegalUpdateMessage, TheEffectiveDateFillsTheBackendFormatSafely) {
    platform::test::World world;
    EXPECT_EQ(terms(std::nullopt).updateMessage(), std::nullopt);
    struct Case {
        const char* raw;
        const char* expected;
    };
    // `%@` and `%1$@` take the formatted date, `%%` shrinks to one percent sign, and `%2$@` has no
    // argument and gives nothing. Everything else is copied through: in "100% sure" the "% s"
    // could pass for a printf conversion with a space flag, yet it must survive, and the huge
    // width must not produce padding.
    const Case cases[] = {
        {"New terms from %@.", "New terms from May 1, 2024."},
        {"No placeholder, 100%%", "No placeholder, 100%"},
        {"%1$@ / %1$@", "May 1, 2024 / May 1, 2024"},
        // A second placeholder reads nothing past the one argument.
        {"%@ and %@.", "May 1, 2024 and ."},
        {"%2$@", ""},
        // Text that is not a conversion of the date stays as written.
        {"50% off %", "50% off %"},
        {"100% sure, from %@", "100% sure, from May 1, 2024"},
        {"%d|%s|%n|%lld|%x|%5.2f|%99999999999d", "%d|%s|%n|%lld|%x|%5.2f|%99999999999d"},
        {"%1$d %", "%1$d %"},
    };
    for (const auto& c : cases) {
        const auto message = terms(c.raw).updateMessage();
        // Stops the test here on an empty optional, since the next line dereferences it.
        ASSERT_TRUE(message) << c.raw;
        EXPECT_EQ(*message, c.expected) << c.raw;
    }

    // The date follows the profile's locale at the time of use, so the same instant now reads "1.
    // Mai 2024" instead of "May 1, 2024".
    world.updateProfile([](auto& p) { p.localeIdentifier = "de_DE"; });
    EXPECT_EQ(terms("ab %@").updateMessage(), "ab 1. Mai 2024");
}

TEST(LegalState, EqualityCoversEveryField) {
    const auto base = legalState();
    EXPECT_EQ(base, legalState());
    auto otherMessage = base;
    otherMessage.termsOfService.rawUpdateMessage = "Other %@";
    auto otherDate = base;
    // One second after `kEffective`: the formatted day would be the same, but the states must
    // still differ.
    otherDate.termsOfService.effectiveDate = Date::withTimeIntervalSince1970(1714564801);
    auto acknowledge = base;
    acknowledge.privacyNotice.shouldAcknowledgeNewVersion = true;
    auto emptyVersion = base;
    // An empty string is a present value, so it must not equal the missing version in
    // `legalState()`.
    emptyVersion.privacyNotice.lastAcknowledgedVersion = "";
    auto noAccepted = base;
    noAccepted.termsOfService.lastAcceptedVersion = std::nullopt;
    for (const auto& other : {otherMessage, otherDate, acknowledge, emptyVersion, noAccepted}) EXPECT_NE(base, other);
}

TEST(LegalClient, TheInitialiserTakesThePrivacyNoticeBeforeTheTerms) {
    platform::test::World world;
    std::string called;
    // Builds an operation that notes its name as soon as it is called and then returns an empty
    // task. The inner coroutine lambda captures nothing, because its temporary closure is
    // destroyed before the task gets run.
    auto record = [&](std::string name) {
        return [&called, name] {
            called = name;
            return []() -> platform::Task<void> { co_return; }();
        };
    };
    // Several parameters accept the same kind of closure, so the compiler would not notice two of
    // them being swapped. The fifth and sixth are therefore named by position, and the calls below
    // show which method each one reached.
    const ZNTLegal client([] { return std::optional<ZNTLegal::State>(legalState()); }, record("first"),
                          [&] { called = "skip"; }, [] { return platform::AsyncStream<ZNTLegal::State>::makeStream().first; },
                          record("fifth"), record("sixth"),
                          [&](ZNTLegal::PresentingController, LegalAcceptanceStyle) {
                              called = "show";
                              return []() -> platform::Task<void> { co_return; }();
                          },
                          TrackingConsentClient::noop());
    world.run(client.updateTermsOfService());
    EXPECT_EQ(called, "sixth");
    world.run(client.updatePrivacyNotice());
    EXPECT_EQ(called, "fifth");
    world.run(client.firstLegalAcceptance());
    EXPECT_EQ(called, "first");
    client.skipTermsOfServiceUpdate();
    EXPECT_EQ(called, "skip");
    EXPECT_EQ(client.cachedState(), legalState());
}

TEST(LegalClient, ThePreviewValueIsInert) {
    platform::test::World world;
    const auto& preview = ZNTLegal::previewValue();
    // Equal addresses show that one shared object is returned, not a fresh client per call.
    EXPECT_EQ(&preview, &ZNTLegal::previewValue());
    EXPECT_FALSE(preview.cachedState());
    EXPECT_NO_THROW(world.run(preview.firstLegalAcceptance()));
    EXPECT_NO_THROW(world.run(preview.updateTermsOfService()));
    EXPECT_NO_THROW(world.run(preview.updatePrivacyNotice()));
    EXPECT_NO_THROW(preview.skipTermsOfServiceUpdate());
    // The stream stays open and silent: nothing is delivered while it is read.
    auto task = platform::startTask([stream = preview.stateStream()] { return deliversAState(stream); });
    // Lets the task start and reach its wait on the stream; without this, "not done" could just
    // mean that it had not begun.
    world.runUntilIdle();
    EXPECT_FALSE(task.isDone());
    // The stream will not end by itself, so the reader is cancelled and the world run again to let
    // it wind down before the test ends.
    task.cancel();
    world.runUntilIdle();
    EXPECT_FALSE(world.run(preview.trackingConsent.cachedState()));
}

TEST(LegalClient, TheTestValueReportsEveryOperationAndFailsWhereItCan) {
    platform::test::World world;
    std::vector<std::string> reports;
    // The reporter is shared state, and this one writes into a local vector, so the previous
    // reporter is kept and put back before the vector goes out of scope.
    const auto previous = tinglet::setUnimplementedReporter([&](const std::string& d) { reports.push_back(d); });
    // The context has to be chosen before the client is looked up, since it decides which value
    // `legal` yields.
    dependencies::setCurrentContext(dependencies::DependencyContext::test);
    const auto client = legal(dependencies::DependencyValues::current());
    EXPECT_FALSE(client.cachedState());
    EXPECT_THROW(world.run(client.firstLegalAcceptance()), UnimplementedError);
    EXPECT_THROW(client.skipTermsOfServiceUpdate(), UnimplementedError);
    // False means that this stream ended without an element, unlike the preview's stream, which
    // stays open.
    EXPECT_FALSE(world.run(deliversAState(client.stateStream())));
    EXPECT_THROW(world.run(client.updatePrivacyNotice()), UnimplementedError);
    try {
        world.run(client.updateTermsOfService());
        // Records a failure without leaving the function, so the reporter is still restored below.
        ADD_FAILURE() << "no error";
    } catch (const UnimplementedError& error) {
        EXPECT_STREQ(error.what(), "ZNTLegal.updateTermsOfService");
    }
    // This operation cannot throw to its caller, so its task completes normally and the call shows
    // up only in the reports.
    EXPECT_NO_THROW(world.run(client.showLegalFlowIfNeeded(
        nullptr, LegalAcceptanceStyle({platform::ui::Color(), {}, {}, {}, {}, {}, {}, {}, std::nullopt},
                                      LegalAcceptanceStyle::Fonts(), LegalAcceptanceStyle::Images(), false,
                                      LegalAcceptanceStyle::LegalUrlKind::defaultURL(),
                                      LegalAcceptanceStyle::LegalUrlKind::defaultURL()))));
    client.trackingConsent.start({}, StrategyWhenAddingNewTrackers::neverAskAndFallbackToDeny,
                                 UIBuilder::standard(TrackingConsentStyle({{}, {}, {}, {}, {}, {}}, TrackingConsentStyle::Fonts(),
                                                                          TrackingConsentStyle::Images())));
    tinglet::setUnimplementedReporter(previous);
    // One entry per call, in call order, including the calls that returned a fallback instead of
    // throwing.
    EXPECT_EQ(reports, (std::vector<std::string>{"ZNTLegal.cachedState", "ZNTLegal.firstLegalAcceptance",
                                                 "ZNTLegal.skipTermsOfServiceUpdate", "ZNTLegal.stateStream",
                                                 "ZNTLegal.updatePrivacyNotice", "ZNTLegal.updateTermsOfService",
                                                 "ZNTLegal.showLegalFlowIfNeeded", "TrackingConsentClient.start"}));

    // A value placed under `legal` replaces the context's value.
    setLegal(dependencies::DependencyValues::current(), ZNTLegal::previewValue());
    // The same operation threw for the context's own value above, so finishing quietly proves that
    // the replacement is in use.
    EXPECT_NO_THROW(world.run(legal(dependencies::DependencyValues::current()).updateTermsOfService()));
}

}  // namespace
}  // namespace zntlegal::test
