#pragma once

#include "shell/ShellAlert.h"

#include <QList>
#include <QObject>

#include <functional>

namespace scrivlet::test {

// Keeps every alert shown and leaves it open until the test answers it.
class RecordingAlerts final : public QObject, public AlertPresenter
{
    Q_OBJECT

public:
    void present(const ShellAlert& alert, std::function<void(int)> answered) override
    {
        shown.append(alert);
        m_open.append(std::move(answered));
        emit presented();
    }

    // Closes the oldest open alert with the button at `index` (AlertPresenter::closedWithoutAnswer
    // for Escape).
    void answer(int index)
    {
        if (m_open.isEmpty())
            return;
        std::function<void(int)> answered = m_open.takeFirst();
        answered(index);
    }

    int openCount() const { return int(m_open.size()); }

    QList<ShellAlert> shown;

signals:
    void presented();

private:
    QList<std::function<void(int)>> m_open;
};

} // namespace scrivlet::test
