/*
 * Carries terminal events down a chain of operators and ends the subscription above once one has
 * passed. A sink and the handles it gives out share one Lifetime, whose stop() decides whether a
 * terminal event may pass and whose mutex guards the upstream disposable. Completion, failure and
 * disposal all finish in releaseUpstream().
 */
#include "platform/rx/Observer.hpp"

#include "platform/rx/ErrorDescription.hpp"
#include "platform/rx/detail/Sink.hpp"

namespace platform::rx::detail {

OnError forwardError(TerminalPtr to) {
    return [to = std::move(to)](std::exception_ptr e) {
        if (to) {
            to->onError(std::move(e));
        }
    };
}

OnCompleted forwardCompletion(TerminalPtr to) {
    return [to = std::move(to)] {
        if (to) {
            to->onCompleted();
        }
    };
}

OnError unhandledErrorReporter() {
    return [](std::exception_ptr e) { reportUnhandledError(e); };
}

OnError bindingErrorReporter() {
    return [](std::exception_ptr e) { reportBindingError(e); };
}

Lifetime::~Lifetime() { upstream_.dispose(); }

// A source may finish while it is still being subscribed to, before its disposable arrives here;
// released_ then makes the late disposable end at once instead of being stored.
void Lifetime::setUpstream(Disposable upstream) {
    {
        std::lock_guard lock(mutex_);
        if (!released_) {
            upstream_ = std::move(upstream);
            return;
        }
    }
    upstream.dispose();
}

void Lifetime::releaseUpstream() {
    Disposable upstream;
    {
        std::lock_guard lock(mutex_);
        released_ = true;
        // Taken out under the lock but disposed outside it, so a disposal that reaches this object
        // again does not meet a held mutex; a second call finds an empty disposable.
        std::swap(upstream, upstream_);
    }
    upstream.dispose();
}

void Lifetime::dispose() {
    stopped_.store(true);
    releaseUpstream();
}

SinkBase::SinkBase(TerminalPtr downstream) : downstream_(std::move(downstream)) {}

SinkBase::~SinkBase() = default;

Disposable SinkBase::handle() const {
    // The handle holds what ends the subscription, not the sink.
    return Disposable([life = life_] { life->dispose(); });
}

void SinkBase::onError(std::exception_ptr error) {
    if (!life_->stop()) {
        return;
    }
    if (downstream_) {
        downstream_->onError(std::move(error));
    }
    life_->releaseUpstream();
}

void SinkBase::onCompleted() {
    if (!life_->stop()) {
        return;
    }
    if (downstream_) {
        downstream_->onCompleted();
    }
    life_->releaseUpstream();
}

void SinkBase::dispose() { life_->dispose(); }

OnError SinkBase::errorHandler() {
    // The strong reference keeps the sink alive for as long as its source holds the handler.
    return [self = shared_from_this()](std::exception_ptr e) { self->onError(std::move(e)); };
}

OnCompleted SinkBase::completionHandler() {
    return [self = shared_from_this()] { self->onCompleted(); };
}

}  // namespace platform::rx::detail
