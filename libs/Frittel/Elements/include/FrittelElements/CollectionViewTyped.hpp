#pragma once
// Registering and dequeuing cells, headers and footers of a collection view
// by type, under their reuse identifiers (ReusableCell.hpp). A dequeued view
// of another type (a type registered under another type's identifier)
// stops the process with "Dequeued wrong cell type. Expected <T>, found
// <the view's description>" (header and footer alike).
#include <memory>
#include <string>
#include <string_view>

#include "FrittelElements/ReusableCell.hpp"
#include "platform/core/Fatal.hpp"
#include "platform/uikit/CollectionView.hpp"
#include "platform/uikit/IndexPath.hpp"

namespace frittel {

namespace detail {
/// The stop message of a dequeue that found the wrong type.
std::string wrongDequeueMessage(std::string_view prefix, const std::string& expected,
                                const platform::ui::View& found);
template <class T>
std::string typeName() {
    return platform::ui::unqualifiedClassName(typeid(T));
}
}  // namespace detail

template <class T>
void registerCell(platform::ui::CollectionView& view) {
    view.registerCell([](const std::string&) -> std::shared_ptr<platform::ui::CollectionViewCell> {
        return std::make_shared<T>();
    }, reuseIdentifier<T>());
}

template <class T>
void registerHeader(platform::ui::CollectionView& view) {
    view.registerSupplementary([](const std::string&) -> std::shared_ptr<platform::ui::CollectionReusableView> {
        return std::make_shared<T>();
    }, platform::ui::CollectionViewFlowLayout::sectionHeader, reuseIdentifier<T>());
}

template <class T>
void registerFooter(platform::ui::CollectionView& view) {
    view.registerSupplementary([](const std::string&) -> std::shared_ptr<platform::ui::CollectionReusableView> {
        return std::make_shared<T>();
    }, platform::ui::CollectionViewFlowLayout::sectionFooter, reuseIdentifier<T>());
}

template <class T>
std::shared_ptr<T> dequeueCell(platform::ui::CollectionView& view, platform::ui::IndexPath indexPath) {
    auto cell = view.dequeueReusableCell(reuseIdentifier<T>(), indexPath);
    auto typed = std::dynamic_pointer_cast<T>(cell);
    if (!typed)
        platform::fatalError(detail::wrongDequeueMessage("Dequeued wrong cell type. Expected ", detail::typeName<T>(), *cell));
    return typed;
}

template <class T>
std::shared_ptr<T> dequeueHeader(platform::ui::CollectionView& view, platform::ui::IndexPath indexPath) {
    auto header = view.dequeueReusableSupplementaryView(platform::ui::CollectionViewFlowLayout::sectionHeader,
                                                        reuseIdentifier<T>(), indexPath);
    auto typed = std::dynamic_pointer_cast<T>(header);
    if (!typed)
        platform::fatalError(
            detail::wrongDequeueMessage("Dequeued wrong header type. Expected ", detail::typeName<T>(), *header));
    return typed;
}

template <class T>
std::shared_ptr<T> dequeueFooter(platform::ui::CollectionView& view, platform::ui::IndexPath indexPath) {
    auto footer = view.dequeueReusableSupplementaryView(platform::ui::CollectionViewFlowLayout::sectionFooter,
                                                        reuseIdentifier<T>(), indexPath);
    auto typed = std::dynamic_pointer_cast<T>(footer);
    if (!typed)
        platform::fatalError(
            detail::wrongDequeueMessage("Dequeued wrong footer type. Expected ", detail::typeName<T>(), *footer));
    return typed;
}

}  // namespace frittel
