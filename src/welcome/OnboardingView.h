#pragma once

#include "welcome/GuideStep.h"
#include "welcome/OnboardingStep.h"

#include <QPointer>
#include <QWidget>

class QAbstractButton;

namespace scrivlet {

class AccentButton;
class DesktopOpener;
class ProgressDots;
struct SettingsContext;

// The welcome guide's window content: five pages (welcome, permission, model, shortcut, practice)
// above a footer with "Back", the progress dots and "Skip setup". A page is made anew each time it
// becomes current, so coming back to one starts it afresh. Return presses the focused button, or
// else the page's primary button; a new page puts the focus on its own first choice; Tab shows where the focus is.
// Finishing (Skip setup, or the last page's button) marks the guide done and closes its window; Escape only leaves it
// for now (it shows again at the next start); closing the window by other means is the window manager's to count.
class OnboardingView : public QWidget
{
    Q_OBJECT

public:
    OnboardingView(SettingsContext& context, DesktopOpener& opener, QWidget* parent = nullptr);

    OnboardingStep step() const { return m_step; }
    // The current page's view.
    GuideStep* stepView() const { return m_view; }

    // To the following page (the practice page stays); to the previous one (the welcome page stays).
    void next();
    void back();
    // Marks the guide completed, then closes its window. No animation.
    void finish();

    // Whether a change of page slides the new page in; tests switch it off.
    void setAnimated(bool animated) { m_animated = animated; }

    AccentButton* backButton() const { return m_back; }
    QAbstractButton* skipButton() const { return m_skip; }
    ProgressDots* dots() const { return m_dots; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showStep(OnboardingStep step, bool animated);
    GuideStep* makeStep(OnboardingStep step);
    void pressPrimary();
    // Gives the current page's first choice the keyboard's focus.
    void focusPage();

    SettingsContext& m_context;
    DesktopOpener& m_opener;
    OnboardingStep m_step = OnboardingStep::Welcome;
    bool m_animated = true;
    QWidget* m_stepArea;
    QWidget* m_footer;
    QPointer<GuideStep> m_view;
    AccentButton* m_back;
    ProgressDots* m_dots;
    QAbstractButton* m_skip;
};

} // namespace scrivlet
