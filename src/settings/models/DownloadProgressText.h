#pragma once

#include <QString>

#include <optional>

namespace scrivlet {

// The words and the bar under a model that is downloading or paused. Byte counts are decimal
// (1 MB = 1,000,000 bytes).
namespace DownloadProgressText {

// "1.2 GB", "345.6 MB", "512 bytes".
QString byteCount(qint64 bytes);

// The time a transfer still needs: hours and minutes above an hour ("1h 5m"), minutes alone above
// a minute ("60m" for exactly an hour), seconds alone otherwise ("60s").
QString timeLeft(double seconds);

// Whether the sizes can draw a bar: a total the server told, and not passed yet. Otherwise the bar
// is a busy one and the text gives only what has arrived.
bool hasKnownTotal(qint64 received, qint64 total);
// The bar's share from 0 to 1; none when the total is not known.
std::optional<double> fraction(qint64 received, qint64 total);

// "120 MB of 2 GB · 5m left"; without a measured speed "120 MB of 2 GB"; without a known total
// "120 MB".
QString downloading(qint64 received, qint64 total, double bytesPerSecond);
// "Paused · 120 MB of 2 GB"; without a known total "Paused · 120 MB".
QString paused(qint64 received, qint64 total);

} // namespace DownloadProgressText
} // namespace scrivlet
