#pragma once

#include "platform/Workspace.h"

#include <QHash>
#include <QList>

#include <functional>

namespace scrivlet {

// A desktop of made-up windows: the test sets what is in front and decides what an activation
// does (by default it brings the application to the front at once).
class FakeWorkspace final : public Workspace
{
public:
    std::optional<RunningApplication> frontApplication() override;
    RunningApplication ownApplication() override { return own; }
    bool isOwnWindowInFront() override { return ownWindowInFront; }
    bool isClosedOwnWindowInFront() override { return closedOwnWindowInFront; }
    std::optional<QString> windowTitle(std::uint64_t window) override;
    void activate(const RunningApplication& application) override;
    void activateOwnWindow(std::uint64_t window, std::optional<std::uint32_t> userTime) override;
    bool hasKeyboard(std::uint64_t window) override { return window != 0 && window == keyboardWindow; }
    std::optional<QPoint> pointerPosition() override { return pointer; }

    std::optional<RunningApplication> front;
    RunningApplication own {QStringLiteral("com.vellumark.Scrivlet"), QStringLiteral("Scrivlet"), 4242, 0};
    bool ownWindowInFront = false;
    bool closedOwnWindowInFront = false;
    QHash<std::uint64_t, QString> titles;
    // None: the pointer cannot be read.
    std::optional<QPoint> pointer = QPoint();
    // What an activation does; the default makes the application the front one.
    std::function<void(const RunningApplication&)> onActivate;
    // The window with the keyboard; an activation of one of our own windows changes nothing (the
    // test decides when the window manager answers).
    std::uint64_t keyboardWindow = 0;

    struct OwnActivation
    {
        std::uint64_t window = 0;
        std::optional<std::uint32_t> userTime;
        bool operator==(const OwnActivation&) const = default;
    };
    QList<OwnActivation> ownActivations() const { return m_ownActivations; }

    QList<RunningApplication> activations() const { return m_activations; }
    int frontQueries() const { return m_frontQueries; }

private:
    QList<RunningApplication> m_activations;
    QList<OwnActivation> m_ownActivations;
    int m_frontQueries = 0;
};

} // namespace scrivlet
