/*
 * Joins the model's short name with words for where it runs, so a cloud model at OpenAI reads
 * "gpt-4o via OpenAI".
 */
#include "engines/EngineDescription.h"

namespace scrivlet {

QString EngineDescription::engineLabel() const
{
    switch (kind) {
    case Kind::Local:
    case Kind::OnDevice:
        return shortName + QStringLiteral(" on this computer");
    case Kind::Cloud:
        return shortName + QStringLiteral(" via ") + place;
    case Kind::SelfHosted:
        return shortName + QStringLiteral(" on ") + place;
    }
    return shortName;
}

} // namespace scrivlet
