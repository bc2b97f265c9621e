#pragma once

#include "welcome/GuideStep.h"

#include <functional>

class QLabel;

namespace scrivlet {

class AccentButton;
class ActionStore;

// The guide's first page: the mascot, a greeting, what the fix shortcut does, three promises and
// the way into setup. Follows the fix action's shortcut while shown.
class WelcomeStep : public GuideStep
{
    Q_OBJECT

public:
    WelcomeStep(ActionStore& actions, std::function<void()> next, QWidget* parent = nullptr);

    QAbstractButton* primaryButton() const override;
    QLabel* descriptionLabel() const { return m_description; }

private:
    void refresh();

    ActionStore& m_actions;
    QLabel* m_description;
    AccentButton* m_start;
};

} // namespace scrivlet
