/*
 * Shows one meeting's title, id, password and phone number in a table, lets the details be filled
 * in when one is missing, and saves or deletes the meeting. The rows arrive from the view model's
 * `items` into `rows_`, which the table methods read. Edits go the other way: a detail cell writes
 * into `updatedEvent` and enables Save, and `doneTapped` sends that working copy. Saving and
 * deleting both go through `runThenLeave`, which pops the screen whether the request succeeds or
 * fails. `viewModel` must be set before the view loads.
 */
#include "QuorvoCalendar/CalendarEventViewController.hpp"

#include <algorithm>

#include "Placement.hpp"
#include "QuorvoCalendar/EventDetailTableViewCell.hpp"
#include "QuorvoCalendar/EventTitleTableViewCell.hpp"
#include "QuorvoLocalization/Localization.hpp"
#include "QuorvoSDK/ApiError.hpp"
#include "QuorvoUI/AlertManager.hpp"
#include "QuorvoUI/ClassName.hpp"
#include "QuorvoUI/ColorHelpers.hpp"
#include "platform/core/Fatal.hpp"
#include "platform/rx/Completable.hpp"
#include "platform/rx/MainScheduler.hpp"
#include "platform/uikit/Keyboard.hpp"
#include "platform/uikit/LayoutConstraint.hpp"
#include "platform/uikit/NavigationBar.hpp"
#include "platform/uikit/NavigationController.hpp"
#include "platform/uikit/NavigationItem.hpp"
#include "platform/uikit/Screen.hpp"

namespace quorvo::calendar {

using namespace platform::ui;
namespace rx = platform::rx;
using CellType = CalendarEventViewModel::CellType;

void CalendarEventViewController::loadView() {
    // The rows fill the screen above the delete button, which sits at the
    // bottom of the safe area.
    auto root = std::make_shared<View>(Screen::bounds());
    auto table = detail::place<TableView>(*root, tableIdentifier);
    auto remove = detail::place<Button>(*root, deleteIdentifier);
    auto& safe = root->safeAreaLayoutGuide();
    // The table has no bottom constraint of its own; the button's top fixes it. With 16 above the
    // button, 52 for its height and 16 below, the table ends 84 points above the bottom of the
    // safe area.
    LayoutConstraint::activate({
        table->topAnchor().constraint(safe.topAnchor()),
        table->leadingAnchor().constraint(root->leadingAnchor()),
        table->trailingAnchor().constraint(root->trailingAnchor()),
        remove->topAnchor().constraint(table->bottomAnchor(), 16),
        remove->leadingAnchor().constraint(root->leadingAnchor(), 24),
        remove->trailingAnchor().constraint(root->trailingAnchor(), -24),
        remove->heightAnchor().constraint(52),
        remove->bottomAnchor().constraint(safe.bottomAnchor(), -16),
    });
    tableView = table;
    deleteButton = remove;
    // `tableView` and `deleteButton` are weak, so the views live only as long as the hierarchy
    // under `root` holds them.
    setView(root);
}

void CalendarEventViewController::viewWillAppear(bool animated) {
    // `viewDidLoad` may have run before this screen was on the stack, when there was no screen
    // below to give a title to, so the title is set again here.
    BaseViewController::viewWillAppear(animated);
    showDateOnBackButton();
}

void CalendarEventViewController::showDateOnBackButton() {
    // The back button is the item of the screen below this one (the
    // calendar); the view may load before this screen joins the stack.
    const auto title = viewModel ? viewModel->backButtonTitle() : std::nullopt;
    auto* navigation = navigationController();
    if (!title || !navigation) return;
    const auto stack = navigation->viewControllers();
    // In a stack of calendar and event screen this finds index 1, and the item changed belongs to
    // index 0. A screen that is not on the stack, or is its root, has nothing below it and is left
    // alone.
    const auto self = std::find_if(stack.begin(), stack.end(), [this](const auto& c) { return c.get() == this; });
    if (self == stack.end() || self == stack.begin()) return;
    auto& below = (*std::prev(self))->navigationItem();
    // Both `viewDidLoad` and `viewWillAppear` come through here, so an item that already has the
    // right title is kept instead of being replaced.
    if (auto current = below.backBarButtonItem(); current && current->title() == title) return;
    below.setBackBarButtonItem(BarButtonItem::withTitle(*title, BarButtonItemStyle::plain, nullptr));
}

void CalendarEventViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    if (!viewModel) platform::fatalError("CalendarEventViewController: the view model is not set");
    navigationItem().setTitle(ui::localized("label.event_details"));
    // Editing is offered only when the id, password or phone number is blank. A complete meeting
    // gets no Save button, and its detail cells ignore touches.
    if (viewModel->isMissingData()) enableEditing();
    showDateOnBackButton();
    if (auto button = deleteButton.lock()) {
        button->setBackgroundColor(ui::colorFromHex("2A2A2D"));
        button->layer().setCornerRadius(5);
        button->setTintColor(ui::colorFromHex("E70404"));
        button->titleLabel().setFont(Font::systemFont(18, FontWeight::medium));
        button->setTitle(ui::localized("label.delete_event"));
        std::weak_ptr<CalendarEventViewController> weak = weakAs<CalendarEventViewController>();
        button->addTarget(
            [weak](Control&) {
                if (auto self = weak.lock()) self->deleteTapped();
            },
            ControlEvent::touchUpInside);
    }
    auto center = platform::NotificationCenter::defaultCenter();
    std::weak_ptr<CalendarEventViewController> weak = weakAs<CalendarEventViewController>();
    // The observer blocks capture the screen weakly, so a notification that arrives after the
    // screen is gone does nothing.
    center->addObserver(shared_from_this(), Keyboard::willShowNotification, nullptr,
                        [weak](const platform::Notification& n) {
                            if (auto self = weak.lock()) self->keyboardWillShow(n);
                        });
    center->addObserver(shared_from_this(), Keyboard::willHideNotification, nullptr,
                        [weak](const platform::Notification& n) {
                            if (auto self = weak.lock()) self->keyboardWillHide(n);
                        });
    auto table = tableView.lock();
    if (!table) return;
    table->showsVerticalScrollIndicator = false;
    table->keyboardDismissMode = KeyboardDismissMode::onDrag;
    table->setContentInset(EdgeInsets{20, 0, 0, 0});
    table->setEstimatedRowHeight(44);
    // Row heights come from the cells' own constraints; 44 is only the estimate used until a cell
    // has been laid out. A cell therefore needs an unbroken chain of constraints from the top to
    // the bottom of its content view.
    table->setRowHeight(automaticDimension);
    // The reuse identifiers are the class names, and `cellForRow` must dequeue with the same ones.
    table->registerCellNib(std::string(EventTitleTableViewCell::nibName), ui::className<EventTitleTableViewCell>());
    table->registerCellNib(std::string(EventDetailTableViewCell::nibName), ui::className<EventDetailTableViewCell>());
    table->setDataSource(std::dynamic_pointer_cast<TableViewDataSource>(shared_from_this()));
    table->setDelegate(std::dynamic_pointer_cast<TableViewDelegate>(shared_from_this()));
    // Subscribe before calling `reloadItems`, which emits a single list and then completes the
    // stream. `rows_` is replaced before the reload because the reload reads its row count and
    // contents from there.
    viewModel->items
        .subscribe([weak](const std::vector<CalendarEventViewModel::EventViewModel>& rows) {
            auto self = weak.lock();
            if (!self) return;
            self->rows_ = rows;
            if (auto table = self->tableView.lock()) table->reloadData();
        })
        .disposed(disposeBag);
    viewModel->reloadItems();
}

