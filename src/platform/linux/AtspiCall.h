#pragma once

#include "platform/AccessibleElement.h"

#include <QString>

#include <cstdint>

typedef struct _GError GError;
typedef struct _AtspiAccessible AtspiAccessible;

namespace scrivlet {

// The error slot of one libatspi call: libatspi answers a failed or timed-out call with a default
// value and an error, so the error is what tells "empty" from "no answer".
class AtspiCall
{
public:
    AtspiCall() = default;
    AtspiCall(const AtspiCall&) = delete;
    AtspiCall& operator=(const AtspiCall&) = delete;
    ~AtspiCall();

    GError** error() { return &m_error; }
    bool failed() const { return m_error != nullptr; }

    // Facts about an element's application that never change while it runs, asked once per
    // application (keyed by its bus name): its process id (0 when unknown), and its toolkit's
    // name and version (empty when unknown).
    static std::int64_t processIdOf(AtspiAccessible* accessible);
    static WidgetToolkit applicationToolkitOf(AtspiAccessible* accessible);
    static QString toolkitOf(AtspiAccessible* accessible);

private:
    GError* m_error = nullptr;
};

} // namespace scrivlet
