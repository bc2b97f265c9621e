#include "platform/StartupNotification.h"

namespace scrivlet {

QList<QByteArray> startupRemoveMessage(const QString& startupId)
{
    // A value with spaces, quotes or backslashes goes in double quotes with backslash escapes.
    QByteArray id = startupId.toUtf8();
    id.replace('\\', "\\\\").replace('"', "\\\"");
    QByteArray message = "remove: ID=\"" + id + "\"";
    message.append('\0');
    QList<QByteArray> pieces;
    constexpr qsizetype pieceLength = 20;
    for (qsizetype at = 0; at < message.size(); at += pieceLength) {
        QByteArray piece = message.mid(at, pieceLength);
        piece.append(QByteArray(pieceLength - piece.size(), '\0'));
        pieces.append(piece);
    }
    return pieces;
}

} // namespace scrivlet
