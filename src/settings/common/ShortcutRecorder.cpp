/*
 * Switches between showing a stored combination and capturing a new one. startRecording() makes
 * the recorder an event filter on the whole application; eventFilter() then passes key presses to
 * handleKeyPress(), which clears, cancels, refuses or hands the combination to edit(). The filter,
 * m_recording and the count in m_recordingCount must change together, so startRecording() and
 * stopRecording() are the places that touch them. The painted button keeps no copy of the state
 * but reads it from the recorder, so a change shows once refresh() has run.
 */
#include "settings/common/ShortcutRecorder.h"

#include "platform/KeyPress.h"
#include "shell/ShortcutRecording.h"
#include "ui/ClampedLabel.h"
#include "ui/FocusMark.h"
#include "ui/Fonts.h"
#include "ui/KeyboardReach.h"
#include "ui/Keycaps.h"
#include "ui/PaletteColors.h"
#include "ui/PlainText.h"
#include "ui/SemanticColors.h"
#include "ui/SymbolButton.h"
#include "ui/SymbolImage.h"
#include "ui/Theme.h"
#include "ui/ThemePalette.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace scrivlet {

namespace {

constexpr int backspaceKeyCode = 51;
constexpr int forwardDeleteKeyCode = 117;
constexpr int escapeKeyCode = 53;
// Shift is not part of the mask 0x1900, so Shift alone does not count as holding a command key.
constexpr std::uint32_t commandKeys = 0x1000 | 0x800 | 0x100; // Ctrl, Alt, Super

const QString recordingText = QStringLiteral("Press new keys…");
constexpr int messageLines = 2;
constexpr int messageWidth = 200;

QFont labelFont()
{
    return systemFont(12);
}

// Without this test, pressing Ctrl on the way to Ctrl+K would be judged as a whole attempt before
// the K arrives.
bool isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Shift:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
        return true;
    default:
        return false;
    }
}

// The recorder's face: the key caps, the placeholder or the recording prompt, on a rounded
// outline that turns dashed and tinted while recording.
class RecorderButton : public QAbstractButton
{
public:
    RecorderButton(const ShortcutRecorder& recorder, QString placeholder)
        : m_recorder(recorder)
        , m_placeholder(std::move(placeholder))
    {
        // A mouse click does not move the focus here; only the Tab key does.
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
        // The layout gives exactly sizeHint(), so a change of content needs updateGeometry(),
        // which refresh() calls.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // Qt repaints on enter and leave with this set, which keeps the underMouse() fill in
        // paintEvent() current.
        setAttribute(Qt::WA_Hover);
    }

    QSize sizeHint() const override
    {
        // Leaves 8 on each side and 4 above and below, but is at least 96 wide: content 70 wide
        // gives 86 and so 96, content 90.2 wide gives 106.2 and so 107.
        const QSizeF content = contentSize();
        return QSize(int(std::ceil(std::max(96.0, content.width() + 16))), int(std::ceil(content.height() + 8)));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ThemePalette palette = ThemePalettes::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool recording = m_recorder.isRecording();
        // The half-pixel inset puts the one-wide pen on pixel centres; on the bare rect half the
        // line would fall outside the widget.
        const QRectF outline = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath shape;
        shape.addRoundedRect(outline, 6, 6);
        if (recording)
            painter.fillPath(shape, palette.tintBackground.resolved());
        else if (underMouse() || isDown())
            painter.fillPath(shape, SemanticColors::neutralBackground.resolved());
        QPen pen(recording ? palette.accent.resolved() : palette.line.resolved(), 1);
        // Dash lengths count in pen widths, so at width 1 this is 3 drawn and 2 blank.
        if (recording)
            pen.setDashPattern({3, 2});
        painter.setPen(pen);
        painter.drawPath(shape);
        if (hasFocus())
            paintFocusMark(painter, outline, 5);

        const QSizeF content = contentSize();
        // Centres the content, which also shares out the spare room when the 96 minimum applies.
        const QPointF origin((width() - content.width()) / 2, (height() - content.height()) / 2);
        painter.setFont(labelFont());
        if (recording) {
            // The dot takes 12 and a gap of 6 follows, which gives the 18 used for the text below
            // and in contentSize().
            const QRectF dot(origin.x(), origin.y() + (content.height() - 12) / 2, 12, 12);
            SymbolImage::paint(painter, dot, QStringLiteral("record.circle"), SemanticColors::danger.resolved());
            painter.setPen(palette.accent.resolved());
            painter.drawText(QRectF(origin.x() + 18, origin.y(), content.width() - 18, content.height()),
                Qt::AlignLeft | Qt::AlignVCenter, recordingText);
        } else if (!m_recorder.combo()) {
            painter.setPen(palette.muted.resolved());
            painter.drawText(QRectF(origin, content), Qt::AlignCenter, m_placeholder);
        } else {
            Keycaps::paint(painter, origin, m_recorder.combo()->displayParts(), Keycaps::Size::Small);
        }
    }

private:
    // Measures the same three cases that paintEvent() draws, in the same order of precedence. A
    // change to one has to be made in the other, or the content is clipped or off centre.
    QSizeF contentSize() const
    {
        const QFontMetricsF metrics(labelFont());
        if (m_recorder.isRecording())
            return QSizeF(18 + metrics.horizontalAdvance(recordingText), std::max(metrics.height(), 12.0));
        if (!m_recorder.combo())
            return QSizeF(metrics.horizontalAdvance(m_placeholder), metrics.height());
        return Keycaps::rowSize(m_recorder.combo()->displayParts(), Keycaps::Size::Small);
    }

