#pragma once

#include "platform/AccessibleElement.h"
#include "platform/RunningApplication.h"
#include "ui/ScreenGeometry.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

namespace scrivlet {

// One captured selection, recording where it came from precisely enough to write a new text back
// in the same place (TextBridge::replace). What each kind fills in:
// - a selection read through the bus: Accessibility, the element, anchored at the range's bounds
//   (else the element's frame, else the pointer), accessibleRange and accessibleValue as read;
// - a whole field read through the bus: Accessibility, wholeField, the element, anchored at its
//   frame (else the pointer);
// - a synthetic copy: Clipboard, the element when one was found, anchored at its frame (else the
//   pointer);
// - this program's own text widget: OwnApp, wholeField when nothing was selected, no element,
//   anchored at the range's first rectangle (none when that is empty), textView and ownRange;
// - a terminal's selection, read from the primary selection it offers (no key is sent to a
//   terminal): Terminal, no element, anchored at the pointer. It is never written back.
struct TextCapture
{
    enum class Source { Accessibility, Clipboard, OwnApp, Terminal };

    // The selection, the copied text, or the whole field.
    QString text;
    Source source = Source::Accessibility;
    // Nothing was selected and the whole content of the field was taken.
    bool wholeField = false;
    // The app in front at capture time (activated again before writing back); this program for
    // `OwnApp`; none when no app was in front.
    std::optional<RunningApplication> app;
    // That app's name; "this app" when it has none or no app was in front; "Scrivlet" for `OwnApp`.
    QString appName;
    // That app's desktop-entry id.
    std::optional<QString> desktopEntryId;
    // The text element the text was read from or belongs to; none for `OwnApp` and for copies
    // where no element was found.
    AccessibleElementPointer element;
    // Where panels and toasts go near the text, in the y-up space of ScreenGeometry.h.
    std::optional<ScreenRect> anchorRect;
    // `OwnApp` only: the text widget (QLineEdit, QTextEdit or QPlainTextEdit) and the range of
    // `text` in it, in UTF-16 units.
    QPointer<QWidget> textView;
    std::optional<TextRange> ownRange;
    // Selections read through the accessibility bus only: the element's selected range and whole
    // text at capture time, in the element's units. The only fields that may change afterwards.
    std::optional<TextRange> accessibleRange;
    std::optional<QString> accessibleValue;

    // Whether the result may be written where the text was taken (never into a terminal).
    bool canWriteBack() const { return source != Source::Terminal; }

    bool operator==(const TextCapture&) const = default;
};

} // namespace scrivlet
