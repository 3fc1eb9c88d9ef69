/*
 * Collects disposables under a mutex and ends them together, when asked, on destruction or before
 * another bag's contents replace them.
 */
#include "platform/rx/DisposeBag.hpp"

namespace platform::rx {

DisposeBag::~DisposeBag() { disposeAll(); }

DisposeBag::DisposeBag(DisposeBag&& other) noexcept {
    std::lock_guard lock(other.mutex_);
    disposables_ = std::move(other.disposables_);
    other.disposables_.clear();
}

DisposeBag& DisposeBag::operator=(DisposeBag&& other) noexcept {
    if (this != &other) {
        disposeAll();
        // The two mutexes are locked one after the other, never together, so bags assigned to each
        // other cannot deadlock.
        std::vector<Disposable> taken;
        {
            std::lock_guard lock(other.mutex_);
            taken.swap(other.disposables_);
        }
        std::lock_guard lock(mutex_);
        disposables_ = std::move(taken);
    }
    return *this;
}

void DisposeBag::insert(Disposable disposable) {
    std::lock_guard lock(mutex_);
    disposables_.push_back(std::move(disposable));
}

std::size_t DisposeBag::count() const {
    std::lock_guard lock(mutex_);
    return disposables_.size();
}

void DisposeBag::disposeAll() {
    std::vector<Disposable> taken;
    {
        std::lock_guard lock(mutex_);
        // Emptying the list first lets dispose() run unlocked, so a disposal may call back into
        // this bag.
        taken.swap(disposables_);
    }
    for (const auto& d : taken) {
        d.dispose();
    }
}

}  // namespace platform::rx
