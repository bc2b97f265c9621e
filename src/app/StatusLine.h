#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <optional>

namespace scrivlet {

class AppState;

// What the status menu's header reads to say in which state the program is.
struct StatusLineInputs
{
    struct Download
    {
        QString name;
        qint64 received = 0;
        qint64 total = 0;
    };

    bool trusted = true;
    std::optional<QDateTime> pausedUntil;
    QDateTime now;
    // The first model being downloaded.
    std::optional<Download> download;
    bool working = false;
    // engineLabel() of the default engine when it is set and usable.
    std::optional<QString> readyEngine;

    // The same read from the running program.
    static StatusLineInputs from(AppState& state, QDateTime now);
};

// The header's one-line status and the colour of its dot (the text itself is always muted).
struct StatusLine
{
    enum class Dot { Warning, Muted, Accent, Success };

    QString text;
    Dot dot = Dot::Muted;

    bool operator==(const StatusLine&) const = default;
};

// The first that applies: missing accessibility, paused (the end as a short time, never a date),
// a download with its percent, a fix running, ready with the default engine, no model.
StatusLine statusLine(const StatusLineInputs& inputs, const QLocale& locale = QLocale());

// The labels of the header's two counters: "fix today" / "fixes today", "typo caught" / "typos caught".
QString fixesTodayLabel(qint64 count);
QString typosCaughtLabel(qint64 count);

} // namespace scrivlet
