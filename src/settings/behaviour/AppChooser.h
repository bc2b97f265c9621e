#pragma once

#include "platform/ApplicationDirectory.h"

#include <QList>

#include <functional>

class QWidget;

namespace scrivlet {

// Asks the user to pick installed applications ("Choose an app", several at once). It never
// blocks: `onChosen` runs later with the picked ones when the user confirms, not at all when they
// cancel, and never once `parent` is gone. Tests answer through a scripted form.
class AppChooser
{
public:
    using Chosen = std::function<void(const QList<InstalledApplication>&)>;

    virtual ~AppChooser() = default;

    virtual void choose(QWidget* parent, const QList<InstalledApplication>& applications, Chosen onChosen) = 0;

    // A dialog over `parent`'s window listing the applications with their icons.
    static AppChooser& standard(ApplicationDirectory& directory);
};

} // namespace scrivlet
