#include "Brasko/ReadWriteGate.hpp"

#include "platform/concurrency/Runtime.hpp"

namespace brasko {
namespace {
thread_local const ReadWriteGate* innermostGate = nullptr;
}  // namespace

bool ReadWriteGate::isCurrent() const noexcept { return innermostGate == this; }

ReadWriteGate::Admission::Admission(ReadWriteGate& gate, bool writer)
    : gate_(gate), writer_(writer), previous_(innermostGate) {
    gate_.enter(writer_);
    innermostGate = &gate_;
}

ReadWriteGate::Admission::~Admission() {
    innermostGate = previous_;
    gate_.leave(writer_);
}

void ReadWriteGate::enter(bool writer) {
    std::unique_lock lock(mutex_);
    if (writer) {
        // Wait for every earlier writer and every earlier reader to leave.
        const std::uint64_t ticket = writersArrived_++;
        const std::uint64_t readersBefore = readersArrived_;
        if (writersLeft_ == ticket && readersLeft_ == readersBefore) return;
        platform::Runtime::blockUntil(
            lock, changed_, [&] { return writersLeft_ == ticket && readersLeft_ == readersBefore; },
            "Synchronized write on " + label_);
    } else {
        // Wait for every writer that arrived earlier to leave.
        ++readersArrived_;
        const std::uint64_t writersBefore = writersArrived_;
        if (writersLeft_ == writersBefore) return;
        platform::Runtime::blockUntil(
            lock, changed_, [&] { return writersLeft_ == writersBefore; }, "Synchronized read on " + label_);
    }
}

void ReadWriteGate::leave(bool writer) {
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        if (writer) {
            ++writersLeft_;
            wake = true;
        } else {
            ++readersLeft_;
            wake = writersArrived_ != writersLeft_;  // only a waiting writer cares
        }
    }
    if (wake) changed_.notify_all();
}

}  // namespace brasko
