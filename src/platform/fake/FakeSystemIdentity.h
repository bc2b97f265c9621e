/*
 * Both answers are plain public strings with defaults, read on each call, so a test can change
 * them midway.
 */
#pragma once

#include "platform/SystemIdentity.h"

namespace scrivlet {

// Answers what a test sets.
class FakeSystemIdentity final : public SystemIdentity
{
public:
    QString osVersion() const override { return os; }
    QString hardwareModel() const override { return model; }

    QString os = QStringLiteral("Debian GNU/Linux 12");
    QString model = QStringLiteral("computer");
};

} // namespace scrivlet
