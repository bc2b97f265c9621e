# Precompiled headers: the Qt, QCoro and JSON headers nearly every object reads, parsed once per
# library rather than once per object. Only outside headers go in: never ours, so a change to one of
# our headers rebuilds only what reads it, and the layer check still sees every header of ours an
# object reads. Qt Widgets only from ui/ up. `-DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON` builds without.
#
# A target may use another's precompiled header (REUSE_FROM) only when both compile with the same
# definitions, that is when they link the same outside libraries.

# What platform/ reads (Qt Core; a larger header costs more to load than it saves its small objects).
set(SCRIVLET_PCH_CORE
    <QByteArray> <QDateTime> <QHash> <QList> <QObject> <QPointer> <QString> <QStringList>
    <algorithm> <functional> <memory> <optional> <vector>)
# What core/, model/, engines/ and memory/ read besides: the stores' JSON and the coroutines.
set(SCRIVLET_PCH_STORES ${SCRIVLET_PCH_CORE}
    <QDir> <QFile> <QFileInfo> <QMap> <QSet> <QTimer> <QCoroTask> <nlohmann/json.hpp>)
# What ui/ and the desktop layers above it read besides.
set(SCRIVLET_PCH_WIDGETS ${SCRIVLET_PCH_STORES}
    <QAbstractButton> <QAccessible> <QApplication> <QColor> <QComboBox> <QFont> <QFontMetricsF>
    <QHBoxLayout> <QKeyEvent> <QLabel> <QLineEdit> <QPainter> <QPainterPath> <QPlainTextEdit>
    <QScrollArea> <QUrl> <QUuid> <QVBoxLayout> <QWidget>)
# What the tests read besides.
set(SCRIVLET_PCH_TESTS ${SCRIVLET_PCH_WIDGETS}
    <QNetworkAccessManager> <QNetworkReply> <QProcess> <QSignalSpy> <QTemporaryDir> <QTest>)
