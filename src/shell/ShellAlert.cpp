#include "shell/ShellAlert.h"

#include <QPointer>
#include <QTimer>

namespace scrivlet {
namespace {

class StandardAlertPresenter final : public AlertPresenter
{
public:
    void present(const ShellAlert& alert, std::function<void(int)> answered) override
    {
        if (target) {
            target->present(alert, std::move(answered));
            return;
        }
        // No presenter: answer like a closed alert, on a later turn as a real one would.
        QTimer::singleShot(0, [answered = std::move(answered)] { answered(closedWithoutAnswer); });
    }

    AlertPresenter* target = nullptr;
};

StandardAlertPresenter& standardPresenter()
{
    static StandardAlertPresenter presenter;
    return presenter;
}

} // namespace

AlertPresenter& AlertPresenter::standard()
{
    return standardPresenter();
}

void AlertPresenter::setStandard(AlertPresenter* presenter)
{
    standardPresenter().target = presenter;
}

} // namespace scrivlet