    const ShortcutRecorder& m_recorder;
    QString m_placeholder;
};

} // namespace

ShortcutRecorder::ShortcutRecorder(
    ShortcutRecording& recording, QString placeholder, Validator validate, QWidget* parent)
    : QWidget(parent)
    , m_recordingCount(recording)
    , m_placeholder(std::move(placeholder))
    , m_validate(std::move(validate))
    , m_beep([] { QApplication::beep(); })
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);

    // At most two lines within 200 points, as narrow as a short refusal needs.
    m_messageLabel = new ClampedLabel(
        QString(), messageLines, systemFont(11), [] { return SemanticColors::warningText.resolved(); }, this);
    // The message cannot be selected or clicked.
    m_messageLabel->setTextInteractionFlags(Qt::NoTextInteraction);
    m_messageLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_messageLabel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    m_messageLabel->hide();

    // Made without a parent; adding both buttons to the layout below makes them children of the
    // recorder.
    m_main = new RecorderButton(*this, m_placeholder);
    m_main->setAccessibleDescription(QStringLiteral("Click to record a new shortcut"));
    m_remove = new SymbolButton(QStringLiteral("xmark.circle.fill"), 13, QSize(18, 18), [] {
        QColor color = PaletteColors::muted();
        color.setAlphaF(0.7);
        return color;
    });
    m_remove->setToolTip(plainToolTip(QStringLiteral("Remove shortcut")));
    m_remove->setAccessibleName(QStringLiteral("Remove shortcut"));
    m_remove->setCursor(Qt::PointingHandCursor);
    makeKeyboardReachable(m_remove);

    layout->addWidget(m_messageLabel, 0, Qt::AlignVCenter);
    layout->addWidget(m_main);
    layout->addWidget(m_remove);

    // A second click ends the recording and leaves the combination as it was.
    connect(m_main, &QAbstractButton::clicked, this, [this] {
        if (m_recording)
            stopRecording();
        else
            startRecording();
    });
    // The result of edit() can be ignored here because nothing after it touches the recorder.
    connect(m_remove, &QAbstractButton::clicked, this, [this] { edit(std::nullopt); });
    connect(&Theme::shared(), &Theme::changed, this, &ShortcutRecorder::refresh);
    // Needs all three child widgets in place; it hides the remove button, as no combination is set
    // yet.
    refresh();
}

// Gives back the recorder's share of m_recordingCount if it dies while recording. The child
// buttons still exist at this point, so the refresh() inside has something to update. The counter
// must outlive the recorder.
ShortcutRecorder::~ShortcutRecorder()
{
    stopRecording();
}

// An empty name brings back the plain wording set in the constructor.
void ShortcutRecorder::setOwnerName(const QString& name)
{
    m_remove->setAccessibleName(
        name.isEmpty() ? QStringLiteral("Remove shortcut") : QStringLiteral("Remove shortcut for ") + name);
}

// Leaves a running recording and a shown refusal as they are.
void ShortcutRecorder::setCombo(const std::optional<KeyCombo>& combo)
{
    m_combo = combo;
    refresh();
}

QString ShortcutRecorder::accessibleLabel(bool recording, const std::optional<KeyCombo>& combo)
{
    // Recording takes precedence, so the old combination is not read out while a new one is
    // awaited.
    if (recording)
        return QStringLiteral("Recording. Press the new shortcut.");
    if (!combo)
        return QStringLiteral("No shortcut");
    return QStringLiteral("Shortcut ") + combo->spokenDescription();
}

void ShortcutRecorder::startRecording()
{
    // A second start would count this recorder twice, while stopRecording() takes it off only
    // once.
    if (m_recording)
        return;
    setMessage(std::nullopt);
    m_recording = true;
    m_recordingCount.start();
    // The filter sits on the application because the click that starts recording gives the button
    // no focus; the keys go to whichever widget has it.
    qApp->installEventFilter(this);
    refresh();
}

