#include "welcome/OnboardingView.h"

#include "model/Preferences.h"
#include "settings/common/SettingsContext.h"
#include "shell/AppState.h"
#include "shell/WindowOpener.h"
#include "ui/AccentButton.h"
#include "ui/EscapeCloses.h"
#include "ui/FocusRing.h"
#include "ui/PaletteColors.h"
#include "ui/ThemePalette.h"
#include "welcome/GuideTexts.h"
#include "welcome/LinkButton.h"
#include "welcome/ModelStep.h"
#include "welcome/PermissionStep.h"
#include "welcome/PracticeStep.h"
#include "welcome/ProgressDots.h"
#include "welcome/ShortcutStep.h"
#include "welcome/WelcomeStep.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QShortcut>
#include <QVBoxLayout>

namespace scrivlet {

namespace {

const QString onboardingID = QStringLiteral("onboarding");

// How far a new page slides in from the trailing edge, and for how long.
constexpr int slideDistance = 60;
constexpr int slideMilliseconds = 420;

} // namespace

OnboardingView::OnboardingView(SettingsContext& context, DesktopOpener& opener, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
    , m_opener(opener)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_stepArea = new QWidget();
    m_stepArea->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_stepArea->installEventFilter(this);
    layout->addWidget(m_stepArea, 1);

    m_footer = new QWidget();
    auto* footer = new QHBoxLayout(m_footer);
    footer->setContentsMargins(24, 14, 24, 14);
    m_back = new AccentButton(QStringLiteral("Back"), false);
    m_back->setAccessibleName(m_back->text());
    connect(m_back, &QAbstractButton::clicked, this, &OnboardingView::back);
    m_dots = new ProgressDots(onboardingStepCount);
    auto* skip = new LinkButton(QStringLiteral("Skip setup"), 12);
    skip->setQuiet(true);
    // Skipping ends the guide for good; where it comes back from is said before.
    skip->setToolTip(reopenHint());
    skip->setAccessibleDescription(reopenHint());
    m_skip = skip;
    connect(m_skip, &QAbstractButton::clicked, this, &OnboardingView::finish);
    // The dots stay in the middle whichever buttons show: each side takes the same room.
    auto* leading = new QWidget();
    auto* leadingLayout = new QHBoxLayout(leading);
    leadingLayout->setContentsMargins(0, 0, 0, 0);
    leadingLayout->addWidget(m_back);
    leadingLayout->addStretch(1);
    auto* trailing = new QWidget();
    auto* trailingLayout = new QHBoxLayout(trailing);
    trailingLayout->setContentsMargins(0, 0, 0, 0);
    trailingLayout->addStretch(1);
    trailingLayout->addWidget(m_skip);
    footer->addWidget(leading, 1);
    footer->addWidget(m_dots, 0, Qt::AlignVCenter);
    footer->addWidget(trailing, 1);
    // Keep the footer's height when "Back" is hidden.
    QSizePolicy keep = m_back->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_back->setSizePolicy(keep);
    layout->addWidget(m_footer);

    for (const QKeySequence& key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
        auto* shortcut = new QShortcut(key, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        // A held Return presses once, not once per page.
        shortcut->setAutoRepeat(false);
        connect(shortcut, &QShortcut::activated, this, &OnboardingView::pressPrimary);
    }
    // Escape leaves the guide for now: unlike finishing or skipping it, that does not count it as
    // done, so it shows again at the next start. An Escape that closes a pop-up list, or ends a
    // recording, does only that.
    closeOnEscape(this, [this] { m_context.windows.leaveOnboarding(); });
    // Painted buttons that have no ring of their own ("Skip setup") show the keyboard's focus.
    new FocusRing(this);
    // A page that swaps its buttons (the permission page once access is on) hides the one with the
    // focus; Qt hands the focus down the Tab chain then, to "Back" say, where Return would press
    // it. It goes to the page's own first choice instead, once the page has settled.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget*) {
        if (m_view && old && m_view->isAncestorOf(old) && !old->isVisible() && isVisible())
            QMetaObject::invokeMethod(this, &OnboardingView::focusPage, Qt::QueuedConnection);
    });

    showStep(OnboardingStep::Welcome, false);
}

void OnboardingView::next()
{
    showStep(stepAfter(m_step), m_animated);
}

void OnboardingView::back()
{
    showStep(stepBefore(m_step), m_animated);
}

void OnboardingView::finish()
{
    m_context.state.prefs().setHasCompletedOnboarding(true);
    m_context.windows.closeWindow(onboardingID);
}

