#pragma once

#include "platform/AccessibleElement.h"

#include <functional>

typedef struct _AtspiAccessible AtspiAccessible;

namespace scrivlet {

class AtspiAccessibility;

// An element on the AT-SPI bus (libatspi). Holds a reference to its AtspiAccessible for as long
// as it lives. Every call is a synchronous D-Bus call to the element's application, bounded by
// the messaging timeout set by AtspiAccessibility.
class AtspiElement final : public AccessibleElement
{
public:
    // Takes over one reference of `accessible`. `focusOf` answers an application element's
    // focused element (the service's focus tracking).
    AtspiElement(AtspiAccessible* accessible, std::function<AccessibleElementPointer(AtspiAccessible*)> focusOf);
    ~AtspiElement() override;

    AtspiAccessible* accessible() const { return m_accessible; }

    AccessibleRole role() override;
    std::optional<bool> isFocused() override;
    std::int64_t processId() override;
    TextUnits textUnits() override;

    AccessibleElementPointer focusedElement() override;
    AccessibleElementPointer focusedWindow() override;
    AccessibleElementPointer mainWindow() override;
    QList<AccessibleElementPointer> children() override;

    std::optional<QString> selectedText() override;
    std::optional<TextRange> selectedRange() override;
    std::optional<QString> value() override;
    bool isValueSettable() override;
    bool setSelectedRange(TextRange range) override;
    bool setSelectedText(const QString& text) override;

    std::optional<QRect> boundsForRange(TextRange range) override;
    std::optional<QRect> frame() override;
    std::optional<QString> title() override;
    std::optional<WidgetToolkit> widgetToolkit() override;

    // Whether the toolkit counts InsertText's length in UTF-16 units (Qt) rather than in bytes
    // of UTF-8 (ATK, and so GTK and most others).
    bool insertsUtf16Lengths();

private:
    AccessibleElementPointer wrap(AtspiAccessible* accessible) const;
    std::optional<QString> text(std::int64_t start, std::int64_t end);
    bool hasState(int state);
    bool isPassword();

    AtspiAccessible* m_accessible;
    std::function<AccessibleElementPointer(AtspiAccessible*)> m_focusOf;
};

} // namespace scrivlet
