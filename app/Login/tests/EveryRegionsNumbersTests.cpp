// Every region's numbers as their owners type them, generated when the test
// runs from the phone-number library's own metadata: every region it
// supports, its example number of every type it has for the region, written
// in national form, in international form, after each international prefix
// the region's prefix pattern matches, and in national form in each decimal
// script of the region's locales. Each is typed key by key into the
// phone-number page with the region picked, and continued: the number the
// code goes to is the example's E.164 form, and only toll-free,
// premium-rate and shared-cost numbers are refused (with their message).
#include <gtest/gtest.h>
#include <phonenumbers/phonemetadata.pb.h>
#include <phonenumbers/phonenumberutil.h>
#include <unicode/locid.h>
#include <unicode/numsys.h>
#include <unicode/unistr.h>

#include <filesystem>
#include <map>
#include <set>
#include <stdexcept>

#include "QuorvoLocalization/Localization.hpp"
#include "QuorvoLogin/EnterPhoneNumberViewController.hpp"
#include "QuorvoLogin/EnterPhoneNumberViewModel.hpp"
#include "QuorvoManagers/CorvaneManager.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/StringExtensions.hpp"
#include "platform/services/SDKCallLog.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/Window.hpp"
#include "platform/uikit/testing/ScreenTest.hpp"

// The library's compiled-in metadata (its metadata.h is not installed).
namespace i18n::phonenumbers {
int metadata_size();
const void* metadata_get();
}  // namespace i18n::phonenumbers

using namespace quorvo::login;
namespace ui = platform::ui;
namespace lib = i18n::phonenumbers;
using lib::PhoneNumberUtil;

namespace {

const PhoneNumberUtil& util() { return *PhoneNumberUtil::GetInstance(); }

// Every digit string an international-prefix pattern of the metadata
// matches. The patterns are written with digits, classes with ranges, "\d",
// groups, alternation and the quantifiers "?", "{n}" and "{n,m}"; anything
// else is an error, so that a new kind of pattern is not silently skipped.
class PrefixPattern {
public:
    static std::set<std::string> expand(const std::string& pattern) {
        PrefixPattern parser(pattern);
        const auto all = parser.alternation();
        if (parser.at_ != pattern.size()) throw std::runtime_error("unread text in " + pattern);
        return {all.begin(), all.end()};
    }

private:
    using Strings = std::vector<std::string>;
    explicit PrefixPattern(const std::string& pattern) : p_(pattern) {}

    static Strings product(const Strings& a, const Strings& b) {
        Strings out;
        for (const auto& x : a) {
            for (const auto& y : b) out.push_back(x + y);
        }
        return out;
    }
    static Strings digits(char from, char to) {
        Strings out;
        for (char d = from; d <= to; ++d) out.emplace_back(1, d);
        return out;
    }
    bool next(char c) const { return at_ < p_.size() && p_[at_] == c; }
    [[noreturn]] void fail(const char* what) const {
        throw std::runtime_error(std::string(what) + " at " + std::to_string(at_) + " in " + p_);
    }

    Strings alternation() {
        Strings all = sequence();
        while (next('|')) {
            ++at_;
            const auto more = sequence();
            all.insert(all.end(), more.begin(), more.end());
        }
        return all;
    }
    Strings sequence() {
        Strings matched{""};
        while (at_ < p_.size() && !next('|') && !next(')')) {
            const auto one = atom();
            const auto [least, most] = quantifier();
            Strings repeated, power{""};
            for (int n = 0; n <= most; ++n) {
                if (n >= least) repeated.insert(repeated.end(), power.begin(), power.end());
                power = product(power, one);
            }
            matched = product(matched, repeated);
        }
        return matched;
    }
    std::pair<int, int> quantifier() {
        if (next('?')) {
            ++at_;
            return {0, 1};
        }
        if (!next('{')) return {1, 1};
        const auto close = p_.find('}', at_);
        if (close == std::string::npos) fail("unclosed quantifier");
        const std::string body = p_.substr(at_ + 1, close - at_ - 1);
        at_ = close + 1;
        const auto comma = body.find(',');
        if (comma == std::string::npos) return {std::stoi(body), std::stoi(body)};
        return {std::stoi(body.substr(0, comma)), std::stoi(body.substr(comma + 1))};
    }
    Strings atom() {
        if (p_.compare(at_, 3, "(?:") == 0 || next('(')) {
            at_ += p_.compare(at_, 3, "(?:") == 0 ? 3 : 1;
            auto inner = alternation();
            if (!next(')')) fail("unclosed group");
            ++at_;
            return inner;
        }
        if (p_.compare(at_, 2, "\\d") == 0) {
            at_ += 2;
            return digits('0', '9');
        }
        if (next('[')) {
            ++at_;
            Strings members;
            while (!next(']')) {
                if (p_.compare(at_, 2, "\\d") == 0) {
                    at_ += 2;
                    const auto all = digits('0', '9');
                    members.insert(members.end(), all.begin(), all.end());
                    continue;
                }
                if (at_ >= p_.size() || p_[at_] < '0' || p_[at_] > '9') fail("unexpected character in a class");
                const char from = p_[at_++];
                char to = from;
                if (next('-') && at_ + 1 < p_.size() && p_[at_ + 1] != ']') {
                    to = p_[at_ + 1];
                    at_ += 2;
                }
                const auto range = digits(from, to);
                members.insert(members.end(), range.begin(), range.end());
            }
            ++at_;
            return members;
        }
        if (at_ < p_.size() && p_[at_] >= '0' && p_[at_] <= '9') return {std::string(1, p_[at_++])};
        fail("unexpected character");
    }

