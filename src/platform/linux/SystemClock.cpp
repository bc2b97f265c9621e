/*
 * Supplies the current local date and time through one clock object that all callers share.
 */
#include "platform/Clock.h"

namespace scrivlet {
namespace {

class SystemClock final : public Clock
{
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

} // namespace

Clock& systemClock()
{
    static SystemClock clock;
    return clock;
}

} // namespace scrivlet
