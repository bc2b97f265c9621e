#pragma once

#include "fix/ScreenGeometry.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

namespace scrivlet {

// A text object of another application on the accessibility bus (platform layer).
class AccessibleElement;

// One captured selection, with what writing a new text back in the same place needs.
struct TextCapture
{
    enum class Source { Accessibility, Clipboard, OwnApp };

    // The app that was in front when the selection was read: its process, and the X window that had
    // the focus (what gets activated again before writing back).
    struct Application
    {
        qint64 processID = 0;
        quint64 windowID = 0;

        bool operator==(const Application&) const = default;
    };

    // A range of a text in the units its owner counts in (UTF-16 for Qt, code points for GTK).
    struct Range
    {
        qsizetype location = 0;
        qsizetype length = 0;

        bool operator==(const Range&) const = default;
    };

    // The selection, the copied text, or the whole field.
    QString text;
    Source source = Source::Accessibility;
    // Nothing was selected and the whole content of the field was taken.
    bool wholeField = false;
    // This program itself for `OwnApp`; none when no app was in front.
    std::optional<Application> app;
    // "this app" when it has no name or no app was in front; "Scrivlet" for `OwnApp`.
    QString appName;
    // The app's desktop-entry id.
    std::optional<QString> bundleID;
    // The text object the text was read from or belongs to; none for `OwnApp` and for copies where
    // no object was found.
    std::shared_ptr<AccessibleElement> element;
    // Near where panels and toasts go (the y-up space of ScreenGeometry.h).
    std::optional<ScreenRect> anchorRect;
    // `OwnApp` only: the text widget that held the text, and the text's range in it.
    QPointer<QWidget> textView;
    std::optional<Range> ownRange;
    // Selections read through the accessibility bus only: the object's selected range and whole
    // value at capture time. The only fields that change after the capture.
    std::optional<Range> axRange;
    std::optional<QString> axValue;
};

} // namespace scrivlet
