// The host's script lines: a script's launch settings read as the host reads
// them before a launch, then the rest run against a small screen (a text
// field, a button, a label) in a test world with its virtual clock. Lines
// whose command writes files are left out.
#include <sstream>
#include <string>

#include "FuzzSupport.hpp"
#include "host/CommandInterpreter.hpp"
#include "host/HostOptions.hpp"
#include "platform/testing/World.hpp"
#include "platform/uikit/Button.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/TextField.hpp"
#include "platform/uikit/UIDriver.hpp"
#include "platform/uikit/ViewController.hpp"
#include "platform/uikit/Window.hpp"

namespace ui = platform::ui;

namespace {

// Looks past leading spaces and tabs, then matches by prefix, so "  screenshot a.png" is dropped
// and so is any longer word that begins the same way. A blank line counts as harmless and stays in
// the script.
bool writesFiles(std::string_view line) {
    auto start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos) return false;
    line.remove_prefix(start);
    return line.starts_with("screenshot");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string script;
    std::istringstream lines(std::string(fuzz::text(data, size)));
    for (std::string line; std::getline(lines, line);) {
        if (!writesFiles(line)) script += line + "\n";
    }

    // Declared ahead of the driver and the views, so it is destroyed after them.
    platform::test::World world;
    ui::test::Driver driver;
    auto screen = std::make_shared<ui::ViewController>();
    auto field = std::make_shared<ui::TextField>(ui::Rect{16, 100, 300, 44});
    field->setAccessibilityIdentifier("nameField");
    auto label = std::make_shared<ui::Label>(ui::Rect{16, 160, 300, 44});
    label->setAccessibilityIdentifier("greeting");
    auto button = std::make_shared<ui::Button>(ui::Rect{16, 220, 120, 44});
    button->setAccessibilityIdentifier("greetButton");
    button->setTitle("Greet");
    // The handler holds its own shared pointers to both views and reads the field at tap time:
    // with "Ann" typed, a tap sets "Hello, Ann".
    button->addTarget([label, field](ui::Control&) { label->setText("Hello, " + field->text()); },
                      ui::ControlEvent::touchUpInside);
    screen->view()->addSubview(field);
    screen->view()->addSubview(label);
    screen->view()->addSubview(button);
    auto window = std::make_shared<ui::Window>();
    window->setRootViewController(screen);
    window->makeKeyAndVisible();

    std::ostringstream out;
    std::ostringstream err;
    quorvo::host::CommandInterpreter commands(driver, out, err);
    std::istringstream in(script);
    quorvo::host::HostOptions options;
    // Takes its lines from the same stream the run continues on, so that stream must not be
    // rewound or reopened in between.
    const auto head = quorvo::host::readScriptHead(in, options);
    if (!head.error.empty()) {
        window->setHidden(true);
        return 0;
    }
    fuzz::refusable([&] {
        // The command already taken from the stream is handed over separately, with the line count
        // less one: after 3 lines read, 2 is passed.
        const int status = commands.runScript(in, "fuzz.txt", head.linesRead - 1, head.firstCommand);
        if (status < 0 || status > quorvo::host::CommandInterpreter::exitInvalid) __builtin_trap();
    });
    // Reached after a typed refusal too, because refusable swallows it; the early return above
    // hides the window for itself.
    window->setHidden(true);
    return 0;
}
