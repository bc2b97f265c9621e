/*
 * Wraps a frameless line edit in a widget that paints the field's background and focus ring
 * itself. Changes in the edit run along two paths: any change updates the clear button, while only
 * the user's edits are passed on as this widget's signal. Focus changes reach the painting through
 * an event filter on the edit, since the edit holds the focus and this widget draws the ring.
 */
#include "ui/SearchField.h"
#include "ui/PaletteColors.h"

#include "ui/AccessibilityHidden.h"
#include "ui/FocusMark.h"
#include "ui/Fonts.h"
#include "ui/SymbolButton.h"
#include "ui/SymbolImage.h"
#include "ui/ThemePalette.h"
#include "ui/Tiles.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>

namespace scrivlet {

using PaletteColors::muted;

namespace {

constexpr double cornerRadius = 7;

} // namespace

SearchField::SearchField(const QString& placeholder, const QString& accessibleName, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 5, 8, 5);
    layout->setSpacing(6);

    auto* glass = new Tile(13, [](QPainter& painter, const QRectF& rect) {
        SymbolImage::paint(painter, rect, QStringLiteral("magnifyingglass"), muted());
    });
    // The glass is decoration; the edit carries the accessible name.
    hideFromAccessibility(glass);

    m_edit = new QLineEdit(this);
    m_edit->setFrame(false);
    m_edit->setFont(systemFont(12.5));
    m_edit->setPlaceholderText(placeholder);
    m_edit->setAccessibleName(accessibleName);
    // paintEvent() draws the ring round the whole field, so the native macOS ring round the inner
    // edit is turned off.
    m_edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    // The field lies on this widget's own rounded fill.
    QPalette transparent = m_edit->palette();
    transparent.setColor(QPalette::Base, Qt::transparent);
    m_edit->setPalette(transparent);

    m_clear = new SymbolButton(QStringLiteral("xmark.circle.fill"), 13, QSize(16, 16), muted);
    m_clear->setAccessibleName(QStringLiteral("Clear search"));
    m_clear->setCursor(Qt::PointingHandCursor);

    // The glass and the clear button were made without a parent; adding them to this widget's
    // layout makes this widget their owner.
    layout->addWidget(glass);
    layout->addWidget(m_edit, 1);
    layout->addWidget(m_clear);

    m_edit->installEventFilter(this);
    // textChanged also fires for setText(), so the button follows text set from code; textEdited
    // on the next line does not, which keeps setText() silent for listeners.
    connect(m_edit, &QLineEdit::textChanged, this, &SearchField::showClearButton);
    connect(m_edit, &QLineEdit::textEdited, this, &SearchField::textEdited);
    // QLineEdit::clear() counts as a change from code and raises no textEdited, so the signal is
    // sent by hand. By then the text is already empty and the edit has the focus.
    connect(m_clear, &QAbstractButton::clicked, this, [this] {
        m_edit->clear();
        m_edit->setFocus();
        emit textEdited(QString());
    });
    // No signal has fired yet, so the button's starting state is set here: hidden, as the edit is
    // empty.
    showClearButton();
}

QString SearchField::text() const
{
    return m_edit->text();
}

void SearchField::setText(const QString& text)
{
    m_edit->setText(text);
}

void SearchField::showClearButton()
{
    m_clear->setVisible(!m_edit->text().isEmpty());
}

void SearchField::setFramed(bool framed)
{
    m_framed = framed;
    update();
}

void SearchField::paintEvent(QPaintEvent*)
{
    const ThemePalette palette = ThemePalettes::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_framed) {
        // Half a unit in on each side, so the border's 1-wide stroke falls inside the widget
        // instead of being clipped at its edge.
        const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path;
        path.addRoundedRect(shape, cornerRadius, cornerRadius);
        painter.fillPath(path, palette.card.resolved());
        painter.setPen(QPen(palette.line.resolved(), 1));
        painter.drawPath(path);
    } else {
        QColor fill = palette.ink.resolved();
        fill.setAlphaF(0.06);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
        painter.fillPath(path, fill);
    }
    if (m_edit->hasFocus())
        paintFocusMark(painter, QRectF(rect()), cornerRadius - 1);
}

bool SearchField::eventFilter(QObject* watched, QEvent* event)
{
    // The event is only observed: it goes on to the base class, and the edit still handles its own
    // focus.
    if (watched == m_edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    return QWidget::eventFilter(watched, event);
}

} // namespace scrivlet
