#pragma once

#include "platform/AccessibleElement.h"

namespace scrivlet {

// An element whose every answer the test sets. Like the real one, a password field never gives
// its text. Writes can apply, be acknowledged without effect, or be refused.
class FakeElement final : public AccessibleElement
{
public:
    // A write that applies may leave the text unreadable after it (a field that goes from the bus).
    enum class WriteBehaviour { Applies, AppliesUnreadably, IgnoredSilently, Refused };

    AccessibleRole role() override { return elementRole; }
    std::optional<bool> isFocused() override { return focused; }
    std::int64_t processId() override { return process; }
    TextUnits textUnits() override { return units; }

    AccessibleElementPointer focusedElement() override { return focus; }
    AccessibleElementPointer focusedWindow() override { return activeWindow; }
    AccessibleElementPointer mainWindow() override { return firstWindow; }
    QList<AccessibleElementPointer> children() override;

    std::optional<QString> selectedText() override;
    std::optional<TextRange> selectedRange() override;
    std::optional<QString> value() override;
    bool isValueSettable() override { return valueSettable; }
    bool setSelectedRange(TextRange range) override;
    bool setSelectedText(const QString& text) override;

    std::optional<QRect> boundsForRange(TextRange range) override;
    std::optional<QRect> frame() override { return elementFrame; }
    std::optional<QString> title() override { return windowTitle; }
    std::optional<WidgetToolkit> widgetToolkit() override { return toolkit; }

    // The scripted answers.
    AccessibleRole elementRole = AccessibleRole::TextField;
    std::optional<bool> focused = true;
    std::int64_t process = 100;
    TextUnits units = TextUnits::Utf16;
    AccessibleElementPointer focus;
    AccessibleElementPointer activeWindow;
    AccessibleElementPointer firstWindow;
    QList<AccessibleElementPointer> childElements;
    // The text and selection. With `selectionReadable` false the selected text is missing while
    // the range is still there (an app that reports a selection but not its text).
    std::optional<QString> text = QString();
    std::optional<TextRange> selection = TextRange {};
    bool selectionReadable = true;
    bool valueSettable = true;
    bool acceptsSelectedRange = true;
    // A selection set is shown only after this many more reads of the range, as an app that
    // makes it a moment later (a browser) shows it; when negative, never.
    int selectionShownAfterReads = 0;
    // What the next reads of the range answer, one each, before the selection is given again:
    // none for a read that went unanswered (an app busy past the bus's timeout), or a range the
    // selection no longer has. The text is read apart, and still answers.
    QList<std::optional<TextRange>> rangeAnswers;
    // A caret or selection the app has made but not yet told of (a click it has still to handle
    // in its page's process): the old selection reads until the app handles its next request,
    // a selection set over the bus here or a key the test passes on (`showUnshownSelection`).
    std::optional<TextRange> unshownSelection;
    void showUnshownSelection();
    WriteBehaviour writeBehaviour = WriteBehaviour::Applies;
    std::optional<QRect> rangeBounds;
    std::optional<QRect> elementFrame;
    std::optional<QString> windowTitle;
    std::optional<WidgetToolkit> toolkit;

    // What was asked of it.
    QList<TextRange> selectedRangeWrites;
    QStringList selectedTextWrites;
    int childrenQueries = 0;

private:
    // A selection set but not shown yet, and the reads until it is.
    std::optional<TextRange> m_pendingSelection;
    int m_readsUntilShown = 0;
};

} // namespace scrivlet
