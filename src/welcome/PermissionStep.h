#pragma once

#include "welcome/GuideStep.h"

#include <functional>

class QLabel;

namespace scrivlet {

class AccentButton;
class PermissionMonitor;

// The guide's page about the accessibility switch: three steps to turn it on, and whether it is on,
// live. "Turn On Accessibility" switches the bus on and opens the desktop's settings; the page never
// moves on by itself.
class PermissionStep : public GuideStep
{
    Q_OBJECT

public:
    PermissionStep(PermissionMonitor& permissions, std::function<void()> next, QWidget* parent = nullptr);

    QAbstractButton* primaryButton() const override;

    // The instructions, in order.
    static QStringList instructions();

    QWidget* allowedRow() const { return m_allowed; }
    QWidget* waitingRow() const { return m_waiting; }
    QLabel* restartNote() const { return m_restartNote; }
    AccentButton* turnOnButton() const { return m_turnOn; }
    AccentButton* laterButton() const { return m_later; }
    AccentButton* continueButton() const { return m_continue; }

private:
    void refresh();

    PermissionMonitor& m_permissions;
    QWidget* m_allowed;
    QWidget* m_waiting;
    QLabel* m_restartNote;
    AccentButton* m_turnOn;
    AccentButton* m_later;
    AccentButton* m_continue;
};

} // namespace scrivlet