void CalendarEventViewController::enableEditing() {
    std::weak_ptr<CalendarEventViewController> weak = weakAs<CalendarEventViewController>();
    rightBarButton = BarButtonItem::withSystemItem(BarButtonSystemItem::save, [weak] {
        if (auto self = weak.lock()) self->doneTapped();
    });
    rightBarButton->setAccessibilityIdentifier(saveIdentifier);
    rightBarButton->setTintColor(Color::systemBlue());
    // Save stays disabled until a cell reports a change; the `onChangedEventValue` closure set in
    // `cellForRow` enables it.
    rightBarButton->setEnabled(false);
    navigationItem().setRightBarButtonItem(rightBarButton);
    // `cellForRow` reads this flag when it sets up a detail cell, so it has to be set before the
    // reload below for the cells to accept touches.
    isEditingEnabled = true;
    auto table = tableView.lock();
    if (!table) return;
    table->reloadData();
    // The password row takes the focus only when it is already there.
    if (table->numberOfSections() > 0 && table->numberOfRows(0) > 2) {
        if (auto cell = std::dynamic_pointer_cast<EventDetailTableViewCell>(table->cellForRow(IndexPath::forRow(2, 0)))) {
            if (auto field = cell->textField.lock()) field->becomeFirstResponder();
        }
    }
}

long CalendarEventViewController::numberOfRows(TableView&, long) { return static_cast<long>(rows_.size()); }

