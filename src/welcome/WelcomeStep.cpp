/*
 * Builds the page once as a single column and afterwards rewrites only its description. That text
 * is derived again from the action store on each actionsChanged, so no copy of the shortcut is
 * kept here. A click on the button runs the callback the creator handed in; the page does no
 * navigating itself.
 */
#include "welcome/WelcomeStep.h"

#include "model/ActionStore.h"
#include "ui/AccentButton.h"
#include "ui/Fonts.h"
#include "ui/PaletteColors.h"
#include "ui/ThemedLabel.h"
#include "welcome/FeatureChip.h"
#include "welcome/GuideTexts.h"
#include "welcome/HeroPicture.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace scrivlet {

WelcomeStep::WelcomeStep(ActionStore& actions, std::function<void()> next, QWidget* parent)
    : GuideStep(parent)
    , m_actions(actions)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 0, 40, 18);
    layout->setSpacing(18);
    // The 44 here and the 10 above the button are preferred heights: both spacers take up spare
    // height and can shrink when there is little.
    layout->addItem(new QSpacerItem(0, 44, QSizePolicy::Minimum, QSizePolicy::Expanding));
    layout->addWidget(new HeroPicture(230, 186, 156), 0, Qt::AlignHCenter);

    // Widgets added to this row have no parent until addLayout() below hands them to the step,
    // which then deletes them.
    auto* text = new QVBoxLayout();
    text->setSpacing(8);
    auto* greeting = new ThemedLabel(
        QStringLiteral("Hi! I’m your writing quillmate."), systemFont(28, QFont::Bold), PaletteColors::ink);
    greeting->setAlignment(Qt::AlignHCenter);
    text->addWidget(greeting, 0, Qt::AlignHCenter);
    m_description = new ThemedLabel(QString(), systemFont(14), PaletteColors::muted);
    m_description->setAlignment(Qt::AlignHCenter);
    m_description->setWordWrap(true);
    m_description->setFixedWidth(480);
    text->addWidget(m_description, 0, Qt::AlignHCenter);
    layout->addLayout(text);

    auto* chips = new QHBoxLayout();
    chips->setSpacing(10);
    chips->addStretch(1);
    chips->addWidget(
        new FeatureChip(QStringLiteral("macwindow.on.rectangle"), QStringLiteral("Every app you type in")));
    chips->addWidget(new FeatureChip(QStringLiteral("cpu"), QStringLiteral("Your model, your choice")));
    chips->addWidget(new FeatureChip(QStringLiteral("hand.raised.fill"), QStringLiteral("No account, no uploads")));
    chips->addStretch(1);
    layout->addLayout(chips);

    layout->addItem(new QSpacerItem(0, 10, QSizePolicy::Minimum, QSizePolicy::Expanding));
    m_start = new AccentButton(QStringLiteral("Let’s get set up"), true);
    m_start->setAccessibleName(m_start->text());
    // The connection owns the callback and runs it on each click; an empty one would throw there.
    connect(m_start, &QAbstractButton::clicked, this, [next = std::move(next)] { next(); });
    layout->addWidget(m_start, 0, Qt::AlignHCenter);

    // The signal reports later changes only, so the empty description needs this first fill, after
    // the label exists.
    refresh();
    connect(&m_actions, &ActionStore::actionsChanged, this, &WelcomeStep::refresh);
}

QAbstractButton* WelcomeStep::primaryButton() const
{
    return m_start;
}

void WelcomeStep::refresh()
{
    m_description->setText(welcomeDescription(fixShortcutText(m_actions)));
}

} // namespace scrivlet
