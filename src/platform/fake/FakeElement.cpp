#include "platform/fake/FakeElement.h"

namespace scrivlet {
namespace {

// The QString index of an offset in `units`.
qsizetype indexOf(const QString& text, std::int64_t offset, TextUnits units)
{
    if (units == TextUnits::Utf16)
        return qsizetype(std::clamp<std::int64_t>(offset, 0, text.size()));
    qsizetype index = 0;
    for (std::int64_t counted = 0; counted < offset && index < text.size(); ++counted)
        index += text.at(index).isHighSurrogate() && index + 1 < text.size() ? 2 : 1;
    return index;
}

} // namespace

QList<AccessibleElementPointer> FakeElement::children()
{
    ++childrenQueries;
    return childElements;
}

std::optional<QString> FakeElement::selectedText()
{
    if (elementRole == AccessibleRole::PasswordField || !selectionReadable || !text || !selection)
        return std::nullopt;
    const qsizetype start = indexOf(*text, selection->location, units);
    return text->mid(start, indexOf(*text, selection->end(), units) - start);
}

std::optional<TextRange> FakeElement::selectedRange()
{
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

bool FakeElement::setSelectedRange(TextRange range)
{
    selectedRangeWrites.append(range);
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
    if (writeBehaviour == WriteBehaviour::Refused)
        return false;
    if (writeBehaviour == WriteBehaviour::IgnoredSilently || !text || !selection)
        return true;
    const qsizetype start = indexOf(*text, selection->location, units);
    const qsizetype end = indexOf(*text, selection->end(), units);
    text->replace(start, end - start, newText);
    selection = TextRange {selection->location + scrivlet::textLength(newText, units), 0};
    return true;
}

std::optional<QRect> FakeElement::boundsForRange(TextRange)
{
    return rangeBounds;
}

} // namespace scrivlet
