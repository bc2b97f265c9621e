/*
 * Turns the raw figures of a transfer into display text and a bar share. The bar and both texts
 * ask hasKnownTotal first, so they agree on whether there is a total to show.
 */
#include "settings/models/DownloadProgressText.h"

#include <QLocale>

#include <cmath>

namespace scrivlet::DownloadProgressText {

QString byteCount(qint64 bytes)
{
    return QLocale().formattedDataSize(qMax<qint64>(bytes, 0), 1, QLocale::DataSizeSIFormat);
}

QString timeLeft(double seconds)
{
    if (!std::isfinite(seconds) || seconds < 0)
        return {};
    if (seconds > 3600) {
        // Rounding to whole minutes before splitting keeps the minutes below 60: 7190 seconds
        // become 120 minutes, shown as "2h" and not "1h 60m".
        qint64 minutes = qint64(std::llround(seconds / 60));
        const qint64 hours = minutes / 60;
        minutes %= 60;
        return minutes == 0 ? QStringLiteral("%1h").arg(hours) : QStringLiteral("%1h %2m").arg(hours).arg(minutes);
    }
    if (seconds > 60)
        return QStringLiteral("%1m").arg(std::llround(seconds / 60));
    return QStringLiteral("%1s").arg(std::llround(seconds));
}

bool hasKnownTotal(qint64 received, qint64 total)
{
    return total > 0 && received <= total;
}

std::optional<double> fraction(qint64 received, qint64 total)
{
    // This also keeps a zero total out of the division below.
    if (!hasKnownTotal(received, total))
        return std::nullopt;
    return double(qMax<qint64>(received, 0)) / double(total);
}

QString downloading(qint64 received, qint64 total, double bytesPerSecond)
{
    if (!hasKnownTotal(received, total))
        return byteCount(received);
    QString text = byteCount(received) + QStringLiteral(" of ") + byteCount(total);
    // The time is worked out only for a positive speed: 600 MB missing at 2 MB per second is 300
    // seconds, "5m left".
    if (bytesPerSecond > 0)
        text += QStringLiteral(" · ") + timeLeft(double(total - received) / bytesPerSecond) + QStringLiteral(" left");
    return text;
}

QString paused(qint64 received, qint64 total)
{
    QString text = QStringLiteral("Paused · ") + byteCount(received);
    if (hasKnownTotal(received, total))
        text += QStringLiteral(" of ") + byteCount(total);
    return text;
}

} // namespace scrivlet::DownloadProgressText
