#pragma once
// An immutable list of calls whose copies share one storage, and which grows
// at its end without copying what it holds: `appending` gives a longer list
// that shares every call of this one. The recordings store keeps the sorted
// library as one, and the screens that show it hold copies of it, so a next
// page costs the calls it brings, however many are loaded.
//
//   sdk::CallList shown = store->calls();            // no copy
//   auto longer = shown.appending(std::move(page));   // `shown` still holds what it held
//   longer.sharedPrefix(shown) == shown.size();        // known without comparing a call
//
// A list never changes once made: the storage only grows past the end of the
// lists over it, and a list that does not end where its storage ends is
// appended to by copying its calls into a new storage (once). Calls are kept
// in blocks that never move, so references into a list hold while it lives.
//
// A list may end with a few calls kept apart from the storage (`regrown`):
// calls that a longer list will place elsewhere (the store's voice memos
// older than every loaded page, which the next pages go before). The next
// list then still shares the stored calls, and only those few are placed
// again.
//
// Main thread only (or one thread at a time): appending writes the storage
// that other copies read. To hand calls to another thread, copy them into a
// vector (`vector()`).
#include <algorithm>
#include <cstddef>
#include <iterator>
#include <memory>
#include <vector>

#include "QuorvoSDK/Call.hpp"

namespace quorvo::sdk {

class CallList {
    /// Blocks of `blockSize` calls; a block is reserved whole and never grows
    /// past it, so its calls never move.
    struct Storage {
        static constexpr std::size_t blockSize = 256;
        std::vector<std::vector<Call>> blocks;
        std::size_t size = 0;

        const Call& at(std::size_t index) const { return blocks[index / blockSize][index % blockSize]; }
        void push(Call call);
    };

public:
    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = Call;
        using difference_type = std::ptrdiff_t;
        using pointer = const Call*;
        using reference = const Call&;

        const_iterator() = default;
        reference operator*() const { return list_->at(index_); }
        pointer operator->() const { return &list_->at(index_); }
        reference operator[](difference_type n) const { return list_->at(std::size_t(difference_type(index_) + n)); }
        const_iterator& operator++() { return ++index_, *this; }
        const_iterator operator++(int) { auto old = *this; ++index_; return old; }
        const_iterator& operator--() { return --index_, *this; }
        const_iterator operator--(int) { auto old = *this; --index_; return old; }
        const_iterator& operator+=(difference_type n) { index_ = std::size_t(difference_type(index_) + n); return *this; }
        const_iterator& operator-=(difference_type n) { return *this += -n; }
        friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
        friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
        friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b) {
            return difference_type(a.index_) - difference_type(b.index_);
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.index_ == b.index_; }
        friend auto operator<=>(const const_iterator& a, const const_iterator& b) { return a.index_ <=> b.index_; }

    private:
        friend class CallList;
        const_iterator(const CallList* list, std::size_t index) : list_(list), index_(index) {}
        const CallList* list_ = nullptr;
        std::size_t index_ = 0;
    };
    using iterator = const_iterator;
    using value_type = Call;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using reference = const Call&;
    using const_reference = const Call&;

    CallList() = default;
    explicit CallList(std::vector<Call> calls);

    std::size_t size() const noexcept { return size_ + apart_.size(); }
    bool empty() const noexcept { return size() == 0; }
    const Call& operator[](std::size_t index) const { return at(index); }
    const Call& front() const { return at(0); }
    const Call& back() const { return at(size() - 1); }
    const_iterator begin() const noexcept { return {this, 0}; }
    const_iterator end() const noexcept { return {this, size()}; }
    /// How many of the calls lead in the shared storage (the others are kept apart).
    std::size_t storedCount() const noexcept { return size_; }

    /// These calls followed by `more`. Shares this list's calls when it ends
    /// where its storage ends (the newest list over it); copies them otherwise.
    [[nodiscard]] CallList appending(std::vector<Call> more) const;
    /// This list's stored calls, then `more` stored after them (shared as
    /// `appending` does), then `apart` kept out of the storage. This list's
    /// own calls kept apart are not in it: pass them again where they now go.
    [[nodiscard]] CallList regrown(std::vector<Call> more, std::vector<Call> apart) const;
    /// How many leading calls this list and `other` hold in common storage:
    /// the same calls, known without comparing them (0 when the storages differ).
    std::size_t sharedPrefix(const CallList& other) const noexcept {
        return storage_ && storage_ == other.storage_ ? std::min(size_, other.size_) : 0;
    }
    /// The calls, copied.
    std::vector<Call> vector() const;

    /// Equal calls in the same order (lists over one storage compare by size).
    friend bool operator==(const CallList& a, const CallList& b);

private:
    const Call& at(std::size_t index) const { return index < size_ ? storage_->at(index) : apart_[index - size_]; }
    void append(std::vector<Call> more);

    std::shared_ptr<Storage> storage_;
    /// The calls of this list in the storage.
    std::size_t size_ = 0;
    /// The calls after them, kept apart (few).
    std::vector<Call> apart_;
};

}  // namespace quorvo::sdk
