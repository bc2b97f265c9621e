#include "platform/linux/AtspiCall.h"

#include <QHash>

#include <atspi/atspi.h>

namespace scrivlet {
namespace {

QString busNameOf(AtspiAccessible* accessible)
{
    const AtspiApplication* application = accessible->parent.app;
    return application && application->bus_name ? QString::fromUtf8(application->bus_name) : QString();
}

} // namespace

AtspiCall::~AtspiCall()
{
    if (m_error)
        g_error_free(m_error);
}

std::int64_t AtspiCall::processIdOf(AtspiAccessible* accessible)
{
    static QHash<QString, std::int64_t> processIds;
    const QString busName = busNameOf(accessible);
    if (busName.isEmpty())
        return 0;
    if (auto found = processIds.constFind(busName); found != processIds.constEnd())
        return *found;
    // Asked of the bus daemon, not of the application, so this cannot wait on a hung one.
    AtspiCall call;
    const guint processId = atspi_accessible_get_process_id(accessible, call.error());
    if (call.failed())
        return 0;
    processIds.insert(busName, processId);
    return processId;
}

WidgetToolkit AtspiCall::applicationToolkitOf(AtspiAccessible* accessible)
{
    static QHash<QString, WidgetToolkit> toolkits;
    const QString busName = busNameOf(accessible);
    if (auto found = toolkits.constFind(busName); found != toolkits.constEnd())
        return *found;
    // The toolkit is a property of the application's root object; not every toolkit answers it
    // on other objects (Qt does not).
    AtspiCall rootCall;
    AtspiAccessible* root = atspi_accessible_get_application(accessible, rootCall.error());
    if (!root)
        return {};
    AtspiCall call;
    gchar* name = atspi_accessible_get_toolkit_name(root, call.error());
    AtspiCall versionCall;
    gchar* version = call.failed() ? nullptr : atspi_accessible_get_toolkit_version(root, versionCall.error());
    g_object_unref(root);
    const WidgetToolkit toolkit {QString::fromUtf8(name ? name : ""), QString::fromUtf8(version ? version : "")};
    g_free(name);
    g_free(version);
    if (!call.failed() && !versionCall.failed() && !busName.isEmpty())
        toolkits.insert(busName, toolkit);
    return toolkit;
}

QString AtspiCall::toolkitOf(AtspiAccessible* accessible)
{
    return applicationToolkitOf(accessible).name;
}

} // namespace scrivlet
