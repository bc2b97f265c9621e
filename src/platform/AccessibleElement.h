#pragma once

#include <QList>
#include <QRect>
#include <QString>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>

namespace scrivlet {

// What an element is, as far as reading and writing text cares.
enum class AccessibleRole {
    Unknown, // no answer, or a role that matters to no one here
    Application,
    Window,
    TextField, // single-line text input
    TextArea, // multi-line or rich text input, editable documents
    ComboBox,
    SearchField,
    PasswordField,
    Other,
};

// The roles that count as text inputs.
inline constexpr std::array textInputRoles {
    AccessibleRole::TextArea, AccessibleRole::TextField, AccessibleRole::ComboBox, AccessibleRole::SearchField};

inline bool isTextInputRole(AccessibleRole role)
{
    return std::find(textInputRoles.begin(), textInputRoles.end(), role) != textInputRoles.end();
}

// How an element counts text positions. Offsets and lengths of an element are in its own units;
// hand back exactly what it gave, and measure own text with `AccessibleElement::textLength`.
enum class TextUnits {
    Utf16, // UTF-16 code units (Qt)
    CodePoints, // Unicode code points (GTK and the other AT-SPI toolkits)
};

// A run of text positions of one element, in that element's units.
struct TextRange
{
    std::int64_t location = 0;
    std::int64_t length = 0;

    std::int64_t end() const { return location + length; }
    bool operator==(const TextRange&) const = default;
};

// The toolkit an element is a widget of, as the element names it (GTK names its own widgets
// "gtk"; GTK 4 "GTK"), with that toolkit's version as its application gives it ("3.24.38").
struct WidgetToolkit
{
    QString name;
    QString version;

    bool operator==(const WidgetToolkit&) const = default;
};

// The length of `text` in `units`.
std::int64_t textLength(const QString& text, TextUnits units);
// The index in `text` of the position `offset` counts in `units`, within the text.
qsizetype textIndex(const QString& text, std::int64_t offset, TextUnits units);
// The part of `text` that `range` (in `units`) covers.
QString textOfRange(const QString& text, TextRange range, TextUnits units);

// One element of another application's user interface, reached through the accessibility bus.
// Every call asks the application; an application that does not answer within the messaging
// timeout (1 s), has gone, or does not offer the attribute gives none, false or an empty list:
// a missing answer is never an error here. Password fields never give their text.
class AccessibleElement
{
public:
    virtual ~AccessibleElement() = default;

    virtual AccessibleRole role() = 0;
    // Whether the element has the keyboard focus; none when it cannot say.
    virtual std::optional<bool> isFocused() = 0;
    // The process the element belongs to, 0 when unknown.
    virtual std::int64_t processId() = 0;
    virtual TextUnits textUnits() = 0;
    std::int64_t textLength(const QString& text) { return scrivlet::textLength(text, textUnits()); }

    // Of an application element: its element that has the keyboard focus, its active top-level
    // window, and its first one.
    virtual std::shared_ptr<AccessibleElement> focusedElement() = 0;
    virtual std::shared_ptr<AccessibleElement> focusedWindow() = 0;
    virtual std::shared_ptr<AccessibleElement> mainWindow() = 0;
    virtual QList<std::shared_ptr<AccessibleElement>> children() = 0;

    // The selected text: empty when only a caret is there; none when the element has no text.
    virtual std::optional<QString> selectedText() = 0;
    // The selection, or the caret as a range of length 0.
    virtual std::optional<TextRange> selectedRange() = 0;
    // The whole text.
    virtual std::optional<QString> value() = 0;
    // Whether the text can be changed through the accessibility bus.
    virtual bool isValueSettable() = 0;
    // Selects `range` (a caret for length 0). False when the application refused or did not answer.
    virtual bool setSelectedRange(TextRange range) = 0;
    // Replaces the selection (inserts at the caret when nothing is selected) with `text`. False
    // when the application refused or did not answer.
    virtual bool setSelectedText(const QString& text) = 0;

    // Screen rectangles (global coordinates, origin top left, y downwards): of a range of the
    // text, and of the element itself.
    virtual std::optional<QRect> boundsForRange(TextRange range) = 0;
    virtual std::optional<QRect> frame() = 0;
    // The title of a window element (its accessible name).
    virtual std::optional<QString> title() = 0;
    // The toolkit whose own widget this is; none when the element names no toolkit (Qt,
    // browsers, and LibreOffice's documents do not), whatever toolkit its application reports.
    virtual std::optional<WidgetToolkit> widgetToolkit() = 0;
};

using AccessibleElementPointer = std::shared_ptr<AccessibleElement>;

} // namespace scrivlet
