// The lists reply decoded by its cases, and the readers of the list
// notifications.
#include <gtest/gtest.h>

#include "QuorvoRecordings/CategoriesResponse.hpp"
#include "QuorvoRecordings/ListNotifications.hpp"
#include "platform/foundation/JSONEncoder.hpp"

using namespace quorvo::recordings;

TEST(ListsModel, RepliesDecodeWholeOrNotAtAll) {
    auto empty = CategoriesResponse::fromJSON(R"({"categories":[]})");
    EXPECT_TRUE(empty.categories.empty());

    // Extra members are ignored; equal names are still two lists.
    auto two = CategoriesResponse::fromJSON(
        R"({"categories":[{"id":"a","name":"Work","count":3},{"id":"b","name":"Work","created":"2026-01-01"}],"x":1})");
    // A fatal check, because the lines after it index into the vector; a shorter result would
    // otherwise be read out of bounds.
    ASSERT_EQ(two.categories.size(), 2u);
    EXPECT_EQ(two.categories[0].id, "a");
    EXPECT_EQ(two.categories[1].id, "b");
    EXPECT_EQ(two.categories[1].name, "Work");

    // Each text departs from the expected shape in one way, and the decoder must throw instead of
    // returning what it could read. In the first, list "a" is complete, yet the missing name of
    // "b" has to reject the whole reply. The streamed text tells which case failed.
    for (const char* bad : {
             R"({"categories":[{"id":"a","name":"Work"},{"id":"b"}]})",  // one list without a name
             R"({"categories":[{"id":5,"name":"Work"}]})",               // id not a text
             R"({"categories":[{"id":"a","name":null}]})",
             R"({"categories":{"id":"a","name":"Work"}})",
             R"({"lists":[]})",
             R"([])",
             "not json",
             "",
         }) {
        EXPECT_ANY_THROW(CategoriesResponse::fromJSON(bad)) << bad;
    }
}

TEST(ListsModel, EncodingWritesIdThenNameAndDecodesBack) {
    CategoriesResponse reply{{{"list-1", "Trips"}, {"list-2", ""}}};
    const auto text = std::string(platform::JSONEncoder{}.encode(reply).view());
    // The text is compared exactly, so the member order and the absence of spaces count as well.
    // The second list's empty name is a value, not a missing one: it is written as "" and the
    // decoder accepts it again.
    EXPECT_EQ(text, R"({"categories":[{"id":"list-1","name":"Trips"},{"id":"list-2","name":""}]})");
    auto back = CategoriesResponse::fromJSON(text);
    ASSERT_EQ(back.categories.size(), 2u);
    EXPECT_EQ(back.categories[0].name, "Trips");
    EXPECT_EQ(back.categories[1].id, "list-2");
}

TEST(ListsModel, NotificationReadersIgnoreWhatIsMissingOrOfAnotherType) {
    platform::Notification named{std::string(categoryCreatedNotification), nullptr, {{"name", std::string("Trips")}}};
    EXPECT_EQ(listName(named), "Trips");
    platform::Notification unnamed{std::string(categoryCreatedNotification), nullptr, {}};
    EXPECT_FALSE(listName(unnamed));
    platform::Notification wrongType{std::string(categoryEditedNotification), nullptr, {{"name", 5}}};
    EXPECT_FALSE(listName(wrongType));

    auto call = quorvo::sdk::Call::empty();
    call.id = "c1";
    platform::Notification changed{std::string(callCategoriesChangedNotification), nullptr, {{"updatedCall", call}}};
    ASSERT_TRUE(updatedCall(changed));
    EXPECT_EQ(updatedCall(changed)->id, "c1");
    EXPECT_FALSE(memoCall(changed));
    // Both keys are present here, but "updatedCall" holds a text where a call is expected. Each
    // reader must judge its own key alone: memoCall finds its recording, while updatedCall gives
    // nothing instead of failing on the cast.
    platform::Notification memo{std::string(singleCategoryAddedNotification), nullptr,
                                {{"memoCall", quorvo::sdk::Recording{}}, {"updatedCall", std::string("c1")}}};
    EXPECT_TRUE(memoCall(memo));
    EXPECT_FALSE(updatedCall(memo));
}
