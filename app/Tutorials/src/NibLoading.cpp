/*
 * Loads the first view of a named interface file and fits it into a host view. The files are
 * registered ahead of every load.
 */
#include "NibLoading.hpp"

#include "QuorvoTutorials/TutorialInterfaceFiles.hpp"
#include "platform/uikit/Nib.hpp"

namespace quorvo::tutorials {

using namespace platform::ui;

std::shared_ptr<View> loadFirstView(std::string_view nibName, Responder* owner) {
    registerTutorialInterfaceFiles();
    auto views = Nib::load(nibName, owner);
    // An empty list and a null first entry are treated alike, so callers can use the result
    // without a null check.
    if (views.empty() || !views.front()) return std::make_shared<View>();
    return views.front();
}

std::shared_ptr<View> embedNibContent(View& host, std::string_view nibName, bool clips) {
    auto content = loadFirstView(nibName, &host);
    content->setFrame(host.bounds());
    content->setClipsToBounds(clips);
    content->autoresizingMask = AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight;
    host.addSubview(content);
    return content;
}

}  // namespace quorvo::tutorials
