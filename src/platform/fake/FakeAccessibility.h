#pragma once

#include "platform/Accessibility.h"

#include <QHash>
#include <QList>
#include <QPointer>

namespace scrivlet {

// The accessibility service with scripted answers: on or off, the focused element, and the
// application elements by process.
class FakeAccessibility final : public Accessibility
{
    Q_OBJECT

public:
    using Accessibility::Accessibility;

    bool isEnabled() override { return m_enabled; }
    // Answers on the next turn of the event loop, or when answerHeldAsks() runs while
    // holdAnswers is set.
    void askEnabled(QObject* context, std::function<void(bool)> answer) override;
    using Accessibility::enable;
    bool isAvailable() override { return available; }
    // Switches the bus on at once (with its announcement) and answers on the next turn.
    void enable(QObject* context, std::function<void(bool)> done) override;
    AccessibleElementPointer focusedElement() override { return focused; }
    AccessibleElementPointer applicationElement(const RunningApplication& application) override
    {
        return applications.value(application.processId);
    }
    AccessibleElementPointer announcedFocus(const RunningApplication& application) override
    {
        return announced.value(application.processId);
    }
    AccessibleElementPointer focusedTextInput(const RunningApplication& application) override
    {
        const AccessibleElementPointer input = announcedTextInputs.value(application.processId);
        return input && input->isFocused() == true ? input : nullptr;
    }
    bool isLearningFocus() override { return learningFocus; }

    // Switches the bus and announces it, as the real bus does.
    void setEnabled(bool enabled);
    // Switches the bus without an announcement (a change only a poll finds).
    void setEnabledQuietly(bool enabled) { m_enabled = enabled; }
    // False: as if the accessibility bus could not be reached (nothing else changes by itself).
    bool available = true;
    // How often enable() was asked for.
    int enableRequests = 0;
    // enable() leaves the bus off, as a desktop whose settings keep it off does.
    bool refusesEnable = false;
    // How often askEnabled() was called.
    int enabledAsks = 0;
    // Keeps the answers to askEnabled() back until answerHeldAsks().
    bool holdAnswers = false;
    void answerHeldAsks();

    AccessibleElementPointer focused;
    QHash<std::int64_t, AccessibleElementPointer> applications;
    // The focus each process last announced, by process (emit focusChanged() for each
    // announcement; the element says itself whether it is focused).
    QHash<std::int64_t, AccessibleElementPointer> announced;
    // The text input each process announced among its latest announcements, by process.
    QHash<std::int64_t, AccessibleElementPointer> announcedTextInputs;
    // While the focus is still being asked for (emit focusChanged() once it is known).
    bool learningFocus = false;

private:
    bool m_enabled = true;
    QList<std::pair<QPointer<QObject>, std::function<void(bool)>>> m_heldAsks;
};

} // namespace scrivlet