void OnboardingView::focusPage()
{
    if (!m_view)
        return;
    if (QWidget* first = m_view->initialFocus(); first && first->isVisibleTo(m_view) && first->isEnabled())
        first->setFocus(Qt::TabFocusReason);
}

void OnboardingView::pressPrimary()
{
    if (!m_view)
        return;
    QAbstractButton* button = m_view->primaryButton();
    if (button && button->isVisible() && button->isEnabled())
        button->click();
}

GuideStep* OnboardingView::makeStep(OnboardingStep step)
{
    // The page's buttons run these on a later turn: the page they sit on is replaced by them.
    const auto next = [self = QPointer(this)] {
        QMetaObject::invokeMethod(
            self,
            [self] {
                if (self)
                    self->next();
            },
            Qt::QueuedConnection);
    };
    AppState& state = m_context.state;
    switch (step) {
    case OnboardingStep::Welcome:
        return new WelcomeStep(state.actions(), next);
    case OnboardingStep::Permission:
        return new PermissionStep(state.permissions(), next);
    case OnboardingStep::Model:
        return new ModelStep(ModelStepServices::of(m_context), m_opener, next);
    case OnboardingStep::Shortcut:
        return new ShortcutStep(ShortcutStepServices::of(m_context), next);
    case OnboardingStep::Practice:
        return new PracticeStep(state, [self = QPointer(this)] {
            QMetaObject::invokeMethod(
                self,
                [self] {
                    if (self)
                        self->finish();
                },
                Qt::QueuedConnection);
        });
    }
    return nullptr;
}

void OnboardingView::showStep(OnboardingStep step, bool animated)
{
    const bool changed = step != m_step || !m_view;
    m_step = step;
    m_back->setVisible(step != OnboardingStep::Welcome);
    m_skip->setVisible(step != OnboardingStep::Practice);
    m_dots->setCurrent(int(step));
    if (!changed)
        return;

    QPointer<GuideStep> outgoing = m_view;
    m_view = makeStep(step);
    m_view->setParent(m_stepArea);
    m_view->setGeometry(m_stepArea->rect());
    m_view->show();

    if (!outgoing)
        return;
    // The old page leaves the focus chain and the accessibility tree at once; it only fades.
    outgoing->setEnabled(false);
    outgoing->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The keyboard's focus went with the button that changed the page: it lands on the new page's
    // own first choice, ringed, so Return presses what the ring shows.
    focusPage();
    if (!animated) {
        delete outgoing;
        return;
    }
    m_view->raise();
    auto* group = new QParallelAnimationGroup(this);
    auto* fadeOut = new QGraphicsOpacityEffect(outgoing);
    outgoing->setGraphicsEffect(fadeOut);
    auto* out = new QPropertyAnimation(fadeOut, "opacity", group);
    out->setDuration(slideMilliseconds / 2);
    out->setStartValue(1.0);
    out->setEndValue(0.0);
    auto* fadeIn = new QGraphicsOpacityEffect(m_view);
    m_view->setGraphicsEffect(fadeIn);
    auto* in = new QPropertyAnimation(fadeIn, "opacity", group);
    in->setDuration(slideMilliseconds);
    in->setStartValue(0.0);
    in->setEndValue(1.0);
    auto* slide = new QPropertyAnimation(m_view, "pos", group);
    slide->setDuration(slideMilliseconds);
    slide->setStartValue(QPoint(layoutDirection() == Qt::RightToLeft ? -slideDistance : slideDistance, 0));
    slide->setEndValue(QPoint(0, 0));
    slide->setEasingCurve(QEasingCurve::OutCubic);
    group->addAnimation(out);
    group->addAnimation(in);
    group->addAnimation(slide);
    connect(group, &QAbstractAnimation::finished, this, [outgoing, incoming = m_view] {
        delete outgoing.data();
        // Opacity effects draw through an off-screen picture; drop them once settled.
        if (incoming)
            incoming->setGraphicsEffect(nullptr);
    });
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

bool OnboardingView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_stepArea && event->type() == QEvent::Resize && m_view)
        m_view->setGeometry(m_stepArea->rect());
    return QWidget::eventFilter(watched, event);
}

void OnboardingView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const ThemePalette palette = ThemePalettes::current();
    painter.fillRect(rect(), palette.paper.resolved());
    painter.fillRect(m_footer->geometry(), palette.footer.resolved());
}

} // namespace scrivlet
