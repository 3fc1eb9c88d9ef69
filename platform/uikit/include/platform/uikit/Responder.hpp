#pragma once
// The base of views and view controllers: the responder chain, the first
// responder, and touch handling that passes touches up the chain.
//
// UI objects are always made with std::make_shared. Back references
// (superview, parent controller, presenting controller, the view of a
// gesture recogniser) are plain pointers that the referenced object clears
// when it ends, so they behave as weak references and also work inside
// constructors.
#include <map>
#include <memory>
#include <string>
#include <typeinfo>

#include "platform/uikit/Touch.hpp"

namespace platform::ui {

class Responder : public std::enable_shared_from_this<Responder> {
public:
    Responder();
    virtual ~Responder();
    Responder(const Responder&) = delete;
    Responder& operator=(const Responder&) = delete;

    /// The next object up the chain: a view's controller or superview, a
    /// controller's view's superview or its parent or presenter.
    virtual Responder* nextResponder() const { return nullptr; }

    virtual bool canBecomeFirstResponder() const { return false; }
    virtual bool canResignFirstResponder() const { return true; }
    virtual bool becomeFirstResponder();
    virtual bool resignFirstResponder();
    bool isFirstResponder() const;
    /// The current first responder, or null.
    static Responder* currentFirstResponder();

    virtual void touchesBegan(const Touches& touches, const Event& event);
    virtual void touchesMoved(const Touches& touches, const Event& event);
    virtual void touchesEnded(const Touches& touches, const Event& event);
    virtual void touchesCancelled(const Touches& touches, const Event& event);
    /// A remote-control event (null: none), passed up the chain by default.
    virtual void remoteControlReceived(const Event* event);

    /// The run-time class name without namespaces ("LoginViewController").
    std::string className() const;

    /// `shared_from_this` cast to a derived or sibling base (a controller
    /// that is also a table data source); null when it is not one.
    template <class T>
    std::shared_ptr<T> sharedAs() {
        return std::dynamic_pointer_cast<T>(shared_from_this());
    }
    template <class T>
    std::weak_ptr<T> weakAs() {
        return sharedAs<T>();
    }

    /// Associated objects (`objc_setAssociatedObject`, retained): values kept
    /// with this object under a key until replaced, removed (null) or the
    /// object ends.
    void setAssociatedObject(const std::string& key, std::shared_ptr<void> value);
    std::shared_ptr<void> associatedObject(const std::string& key) const;

private:
    std::map<std::string, std::shared_ptr<void>> associated_;
};

/// The demangled name of a type without namespaces, cached per type.
std::string unqualifiedClassName(const std::type_info& type);

}  // namespace platform::ui
