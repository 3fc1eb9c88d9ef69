// The ranges a setting of the sandbox is checked against when it is set from
// outside (the host's sandboxSetting): each kind of setting with a value it
// takes and one it refuses, and a name it does not have.
#include <gmock/gmock.h>

#include "sandbox/SettingRanges.hpp"

namespace quorvo::sandbox {
namespace {

using ::testing::HasSubstr;

TEST(SettingRanges, EachSettingTakesTheValuesOfItsRangeOnly) {
    struct Case {
        const char* key;
        const char* value;
        const char* refusal;  // nullptr: taken
    };
    const Case cases[] = {
        {"recordings.page_size", "50", nullptr},
        {"recordings.page_size", "1", nullptr},
        {"recordings.page_size", "-5", "recordings.page_size takes a whole number from 1 to 1000, not -5"},
        {"recordings.page_size", "0", "from 1 to 1000"},
        {"recordings.page_size", "2.5", "a whole number"},
        {"recordings.page_size", "many", "a whole number"},
        {"audio.delay_ms", "600001", "from 0 to 600000"},
        {"audio.chunked", "1", nullptr},
        {"audio.chunked", "yes", "audio.chunked takes 0 or 1, not yes"},
        {"corvane.max_skew", "0.5", nullptr},
        {"corvane.answer./v1/config", "503 {\"error\":\"down\"}", nullptr},
        {"corvane.answer./v1/config", "", nullptr},
        {"answer./v3/recording/", "500 Internal error", nullptr},
        {"answer./v3/recording/", "later", "an answer \"STATUS\" or \"STATUS BODY\""},
        {"events.answer./track", "soon", "an answer \"STATUS\" or \"STATUS BODY\""},
        {"monitoring.setup_status", "700", "an HTTP status from 100 to 599"},
        {"subscription.fail_status", "200", "from 400 to 599"},
        {"makers.settings", "{\"a\":1}", nullptr},
        {"makers.settings", "[1]", "makers.settings takes a JSON object, not [1]"},
        {"makers.experiment_list", "{", "a JSON array"},
        {"makers.user.u-1.experiments", "{}", nullptr},
        {"fault./v3/recording/", "short_body", nullptr},
        {"fault./v3/recording/", "", nullptr},
        {"fault./audio/a.mp3", "slow", "one of stall_after_head stall_mid_body"},
        {"makers.setup_mode", "both", nullptr},
        {"makers.setup_mode", "all", "one of inline default overrides both"},
        {"makers.wrenlet_secret", "", "makers.wrenlet_secret takes a text that is not empty, not ''"},
    };
    for (const auto& c : cases) {
        const auto refused = checkSetting(c.key, c.value);
        if (!c.refusal) {
            EXPECT_EQ(refused, std::nullopt) << c.key << " " << c.value;
        } else {
            ASSERT_TRUE(refused) << c.key << " " << c.value;
            EXPECT_THAT(*refused, HasSubstr(c.refusal)) << c.key << " " << c.value;
        }
    }
}

TEST(SettingRanges, AnUnknownNameIsRefusedWithTheNamesThereAre) {
    for (const char* key : {"recordings.pagesize", "makers.user.x", "makers.user..experiments", "corvane.answer."}) {
        const auto refused = checkSetting(key, "1");
        ASSERT_TRUE(refused) << key;
        EXPECT_THAT(*refused, HasSubstr(std::string("the sandbox has no setting ") + key + " (it has "));
        EXPECT_THAT(*refused, HasSubstr("recordings.page_size, "));
        EXPECT_THAT(*refused, HasSubstr("makers.user.NAME.experiments"));
    }
}

}  // namespace
}  // namespace quorvo::sandbox
