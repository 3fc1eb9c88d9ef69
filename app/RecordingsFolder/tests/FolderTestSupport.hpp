#pragma once
// What the folder screen's tests share: the recordings list's fixture (the
// store over a signed-in test root, the app's texts, image assets), a list
// service whose deletions and renames the test answers, and the screen of
// one list pushed in a navigation controller in a window.
#include <string>
#include <vector>

#include "ListTestSupport.hpp"
#include "QuorvoRecordingsFolder/RecordingsFolderViewController.hpp"
#include "QuorvoUI/AlertManager.hpp"
#include "platform/uikit/NavigationController.hpp"
#include "platform/uikit/Window.hpp"

namespace quorvo::recordings::test {

/// A list service that keeps each deletion's and rename's callbacks.
class ListEditsService final : public FolderServiceProtocol {
public:
    struct Pending {
        std::string listID;
        std::string name;
        DoneCallback success;
        CancelledCallback cancelled;
        FailureCallback failure;
    };
    std::vector<Pending> deletions;
    std::vector<Pending> renames;

    void fetchLists(ListsCallback, CancelledCallback, FailureCallback) override {}
    void createList(const std::string&, ListsCallback, CancelledCallback, FailureCallback) override {}
    void editList(const std::string& listID, const std::string& name, DoneCallback success,
                  CancelledCallback cancelled, FailureCallback failure) override {
        renames.push_back({listID, name, std::move(success), std::move(cancelled), std::move(failure)});
    }
    void deleteList(const std::string& listID, DoneCallback success, CancelledCallback cancelled,
                    FailureCallback failure) override {
        deletions.push_back({listID, "", std::move(success), std::move(cancelled), std::move(failure)});
    }
    void addRecordingToList(const sdk::Call&, const std::string&, DoneCallback, CancelledCallback,
                            FailureCallback) override {}
    void addRecordingToLists(const sdk::Call&, const std::vector<std::string>&, DoneCallback, CancelledCallback,
                             FailureCallback) override {}
    void removeRecordingFromList(const sdk::Call&, const std::string&, DoneCallback, CancelledCallback,
                                 FailureCallback) override {}
};

class FolderTest : public ListTest {
protected:
    static constexpr const char* listPath = "/v3/recording/category/list-1";

    void SetUp() override {
        ListTest::SetUp();
        platform::ui::Image::registerNamed("addLightIcon", platform::ui::Image("addLightIcon", {24, 24}));
    }
    void TearDown() override {
        signOut();
        advanceSeconds(1);
    }
    /// The store (no calls in the library) and the screen of list "list-1"
    /// named `name`, whose first page is `calls`, pushed and settled.
    RecordingsFolderViewController& open(const std::vector<Json>& calls, std::optional<std::string> next = {},
                                         std::string name = "Work") {
        servePage(listPath, calls, std::move(next));
        makeStore({});
        screen = std::make_shared<RecordingsFolderViewController>();
        screen->viewModel = std::make_shared<RecordingsFolderViewModel>(Category{"list-1", std::move(name)}, lists);
        navigation = std::make_shared<platform::ui::NavigationController>(std::make_shared<platform::ui::ViewController>());
        window = show(navigation);
        navigation->pushViewController(screen, false);
        ui.settle();
        return *screen;
    }
    std::vector<std::string> rowIDs() const { return idsOf(screen->filteredRecordings); }
    std::string banner() const { return quorvo::ui::AlertManager::shared().currentBannerText(); }
    void post(std::string_view name, platform::Notification::UserInfo info = {}) {
        platform::NotificationCenter::defaultCenter()->post(std::string(name), nullptr, std::move(info));
    }

    std::shared_ptr<ListEditsService> lists = std::make_shared<ListEditsService>();
    std::shared_ptr<RecordingsFolderViewController> screen;
    std::shared_ptr<platform::ui::NavigationController> navigation;
    std::shared_ptr<platform::ui::Window> window;
};

}  // namespace quorvo::recordings::test
