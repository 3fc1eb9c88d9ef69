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
        void push(Call call) {
            if (size % blockSize == 0) blocks.emplace_back().reserve(blockSize);
            blocks.back().push_back(std::move(call));
            ++size;
        }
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
        reference operator*() const { return storage_->at(index_); }
        pointer operator->() const { return &storage_->at(index_); }
        reference operator[](difference_type n) const { return storage_->at(std::size_t(difference_type(index_) + n)); }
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
        const_iterator(const Storage* storage, std::size_t index) : storage_(storage), index_(index) {}
        const Storage* storage_ = nullptr;
        std::size_t index_ = 0;
    };
    using iterator = const_iterator;
    using value_type = Call;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using reference = const Call&;
    using const_reference = const Call&;

    CallList() = default;
    explicit CallList(std::vector<Call> calls) { append(std::move(calls)); }

    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    const Call& operator[](std::size_t index) const { return storage_->at(index); }
    const Call& front() const { return (*this)[0]; }
    const Call& back() const { return (*this)[size_ - 1]; }
    const_iterator begin() const noexcept { return {storage_.get(), 0}; }
    const_iterator end() const noexcept { return {storage_.get(), size_}; }

    /// These calls followed by `more`. Shares this list's calls when it ends
    /// where its storage ends (the newest list over it); copies them otherwise.
    [[nodiscard]] CallList appending(std::vector<Call> more) const {
        CallList longer = *this;
        longer.append(std::move(more));
        return longer;
    }
    /// How many leading calls this list and `other` hold in common storage:
    /// the same calls, known without comparing them (0 when the storages differ).
    std::size_t sharedPrefix(const CallList& other) const noexcept {
        return storage_ && storage_ == other.storage_ ? std::min(size_, other.size_) : 0;
    }
    /// The calls, copied.
    std::vector<Call> vector() const { return {begin(), end()}; }

    /// Equal calls in the same order (lists over one storage compare by size).
    friend bool operator==(const CallList& a, const CallList& b) {
        if (a.size_ != b.size_) return false;
        if (a.sharedPrefix(b) == a.size_) return true;
        return std::equal(a.begin(), a.end(), b.begin());
    }

private:
    void append(std::vector<Call> more) {
        if (more.empty()) return;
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

    std::shared_ptr<Storage> storage_;
    std::size_t size_ = 0;
};

}  // namespace quorvo::sdk
