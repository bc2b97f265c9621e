#pragma once

#include "platform/AccessibleElement.h"
#include "platform/RunningApplication.h"

#include <QObject>

#include <functional>

namespace scrivlet {

// The accessibility service: whether it is on, and where the keyboard focus is.
//
// The focused element is known from the focus events the applications send, followed from the
// moment this object exists, so make it at start-up. Elements of this program's own windows are
// never handed out (asking our own process over the bus from the main thread would wait on
// itself): read those from the widgets directly.
class Accessibility : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Whether the accessibility bus can be reached at all. Without it (an X display with no D-Bus
    // session of this user's, or another user's bus) nothing is ever on it: it is never enabled,
    // and no element is ever found.
    virtual bool isAvailable() { return true; }
    // Whether the desktop's accessibility bus is switched on (applications started while it was
    // off do not appear on it until they are restarted), as last heard: never waits for the bus.
    virtual bool isEnabled() = 0;
    // Asks the bus anew without waiting: `answer` runs later on the main thread, unless `context`
    // is gone by then (false when there is no switch on the bus; as last heard when the bus does
    // not answer in time).
    virtual void askEnabled(QObject* context, std::function<void(bool)> answer) = 0;
    // Switches the accessibility bus on without waiting; `done` runs later on the main thread with
    // whether it is on then, unless `context` is gone by then.
    virtual void enable(QObject* context, std::function<void(bool)> done) = 0;
    // The same, for a caller that follows isEnabled() or enabledChanged instead.
    void enable()
    {
        enable(this, [](bool) {});
    }

    // The element that has the keyboard focus, of any application; none when unknown.
    virtual AccessibleElementPointer focusedElement() = 0;
    // The accessibility element of a running application (found by its process); none when the
    // application is not on the bus.
    virtual AccessibleElementPointer applicationElement(const RunningApplication& application) = 0;

    // The element `application` last announced as taking the focus, with nothing else in it
    // announced since: whether it still has the focus or the focus has left it (its window was
    // deactivated); none when the application announced no focus. A key grab deactivates the
    // window for as long as the shortcut's key is down, and the focus comes back to this element.
    //
    // The announcements and the element's own answers are not in step: GTK 3 stops saying a field
    // is focused before its loss is announced, and announces the focus coming back a moment before
    // the field says it is focused again. A caller that needs the element to say so waits for
    // focusChanged().
    virtual AccessibleElementPointer announcedFocus(const RunningApplication& application) = 0;

    // The text input `application` announced as taking the focus most recently among the last few
    // elements it announced, while it still says it has the focus; none otherwise. An application
    // may announce another element after its text input, one that takes no keys, while the input
    // keeps the keyboard: Kate announces the current row of its list of documents after its
    // editor, and both then say they are focused.
    virtual AccessibleElementPointer focusedTextInput(const RunningApplication& application) = 0;

    // Whether the applications are still being asked where their focus is (just after start-up,
    // or after the bus came on): a focus that settled before anyone listened sends no event.
    // focusChanged() follows the answers.
    virtual bool isLearningFocus() { return false; }

signals:
    void enabledChanged(bool enabled);
    // After an application announced a change of its focus.
    void focusChanged();
};

} // namespace scrivlet