    const std::string& p_;
    std::size_t at_ = 0;
};

// The international-prefix pattern of every region, from the metadata.
const std::map<std::string, std::string>& internationalPrefixes() {
    static const auto patterns = [] {
        lib::PhoneMetadataCollection collection;
        if (!collection.ParseFromArray(lib::metadata_get(), lib::metadata_size())) {
            throw std::runtime_error("the library's metadata does not parse");
        }
        std::map<std::string, std::string> out;
        for (const auto& region : collection.metadata()) out[region.id()] = region.international_prefix();
        return out;
    }();
    return patterns;
}

// The digits, other than ASCII, that the region's locales write numbers in
// (their default and native numbering systems, where decimal): the digits a
// phone of the region types in its own script.
std::set<std::u32string> regionsOwnDigits(const std::string& region) {
    std::set<std::u32string> scripts;
    int32_t count = 0;
    const icu::Locale* locales = icu::Locale::getAvailableLocales(count);
    for (int32_t i = 0; i < count; ++i) {
        if (region != locales[i].getCountry()) continue;
        for (const char* keyword : {"", "@numbers=native"}) {
            UErrorCode status = U_ZERO_ERROR;
            const icu::Locale locale((std::string(locales[i].getName()) + keyword).c_str());
            std::unique_ptr<icu::NumberingSystem> system(icu::NumberingSystem::createInstance(locale, status));
            if (U_FAILURE(status) || !system || system->isAlgorithmic() || system->getRadix() != 10) continue;
            std::string digits;
            system->getDescription().toUTF8String(digits);
            const auto scalars = platform::unicodeScalars(digits);
            // Only the scripts the library reads as digits (not the Chinese
            // numerals, say, which are no decimal digits to it).
            std::string normalised = digits;
            util().NormalizeDigitsOnly(&normalised);
            if (scalars.size() == 10 && scalars != U"0123456789" && normalised == "0123456789") scripts.insert(scalars);
        }
    }
    return scripts;
}

std::string inScript(const std::string& text, const std::u32string& digits) {
    std::string out;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            platform::appendUTF8(out, digits[static_cast<std::size_t>(c - '0')]);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::string typeName(PhoneNumberUtil::PhoneNumberType type) {
    switch (type) {
        case PhoneNumberUtil::FIXED_LINE: return "FixedLine";
        case PhoneNumberUtil::MOBILE: return "Mobile";
        case PhoneNumberUtil::FIXED_LINE_OR_MOBILE: return "FixedLineOrMobile";
        case PhoneNumberUtil::TOLL_FREE: return "TollFree";
        case PhoneNumberUtil::PREMIUM_RATE: return "PremiumRate";
        case PhoneNumberUtil::SHARED_COST: return "SharedCost";
        case PhoneNumberUtil::VOIP: return "Voip";
        case PhoneNumberUtil::PERSONAL_NUMBER: return "PersonalNumber";
        case PhoneNumberUtil::PAGER: return "Pager";
        case PhoneNumberUtil::UAN: return "Uan";
        case PhoneNumberUtil::VOICEMAIL: return "Voicemail";
        case PhoneNumberUtil::UNKNOWN: break;
    }
    return "Unknown";
}

std::set<std::string> prefixesOf(const std::string& region) {
    const auto& pattern = internationalPrefixes().at(region);
    return pattern.empty() ? std::set<std::string>{} : PrefixPattern::expand(pattern);
}

// One test per region; a region with many international prefixes (China's
// 2,101) in parts of a few hundred prefixes each, so that the test's shards
// share them. The national, international and own-script forms go in the
// first part.
struct RegionPart {
    std::string region;
    std::size_t part = 0;
    std::size_t parts = 1;
};

void PrintTo(const RegionPart& p, std::ostream* out) { *out << p.region << " " << p.part + 1 << "/" << p.parts; }

std::vector<RegionPart> everyRegion() {
    constexpr std::size_t prefixesPerPart = 300;
    std::set<std::string> regions;
    util().GetSupportedRegions(&regions);
    std::vector<RegionPart> out;
    for (const auto& region : regions) {
        const std::size_t parts = std::max<std::size_t>(1, (prefixesOf(region).size() + prefixesPerPart - 1) / prefixesPerPart);
        for (std::size_t part = 0; part < parts; ++part) out.push_back({region, part, parts});
    }
    return out;
}

class EveryRegionsNumbers : public ui::test::ScreenTest, public ::testing::WithParamInterface<RegionPart> {
protected:
    void SetUp() override {
        // The app's catalogue and strings, without its image catalogue
        // (the page then draws its icons as placeholders).
        const auto bundle = world.containerRoot().parent_path() / "bundle";
        std::filesystem::create_directories(bundle / "en.lproj");
        const std::filesystem::path resources = QUORVO_APP_RESOURCES;
        std::filesystem::copy_file(resources / "Countries.json", bundle / "Countries.json");
        std::filesystem::copy_file(resources / "en.lproj" / "Localizable.strings",
                                   bundle / "en.lproj" / "Localizable.strings");
        platform::Bundle::setMainBundlePath(bundle);
        quorvo::managers::CorvaneManager::setShared(quorvo::managers::CorvaneManager::holding({}));
        model = std::make_shared<EnterPhoneNumberViewModel>();
        screen = std::make_shared<EnterPhoneNumberViewController>();
        screen->viewModel = model;
        // The page without a window: the field, its delegate and the model
        // are all there, and no display pass runs after every key.
        screen->view();
        world.runUntilIdle();
        // Picked as the country picker picks it.
        const auto& region = GetParam().region;
        const auto found = std::find_if(model->countries.begin(), model->countries.end(),
                                        [&](const quorvo::managers::Country& c) { return c.code == region; });
        ASSERT_NE(found, model->countries.end()) << region << " is not in the catalogue";
        model->userCountry = *found;
        model->onGotUserCountry(*found);
        world.runUntilIdle();
    }

    /// Types `keys` one by one into the number field and continues: the
    /// number the code was asked for, or the message the page showed.
    struct Outcome {
        std::optional<std::string> sentTo;
        std::string message;
    };
    Outcome typeAndContinue(const std::string& keys) {
        auto& field = *screen->inputTextField;
        field.clear();
        world.runUntilIdle();
        // Key by key, as the keyboard types (each key's change notification
        // handled before the next key).
        for (const auto& key : platform::graphemes(keys)) {
            field.insertText(key);
            world.runUntilIdle();
        }
        EXPECT_EQ(field.typedText(), keys) << "the field took every key";
        platform::services::SDKCallLog::clear();
        screen->continueTapped();
        // The answer, and the page's animations run to their ends (a second
        // holds them all: the button's fades and the error line's).
        world.runUntilIdle();
        world.advance(std::chrono::seconds(1));
        EXPECT_TRUE(field.isUserInteractionEnabled()) << keys;
        Outcome outcome;
        for (const auto& call : platform::services::SDKCallLog::calls("FirebaseAuth")) {
            if (call.method != "verifyPhoneNumber") continue;
            EXPECT_FALSE(outcome.sentTo) << "one request for " << keys;
            // The number is its first argument, as a JSON text.
            const auto& quoted = call.arguments.at(0);
            outcome.sentTo = quoted.substr(1, quoted.size() - 2);
        }
        if (auto label = screen->errorLabel.lock(); label && !label->isHidden()) outcome.message = label->text();
        return outcome;
    }

    std::shared_ptr<EnterPhoneNumberViewModel> model;
    std::shared_ptr<EnterPhoneNumberViewController> screen;
};

// How the owners of a number write it: in national form, in international
// form, after each of the region's international prefixes (with the digits
// a keypad types: the longest, "1790100 86 ..." in China, fills the field's
// 20 characters), and in national form in each of the region's own scripts.
// A prefix followed by the country code's first digits can also be a longer
// prefix of the same region ("00" and "008" in Hong Kong, before "852"): the
// library reads the longer one, and such a form is `ambiguous`.
struct WrittenForms {
    std::vector<std::string> forms;
    std::set<std::string> ambiguous;
};

WrittenForms writtenForms(const lib::PhoneNumber& number, const RegionPart& part, const std::set<std::string>& prefixes,
                          const std::set<std::u32string>& ownDigits) {
    std::string national, international;
    util().Format(number, PhoneNumberUtil::NATIONAL, &national);
    util().Format(number, PhoneNumberUtil::INTERNATIONAL, &international);
    WrittenForms written;
    if (part.part == 0) {
        written.forms = {national, international};
        for (const auto& script : ownDigits) written.forms.push_back(inScript(national, script));
    }
    std::string afterPrefix;
    for (char c : international) {
        if (c >= '0' && c <= '9') afterPrefix.push_back(c);
    }
    std::size_t index = 0;
    for (const auto& prefix : prefixes) {
        if (index++ % part.parts != part.part) continue;
        const std::string typed = prefix + afterPrefix;
        written.forms.push_back(typed);
        for (const auto& longer : prefixes) {
            if (longer.size() > prefix.size() && typed.starts_with(longer)) written.ambiguous.insert(typed);
        }
    }
    return written;
}

TEST_P(EveryRegionsNumbers, TypedAsItsOwnersTypeItTheCodeGoesToItsE164FormOrItsKindIsRefused) {
    const auto& region = GetParam().region;
    const auto prefixes = prefixesOf(region);
    const auto ownDigits = regionsOwnDigits(region);
    const std::string refusal = quorvo::ui::localized("error.phone_number_service");
    const std::string ambiguity = quorvo::ui::localized("error.phone_number_ambiguous_prefix");
    std::set<PhoneNumberUtil::PhoneNumberType> types;
    util().GetSupportedTypesForRegion(region, &types);
    int examples = 0, refusedAsAmbiguous = 0;
    for (const auto type : types) {
        lib::PhoneNumber number;
        if (!util().GetExampleNumberForType(region, type, &number)) continue;
        ++examples;
        SCOPED_TRACE(typeName(type));
        std::string e164;
        util().Format(number, PhoneNumberUtil::E164, &e164);
        const bool service = type == PhoneNumberUtil::TOLL_FREE || type == PhoneNumberUtil::PREMIUM_RATE ||
                             type == PhoneNumberUtil::SHARED_COST;
        const auto written = writtenForms(number, GetParam(), prefixes, ownDigits);
        for (const auto& form : written.forms) {
            const auto outcome = typeAndContinue(form);
            if (written.ambiguous.contains(form) && !outcome.sentTo && outcome.message == ambiguity) {
                // Where the prefixes let the digits read as two numbers, the
                // page may ask which; it never sends the code to the other.
                ++refusedAsAmbiguous;
            } else if (service) {
                EXPECT_FALSE(outcome.sentTo) << form << " went to " << outcome.sentTo.value_or("");
                EXPECT_EQ(outcome.message, refusal) << form;
            } else {
                EXPECT_EQ(outcome.sentTo.value_or("(nothing: " + outcome.message + ")"), e164) << form;
            }
        }
    }
    EXPECT_GT(examples, 0) << "the library has examples for every region it supports";
    if (refusedAsAmbiguous > 0) RecordProperty("refusedAsAmbiguous", refusedAsAmbiguous);
}

INSTANTIATE_TEST_SUITE_P(LibraryMetadata, EveryRegionsNumbers, ::testing::ValuesIn(everyRegion()),
                         [](const ::testing::TestParamInfo<RegionPart>& info) {
                             const auto& p = info.param;
                             if (p.parts == 1) return p.region;
                             return p.region + "_" + std::to_string(p.part + 1) + "of" + std::to_string(p.parts);
                         });

// The patterns read as the library's regular expressions would match them.
TEST(InternationalPrefixPattern, ExpandsIntoEveryDigitStringItMatches) {
    EXPECT_EQ(PrefixPattern::expand("00"), (std::set<std::string>{"00"}));
    EXPECT_EQ(PrefixPattern::expand("0(?:0|1[3-5])"), (std::set<std::string>{"00", "013", "014", "015"}));
    EXPECT_EQ(PrefixPattern::expand("00(?:1\\d)?").size(), 11u);
    EXPECT_EQ(PrefixPattern::expand("0[0-2]\\d{2}").size(), 300u);
    EXPECT_EQ(PrefixPattern::expand("0{1,2}"), (std::set<std::string>{"0", "00"}));
    EXPECT_THROW(PrefixPattern::expand("00.*"), std::runtime_error);
    // Every region's pattern is one of these.
    for (const auto& [region, pattern] : internationalPrefixes()) {
        if (!pattern.empty()) {
            EXPECT_NO_THROW(PrefixPattern::expand(pattern)) << region;
        }
    }
    EXPECT_EQ(PrefixPattern::expand(internationalPrefixes().at("AU")).count("0011"), 1u);
    EXPECT_EQ(PrefixPattern::expand(internationalPrefixes().at("NG")), (std::set<std::string>{"009"}));
}

}  // namespace
