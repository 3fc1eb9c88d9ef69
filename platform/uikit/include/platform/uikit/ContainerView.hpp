#pragma once
// A plain view whose layout pass runs a hook of its owner (the views of
// containers and presentations use it).
#include <functional>
#include <string>

#include "platform/uikit/View.hpp"

namespace platform::ui {

class ContainerView : public View {
public:
    explicit ContainerView(std::string name) : name_(std::move(name)) {}
    std::function<void()> onLayout;
    void layoutSubviews() override {
        View::layoutSubviews();
        if (onLayout) onLayout();
    }
    std::string dumpClassName() const override { return name_; }

private:
    std::string name_;
};

}  // namespace platform::ui
