#pragma once

#include "core/CancelToken.h"

#include <QByteArray>
#include <QList>

#include <QCoroTask>

#include <functional>

namespace scrivlet {

// Where the keyboard focus is now, asked of the applications on the accessibility bus without
// waiting on any of them: the focus events tell only of changes, and the focus may have settled
// before anyone listened. Every call is an asynchronous D-Bus call with a timeout of its own, so an
// application that does not answer holds up nothing but its own part of the search.
namespace AtspiFocusLookup {

// The element that has the focus in an application's active window, by its bus name and its
// place below the application's element (the index of its window, then of each child on the way).
struct Found
{
    QByteArray busName;
    QList<int> childIndexes;

    bool operator==(const Found&) const = default;
};

// Asks every application on the bus but this process for its focused element, searching its
// active window breadth first (at most `searchLimit` elements). `found` runs on the main thread as
// each answer arrives; the task ends once every application answered or timed out, at once when
// the bus is absent. Nothing runs after `token` is cancelled.
QCoro::Task<> lookUp(std::function<void(const Found&)> found, CancelToken token);

inline constexpr int searchLimit = 800;

} // namespace AtspiFocusLookup

} // namespace scrivlet
