// The host's command line: strict, with paths resolved once.
#include <gmock/gmock.h>

#include <fstream>
#include <sstream>

#include "host/HostOptions.hpp"
#include "platform/testing/World.hpp"
#include "platform/uikit/Screen.hpp"

namespace quorvo::host {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// What one run of the parser left behind: either the options or an exit status, with the text
// written to each stream. The tests hand arguments to parse, check status() and only then look at
// options(). Tests of a script's head instead give readScriptHead a stream and a HostOptions to
// add to.
struct Parsed {
    std::variant<HostOptions, int> result;
    std::string out, err;
    // Gives -1 when the variant holds options. The statuses expected here are 0 and 2, so -1 can
    // stand for "parsed, carry on".
    int status() const { return std::holds_alternative<int>(result) ? std::get<int>(result) : -1; }
    // std::get throws when the variant holds a status, which is why callers assert status() == -1
    // first.
    const HostOptions& options() const { return std::get<HostOptions>(result); }
};

// Runs the parser as main would, with the program name in front as argv[0]. The vector is taken by
// value, so the insertion leaves the caller's list as it was; BadLineTest passes its parameter's
// own vector.
Parsed parse(std::vector<const char*> args) {
    args.insert(args.begin(), "quorvo");
    std::ostringstream out, err;
    // The count includes the inserted program name. The array has no null pointer after the last
    // argument, so the count is its only bound.
    auto result = parseHostOptions(static_cast<int>(args.size()), args.data(), out, err);
    return {std::move(result), out.str(), err.str()};
}

TEST(HostOptions, DefaultsPutEverythingUnderTheDataRoot) {
    auto p = parse({"--data", "/srv/q"});
    ASSERT_EQ(p.status(), -1) << p.err;
    EXPECT_EQ(p.options().dataRoot, "/srv/q");
    EXPECT_EQ(p.options().container, "/srv/q/container");
    EXPECT_EQ(p.options().backend, "");
    EXPECT_EQ(p.options().script, "");
}

TEST(HostOptions, RelativePathsResolveOnceAgainstTheCurrentDirectory) {
    auto p = parse({"--data", "state/../q", "--container", "box"});
    ASSERT_EQ(p.status(), -1) << p.err;
    const auto here = std::filesystem::current_path();
    // Path comparison goes element by element without touching the disk. "state/../q" therefore
    // has to come back already folded to "q": the same folder spelt here/state/../q would compare
    // unequal.
    EXPECT_EQ(p.options().dataRoot, here / "q");
    EXPECT_EQ(p.options().container, here / "box");
}

TEST(HostOptions, DeviceFactsRepeat) {
    auto p = parse({"--data", "/q", "--device", "system_version=16.1", "--device", "tracking_status=denied"});
    ASSERT_EQ(p.status(), -1) << p.err;
    // ElementsAre checks order as well as content, so repeated settings must keep the order in
    // which they were given.
    EXPECT_THAT(p.options().deviceSettings, ElementsAre("system_version=16.1", "tracking_status=denied"));
}

TEST(HostOptions, InfoPlistKeysRepeatWithJSONValues) {
    // The value is JSON, so a text needs quotes of its own inside the C++ literal. They stay in
    // the stored setting, which is kept as KEY=JSON rather than decoded.
    auto p = parse({"--data", "/q", "--info", "SettingsManager.useAdaBot=true", "--info", "AdaBotURL=\"https://x\""});
    ASSERT_EQ(p.status(), -1) << p.err;
    EXPECT_THAT(p.options().infoSettings,
                ElementsAre("SettingsManager.useAdaBot=true", "AdaBotURL=\"https://x\""));
}

TEST(HostOptions, AStartTimeInUTC) {
    auto p = parse({"--data", "/q", "--time", "2026-12-17T12:30:05Z"});
    ASSERT_EQ(p.status(), -1) << p.err;
    ASSERT_TRUE(p.options().startTime);
    // 2026-12-17 is day 20804 after 1970-01-01, which makes 20804 * 86400 = 1797465600 seconds;
    // 12:30:05 adds 45005.
    EXPECT_EQ(std::chrono::system_clock::to_time_t(*p.options().startTime), 1797510605);
    EXPECT_FALSE(parse({"--data", "/q"}).options().startTime);
    // A day the system clock cannot hold is refused, not wrapped round.
    for (const char* outside : {"4052-12-17T12:00:00Z", "2263-01-01T00:00:00Z", "1600-01-01T00:00:00Z"}) {
        // A 64-bit count of nanoseconds reaches about 292 years either side of 1970, from 1677
        // into 2262. The years 1600, 2263 and 4052 fall outside it, while the first day of 2262
        // still fits.
        EXPECT_EQ(parseStartTime(outside), std::nullopt) << outside;
    }
    EXPECT_TRUE(parseStartTime("2262-01-01T00:00:00Z"));
    // The epoch is a count of zero, yet a valid time: the check is on whether the optional holds a
    // value, not on the value.
    EXPECT_TRUE(parseStartTime("1970-01-01T00:00:00Z"));
}

TEST(HostOptions, AScriptsLaunchSettingsJoinTheCommandLinesUntilItsFirstCommand) {
    platform::test::World world;  // the device profile the settings change is the world's
    // The command line gives one device fact and a time, so that the script has a list to add to
    // and a single value to replace.
    auto p = parse({"--data", "/srv/q", "--device", "system_version=16.1", "--time", "2026-01-01T00:00:00Z",
                    "--verbose"});
    ASSERT_EQ(p.status(), -1) << p.err;
    EXPECT_TRUE(p.options().verbose);
    // readScriptHead writes into the options it is given and options() is const, so the test works
    // on a copy.
    HostOptions options = p.options();
    std::istringstream script("# a journey in Berlin\n"
                              "time 2026-12-17T12:00:00Z\n"
                              "\n"
                              "  device   time_zone=Europe/Berlin  \r\n"
                              "device network=offline\n"
                              "info SettingsManager.useAdaBot={\"on\": true}\n"
                              "defaults secret_menu_flag=true\n"
                              "wait consentButton 30\n"
                              "time 2027-01-01T00:00:00Z\n");
    const auto head = readScriptHead(script, options);
    EXPECT_EQ(head.error, "");
    EXPECT_EQ(head.linesRead, 8);
    EXPECT_EQ(head.firstCommand, "wait consentButton 30");
    // A start time is a single value, so the script's replaces the command line's. Device facts
    // are a list, and the script's follow those already there.
    EXPECT_EQ(options.startTime, parseStartTime("2026-12-17T12:00:00Z"));
    EXPECT_THAT(options.deviceSettings,
                ElementsAre("system_version=16.1", "time_zone=Europe/Berlin", "network=offline"));
    // The JSON has a space in it and survives whole, so the value runs to the end of the line
    // rather than to the next blank.
    EXPECT_THAT(options.infoSettings, ElementsAre("SettingsManager.useAdaBot={\"on\": true}"));
    EXPECT_THAT(options.defaultsSettings, ElementsAre("secret_menu_flag=true"));
    // Reading on from the same stream shows where readScriptHead stopped: just after the first
    // command, with the second time line unread.
    std::string rest;
    std::getline(script, rest);
    EXPECT_EQ(rest, "time 2027-01-01T00:00:00Z") << "what follows the first command stays for the script";

    std::istringstream settingsOnly("device time_zone=UTC\n");
    const auto whole = readScriptHead(settingsOnly, options);
    // A script made only of settings ends without a command, which is reported as no value rather
    // than as an empty text.
    EXPECT_EQ(whole.firstCommand, std::nullopt);
    EXPECT_EQ(whole.linesRead, 1);
}

// A backend in trouble from the launch's first request on: the built-in
// sandbox's settings in the head are made before the launch; a setting the
// sandbox refuses names its line.
TEST(HostOptions, SandboxSettingsInAScriptsHeadAreMadeBeforeTheLaunch) {
    HostOptions options;
    std::istringstream script("sandboxSetting fault./v3/recording/ short_body\n"
                              "sandboxSetting fault./audio/x.mp3 ''\n"
                              "wait RecordingsTableView 30\n");
    const auto head = readScriptHead(script, options);
    EXPECT_EQ(head.error, "");
    EXPECT_EQ(head.firstCommand, "wait RecordingsTableView 30");
    // The pair of single quotes on the second line stands for an empty value, so it arrives as ""
    // and not as two quote characters.
    EXPECT_THAT(options.sandboxSettings, ElementsAre(std::pair<std::string, std::string>("fault./v3/recording/", "short_body"),
                                                     std::pair<std::string, std::string>("fault./audio/x.mp3", "")));
    // The line number starts afresh with each stream, hence "1:". Only the beginning of the
    // message is compared, which leaves out the list of accepted values.
    std::istringstream bad("sandboxSetting fault./v3/recording/ slowly\n");
    EXPECT_THAT(readScriptHead(bad, options).error,
                ::testing::StartsWith("1: sandboxSetting fault./v3/recording/ slowly: fault./v3/recording/ takes one of"));
}

// Every fact --device takes, a script's head takes too: the text size as
// well as the system's settings and the network.
TEST(HostOptions, AScriptsHeadSetsTheTextSizeAsTheCommandLineDoes) {
    // The text size is static state of Screen, so it would outlast this test. It is saved here and
    // put back before the expectations run.
    const auto before = platform::ui::Screen::preferredContentSizeCategory();
    HostOptions options;
    std::istringstream script("device content_size=accessibilityExtraExtraExtraLarge\n"
                              "wait consentButton 30\n");
    const auto head = readScriptHead(script, options);
    // Has to be read before the old size is restored. It shows that reading the head applies the
    // fact at once, besides recording it in deviceSettings.
    const auto applied = platform::ui::Screen::preferredContentSizeCategory();
    platform::ui::Screen::setPreferredContentSizeCategory(before);
    EXPECT_EQ(head.error, "");
    EXPECT_EQ(applied, "accessibilityExtraExtraExtraLarge");
    EXPECT_THAT(options.deviceSettings, ElementsAre("content_size=accessibilityExtraExtraExtraLarge"));
}

TEST(HostOptions, ABadLaunchSettingInAScriptNamesItsLine) {
    platform::test::World world;
    struct Case {
        const char* script;
        const char* error;
    };
    const Case cases[] = {
        {"time tomorrow\n", "1: time tomorrow: expected a UTC time such as 2026-12-17T12:00:00Z"},
        {"\ninfo useAdaBot=yes please\n", "2: info useAdaBot=yes please: not a JSON value: yes please"},
        {"device time_zone\n", "1: device time_zone: expected KEY=VALUE"},
        {"defaults flags={\"a\": 1}\n", "1: defaults flags={\"a\": 1}: expected a Boolean, a number or a text"},
        {"defaults flag=on\n", "1: defaults flag=on: not a JSON value: on"},
        {"device warp_drive=on\n", "1: device warp_drive=on: "},
        {"device content_size=huge\n", "1: device content_size=huge: unknown text size huge"},
        {"device network=airplane\n",
         "1: device network=airplane: the network is wifi, cellular or offline, not airplane"},
    };
    for (const auto& c : cases) {
        // Fresh options for each case, so that no setting carries over into the next.
        HostOptions options;
        std::istringstream in(c.script);
        EXPECT_THAT(readScriptHead(in, options).error, ::testing::StartsWith(c.error)) << c.script;
    }
}

TEST(HostOptions, LaunchArgumentsFollowTheSeparator) {
    auto p = parse({"--data", "/q", "--", "--uitesting", "--backend"});
    ASSERT_EQ(p.status(), -1) << p.err;
    // After "--" nothing is read as a host option: --backend is passed on as a plain word, needs
    // no URL and leaves the host's own backend empty.
    EXPECT_THAT(p.options().launchArguments, ElementsAre("--uitesting", "--backend"));
    EXPECT_EQ(p.options().backend, "");
}

TEST(HostOptions, ABackendWithItsCA) {
    platform::test::World world;  // a temporary directory for the CA file
    const auto ca = world.containerRoot() / "ca.pem";
    // The unnamed stream is destroyed at the end of the statement, so the file is written and
    // closed before parse looks for it. A --ca path that does not exist is refused.
    std::ofstream(ca) << "pem";
    auto p = parse({"--data", "/q", "--backend", "https://127.0.0.1:8443", "--ca", ca.c_str()});
    ASSERT_EQ(p.status(), -1) << p.err;
    EXPECT_EQ(p.options().backend, "https://127.0.0.1:8443");
    EXPECT_EQ(p.options().caFile, ca);
}

TEST(HostOptions, HelpAndVersionPrintAndStop) {
    auto help = parse({"--help"});
    // Status 0 without --data: help stops the run as a success and writes to the output stream,
    // whereas a refused line gives 2 and writes to the error stream.
    EXPECT_EQ(help.status(), 0);
    EXPECT_THAT(help.out, HasSubstr("--backend URL"));
    EXPECT_THAT(help.out, HasSubstr("--script FILE"));
    EXPECT_EQ(help.err, "");
    auto version = parse({"--version"});
    EXPECT_EQ(version.status(), 0);
    EXPECT_THAT(version.out, HasSubstr("quorvo "));
}

struct BadLine {
    std::vector<const char*> args;
    const char* message;
    // GoogleTest finds this by argument-dependent lookup and prints the arguments when a case
    // fails, instead of the raw bytes of the struct.
    friend void PrintTo(const BadLine& line, std::ostream* os) {
        for (const char* a : line.args) *os << a << ' ';
    }
};

class BadLineTest : public ::testing::TestWithParam<BadLine> {};

// Every refused line must give status 2, name its cause, point to the help and leave the output
// stream empty.
TEST_P(BadLineTest, IsRefusedWithExitStatusTwo) {
    auto p = parse(GetParam().args);
    EXPECT_EQ(p.status(), 2);
    EXPECT_THAT(p.err, HasSubstr(GetParam().message));
    EXPECT_THAT(p.err, HasSubstr("quorvo --help"));
    EXPECT_EQ(p.out, "");
}

// The message is a fragment to look for, not the whole text. Cases are named by position, Line0
// first, so a row put in the middle renames those after it. Some rows differ in one detail: "a=1
// stray" shows that --device takes a single value, and 2026-02-30 has the right form but is no day
// of the calendar.
INSTANTIATE_TEST_SUITE_P(
    Lines, BadLineTest,
    ::testing::Values(BadLine{{"--contianer", "x"}, "--contianer"},
                      BadLine{{"--uitesting"}, "--uitesting"},
                      BadLine{{"stray"}, "stray"},
                      BadLine{{"--container"}, "--container"},
                      BadLine{{"--backend", "http://127.0.0.1:8443"}, "https"},
                      BadLine{{"--backend", "127.0.0.1:8443"}, "https"},
                      BadLine{{"--backend", "https://"}, "https"},
                      BadLine{{"--backend", "https://:8443"}, "host"},
                      BadLine{{"--ca", "/etc/hostname"}, "--backend"},
                      BadLine{{"--backend", "https://127.0.0.1", "--ca", "/no/such/ca.pem"}, "/no/such/ca.pem"},
                      BadLine{{"--script", "/no/such/script.txt"}, "no such file: /no/such/script.txt"},
                      BadLine{{"--script", "/"}, "--script: / is a folder, not a script"},
                      BadLine{{"--script", ""}, "--script: an empty path names no script"},
                      BadLine{{"--data", ""}, "--data: an empty path names no folder"},
                      BadLine{{"--data", "/etc/hostname"}, "--data: /etc/hostname is a file, not a folder"},
                      BadLine{{"--container", ""}, "--container: an empty path names no folder"},
                      BadLine{{"--device", "system_version"}, "KEY=VALUE"},
                      BadLine{{"--device", "a=1", "stray"}, "stray"},
                      BadLine{{"--info", "SettingsManager.useAdaBot"}, "KEY=JSON"},
                      BadLine{{"--info", "=true"}, "KEY=JSON"},
                      BadLine{{"--info", "SettingsManager.useAdaBot=yes"}, "not a JSON value: yes"},
                      BadLine{{"--time", "2026-02-30T12:00:00Z"}, "UTC time"},
                      BadLine{{"--time", "2026-12-17 12:00"}, "UTC time"}),
    [](const auto& info) { return "Line" + std::to_string(info.index); });

}  // namespace
}  // namespace quorvo::host
