#pragma once

#include "platform/TaskbarPresence.h"

#include <QHash>

namespace scrivlet {

// Remembers what each window was last told.
class FakeTaskbarPresence final : public TaskbarPresence
{
public:
    void setListed(QWindow& window, bool listed) override { listedWindows.insert(&window, listed); }

    QHash<const QWindow*, bool> listedWindows;
};

} // namespace scrivlet
