/*
 * Checks the access number record: its derived country name, its keyed archive, its JSON form, its
 * equality and its debug text. The two stored forms differ on purpose in these tests. The archive
 * carries the name derived for the current locale and reads odd input leniently, while JSON
 * carries the server's title and throws on a wrong type. The locale comes from the test world's
 * device profile, so tests that depend on it set it first.
 */
#include <gtest/gtest.h>

#include "QuorvoSDK/AccessNumberObject.hpp"
#include "platform/foundation/DecodingError.hpp"
#include "platform/foundation/JSONDecoder.hpp"
#include "platform/foundation/JSONEncoder.hpp"
#include "platform/foundation/NSKeyedArchiver.hpp"
#include "platform/foundation/NSKeyedUnarchiver.hpp"
#include "platform/testing/World.hpp"

using namespace quorvo::sdk;

namespace {

// The title goes into _countryName, the stored server text; countryName() is the derived value and
// may differ from it.
std::shared_ptr<AccessNumberObject> number(std::optional<std::string> phone, std::optional<std::string> code,
                                           std::optional<std::string> title) {
    auto n = std::make_shared<AccessNumberObject>();
    n->phoneNumber = std::move(phone);
    n->countryCode = std::move(code);
    n->_countryName = std::move(title);
    return n;
}

std::shared_ptr<const AccessNumberObject> roundTrip(const std::shared_ptr<AccessNumberObject>& n) {
    return platform::NSKeyedUnarchiver::unarchivedObject<AccessNumberObject>(
        platform::NSKeyedArchiver::archivedData(platform::ArchiveValue(n)));
}

// Takes hand-written archive text, so a test can supply kinds of values that the object itself
// would not write.
std::shared_ptr<const AccessNumberObject> fromArchive(std::string_view json) {
    return platform::NSKeyedUnarchiver::unarchivedObject<AccessNumberObject>(platform::Data::fromString(json));
}

class AccessNumberObjectTest : public ::testing::Test {
protected:
    platform::test::World world;
};

}  // namespace

TEST_F(AccessNumberObjectTest, TheCountryNameIsTheLocalisedRegionNameElseTheServersTitle) {
    world.updateProfile([](platform::DeviceProfile& p) { p.localeIdentifier = "de_DE"; });
    // The region name wins over the title when the locale knows the code: "us" under de_DE gives
    // the German name although "USA" is stored.
    EXPECT_EQ(number("+1", "us", "USA")->countryName(), "Vereinigte Staaten");
    EXPECT_EQ(number("+1", std::nullopt, "USA")->countryName(), "USA");
    EXPECT_EQ(number("+1", "xy", "Somewhere")->countryName(), "Somewhere") << "a code the locale cannot name";
    EXPECT_EQ(number("+1", std::nullopt, std::nullopt)->countryName(), std::nullopt);
    world.updateProfile([](platform::DeviceProfile& p) { p.localeIdentifier = "en_US"; });
    EXPECT_EQ(number("+1", "ci", std::nullopt)->countryName(), "Côte D’ivoire") << "capitalised word by word";
}

TEST_F(AccessNumberObjectTest, TheArchiveKeepsTheFieldsAndTheNameDerivedWhenWritten) {
    world.updateProfile([](platform::DeviceProfile& p) { p.localeIdentifier = "de_DE"; });
    auto n = number("+18885550142", "us", "United States");
    n->location = "Toll free";
    n->autoSelect = true;
    n->requiresEdit = false;
    auto back = roundTrip(n);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->phoneNumber, "+18885550142");
    EXPECT_EQ(back->countryCode, "us");
    // The archive does not keep the title "United States" that was set above; it holds the name
    // derived under de_DE at the time of writing.
    EXPECT_EQ(back->_countryName, "Vereinigte Staaten");
    EXPECT_EQ(back->location, "Toll free");
    EXPECT_EQ(back->autoSelect, true);
    EXPECT_EQ(back->requiresEdit, false);

    // Empty fields are written as nulls and read back empty, flags included.
    auto bare = roundTrip(number("+1", std::nullopt, std::nullopt));
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->countryCode, std::nullopt);
    EXPECT_EQ(bare->autoSelect, std::nullopt);
    EXPECT_EQ(bare->requiresEdit, std::nullopt);
}

