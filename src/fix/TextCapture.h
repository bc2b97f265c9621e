#pragma once

#include "fix/ScreenGeometry.h"
#include "platform/AccessibleElement.h"
#include "platform/RunningApplication.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

namespace scrivlet {

// One captured selection, with what writing a new text back in the same place needs.
struct TextCapture
{
    enum class Source { Accessibility, Clipboard, OwnApp };

    // The selection, the copied text, or the whole field.
    QString text;
    Source source = Source::Accessibility;
    // Nothing was selected and the whole content of the field was taken.
    bool wholeField = false;
    // This program itself for `OwnApp`; none when no app was in front.
    std::optional<RunningApplication> app;
    // "this app" when it has no name or no app was in front; "Scrivlet" for `OwnApp`.
    QString appName;
    // The app's desktop-entry id.
    std::optional<QString> bundleID;
    // The text object the text was read from or belongs to; none for `OwnApp` and for copies where
    // no object was found.
    std::shared_ptr<AccessibleElement> element;
    // Near where panels and toasts go (the y-up space of ScreenGeometry.h).
    std::optional<ScreenRect> anchorRect;
    // `OwnApp` only: the text widget that held the text, and the text's range in it (UTF-16).
    QPointer<QWidget> textView;
    std::optional<TextRange> ownRange;
    // Selections read through the accessibility bus only: the object's selected range (in its own
    // units) and whole value at capture time. The only fields that change after the capture.
    std::optional<TextRange> axRange;
    std::optional<QString> axValue;
};

} // namespace scrivlet
