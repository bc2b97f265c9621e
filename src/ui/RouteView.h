#pragma once

#include <QWidget>

namespace scrivlet {

// Where a request goes: "Your computer", an arrow, and the model's place ("Stays on this
// computer", or the server's address with a server or cloud symbol). Screen readers get one
// sentence. The destination is drawn as plain text; narrower than its ideal size, the view cuts it
// with "…" (the whole of it in the tooltip).
class RouteView : public QWidget
{
    Q_OBJECT

public:
    RouteView(QString destination, bool isOnDevice, bool compact = false, QWidget* parent = nullptr);

    const QString& destination() const { return m_destination; }
    bool isOnDevice() const { return m_isOnDevice; }

    // "cpu" on this computer, "server.rack" for a host on this computer or the local network
    // (a destination without scheme: host, port, path), else "cloud".
    static QString endSymbol(const QString& destination, bool isOnDevice);
    static QString endTitle(const QString& destination, bool isOnDevice);
    static QString accessibleLabel(const QString& destination, bool isOnDevice);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The place's title as drawn at the current width.
    QString shownEndTitle() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Parts
    {
        QRectF start;
        QRectF connector;
        QRectF end;
    };
    Parts arrange() const;

    QString m_destination;
    bool m_isOnDevice;
    bool m_compact;
};

} // namespace scrivlet
