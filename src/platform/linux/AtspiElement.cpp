/*
 * Turns each question about one element of another application into libatspi calls, and the
 * replies into Qt values. Calls that can report an error get an AtspiCall of their own, so a
 * failure comes back as nullopt, false, null, Unknown or a shortened list instead of libatspi's
 * default value. selectedRange is the base of both selectedText and setSelectedText, and the two
 * methods that read text out check isPassword first. Ranges are held as location and length and go
 * to the bus as start and end offsets. Interfaces, state sets and strings got from libatspi are
 * released in the method that asked for them, while child elements pass into wrap.
 */
#include "platform/linux/AtspiElement.h"

#include "platform/linux/AtspiCall.h"

#include <atspi/atspi.h>

namespace scrivlet {
namespace {

bool isWindowRole(AtspiRole role)
{
    return role == ATSPI_ROLE_FRAME || role == ATSPI_ROLE_WINDOW || role == ATSPI_ROLE_DIALOG;
}

} // namespace

AtspiElement::AtspiElement(
    AtspiAccessible* accessible, std::function<AccessibleElementPointer(AtspiAccessible*)> focusOf)
    : m_accessible(accessible)
    , m_focusOf(std::move(focusOf))
{ }

AtspiElement::~AtspiElement()
{
    g_object_unref(m_accessible);
}

// Null gives null, so a libatspi result can be passed in unchecked. Otherwise the new element
// takes over the reference and gets the same focus callback as this one.
AccessibleElementPointer AtspiElement::wrap(AtspiAccessible* accessible) const
{
    if (!accessible)
        return nullptr;
    return std::make_shared<AtspiElement>(accessible, m_focusOf);
}

// A missing state set reads as false, so callers cannot tell "not set" from "no answer"; isFocused
// reads the set itself to keep them apart.
bool AtspiElement::hasState(int state)
{
    AtspiStateSet* states = atspi_accessible_get_state_set(m_accessible);
    if (!states)
        return false;
    const bool present = atspi_state_set_contains(states, AtspiStateType(state));
    g_object_unref(states);
    return present;
}

AccessibleRole AtspiElement::role()
{
    AtspiCall call;
    const AtspiRole role = atspi_accessible_get_role(m_accessible, call.error());
    if (call.failed())
        return AccessibleRole::Unknown;
    switch (role) {
    case ATSPI_ROLE_PASSWORD_TEXT:
        return AccessibleRole::PasswordField;
    case ATSPI_ROLE_APPLICATION:
        return AccessibleRole::Application;
    case ATSPI_ROLE_COMBO_BOX:
        return AccessibleRole::ComboBox;
    case ATSPI_ROLE_TEXT:
    case ATSPI_ROLE_ENTRY:
        // The state is asked only for roles that need it. Without a state set, a text element
        // counts as a single-line field.
        return hasState(ATSPI_STATE_MULTI_LINE) ? AccessibleRole::TextArea : AccessibleRole::TextField;
    // Rich text areas of browsers and word processors: editable sections and documents.
    case ATSPI_ROLE_PARAGRAPH:
    case ATSPI_ROLE_SECTION:
    case ATSPI_ROLE_DOCUMENT_TEXT:
    case ATSPI_ROLE_DOCUMENT_FRAME:
    case ATSPI_ROLE_DOCUMENT_WEB:
        // The same section is a TextArea in an editor and Other on a page that is only read.
        return hasState(ATSPI_STATE_EDITABLE) ? AccessibleRole::TextArea : AccessibleRole::Other;
    case ATSPI_ROLE_INVALID:
    case ATSPI_ROLE_UNKNOWN:
        return AccessibleRole::Unknown;
    default:
        return isWindowRole(role) ? AccessibleRole::Window : AccessibleRole::Other;
    }
}

// Differs from role() on failure: there an unanswered role is Unknown, here it counts as a
// password.
bool AtspiElement::isPassword()
{
    AtspiCall call;
    // An unanswered role is treated as a password field: its text is not read either way.
    const AtspiRole role = atspi_accessible_get_role(m_accessible, call.error());
    return call.failed() || role == ATSPI_ROLE_PASSWORD_TEXT;
}

// Three outcomes: focused, not focused, and nullopt when there is no state set or the element is
// defunct. Both flags come from one set, so they describe the same moment.
std::optional<bool> AtspiElement::isFocused()
{
    AtspiStateSet* states = atspi_accessible_get_state_set(m_accessible);
    if (!states)
        return std::nullopt;
    const bool focused = atspi_state_set_contains(states, ATSPI_STATE_FOCUSED);
    const bool defunct = atspi_state_set_contains(states, ATSPI_STATE_DEFUNCT);
    g_object_unref(states);
    if (defunct)
        return std::nullopt;
    return focused;
}

std::int64_t AtspiElement::processId()
{
    return AtspiCall::processIdOf(m_accessible);
}

// The name must be exactly "Qt"; an unknown toolkit has an empty name and is taken to count bytes.
bool AtspiElement::insertsUtf16Lengths()
{
    return AtspiCall::toolkitOf(m_accessible) == u"Qt";
}

// Offsets follow the same split as insert lengths: a character outside the basic plane, such as an
// emoji, moves an offset by 2 in Qt and by 1 elsewhere.
TextUnits AtspiElement::textUnits()
{
    return insertsUtf16Lengths() ? TextUnits::Utf16 : TextUnits::CodePoints;
}

AccessibleElementPointer AtspiElement::focusedElement()
{
    return m_focusOf(m_accessible);
}

AccessibleElementPointer AtspiElement::focusedWindow()
{
    for (const AccessibleElementPointer& child : children()) {
        // The cast holds because children() builds its list through wrap, which makes nothing but
        // AtspiElement objects.
        if (static_cast<AtspiElement&>(*child).hasState(ATSPI_STATE_ACTIVE))
            return child;
    }
    return nullptr;
}

AccessibleElementPointer AtspiElement::mainWindow()
{
    // An application's children are its top-level windows, whatever role the toolkit gives them
    // (a plain Qt widget window is no "frame").
    AtspiCall call;
    return wrap(atspi_accessible_get_child_at_index(m_accessible, 0, call.error()));
}

// A child that comes back null without an error is skipped, so a position in the list can differ
// from the index on the bus: of three children with the second missing, the third stands at
// position 1.
QList<AccessibleElementPointer> AtspiElement::children()
{
    QList<AccessibleElementPointer> children;
    AtspiCall countCall;
    const int count = atspi_accessible_get_child_count(m_accessible, countCall.error());
    if (countCall.failed())
        return children;
    for (int index = 0; index < count; ++index) {
        AtspiCall call;
        if (AccessibleElementPointer child
            = wrap(atspi_accessible_get_child_at_index(m_accessible, index, call.error())))
            children.append(child);
        else if (call.failed())
            break; // the application stopped answering: do not wait once per child
    }
    return children;
}

// Offsets are in the element's own units, and an end of -1 means the end of the text. An empty
// string is an answer; nullopt means no text interface or a failed call.
std::optional<QString> AtspiElement::text(std::int64_t start, std::int64_t end)
{
    AtspiText* textInterface = atspi_accessible_get_text_iface(m_accessible);
    if (!textInterface)
        return std::nullopt;
    AtspiCall call;
    gchar* text = atspi_text_get_text(textInterface, gint(start), gint(end), call.error());
    g_object_unref(textInterface);
    std::optional<QString> result;
    if (!call.failed())
        result = QString::fromUtf8(text ? text : "");
    g_free(text);
    return result;
}

// Gives the first selection, or else the caret as a range of length 0. If the count itself fails,
// the caret is not asked for and the result is nullopt.
std::optional<TextRange> AtspiElement::selectedRange()
{
    AtspiText* textInterface = atspi_accessible_get_text_iface(m_accessible);
    if (!textInterface)
        return std::nullopt;
    std::optional<TextRange> range;
    AtspiCall countCall;
    const int selections = atspi_text_get_n_selections(textInterface, countCall.error());
    if (!countCall.failed() && selections > 0) {
        AtspiCall call;
        if (AtspiRange* selection = atspi_text_get_selection(textInterface, 0, call.error())) {
            // An empty selection is passed over, so the caret decides the position.
            if (!call.failed() && selection->start_offset != selection->end_offset) {
                // The two offsets may come in either order: 9 and 4 become location 4, length 5.
                const std::int64_t start = std::min(selection->start_offset, selection->end_offset);
                const std::int64_t end = std::max(selection->start_offset, selection->end_offset);
                range = TextRange {start, end - start};
            }
            g_free(selection);
        }
    }
    if (!range && !countCall.failed()) {
        AtspiCall call;
        const int caret = atspi_text_get_caret_offset(textInterface, call.error());
        // A negative offset means there is no caret, which leaves the range unset.
        if (!call.failed() && caret >= 0)
            range = TextRange {caret, 0};
    }
    g_object_unref(textInterface);
    return range;
}

std::optional<QString> AtspiElement::selectedText()
{
    if (isPassword())
        return std::nullopt;
    const std::optional<TextRange> range = selectedRange();
    if (!range)
        return std::nullopt;
    // A bare caret gives an empty string, without another bus call, while nullopt stays reserved
    // for "could not be read".
    if (range->length == 0)
        return QString();
    return text(range->location, range->end());
}

std::optional<QString> AtspiElement::value()
{
    if (isPassword())
        return std::nullopt;
    return text(0, -1);
}

// Both tests are needed: an element can offer the editable interface and still be read-only at the
// moment, which the state tells.
bool AtspiElement::isValueSettable()
{
    AtspiEditableText* editable = atspi_accessible_get_editable_text_iface(m_accessible);
    if (!editable)
        return false;
    g_object_unref(editable);
    return hasState(ATSPI_STATE_EDITABLE);
}

// True means the application accepted the call; the range is not read back.
bool AtspiElement::setSelectedRange(TextRange range)
{
    AtspiText* textInterface = atspi_accessible_get_text_iface(m_accessible);
    if (!textInterface)
        return false;
    bool done = false;
    AtspiCall call;
    if (range.length == 0) {
        done = atspi_text_set_caret_offset(textInterface, gint(range.location), call.error());
    } else {
        // The first selection is set, caret or not: a browser counts none while its page shows a
        // caret, or a selection it has not told the bus of yet, and a range added then stands
        // beside the page's own, so that the next key writes over both. An app that takes no
        // first selection while it shows none (GTK) says no, and the range is added.
        done = atspi_text_set_selection(textInterface, 0, gint(range.location), gint(range.end()), call.error());
        // Adding is tried only after a plain refusal. After an error the method gives up, so an
        // application that stopped answering is not waited on twice.
        if (!done && !call.failed()) {
            AtspiCall addCall;
            done = atspi_text_add_selection(textInterface, gint(range.location), gint(range.end()), addCall.error())
                && !addCall.failed();
        }
    }
    g_object_unref(textInterface);
    return done && !call.failed();
}

// With 4 to 9 selected and "abc" given, "abc" goes in at 9, then 4 to 9 is deleted, and "abc" ends
// up at 4 to 7. If the deletion fails, the result is false although the new text is already in the
// field. With a caret and an empty text neither step runs and the result is true.
bool AtspiElement::setSelectedText(const QString& text)
{
    const std::optional<TextRange> range = selectedRange();
    if (!range)
        return false;
    AtspiEditableText* editable = atspi_accessible_get_editable_text_iface(m_accessible);
    if (!editable)
        return false;
    // The bus has no call that replaces a range: the new text goes in after the selection first and
    // the selection is deleted after, so the field is never seen empty (nor left so by a crash in
    // between), and the deleted range keeps its offsets.
    bool done = true;
    if (!text.isEmpty()) {
        const QByteArray utf8 = text.toUtf8();
        // The length's unit depends on the toolkit: "é" is 1 in UTF-16 units but 2 in bytes of
        // UTF-8. The insert position is a text offset in both cases.
        const gint length = insertsUtf16Lengths() ? gint(text.size()) : gint(utf8.size());
        AtspiCall call;
        done = atspi_editable_text_insert_text(editable, gint(range->end()), utf8.constData(), length, call.error())
            && !call.failed();
    }
    // Runs only once the insertion succeeded, so a refused insertion leaves the old text whole.
    if (done && range->length > 0) {
        AtspiCall call;
        done = atspi_editable_text_delete_text(editable, gint(range->location), gint(range->end()), call.error())
            && !call.failed();
    }
    g_object_unref(editable);
    return done;
}

// The rectangle is in screen coordinates, as the bus gives it, with no scaling applied.
std::optional<QRect> AtspiElement::boundsForRange(TextRange range)
{
    AtspiText* textInterface = atspi_accessible_get_text_iface(m_accessible);
    if (!textInterface)
        return std::nullopt;
    AtspiCall call;
    AtspiRect* rectangle = atspi_text_get_range_extents(
        textInterface, gint(range.location), gint(range.end()), ATSPI_COORD_TYPE_SCREEN, call.error());
    g_object_unref(textInterface);
    std::optional<QRect> bounds;
    if (rectangle && !call.failed())
        bounds = QRect(rectangle->x, rectangle->y, rectangle->width, rectangle->height);
    // g_free accepts null, so the failed and the answered path can share this line.
    g_free(rectangle);
    return bounds;
}

std::optional<QRect> AtspiElement::frame()
{
    AtspiComponent* component = atspi_accessible_get_component_iface(m_accessible);
    if (!component)
        return std::nullopt;
    AtspiCall call;
    AtspiRect* rectangle = atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, call.error());
    g_object_unref(component);
    std::optional<QRect> frame;
    if (rectangle && !call.failed())
        frame = QRect(rectangle->x, rectangle->y, rectangle->width, rectangle->height);
    g_free(rectangle);
    return frame;
}

// An empty name is still a title; nullopt is left for a failed call or a null name.
std::optional<QString> AtspiElement::title()
{
    AtspiCall call;
    gchar* name = atspi_accessible_get_name(m_accessible, call.error());
    std::optional<QString> title;
    if (!call.failed() && name)
        title = QString::fromUtf8(name);
    g_free(name);
    return title;
}

// Names the toolkit from the element's own "toolkit" attribute, which need not match its
// application's, but takes the version from the application. Without that attribute, or with an
// empty one, the answer is nullopt.
std::optional<WidgetToolkit> AtspiElement::widgetToolkit()
{
    AtspiCall call;
    GHashTable* attributes = atspi_accessible_get_attributes(m_accessible, call.error());
    if (!attributes)
        return std::nullopt;
    const auto* named = static_cast<const gchar*>(g_hash_table_lookup(attributes, "toolkit"));
    std::optional<WidgetToolkit> toolkit;
    if (!call.failed() && named && *named)
        toolkit = WidgetToolkit {QString::fromUtf8(named), AtspiCall::applicationToolkitOf(m_accessible).version};
    // The table owns the string behind `named`, so it is released only after the name was copied
    // into a QString.
    g_hash_table_unref(attributes);
    return toolkit;
}

} // namespace scrivlet
