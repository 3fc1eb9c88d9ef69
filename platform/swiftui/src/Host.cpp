/*
 * Keeps a rendered view tree in step with the objects it observes. A render runs the root closure
 * with a fresh Context and hands the result to onRendered; objects kept between renders live in
 * the host's slots, and those a render does not touch are dropped at its end. Publishers seen
 * during a render get a subscription. Their signal runs the gathered actions, then queues a render
 * on the main queue, so several signals before it runs cost one render.
 */
#include <cstdio>
#include <cstdlib>

#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/core/Fatal.hpp"
#include "platform/swiftui/AnyView.hpp"
#include "platform/uikit/View.hpp"

namespace platform::swiftui {

void ObservableObjectPublisher::send() {
    // Strong copies are taken first, so an action may subscribe or drop a token while the last
    // loop runs. Rewriting the list with the live ones removes expired entries.
    std::vector<std::shared_ptr<std::function<void()>>> live;
    for (auto& weak : subscribers_)
        if (auto strong = weak.lock()) live.push_back(std::move(strong));
    subscribers_.assign(live.begin(), live.end());
    for (auto& action : live) (*action)();
}

// The publisher keeps only a weak reference, so the caller must hold the token: releasing it ends
// the subscription.
ObservableObjectPublisher::Token ObservableObjectPublisher::subscribe(std::function<void()> action) {
    auto token = std::make_shared<std::function<void()>>(std::move(action));
    subscribers_.push_back(token);
    return token;
}

namespace detail {
void invalidateHost(const std::weak_ptr<Host>& host) {
    if (auto strong = host.lock()) strong->invalidate();
}
}  // namespace detail

std::shared_ptr<ui::View> AnyView::render(Context& ctx) const { return render_ ? render_(ctx) : nullptr; }

Context::Context(std::shared_ptr<Host> host, std::string path, ui::ViewController* controller)
    : host_(std::move(host)), path_(std::move(path)), controller_(controller),
      environment_(std::make_shared<std::map<std::type_index, std::shared_ptr<void>>>()) {}

Context Context::child(std::string_view component) const {
    Context copy = *this;
    copy.path_ += "/";
    copy.path_ += component;
    return copy;
}

Context Context::disabled(bool disabled) const {
    Context copy = *this;
    // A disabled ancestor wins: once enabled_ is false, a nested disabled(false) gives false &&
    // true, still false.
    copy.enabled_ = enabled_ && !disabled;
    return copy;
}

Context Context::withController(ui::ViewController* controller) const {
    Context copy = *this;
    copy.controller_ = controller;
    return copy;
}

Context Context::withNavigation(NavigationScope* navigation) const {
    Context copy = *this;
    copy.navigation_ = navigation;
    return copy;
}

void Context::withAnimation(const std::function<void()>& body) { body(); }

std::shared_ptr<void> Context::findSlot(const std::string& key) const {
    auto it = host_->slots_.find(key);
    if (it == host_->slots_.end()) return nullptr;
    // Looking a slot up also marks it as used, which saves it from the sweep at the end of
    // render().
    it->second.generation = host_->generation_;
    return it->second.object;
}

void Context::storeSlot(const std::string& key, std::shared_ptr<void> object) const {
    host_->slots_[key] = Host::Slot{std::move(object), host_->generation_};
}

void Context::missingEnvironmentObject(const char* type) {
    platform::fatalError(std::string("No ObservableObject of type ") + type +
                         " found. A View.environmentObject(_:) for it may be missing as an ancestor of this view.");
}

void Context::onReceive(ObservableObjectPublisher& publisher, std::function<void()> action) {
    Host& host = *host_;
    host.receivers_.push_back({&publisher, std::move(action)});
    if (!host.subscriptions_.contains(&publisher)) {
        // The host stores the subscription, so capturing the host strongly would make a cycle that
        // keeps both alive.
        std::weak_ptr<Host> weak = host_;
        host.subscriptions_[&publisher] = publisher.subscribe([weak, p = &publisher] {
            if (auto strong = weak.lock()) strong->received(p);
        });
    }
}

Host::Host(Root root, ui::ViewController* controller) : root_(std::move(root)), controller_(controller) {}

void Host::render() {
    if (rendering_) {
        invalidate();
        return;
    }
    rendering_ = true;
    // Cleared before the root runs, so a change made during this render can queue another, and a
    // block queued earlier finds nothing to do.
    scheduled_ = false;
    ++generation_;
    ++renderCount_;
    receivers_.clear();
    Context ctx(shared_from_this(), "", controller_);
    auto view = root_(ctx);
    // A slot last used in generation 4 is dropped at the end of generation 5 unless it was found
    // or stored again.
    std::erase_if(slots_, [this](const auto& entry) { return entry.second.generation != generation_; });
    std::erase_if(subscriptions_, [this](const auto& entry) {
        for (const auto& receiver : receivers_)
            if (receiver.publisher == entry.first) return false;
        return true;
    });
    rendering_ = false;
    if (onRendered) onRendered(view);
}

void Host::invalidate() {
    if (scheduled_) return;
    scheduled_ = true;
    std::weak_ptr<Host> weak = weak_from_this();
    DispatchQueue::main().async([weak] {
        if (auto strong = weak.lock(); strong && strong->scheduled_) strong->render();
    });
}

void Host::received(ObservableObjectPublisher* publisher) {
    // Copied first because an action may start a render, which clears receivers_.
    std::vector<std::function<void()>> actions;
    for (const auto& receiver : receivers_)
        if (receiver.publisher == publisher && receiver.action) actions.push_back(receiver.action);
    for (auto& action : actions) action();
    invalidate();
}

}  // namespace platform::swiftui
