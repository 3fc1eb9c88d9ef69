/*
 * Archives objects and plain values to JSON text and reads them back. An object supplies
 * archiveClassName() and encode(); the unarchiver finds the builder registered under the stored
 * $class name and calls it with a coder over the fields. Registration therefore has to happen
 * before any unarchiving, which a static object here takes care of. Reading never reports an
 * error: input that cannot be used gives a null pointer or nullopt.
 */
#include <gtest/gtest.h>

#include "platform/foundation/NSKeyedArchiver.hpp"
#include "platform/foundation/NSKeyedUnarchiver.hpp"

using namespace platform;

namespace {

// A record with required, optional and nested fields. encode() and init() have to agree on the key
// strings, since nothing else links a field to its stored value.
class SessionRecord final : public NSCoding {
public:
    static constexpr std::string_view className = "SessionRecord";

    std::string token;
    std::int64_t userId = 0;
    bool verified = false;
    std::optional<Date> expires;
    std::shared_ptr<const SessionRecord> previous;

    std::string archiveClassName() const override { return std::string(className); }
    void encode(NSCoder& coder) const override {
        coder.encode(token, "token");
        coder.encode(userId, "userId");
        coder.encode(verified, "verified");
        // An absent optional writes no key at all, and init() then leaves the field empty.
        if (expires) coder.encode(*expires, "expires");
        // The field points to a const record; the cast only changes the pointer type that is
        // handed to the coder, and encode() itself is const.
        if (previous) coder.encode(std::const_pointer_cast<SessionRecord>(previous), "previous");
    }
    static std::shared_ptr<SessionRecord> init(const NSCoder& coder) {
        auto token = coder.decodeString("token");
        if (!token) return nullptr;  // a failable initialiser
        auto s = std::make_shared<SessionRecord>();
        s->token = *token;
        s->userId = coder.decodeInteger("userId");
        s->verified = coder.decodeBool("verified");
        s->expires = coder.decodeDate("expires");
        // Decoding the nested record runs this same init() again, so a chain of previous records
        // is rebuilt one level per call.
        s->previous = coder.decodeObject<SessionRecord>("previous");
        return s;
    }
};

class OtherRecord final : public NSCoding {
public:
    static constexpr std::string_view className = "OtherRecord";
    std::string archiveClassName() const override { return std::string(className); }
    void encode(NSCoder&) const override {}
    static std::shared_ptr<OtherRecord> init(const NSCoder&) { return std::make_shared<OtherRecord>(); }
};

// The constructor runs during static initialisation, before the tests start. SessionRecord has to
// be readable both by its own name, which encoding writes, and by the legacy name given here.
struct Registration {
    Registration() {
        NSKeyedUnarchiver::registerClass<SessionRecord>("LegacySessionRecord");
        NSKeyedUnarchiver::registerClass<OtherRecord>();
    }
} registration;

TEST(KeyedArchive, ObjectsRoundTripWithTheirKinds) {
    auto old = std::make_shared<SessionRecord>();
    old->token = "old";
    auto session = std::make_shared<SessionRecord>();
    session->token = "abc";
    session->userId = 42;
    session->verified = true;
    session->expires = Date::withTimeIntervalSinceReferenceDate(100.5);
    session->previous = old;

    Data archive = NSKeyedArchiver::archivedData(session);
    // Looks at the raw text, because a round trip alone would not reveal which class name was
    // stored.
    EXPECT_NE(archive.view().find(R"("$class":"SessionRecord")"), std::string_view::npos);
    auto back = NSKeyedUnarchiver::unarchivedObject<SessionRecord>(archive);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->token, "abc");
    EXPECT_EQ(back->userId, 42);
    EXPECT_TRUE(back->verified);
    EXPECT_EQ(back->expires, Date::withTimeIntervalSinceReferenceDate(100.5));
    ASSERT_NE(back->previous, nullptr);
    EXPECT_EQ(back->previous->token, "old");
    // The archive is sound, but asking for a type other than the stored one gives null instead of
    // a wrongly typed object.
    EXPECT_EQ(NSKeyedUnarchiver::unarchivedObject<OtherRecord>(archive), nullptr);  // another class
}

TEST(KeyedArchive, PlainValuesKeepBooleansApartFromNumbers) {
    ArchiveValue::Dictionary d{{"flag", true}, {"one", 1}, {"half", 0.5}, {"bytes", Data{1, 2}},
                               {"none", ArchiveValue()}, {"list", ArchiveValue::Array{"a", 2}}};
    auto back = NSKeyedUnarchiver::unarchiveObject(NSKeyedArchiver::archivedData(d));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, ArchiveValue(d));
    // Checks the held type directly, so that true cannot come back as the number 1.
    EXPECT_TRUE(back->get_if<ArchiveValue::Dictionary>()->at("flag").is<bool>());
}

TEST(KeyedArchive, LegacyClassNamesReadAsTheRegisteredClass) {
    // The class name lies beside the fields in one JSON object. The verified key is left out, and
    // the record is still built, since only token is required.
    auto legacy = Data::fromString(R"({"$class":"LegacySessionRecord","token":"t","userId":7})");
    auto session = NSKeyedUnarchiver::unarchivedObject<SessionRecord>(legacy);
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(session->userId, 7);
}

TEST(KeyedArchive, AnythingElseReadsAsNothing) {
    // The inputs fail at different stages: not JSON, no $class or one that is not a string, an
    // unregistered class, init() returning null for want of a token, and a missing final brace. A
    // previous record of an unknown class makes the whole result null; it is not just dropped from
    // an otherwise good record.
    for (const char* bad : {"", "not json", "bplist00\x01\x02", R"({"token":"no class"})",
                            R"({"$class":"Unregistered","a":1})", R"({"$class":"SessionRecord"})",
                            R"({"$class":"SessionRecord","token":"t","previous":{"$class":"Nope"}})",
                            R"({"$class":"NSData","bytes":"***"})", R"({"$class":"NSDate","time":"x"})",
                            R"({"$class":7})", R"({"$class":"SessionRecord","token":"t")"}) {
        EXPECT_EQ(NSKeyedUnarchiver::unarchivedObject<SessionRecord>(Data::fromString(bad)), nullptr) << bad;
    }
    // The 10000 brackets are balanced, so this is correct JSON syntax and is refused for its
    // depth. The reader must give up without exhausting the stack.
    std::string deep(10000, '[');
    EXPECT_EQ(NSKeyedUnarchiver::unarchiveObject(Data::fromString(deep + std::string(10000, ']'))), std::nullopt);
}

TEST(KeyedArchive, AThrowingBuilderReadsAsNothing) {
    // setClass() takes a bare builder function in place of a class. An exception thrown by it must
    // end in nullopt and not reach the caller.
    NSKeyedUnarchiver::setClass([](const NSCoder&) -> std::shared_ptr<const NSCoding> { throw std::runtime_error("x"); },
                                "Throwing");
    EXPECT_EQ(NSKeyedUnarchiver::unarchiveObject(Data::fromString(R"({"$class":"Throwing"})")), std::nullopt);
}

}  // namespace
