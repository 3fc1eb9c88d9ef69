/*
 * Implements a tree of layers and the animations attached to them. A layer with an owner_ view
 * passes its geometry, opacity, visibility and background to that view, while a standalone layer
 * keeps its own values. add() files an animation under a key, logs it and schedules its end;
 * finishAnimation() and removeAnimation() end it, and a token tells whether a scheduled end still
 * concerns the animation now stored under that key.
 */
#include "platform/uikit/Layer.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "AnimationContext.hpp"
#include "MainThread.hpp"
#include "platform/uikit/AnimationLog.hpp"
#include "platform/uikit/View.hpp"

namespace platform::ui {

Layer::Layer() = default;

Layer::~Layer() {
    // superlayer_ is a plain pointer and a sublayer may be held elsewhere and outlive this layer,
    // so it is cleared to avoid dangling.
    for (auto& s : sublayers_) s->superlayer_ = nullptr;
}

Rect Layer::frame() const {
    if (owner_) return owner_->frame();
    const Size s = bounds_.size;
    // The frame is computed, not stored: position (50, 50), anchor (0.5, 0.5) and size 20 x 10
    // give origin (40, 45). The transform plays no part in it.
    return {position_.x - anchorPoint_.x * s.width, position_.y - anchorPoint_.y * s.height, s.width, s.height};
}

void Layer::setFrame(Rect frame) {
    if (owner_) return owner_->setFrame(frame);
    frame = frame.standardized();
    bounds_.size = frame.size;
    // The inverse of frame(): the position is placed so that the anchor point falls at the same
    // fraction of the new rectangle.
    position_ = {frame.minX() + anchorPoint_.x * frame.width(), frame.minY() + anchorPoint_.y * frame.height()};
    detail::noteAnimatableChange(*this, "frame");
}

Rect Layer::bounds() const { return owner_ ? owner_->bounds() : bounds_; }

void Layer::setBounds(Rect bounds) {
    if (owner_) return owner_->setBounds(bounds);
    bounds_ = bounds;
    detail::noteAnimatableChange(*this, "bounds");
}

Point Layer::position() const { return owner_ ? owner_->center() : position_; }

void Layer::setPosition(Point position) {
    if (owner_) return owner_->setCenter(position);
    position_ = position;
    detail::noteAnimatableChange(*this, "position");
}

AffineTransform Layer::affineTransform() const { return owner_ ? owner_->transform() : transform_; }

void Layer::setAffineTransform(AffineTransform t) {
    if (owner_) return owner_->setTransform(t);
    transform_ = t;
    detail::noteAnimatableChange(*this, "transform");
}

float Layer::opacity() const { return owner_ ? float(owner_->alpha()) : opacity_; }

void Layer::setOpacity(float opacity) {
    if (owner_) return owner_->setAlpha(opacity);
    opacity_ = opacity;
    detail::noteAnimatableChange(*this, "opacity");
}

bool Layer::isHidden() const { return owner_ ? owner_->isHidden() : hidden_; }

void Layer::setHidden(bool hidden) {
    if (owner_) return owner_->setHidden(hidden);
    hidden_ = hidden;
}

std::optional<Color> Layer::backgroundColor() const { return owner_ ? owner_->backgroundColor() : background_; }

void Layer::setBackgroundColor(std::optional<Color> color) {
    if (owner_) return owner_->setBackgroundColor(color);
    background_ = color;
    detail::noteAnimatableChange(*this, "backgroundColor");
}

void Layer::setCornerRadius(double r) {
    if (r == cornerRadius_) return;
    cornerRadius_ = r;
    detail::noteAnimatableChange(*this, "cornerRadius");
}

void Layer::addSublayer(std::shared_ptr<Layer> layer) {
    if (!layer) return;
    // If the layer is already a child here, this index is one too high once it has been detached;
    // the clamp in insertSublayer() brings it back to the end.
    insertSublayer(std::move(layer), sublayers_.size());
}

void Layer::insertSublayer(std::shared_ptr<Layer> layer, std::size_t index) {
    if (!layer || layer.get() == this) return;
    auto keep = layer;
    layer->removeFromSuperlayer();
    layer->superlayer_ = this;
    // The index applies to the list after the layer was detached, and is clamped to its size.
    // Moving the first of three layers to index 2 therefore puts it last.
    sublayers_.insert(sublayers_.begin() + std::ptrdiff_t(std::min(index, sublayers_.size())), std::move(layer));
}

void Layer::insertSublayer(std::shared_ptr<Layer> layer, const Layer* below) {
    // When `below` is not a sublayer, the search yields the end position and the layer is
    // appended.
    auto it = std::find_if(sublayers_.begin(), sublayers_.end(), [&](auto& l) { return l.get() == below; });
    insertSublayer(std::move(layer), std::size_t(it - sublayers_.begin()));
}

void Layer::removeFromSuperlayer() {
    if (!superlayer_) return;
    auto& list = superlayer_->sublayers_;
    auto it = std::find_if(list.begin(), list.end(), [&](auto& l) { return l.get() == this; });
    // Cleared before the erase, since the list may hold the last reference to this layer.
    superlayer_ = nullptr;
    if (it != list.end()) list.erase(it);  // may end this layer: nothing after
}

void Layer::add(const Animation& animation, const std::string& requestedKey) {
    detail::checkMainThread("Layer.add");
    static std::uint64_t counter = 0;
    // One counter feeds both generated keys and tokens, so a first unnamed animation gets key
    // "animation-1" and token 2. Tokens start at 1, which leaves 0 free to mark a finished
    // animation.
    std::string key = requestedKey.empty() ? fmt::format("animation-{}", ++counter) : requestedKey;
    // Reusing a key ends the earlier animation first, and its didStop is told false if it was
    // still running.
    if (animations_.count(key)) removeAnimation(key);

    Running running{animation.copy(), ++counter};
    AnimationRecord record;
    record.kind = "layer";
    record.duration = animation.duration > 0 ? animation.duration : 0.25;
    record.delay = animation.beginTime;
    record.startTime = detail::now();
    if (auto* p = dynamic_cast<const PropertyAnimation*>(&animation)) record.keyPath = p->keyPath;
    else record.keyPath = animation.kind();
    record.changes.push_back({owner_ ? owner_->layoutItemDescription() : (name.empty() ? typeName() : name),
                              record.keyPath});
    const std::uint64_t logId = AnimationLog::append(record);

    animations_[key] = running;
    animationOrder_.push_back(key);
    if (auto started = running.animation->didStart) detail::postToMain(std::move(started));
    const double total = animation.beginTime + animation.totalDuration();
    // An animation with an infinite total gets no scheduled end and stays until it is removed or
    // replaced.
    if (std::isfinite(total)) {
        // The scheduled closure holds the layer weakly, so a pending animation does not keep the
        // layer alive.
        std::weak_ptr<Layer> weak = weak_from_this();
        const std::uint64_t token = running.token;
        detail::scheduleUIActivity(total, [weak, key, token, logId] {
            if (auto self = weak.lock()) {
                auto it = self->animations_.find(key);
                // If the key was removed or reused in the meantime, the token differs and the late
                // timer must neither log completion nor end the newer animation.
                if (it != self->animations_.end() && it->second.token == token) {
                    AnimationLog::markFinished(logId, true);
                    self->finishAnimation(key, token);
                }
            }
        });
    }
}

void Layer::finishAnimation(const std::string& key, std::uint64_t token) {
    auto it = animations_.find(key);
    if (it == animations_.end() || it->second.token != token) return;
    // The shared copy keeps the animation alive past the erase, so didStop can still be called.
    // Calling it last lets the callback see the updated tables and add a new animation under the
    // same key.
    auto anim = it->second.animation;
    if (anim->isRemovedOnCompletion) {
        animations_.erase(it);
        animationOrder_.erase(std::remove(animationOrder_.begin(), animationOrder_.end(), key),
                              animationOrder_.end());
    } else {
        it->second.token = 0;  // finished, kept
    }
    if (anim->didStop) anim->didStop(true);
}

std::shared_ptr<const Animation> Layer::animation(const std::string& key) const {
    auto it = animations_.find(key);
    return it == animations_.end() ? nullptr : it->second.animation;
}

std::vector<std::string> Layer::animationKeys() const { return animationOrder_; }

void Layer::removeAnimation(const std::string& key) {
    auto it = animations_.find(key);
    if (it == animations_.end()) return;
    auto anim = it->second.animation;
    // A kept animation whose token is 0 has already reported its end, so removing it must not
    // report again.
    const bool running = it->second.token != 0;
    animations_.erase(it);
    animationOrder_.erase(std::remove(animationOrder_.begin(), animationOrder_.end(), key), animationOrder_.end());
    if (running && anim->didStop) {
        auto stop = anim->didStop;
        detail::postToMain([stop] { stop(false); });
    }
}

void Layer::removeAllAnimations() {
    // Works on a copy because removeAnimation() erases from animationOrder_ during the loop.
    for (const std::string& key : std::vector<std::string>(animationOrder_)) removeAnimation(key);
    if (owner_) detail::cancelViewAnimations(*owner_);
}

}  // namespace platform::ui
