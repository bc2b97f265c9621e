/*
 * Plays an accessible element from its public fields, recording writes before deciding their
 * outcome. Selection writes may take effect at once or stay pending until enough reads of the
 * range have passed; text writes act on the selection shown at that moment.
 */
#include "platform/fake/FakeElement.h"

#include <utility>

namespace scrivlet {

QList<AccessibleElementPointer> FakeElement::children()
{
    ++childrenQueries;
    return childElements;
}

std::optional<QString> FakeElement::selectedText()
{
    if (elementRole == AccessibleRole::PasswordField || !selectionReadable || !text || !selection)
        return std::nullopt;
    return textOfRange(*text, *selection, units);
}

std::optional<TextRange> FakeElement::selectedRange()
{
    // Scripted answers come first and do not count towards showing a pending selection.
    if (!rangeAnswers.isEmpty())
        return rangeAnswers.takeFirst();
    // With selectionShownAfterReads at 2, two reads give the old selection and the third the new
    // one. A negative count never reaches zero, so the selection stays pending.
    if (m_pendingSelection && m_readsUntilShown >= 0 && m_readsUntilShown-- == 0) {
        selection = m_pendingSelection;
        m_pendingSelection.reset();
    }
    return selection;
}

std::optional<QString> FakeElement::value()
{
    if (elementRole == AccessibleRole::PasswordField)
        return std::nullopt;
    return text;
}

void FakeElement::showUnshownSelection()
{
    if (unshownSelection)
        selection = *std::exchange(unshownSelection, std::nullopt);
}

bool FakeElement::setSelectedRange(TextRange range)
{
    selectedRangeWrites.append(range);
    // Comes before the refusal check: even a refused request makes the app catch up with its own
    // caret.
    showUnshownSelection();
    if (!acceptsSelectedRange)
        return false;
    if (selectionShownAfterReads == 0) {
        selection = range;
    } else {
        m_pendingSelection = range;
        m_readsUntilShown = selectionShownAfterReads;
    }
    return true;
}

bool FakeElement::setSelectedText(const QString& newText)
{
    selectedTextWrites.append(newText);
    showUnshownSelection();
    if (writeBehaviour == WriteBehaviour::Refused)
        return false;
    if (writeBehaviour == WriteBehaviour::IgnoredSilently || !text || !selection)
        return true;
    // The range counts in `units`, QString in UTF-16, so both ends are converted. Writing "xyz"
    // over location 1 to 3 of "abcd" gives "axyzd", with the caret at 4.
    const qsizetype start = textIndex(*text, selection->location, units);
    const qsizetype end = textIndex(*text, selection->end(), units);
    text->replace(start, end - start, newText);
    selection = TextRange {selection->location + scrivlet::textLength(newText, units), 0};
    if (writeBehaviour == WriteBehaviour::AppliesUnreadably)
        text.reset();
    return true;
}

std::optional<QRect> FakeElement::boundsForRange(TextRange)
{
    return rangeBounds;
}

} // namespace scrivlet
