#pragma once
// Where the recordings service writes the cursor of every decoded page: the
// next page of the overall list (`nextCursorID`) and of the list of
// recordings being paged (`nextCursorIDByCategory`). The empty text means
// that there is no further page. The recordings store of the application
// implements it; `InMemoryRecordingsCursorStore` is the plain default.
#include <string>

namespace quorvo::sdk {

class RecordingsCursorStore {
public:
    virtual ~RecordingsCursorStore() = default;

    virtual std::string nextCursorID() const = 0;
    virtual void setNextCursorID(std::string cursor) = 0;
    virtual std::string nextCursorIDByCategory() const = 0;
    virtual void setNextCursorIDByCategory(std::string cursor) = 0;
};

/// Two texts, both empty at creation.
class InMemoryRecordingsCursorStore final : public RecordingsCursorStore {
public:
    std::string nextCursorID() const override { return nextCursorID_; }
    void setNextCursorID(std::string cursor) override { nextCursorID_ = std::move(cursor); }
    std::string nextCursorIDByCategory() const override { return nextCursorIDByCategory_; }
    void setNextCursorIDByCategory(std::string cursor) override { nextCursorIDByCategory_ = std::move(cursor); }

private:
    std::string nextCursorID_;
    std::string nextCursorIDByCategory_;
};

}  // namespace quorvo::sdk
