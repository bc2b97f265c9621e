#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace scrivlet {

// What a confirmation asks: a title that names the item in typographic quotes ("Delete
// “Reply politely”?"), an optional line of detail, and the label of its one destructive button
// ("Delete"). The dialog adds its own Cancel, which Escape presses.
struct ConfirmationRequest
{
    QString title;
    QString detail;
    QString destructiveLabel;

    bool operator==(const ConfirmationRequest&) const = default;
};

// “name”, as confirmation titles quote the item they are about.
QString quotedName(const QString& name);

// The one way views ask before deleting or clearing something. It never blocks: `onConfirm` runs
// later, on the main thread, only when the user pressed the destructive button, and never once
// `parent` is gone. Tests answer through a scripted form.
class ConfirmationDialog
{
public:
    virtual ~ConfirmationDialog() = default;

    virtual void ask(QWidget* parent, const ConfirmationRequest& request, std::function<void()> onConfirm) = 0;

    // A message box over `parent`'s window.
    static ConfirmationDialog& standard();
};

} // namespace scrivlet
