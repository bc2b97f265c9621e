/*
 * A text field and a run button that both end in submit(), which emits the trimmed request. The
 * text field is a subclass that sorts out keys first: the panel's keys are left to the panel,
 * plain Escape becomes dismissed(), and the rest is ordinary editing. Each text change switches
 * the button on or off by the same request() that submit() tests. Colours come from the current
 * theme: the line edit holds a copy that applyTheme() renews, while the card reads them at each
 * paint.
 */
#include "palette/OwnWordsField.h"

#include "palette/ColorOpacity.h"
#include "ui/Fonts.h"
#include "ui/KeyboardReach.h"
#include "ui/PlainText.h"
#include "ui/SymbolButton.h"
#include "ui/SymbolImage.h"
#include "ui/Theme.h"
#include "ui/ThemeColor.h"
#include "ui/ThemePalette.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>

#include <functional>

namespace scrivlet {

namespace {

const QString wandColorHex = QStringLiteral("47AED8");
constexpr double cornerRadius = 8;

// The text field: Escape closes the field instead of reaching the panel, and the panel's own keys
// pass by it.
class RequestLineEdit : public QLineEdit
{
public:
    RequestLineEdit(QList<QKeySequence> panelKeys, std::function<void()> onEscape)
        : m_panelKeys(std::move(panelKeys))
        , m_onEscape(std::move(onEscape))
    { }

protected:
    bool event(QEvent* event) override
    {
        // Qt asks the focused widget with ShortcutOverride before it tries shortcuts; accepting
        // would claim the key for typing. QLineEdit accepts its own editing keys, so the base
        // class must not see this event. The ignored flag, not the returned true, leaves the key
        // to the shortcut.
        if (event->type() == QEvent::ShortcutOverride && isPanelKey(static_cast<QKeyEvent*>(event))) {
            event->ignore();
            return true;
        }
        return QLineEdit::event(event);
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        // Escape with a modifier held goes on to QLineEdit. The accepted event is not passed up to
        // the parent widgets.
        if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
            event->accept();
            m_onEscape();
            return;
        }
        QLineEdit::keyPressEvent(event);
    }

private:
    bool isPanelKey(const QKeyEvent* event) const
    {
        // Holds key and modifiers together, so Ctrl+K in the list does not match Ctrl+Shift+K.
        const QKeySequence pressed(event->keyCombination());
        return m_panelKeys.contains(pressed);
    }

    QList<QKeySequence> m_panelKeys;
    std::function<void()> m_onEscape;
};

// The wand before the text field.
class WandSymbol : public QWidget
{
public:
    WandSymbol()
    {
        setFixedSize(13, 13);
        setAccessibleName(QString());
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        SymbolImage::paint(painter, QRectF(1, 1, 11, 11), QStringLiteral("wand.and.stars"), colorFromHex(wandColorHex));
    }
};

} // namespace

OwnWordsField::OwnWordsField(const QString& text, QList<QKeySequence> panelKeys, QWidget* parent)
    : QWidget(parent)
{
    m_lineEdit = new RequestLineEdit(std::move(panelKeys), [this] { emit dismissed(); });
    m_lineEdit->setFrame(false);
    m_lineEdit->setFont(systemFont(12.5));
    m_lineEdit->setText(text);
    m_lineEdit->setPlaceholderText(QStringLiteral("Say what to do, like “make it sound excited”"));
    m_lineEdit->setAccessibleName(QStringLiteral("What to do with the text"));
    // The card behind it shows through.
    m_lineEdit->setAttribute(Qt::WA_TranslucentBackground);
    applyTheme();
    // The line edit keeps the colours it was given, so a theme change has to set them again.
    connect(&Theme::shared(), &Theme::changed, this, &OwnWordsField::applyTheme);

    m_runButton = new SymbolButton(
        QStringLiteral("arrow.up"), 10.5, QSize(20, 20), [] { return QColor(Qt::white); },
        [this] {
            // Looked up at each call, so the colour follows both the theme and the enabled state.
            const ThemePalette palette = ThemePalettes::current();
            return m_runButton->isEnabled() ? palette.accent.resolved() : withOpacity(palette.muted.resolved(), 0.5);
        });
    m_runButton->setToolTip(plainToolTip(QStringLiteral("Run (Return)")));
    m_runButton->setAccessibleName(QStringLiteral("Run"));
    makeKeyboardReachable(m_runButton);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(9, 5, 5, 5);
    row->setSpacing(7);
    row->addWidget(new WandSymbol);
    row->addWidget(m_lineEdit, 1);
    row->addWidget(m_runButton);

    const auto updateRunButton = [this] { m_runButton->setEnabled(!request().isEmpty()); };
    // The text was set before the connection below exists, so the first state has to be worked out
    // by hand.
    updateRunButton();
    connect(m_lineEdit, &QLineEdit::textChanged, this, updateRunButton);
    connect(m_lineEdit, &QLineEdit::returnPressed, this, &OwnWordsField::submit);
    connect(m_runButton, &QAbstractButton::clicked, this, &OwnWordsField::submit);
}

QString OwnWordsField::text() const
{
    return m_lineEdit->text();
}

QString OwnWordsField::request() const
{
    return m_lineEdit->text().trimmed();
}

void OwnWordsField::focusText()
{
    m_lineEdit->setFocus(Qt::OtherFocusReason);
}

void OwnWordsField::submit()
{
    const QString trimmed = request();
    // Return in the text field gets here even while the run button is disabled.
    if (trimmed.isEmpty())
        return;
    emit submitted(trimmed);
}

void OwnWordsField::applyTheme()
{
    const ThemePalette palette = ThemePalettes::current();
    // Starts from the present palette, so the roles not set here keep their colours.
    QPalette colors = m_lineEdit->palette();
    colors.setColor(QPalette::Base, Qt::transparent);
    colors.setColor(QPalette::Text, palette.ink.resolved());
    colors.setColor(QPalette::PlaceholderText, palette.muted.resolved());
    m_lineEdit->setPalette(colors);
}

void OwnWordsField::paintEvent(QPaintEvent*)
{
    const ThemePalette palette = ThemePalettes::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect());
    QPainterPath card;
    card.addRoundedRect(area, cornerRadius, cornerRadius);
    painter.fillPath(card, palette.card.resolved());
    QPainterPath edge;
    // A pen 1 wide is centred on its path; half a unit inwards, the line fills the outermost
    // pixels instead of being half cut off. The radius shrinks alike, to 7.5, to stay parallel to
    // the card's corner.
    edge.addRoundedRect(area.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius - 0.5, cornerRadius - 0.5);
    painter.setPen(QPen(withOpacity(palette.accent.resolved(), 0.55), 1));
    painter.drawPath(edge);
}

} // namespace scrivlet