std::shared_ptr<TableViewCell> CalendarEventViewController::cellForRow(TableView& table, IndexPath indexPath) {
    // An index outside `rows_` gets an empty cell instead of reading past the end of the vector.
    if (indexPath.row < 0 || indexPath.row >= static_cast<long>(rows_.size())) return std::make_shared<TableViewCell>();
    const auto& row = rows_[static_cast<std::size_t>(indexPath.row)];
    if (row.type == CellType::eventTitle) {
        auto cell = table.dequeueReusableCell<EventTitleTableViewCell>(ui::className<EventTitleTableViewCell>(), indexPath);
        if (!cell) return std::make_shared<TableViewCell>();
        cell->configure(row.event);
        return cell;
    }
    auto cell = table.dequeueReusableCell<EventDetailTableViewCell>(ui::className<EventDetailTableViewCell>(), indexPath);
    if (!cell) return std::make_shared<TableViewCell>();
    cell->setUserInteractionEnabled(isEditingEnabled);
    cell->configure(row.type, row.event);
    std::weak_ptr<CalendarEventViewController> weak = weakAs<CalendarEventViewController>();
    // The type is copied because `row` refers into `rows_`, which a later list replaces while the
    // closure lives on in the cell.
    const auto type = row.type;
    // Set again each time a cell is handed out, so a reused cell writes to the field of the row it
    // now shows. For example, a cell that moves from the id row to the password row stops writing
    // `meetingId` and writes `password`.
    cell->onChangedEventValue = [weak, type](const std::string& value) {
        auto self = weak.lock();
        if (!self) return;
        if (auto& working = self->viewModel->updatedEvent) {
            switch (type) {
                case CellType::id: working->meetingId = value; break;
                case CellType::password: working->password = value; break;
                case CellType::phoneNumber: working->phoneNumber = value; break;
                case CellType::eventTitle: break;
            }
        }
        // Any reported change enables Save, including one that empties the field or restores the
        // old value; nothing is compared with the original meeting.
        if (self->rightBarButton) self->rightBarButton->setEnabled(true);
    };
    return cell;
}

void CalendarEventViewController::keyboardWillShow(const platform::Notification& notification) {
    const auto* begin = notification.userInfoValue<Rect>(Keyboard::frameBeginKey);
    auto table = tableView.lock();
    if (!begin || !table) return;
    const Rect frame = view()->convert(*begin, nullptr);
    auto insets = table->contentInset();
    // Only the bottom inset changes, so the last rows can scroll clear of the keyboard with 30
    // points to spare. A keyboard 300 points high gives a bottom inset of 330.
    insets.bottom = frame.size.height + 30;
    table->setContentInset(insets);
}

void CalendarEventViewController::keyboardWillHide(const platform::Notification&) {
    if (auto table = tableView.lock()) table->setContentInset(EdgeInsets{0, 0, 0, 0});
}

void CalendarEventViewController::runThenLeave(
    std::function<rx::Disposable(CalendarEventViewModel::Completion)> work) {
    // Turns the callback style of the view model into a Completable: a null error completes it,
    // any other error fails it. `work` runs on subscription, and the Disposable it returns becomes
    // the sequence's own.
    auto sequence = rx::Completable::create([work](const rx::CompletableObserver& observer) {
        return work([observer](std::exception_ptr error) {
            if (error) {
                observer.error(error);
            } else {
                observer.completed();
            }
        });
    });
    std::weak_ptr<CalendarEventViewController> weak = weakAs<CalendarEventViewController>();
    auto leave = [weak] {
        auto self = weak.lock();
        if (!self) return;
        if (auto* navigation = self->navigationController()) navigation->popViewController(true);
    };
    // Both the error and the completion handler call `leave`, since the view model has already
    // shown its banner for a failed request. The delay is converted from seconds to whole
    // milliseconds, so 0.5 would become 500. The pop touches the interface and so is scheduled on
    // the main thread.
    sequence.asObservable()
        .delay(std::chrono::milliseconds(static_cast<long>(leaveDelay * 1000)), rx::MainScheduler::instance())
        .subscribe([](const rx::Unit&) {}, [leave](std::exception_ptr) { leave(); }, leave)
        .disposed(disposeBag);
}

void CalendarEventViewController::doneTapped() {
    // Closes the keyboard before the request starts and the screen is popped.
    view()->endEditing(true);
    auto model = viewModel;
    if (!model->updatedEvent) {
        // Without a working copy there is nothing to send, so the work reports a failure at once
        // and takes the same way out as a failed request. No banner appears here, because the view
        // model is not involved.
        runThenLeave([](CalendarEventViewModel::Completion done) {
            done(std::make_exception_ptr(sdk::ApiError::failure(std::string(missingWorkingCopyMessage))));
            return rx::Disposable();
        });
        return;
    }
    // The closure holds the model itself, not the screen, so `updatedEvent` is still valid when
    // the work runs. The check above makes the dereference valid.
    runThenLeave([model](CalendarEventViewModel::Completion done) {
        return model->saveEvent(*model->updatedEvent, std::move(done));
    });
}

void CalendarEventViewController::deleteTapped() {
    std::weak_ptr<CalendarEventViewController> weak = weakAs<CalendarEventViewController>();
    // Nothing is sent until the user confirms; the request starts only in the confirmation's
    // closure, which does nothing if the screen has gone by then.
    ui::AlertManager::shared().showConfirmation(
        std::nullopt, ui::localized("label.delete_event_message"), ui::localized("label.delete"),
        std::string(deleteAlertIdentifier), nullptr, [weak] {
            auto self = weak.lock();
            if (!self) return;
            auto model = self->viewModel;
            self->runThenLeave(
                [model](CalendarEventViewModel::Completion done) { return model->deleteEvent(std::move(done)); });
        });
}

}  // namespace quorvo::calendar
