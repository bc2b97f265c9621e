/*
 * Builds the guide page that leads the user through switching accessibility on and shows whether
 * it is on. The constructor creates the numbered instructions, both status rows, the restart note
 * and the buttons once, and refresh() afterwards only hides or shows them. What to show is asked
 * of PermissionMonitor each time, and its two signals lead back to refresh(), so the page stores
 * no permission state that could go stale. The buttons either ask the monitor for access or call
 * the owner's `next` callback.
 */
#include "welcome/PermissionStep.h"

#include "shell/AccessibilityTexts.h"
#include "shell/PermissionMonitor.h"
#include "ui/AccentButton.h"
#include "ui/AccessibilityHidden.h"
#include "ui/Card.h"
#include "ui/Divider.h"
#include "ui/Fonts.h"
#include "ui/PaletteColors.h"
#include "ui/SemanticColors.h"

#include "ui/Spinner.h"
#include "ui/SymbolLabel.h"
#include "ui/ThemedLabel.h"
#include "welcome/StepLayout.h"
#include "welcome/WrappedText.h"
#include <QPointer>

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace scrivlet {

namespace {

// The instruction's number, white and bold, on an 18-point circle of the accent.
class NumberBadge : public QWidget
{
public:
    explicit NumberBadge(int number)
        : m_number(number)
    {
        setFixedSize(18, 18);
        hideFromAccessibility(this);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(PaletteColors::accent());
        painter.drawEllipse(QRectF(rect()));
        painter.setPen(Qt::white);
        painter.setFont(systemFont(11, QFont::Bold));
        painter.drawText(QRectF(rect()), Qt::AlignCenter, QString::number(m_number));
    }

private:
    int m_number;
};

QWidget* instructionRow(int number, const QString& text)
{
    auto* row = new QWidget();
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    // Top alignment keeps the badge beside the first line when the text wraps to several.
    layout->addWidget(new NumberBadge(number), 0, Qt::AlignTop);
    auto* label = new ThemedLabel(text, systemFont(13), PaletteColors::ink);
    layout->addWidget(wrapWithin(label, 420), 1);
    return row;
}

} // namespace

PermissionStep::PermissionStep(PermissionMonitor& permissions, std::function<void()> next, QWidget* parent)
    : GuideStep(parent)
    , m_permissions(permissions)
{
    auto* card = new Card(16);
    card->setFixedWidth(480);
    card->rows()->setSpacing(10);
    const QStringList steps = instructions();
    // The index counts from 0 and the badges from 1, so three instructions are numbered 1, 2 and
    // 3.
    for (int index = 0; index < steps.size(); ++index)
        card->addRow(instructionRow(index + 1, steps[index]));
    card->addRow(new Divider());

    // This row and the waiting row below both stay in the card; refresh() hides one and shows the
    // other.
    m_allowed = new SymbolLabel(QStringLiteral("checkmark.circle.fill"), QStringLiteral("Allowed. Thank you!"),
        systemFont(13, QFont::DemiBold), PaletteColors::successText);
    card->addRow(m_allowed);

    m_waiting = new QWidget();
    auto* waiting = new QHBoxLayout(m_waiting);
    waiting->setContentsMargins(0, 0, 0, 0);
    waiting->setSpacing(8);
    waiting->addWidget(new Spinner(14));
    auto* waitingText
        = new ThemedLabel(QStringLiteral("Waiting for permission…"), systemFont(13), PaletteColors::muted);
    m_waiting->setAccessibleName(waitingText->text());
    waiting->addWidget(waitingText, 1);
    card->addRow(m_waiting);

    m_restartNote = new ThemedLabel(AccessibilityAlert::restartNote(), systemFont(11.5), PaletteColors::muted);
    // 448 is the card's fixed width of 480 less 16 on either side, the value given to Card above.
    wrapWithin(m_restartNote, 448);
    card->addRow(m_restartNote);

    auto* layout = new StepLayout(QStringLiteral("accessibility"), QStringLiteral("Let Scrivlet read your selection"),
        QStringLiteral("Linux needs the accessibility switch on before any app can read the text you select and put "
                       "the fixed version back. Scrivlet only uses this when you press a shortcut, and never logs "
                       "your keystrokes."),
        card);
    m_turnOn = new AccentButton(AccessibilityAlert::allowButton(), true);
    m_later = new AccentButton(QStringLiteral("I’ll do it later"), false);
    m_continue = new AccentButton(QStringLiteral("Continue"), true);
    for (AccentButton* button : {m_turnOn, m_later, m_continue}) {
        button->setAccessibleName(button->text());
        layout->actions()->addWidget(button);
    }
    // The answer may come after the page is gone, so the callback holds a QPointer and does
    // nothing once that is null. An answer of false opens the desktop's settings as the second way
    // to switch on.
    connect(m_turnOn, &QAbstractButton::clicked, this, [this] {
        // Switched on here, there is nothing left to do in the desktop's settings.
        m_permissions.requestAccess([step = QPointer<PermissionStep>(this)](bool trusted) {
            if (step && !trusted)
                step->m_permissions.openAccessibilitySettings();
        });
    });
    connect(m_later, &QAbstractButton::clicked, this, [next] { next(); });
    connect(m_continue, &QAbstractButton::clicked, this, [next] { next(); });

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(layout);

    // Has to follow the creation of every widget above, since refresh() uses them without null
    // checks. It also sets the first visibility; until then both status rows and all the buttons
    // count as shown.
    refresh();
    connect(&m_permissions, &PermissionMonitor::trustedChanged, this, &PermissionStep::refresh);
    connect(&m_permissions, &PermissionMonitor::switchedOn, this, &PermissionStep::refresh);
}

// The first instruction quotes the button's text from the same function that labels the button, so
// the two cannot drift apart.
QStringList PermissionStep::instructions()
{
    return {QStringLiteral("Click “") + AccessibilityAlert::allowButton() + QStringLiteral("” below."),
        QStringLiteral("If it doesn’t switch on by itself, turn accessibility on in the settings that open."),
        QStringLiteral("Come back here. This page notices by itself.")};
}

// The answer changes with the permission, so ask again rather than keep the pointer. It tests the
// same condition as refresh(), which keeps the primary button among those shown.
QAbstractButton* PermissionStep::primaryButton() const
{
    return m_permissions.isTrusted() ? m_continue : m_turnOn;
}

void PermissionStep::refresh()
{
    const bool trusted = m_permissions.isTrusted();
    m_allowed->setHidden(!trusted);
    m_waiting->setHidden(trusted);
    // The note follows its own question, not `trusted`, so it can stand beside either status row.
    m_restartNote->setHidden(!m_permissions.switchedOnHere());
    m_turnOn->setHidden(trusted);
    m_later->setHidden(trusted);
    m_continue->setHidden(!trusted);
}

} // namespace scrivlet
