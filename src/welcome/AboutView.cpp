#include "welcome/AboutView.h"

#include "core/ServiceEndpoints.h"
#include "platform/DesktopOpener.h"
#include "shell/UpdateChecker.h"
#include "shell/WindowOpener.h"
#include "ui/EscapeCloses.h"
#include "ui/FocusRing.h"
#include "ui/Fonts.h"
#include "ui/PaletteColors.h"
#include "ui/Pill.h"
#include "ui/ThemePalette.h"
#include "ui/ThemedLabel.h"
#include "welcome/HeroPicture.h"
#include "welcome/LinkButton.h"
#include "welcome/WrappedText.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace scrivlet {

namespace {

const QString aboutID = QStringLiteral("about");

// Wide enough for the tagline in two lines: "computer" is longer than the word it stands for.
constexpr int taglineWidth = 320;

QLabel* centredText(const QString& text, const QFont& font, ThemedLabel::ColorSource color, int maximumWidth)
{
    auto* label = new ThemedLabel(text, font, std::move(color));
    label->setAlignment(Qt::AlignHCenter);
    return wrapWithin(label, maximumWidth);
}

} // namespace

AboutView::AboutView(WindowOpener& windows, UpdateChecker& updates, DesktopOpener& opener, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 18);
    layout->setSpacing(12);
    layout->addItem(new QSpacerItem(0, 24, QSizePolicy::Minimum, QSizePolicy::Expanding));
    layout->addWidget(new HeroPicture(0, 150, 128), 0, Qt::AlignHCenter);

    auto* name = new ThemedLabel(QStringLiteral("Scrivlet"), systemFont(22, QFont::Bold), PaletteColors::ink);
    layout->addWidget(name, 0, Qt::AlignHCenter);
    m_version = new ThemedLabel(QStringLiteral("Version ") + appVersion(), systemFont(12), PaletteColors::muted);
    layout->addWidget(m_version, 0, Qt::AlignHCenter);
    // How this copy is updated: by its package, its AppImage or a new build.
    m_updateInstructions
        = centredText(updateInstructions(updates.installKind()), systemFont(11), PaletteColors::muted, taglineWidth);
    layout->addWidget(m_updateInstructions, 0, Qt::AlignHCenter);
    layout->addWidget(centredText(QStringLiteral("Fix your typing in any app with one shortcut, using a model on your "
                                                 "computer or any provider."),
                          systemFont(12.5), PaletteColors::ink, taglineWidth),
        0, Qt::AlignHCenter);

    auto* pills = new QHBoxLayout();
    pills->setSpacing(6);
    pills->addStretch(1);
    pills->addWidget(new Pill(QStringLiteral("No login"), PillStyle::Accent));
    pills->addWidget(new Pill(QStringLiteral("No tracking"), PillStyle::Accent));
    pills->addWidget(new Pill(QStringLiteral("Nothing uploaded to us"), PillStyle::Green));
    pills->addStretch(1);
    layout->addLayout(pills);

    auto* links = new QHBoxLayout();
    links->setSpacing(10);
    links->addStretch(1);
    const auto link = [this, links](const QString& text, std::function<void()> action) {
        auto* button = new LinkButton(text, 12);
        connect(button, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
        links->addWidget(button);
        m_links.append(button);
    };
    link(QStringLiteral("Website"), [&opener] { opener.openUrl(websiteURL()); });
    link(QStringLiteral("Vellumark AI"), [&opener] { opener.openUrl(makerProductsURL()); });
    link(QStringLiteral("Contact Support"), [&windows] { windows.showSupport(); });
    // Stays enabled: a second press while a check runs is ignored by the checker itself.
    link(QStringLiteral("Check for Updates"), [&updates] { updates.checkNow(); });
    links->addStretch(1);
    layout->addLayout(links);

    layout->addItem(new QSpacerItem(0, 8, QSizePolicy::Minimum, QSizePolicy::Expanding));
    layout->addWidget(centredText(credits(), systemFont(10.5), PaletteColors::muted, 320), 0, Qt::AlignHCenter);
    layout->addWidget(new ThemedLabel(QStringLiteral("Made by Vellumark AI"), systemFont(10.5), PaletteColors::muted),
        0, Qt::AlignHCenter);

    // Tab shows where the focus is; the window opens with no link chosen, so no focus is hidden.
    new FocusRing(this);
    setFocusPolicy(Qt::NoFocus);
    closeOnEscape(this, [&windows] { windows.closeWindow(aboutID); });
}

void AboutView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Without a focus of its own the window would hand it to "Website", where nothing shows it.
    if (!isAncestorOf(window()->focusWidget()))
        setFocus(Qt::OtherFocusReason);
}

QString AboutView::credits()
{
    // No provider logo artwork ships (providers are drawn as lettered tiles), so no logo credit.
    return QStringLiteral("Local models run with llama.cpp (MIT License). Qwen, Llama, Gemma, Phi, and Mistral models "
                          "are made by their authors and come under their own licenses.");
}

void AboutView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), ThemePalettes::current().paper.resolved());
}

} // namespace scrivlet