void ShortcutRecorder::stopRecording()
{
    if (!m_recording)
        return;
    qApp->removeEventFilter(this);
    // Cleared before the count drops, so code that reacts to stop() already sees isRecording() as
    // false.
    m_recording = false;
    m_recordingCount.stop();
    refresh();
}

void ShortcutRecorder::hideEvent(QHideEvent* event)
{
    // A hidden recorder would otherwise go on swallowing the keys of every window with nothing on
    // screen to show it.
    stopRecording();
    QWidget::hideEvent(event);
}

bool ShortcutRecorder::eventFilter(QObject* watched, QEvent* event)
{
    // Qt gives a key event to the window object first, which passes it on to a widget; the key is
    // taken at the widget.
    if (!m_recording || !watched->isWidgetType())
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    // Once this is accepted, Qt delivers the key as an ordinary KeyPress, which the next case
    // handles.
    case QEvent::ShortcutOverride:
        // Claims every key, so no menu or window shortcut (Ctrl+Q) acts on it.
        event->accept();
        return true;
    case QEvent::KeyPress: {
        const auto& key = static_cast<const QKeyEvent&>(*event);
        // Modifiers arrive as presses of their own before the key they go with; a held key
        // repeats. Neither is a combination.
        if (!key.isAutoRepeat() && !isModifierKey(key.key()))
            handleKeyPress(key);
        // Repeats and modifiers are swallowed too, or a held key would type into the focused
        // field.
        return true;
    }
    case QEvent::KeyRelease:
        return true;
    // Mouse events pass, so a click on the main button can still end the recording.
    default:
        return QObject::eventFilter(watched, event);
    }
}

void ShortcutRecorder::handleKeyPress(const QKeyEvent& event)
{
    const KeyPress press = keyPressFromEvent(event);
    const bool commandHeld = (press.modifierMask & commandKeys) != 0;
    // Plain or Shift+Backspace clears, while Ctrl+Backspace falls through and can be recorded.
    if ((press.keyCode == backspaceKeyCode || press.keyCode == forwardDeleteKeyCode) && !commandHeld) {
        if (edit(std::nullopt))
            stopRecording();
        return;
    }
    // Modifiers are not looked at, so Ctrl+Escape also cancels and can never be recorded.
    if (press.keyCode == escapeKeyCode) {
        // Escape gives up the attempt, and with it the refusal of that attempt.
        setMessage(std::nullopt);
        stopRecording();
        return;
    }
    const std::optional<KeyCombo> candidate = KeyCombo::fromKeyPress(press);
    if (!candidate) {
        refuse(QStringLiteral("Use Ctrl, Alt, or Super with a key."));
        return;
    }
    // Without a validator every candidate is accepted. A refusal leaves the recording on, so the
    // next press is a fresh attempt.
    if (const std::optional<QString> refusal = m_validate ? m_validate(*candidate) : std::nullopt) {
        refuse(*refusal);
        return;
    }
    if (edit(candidate))
        stopRecording();
}

bool ShortcutRecorder::edit(const std::optional<KeyCombo>& combo)
{
    // The owner may delete the recorder while handling comboEdited, so no member may be touched
    // after the emit, and callers must check the result before stopRecording(). The combination is
    // stored first, so a handler that reads combo() gets the new one.
    const QPointer<ShortcutRecorder> alive(this);
    m_combo = combo;
    refresh();
    emit comboEdited(combo);
    return alive != nullptr;
}

void ShortcutRecorder::refuse(const QString& message)
{
    setMessage(message);
    // An empty function set with setBeep() makes refusals silent.
    if (m_beep)
        m_beep();
}

void ShortcutRecorder::setMessage(const std::optional<QString>& message)
{
    m_message = message;
    const QString text = message.value_or(QString());
    m_messageLabel->setFullText(text);
    // The text's own width up to the limit; wider texts take a second line, then "…".
    const int natural = int(std::ceil(QFontMetricsF(m_messageLabel->font()).horizontalAdvance(text)));
    // A text 150 wide gets 151 and stays on one line; one 260 wide gets 200 and wraps. An empty
    // text gives width 1, but the label is then hidden.
    m_messageLabel->setFixedWidth(std::clamp(natural + 1, 1, messageWidth));
    // Must follow the width, because the height is worked out from it.
    m_messageLabel->setMinimumHeight(m_messageLabel->heightForWidth(m_messageLabel->width()));
    m_messageLabel->setVisible(message.has_value());
}

// Call after each change to m_combo or m_recording. Both alter the button's size hint, and without
// updateGeometry() the layout would keep the old size.
void ShortcutRecorder::refresh()
{
    m_main->setAccessibleName(accessibleLabel(m_recording, m_combo));
    m_remove->setVisible(m_combo.has_value() && !m_recording);
    m_main->updateGeometry();
    m_main->update();
}

} // namespace scrivlet
