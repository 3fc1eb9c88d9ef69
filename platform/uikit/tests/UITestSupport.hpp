#pragma once
// Shared pieces of the UI kit's own tests: the screen-test base (world,
// driver, show) and a controller that records its life cycle.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/ViewController.hpp"
#include "platform/uikit/Window.hpp"
#include "platform/uikit/testing/Printers.hpp"
#include "platform/uikit/testing/ScreenTest.hpp"

namespace uitest {

using namespace platform::ui;
using namespace std::chrono_literals;
using platform::ui::test::byId;
using platform::ui::test::byText;

/// Records "Name.viewWillAppear" and the like, in order, into a shared log.
class Recorder : public ViewController {
public:
    Recorder(std::string name, std::shared_ptr<std::vector<std::string>> log)
        : name_(std::move(name)), log_(std::move(log)) {}
    void viewDidLoad() override { note("viewDidLoad"); }
    void viewWillAppear(bool) override { note("viewWillAppear"); }
    void viewDidAppear(bool) override { note("viewDidAppear"); }
    void viewWillDisappear(bool) override { note("viewWillDisappear"); }
    void viewDidDisappear(bool) override { note("viewDidDisappear"); }
    const std::string& name() const { return name_; }

private:
    void note(const char* what) { log_->push_back(name_ + "." + what); }
    std::string name_;
    std::shared_ptr<std::vector<std::string>> log_;
};

class UITest : public test::ScreenTest {
protected:
    std::shared_ptr<std::vector<std::string>> log = std::make_shared<std::vector<std::string>>();

    std::shared_ptr<Recorder> recorder(const std::string& name) { return std::make_shared<Recorder>(name, log); }

    std::vector<std::string> takeLog() {
        auto out = *log;
        log->clear();
        return out;
    }
};

}  // namespace uitest