TEST_F(AccessNumberObjectTest, ReadingAnArchiveNeverFails) {
    // Missing keys, nulls and other kinds leave fields empty; a Boolean field
    // takes a Boolean number.
    auto odd = fromArchive(
        R"({"$class":"QuorvoSDKAccessNumberObject","phone_number":42,"country_code":{"$class":"NSNull"},)"
        R"("location":"Paris","auto_select":1,"requires_edit":"yes"})");
    ASSERT_TRUE(odd);
    // The number 42 is not text, so the field is dropped without spoiling the rest of the record.
    EXPECT_EQ(odd->phoneNumber, std::nullopt);
    EXPECT_EQ(odd->countryCode, std::nullopt);
    EXPECT_EQ(odd->location, "Paris");
    // The number 1 counts as a Boolean, while the text "yes" for requires_edit does not and leaves
    // that field empty.
    EXPECT_EQ(odd->autoSelect, true);
    EXPECT_EQ(odd->requiresEdit, std::nullopt);
    // Input that is no archive, or that names another class, gives a null pointer rather than an
    // exception.
    EXPECT_FALSE(fromArchive("not an archive"));
    EXPECT_FALSE(fromArchive(R"({"$class":"SomethingElse"})"));
}

TEST_F(AccessNumberObjectTest, EqualityGoesByPhoneNumberOnly) {
    auto a = number("+1", "us", "A");
    auto b = number("+1", "gb", "B");
    b->autoSelect = true;
    EXPECT_EQ(*a, *b);
    // Two records without a phone number are equal to each other, whatever their countries; a
    // missing number never equals a present one.
    EXPECT_EQ(*number(std::nullopt, "us", "A"), *number(std::nullopt, "de", "B"));
    EXPECT_FALSE(*number("+1", "us", "A") == *number(std::nullopt, "us", "A"));
    EXPECT_FALSE(*number("+1", "us", "A") == *number("+2", "us", "A"));
}

TEST_F(AccessNumberObjectTest, TheJSONFormCarriesTheServersNameAndRefusesWrongTypes) {
    world.updateProfile([](platform::DeviceProfile& p) { p.localeIdentifier = "de_DE"; });
    auto n = number("+1", "us", "USA");
    n->requiresEdit = true;
    platform::JSONEncoder encoder;
    encoder.outputFormatting = platform::JSONEncoder::OutputFormatting::sortedKeys;
    // Sorted keys make the text comparable. The empty location and autoSelect are left out, and
    // the name stays "USA" even though the locale is de_DE.
    EXPECT_EQ(encoder.encodeToString(*n), R"({"_countryName":"USA","countryCode":"us","phoneNumber":"+1","requiresEdit":true})");

    platform::JSONDecoder decoder;
    auto back = decoder.decode<AccessNumberObject>(std::string_view(R"({"phoneNumber":"+1","autoSelect":null})"));
    EXPECT_EQ(back.phoneNumber, "+1");
    EXPECT_EQ(back._countryName, std::nullopt);
    EXPECT_EQ(back.autoSelect, std::nullopt);
    try {
        // The same kind of mismatch that the archive reader turns into an empty field must throw
        // here.
        decoder.decode<AccessNumberObject>(std::string_view(R"({"phoneNumber":"+1","autoSelect":"true"})"));
        FAIL() << "a text where a Boolean belongs must fail";
    } catch (const platform::DecodingError& e) {
        EXPECT_EQ(e.kind(), platform::DecodingError::Kind::typeMismatch);
    }
}

TEST_F(AccessNumberObjectTest, TheDescriptionListsTheStoredFields) {
    auto n = number("+1 \"555\"", "us", std::nullopt);
    n->autoSelect = false;
    // Quotes inside the value come out escaped, and _countryName is nil although "us" could be
    // named, because only stored fields are listed.
    EXPECT_EQ(n->description(),
              "***** QuorvoSDK.AccessNumberObject *****\n{\n"
              "    phoneNumber: Optional(\"+1 \\\"555\\\"\")\n"
              "    countryCode: Optional(\"us\")\n"
              "    location: nil\n"
              "    autoSelect: Optional(false)\n"
              "    requiresEdit: nil\n"
              "    _countryName: nil\n"
              "}");
}
