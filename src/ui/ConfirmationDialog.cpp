/*
 * Asks a question in a dialog without waiting for the answer. ask builds a box, opens it and
 * returns; the box's two buttons end it through accept or reject, and only accept reaches
 * onConfirm. Escape goes through QDialog to reject, while Return is handled here and clicks one of
 * the buttons, so it takes the same two paths as the mouse. Each box holds its own callback and
 * deletes itself on closing.
 */
#include "ui/ConfirmationDialog.h"

#include "ui/AccentButton.h"
#include "ui/ConfirmationBox.h"
#include "ui/Fonts.h"
#include "ui/SemanticColors.h"
#include "ui/ThemeFollowers.h"
#include "ui/ThemePalette.h"
#include "ui/ThemedLabel.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace scrivlet {

namespace {

// The texts wrap within this width: a short title keeps the box this wide, so the buttons never
// crowd it, and a long one takes more lines rather than an elided middle.
constexpr int textWidth = 340;
constexpr int iconSide = 56;

class MessageBoxConfirmation final : public ConfirmationDialog
{
public:
    void ask(QWidget* parent, const ConfirmationRequest& request, std::function<void()> onConfirm) override
    {
        // A child of `parent`: it goes with it, and so does the answer it would have given.
        auto* box = new ConfirmationBox(request, parent);
        // ask keeps no pointer to the box, so without this the answered boxes would pile up,
        // hidden, under their parent.
        box->setAttribute(Qt::WA_DeleteOnClose);
        // Without a parent there is no window to block, so the whole application is blocked
        // instead.
        box->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
        QObject::connect(box, &QDialog::accepted, box, [onConfirm = std::move(onConfirm)] {
            if (onConfirm)
                onConfirm();
        });
        box->open();
    }
};

} // namespace

ConfirmationBox::ConfirmationBox(const ConfirmationRequest& request, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(request.title);
    setAccessibleName(request.title);
    keepThemed(*this);

    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(20, 20, 20, 16);
    outer->setSpacing(16);
    const QIcon icon = QApplication::windowIcon();
    if (!icon.isNull()) {
        auto* picture = new QLabel();
        picture->setPixmap(icon.pixmap(iconSide, iconSide));
        picture->setFixedSize(iconSide, iconSide);
        outer->addWidget(picture, 0, Qt::AlignTop);
    }

    auto* column = new QVBoxLayout();
    column->setSpacing(8);
    // Functions, not colours: the palette is read on each call, so a call after a theme change
    // gives the new colours.
    const auto ink = [] { return ThemePalettes::current().ink.resolved(); };
    const auto muted = [] { return ThemePalettes::current().muted.resolved(); };
    m_title = new ThemedLabel(request.title, systemFont(13 * headingScale, QFont::Bold), ink);
    m_title->setWordWrap(true);
    m_title->setFixedWidth(textWidth);
    column->addWidget(m_title);
    m_detail = new ThemedLabel(request.detail, systemFont(13), muted);
    m_detail->setWordWrap(true);
    m_detail->setFixedWidth(textWidth);
    m_detail->setVisible(!request.detail.isEmpty());
    column->addWidget(m_detail);
    column->addSpacing(10);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(10);
    buttons->addStretch(1);
    m_cancel = new AccentButton(QStringLiteral("Cancel"), false);
    m_destructive = new AccentButton(request.destructiveLabel, true);
    m_destructive->setProminentFill(SemanticColors::danger);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_destructive);
    column->addLayout(buttons);
    outer->addLayout(column);
    // Ties the dialog to its layout's size hint, so it grows with the wrapped lines and the user
    // cannot resize it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(m_destructive, &QAbstractButton::clicked, this, &QDialog::accept);
}

void ConfirmationBox::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The safe answer is where Return lands.
    m_cancel->setFocus(Qt::TabFocusReason);
}

void ConfirmationBox::keyPressEvent(QKeyEvent* event)
{
    // The keypad's Enter arrives with KeypadModifier set, so that bit is masked out before asking
    // for no modifiers; Shift+Return fails the test and goes to QDialog.
    const bool press = (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (!press) {
        QDialog::keyPressEvent(event);
        return;
    }
    // Return presses the button with the focus: Cancel unless the user moved on.
    if (m_destructive->hasFocus())
        m_destructive->click();
    else
        m_cancel->click();
}

QString quotedName(const QString& name)
{
    return QStringLiteral("“") + name + QStringLiteral("”");
}

ConfirmationDialog& ConfirmationDialog::standard()
{
    // Built on the first call and shared after that; it has no fields, so one instance can have
    // several questions open.
    static MessageBoxConfirmation dialog;
    return dialog;
}

} // namespace scrivlet
