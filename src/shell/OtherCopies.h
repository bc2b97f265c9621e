#pragma once

#include <optional>

#include <QtGlobal>

namespace scrivlet {

// Another copy of Scrivlet running for this user (the single-instance socket reaches it).
class OtherCopies
{
public:
    virtual ~OtherCopies() = default;

    // Asks the running copy to quit and returns its process id; none when no copy answers.
    virtual std::optional<qint64> askToQuit() = 0;
};

} // namespace scrivlet
