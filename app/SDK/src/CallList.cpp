/*
 * Keeps calls in blocks that copies of a list can share, so that growing a list usually need not
 * copy the calls it already holds. A list reads only the first size_ calls of the storage, and may
 * push to it only while that is the storage's full size.
 */
#include "QuorvoSDK/CallList.hpp"

#include <algorithm>
#include <utility>

namespace quorvo::sdk {

void CallList::Storage::push(Call call) {
    // True at size 0 and at each full block. Reserving the whole block first keeps push_back from
    // moving calls that other lists are reading.
    if (size % blockSize == 0) blocks.emplace_back().reserve(blockSize);
    blocks.back().push_back(std::move(call));
    ++size;
}

CallList::CallList(std::vector<Call> calls) { append(std::move(calls)); }

CallList CallList::appending(std::vector<Call> more) const {
    // The calls in apart_ go in front of the new ones, which keeps their order once they join the
    // storage.
    if (!apart_.empty()) more.insert(more.begin(), apart_.begin(), apart_.end());
    return regrown(std::move(more), {});
}

CallList CallList::regrown(std::vector<Call> more, std::vector<Call> apart) const {
    CallList longer = *this;
    longer.apart_.clear();
    longer.append(std::move(more));
    longer.apart_ = std::move(apart);
    return longer;
}

std::vector<Call> CallList::vector() const { return {begin(), end()}; }

bool operator==(const CallList& a, const CallList& b) {
    if (a.size() != b.size()) return false;
    // Both lists hold the same calls up to this point, so comparison starts after it.
    const std::size_t shared = a.sharedPrefix(b);
    return std::equal(a.begin() + std::ptrdiff_t(shared), a.end(), b.begin() + std::ptrdiff_t(shared));
}

void CallList::append(std::vector<Call> more) {
    if (more.empty()) return;
    // Take two copies of size 10 sharing one storage: the first appends 2 and makes it 12, then
    // the second finds 12 instead of 10 and copies its own 10.
    if (!storage_ || storage_->size != size_) {
        // Another list grew this storage past us (or there is none): ours starts anew.
        auto fresh = std::make_shared<Storage>();
        fresh->blocks.reserve((size_ + more.size()) / Storage::blockSize + 1);
        for (std::size_t i = 0; i < size_; ++i) fresh->push(storage_->at(i));
        storage_ = std::move(fresh);
    }
    for (auto& call : more) storage_->push(std::move(call));
    size_ = storage_->size;
}

}  // namespace quorvo::sdk
