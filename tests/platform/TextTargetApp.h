#pragma once

// Runs one of the text target applications (qt_text_target, gtk_text_target.py) and talks to it
// over its standard input and output. The waits keep the caller's event loop running, so this
// process can answer the target meanwhile (a clipboard we own, for one).

#include "platform/Desktop.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <QTimer>

#include <functional>
#include <optional>

// Switches the accessibility bus on, as a user does once, and waits until it says so: the targets
// started afterwards join it.
inline bool switchAccessibilityOn(int timeout)
{
    scrivlet::Accessibility& accessibility = scrivlet::Desktop::system().accessibility;
    accessibility.enable();
    return QTest::qWaitFor([&accessibility] { return accessibility.isEnabled(); }, timeout);
}

// Switches the session's accessibility bus the way a desktop's settings would: a property write
// on org.a11y.Status, from outside the program.
inline bool setAccessibilityBusEnabled(bool enabled)
{
    QDBusMessage set = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
    set << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled")
        << QVariant::fromValue(QDBusVariant(enabled));
    return QDBusConnection::sessionBus().call(set).type() == QDBusMessage::ReplyMessage;
}

class TextTargetApp
{
public:
    TextTargetApp() = default;
    TextTargetApp(const TextTargetApp&) = delete;
    TextTargetApp& operator=(const TextTargetApp&) = delete;

    ~TextTargetApp()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(2000)) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }

    // Starts `program` with `arguments` and waits until its window is up.
    bool start(const QString& program, const QStringList& arguments = {})
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(program, arguments);
        const std::optional<QJsonObject> ready
            = waitFor([](const QJsonObject& message) { return message.value("event").toString() == u"ready"; });
        if (!ready)
            return false;
        m_processId = ready->value("pid").toInteger();
        m_window = std::uint64_t(ready->value("window").toInteger());
        // The window manager activates a new window a moment after it is shown; wait for that, so
        // it cannot take the focus from another window later.
        waitUntilInFront(5000);
        return true;
    }

    qint64 processId() const { return m_processId; }
    std::uint64_t window() const { return m_window; }

    // Activates the target's window through the window manager and waits until it is in front.
    bool bringToFront()
    {
        scrivlet::RunningApplication application;
        application.processId = m_processId;
        application.window = m_window;
        scrivlet::Desktop::system().workspace.activate(application);
        return waitUntilInFront(10000);
    }

    bool waitUntilInFront(int timeoutMilliseconds)
    {
        QDeadlineTimer deadline(timeoutMilliseconds);
        while (!deadline.hasExpired()) {
            const std::optional<scrivlet::RunningApplication> front
                = scrivlet::Desktop::system().workspace.frontApplication();
            if (front && front->window == m_window)
                return true;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return false;
    }

    // Sends a command and waits for its reply; none when none came within the timeout.
    std::optional<QJsonObject> command(QJsonObject command, int timeoutMilliseconds = 10000)
    {
        const QString name = command.value("command").toString();
        m_process.write(QJsonDocument(command).toJson(QJsonDocument::Compact) + '\n');
        return waitFor([&name](const QJsonObject& message) { return message.value("reply").toString() == name; },
            timeoutMilliseconds);
    }

    // Brings the target to the front, puts `text` into a field, selects [start, end) in code
    // points and gives the field the focus.
    bool set(const QString& field, const QString& text, int start = 0, int end = 0)
    {
        return bringToFront()
            && command({{"command", "set"}, {"field", field}, {"text", text}, {"start", start}, {"end", end}})
                   .has_value();
    }

    // `set`, then waits until the accessibility bus reports the focus in that field (holding the
    // text; a password field only by its role), so a capture reads this field and not the last.
    bool setWithFocus(const QString& field, const QString& text, int start, int end, int timeoutMilliseconds = 30000)
    {
        if (!set(field, text, start, end))
            return false;
        QDeadlineTimer deadline(timeoutMilliseconds);
        while (!deadline.hasExpired()) {
            const scrivlet::AccessibleElementPointer focused
                = scrivlet::Desktop::system().accessibility.focusedElement();
            const bool there = focused && focused->processId() == m_processId
                && (field == u"password" ? focused->role() == scrivlet::AccessibleRole::PasswordField
                                         : focused->value() == text);
            if (there)
                return true;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return false;
    }

    // Makes the target the clipboard's owner, offering `formats` (MIME type to data). The first
    // request for each of the `slow` formats is answered only after Qt has given up waiting.
    bool setClipboard(const QMap<QString, QByteArray>& formats, const QStringList& slow = {})
    {
        QJsonObject encoded;
        for (auto format = formats.begin(); format != formats.end(); ++format)
            encoded.insert(format.key(), QString::fromLatin1(format.value().toBase64()));
        return command({{"command", "clipboard-set"}, {"formats", encoded}, {"slow", QJsonArray::fromStringList(slow)}})
            .has_value();
    }

    // Makes the target the clipboard's owner, offering the image in `imageFile` in every format
    // its toolkit writes.
    bool setClipboardImage(const QByteArray& imageFile)
    {
        return command({{"command", "clipboard-set"}, {"image", QString::fromLatin1(imageFile.toBase64())}})
            .has_value();
    }

    // A small image as PNG data, for a clipboard that holds more than text.
    static QByteArray smallPng()
    {
        QImage image(4, 3, QImage::Format_RGB32);
        image.fill(QColor(200, 30, 60));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }

    // Where the editor's character at `offset` (code points) is on the screen, for a click there;
    // with `field`, that field's middle (Qt and GTK targets).
    std::optional<QPoint> point(int offset, const QString& field = QString())
    {
        QJsonObject asked {{"command", "point"}, {"offset", offset}};
        if (!field.isEmpty())
            asked.insert("field", field);
        const std::optional<QJsonObject> reply = command(asked);
        if (!reply)
            return std::nullopt;
        return QPoint(reply->value("x").toInt(), reply->value("y").toInt());
    }

    std::optional<QString> text(const QString& field)
    {
        const std::optional<QJsonObject> reply = command({{"command", "text"}, {"field", field}});
        return reply ? std::optional(reply->value("text").toString()) : std::nullopt;
    }

    // The keys that reached the target's fields since it was last asked ({"field", "key",
    // "control"} each; modifier keys alone are left out), once every key sent so far has arrived.
    // GTK target only.
    std::optional<QJsonArray> keys()
    {
        // A round trip on this process's own connection: the server has handled every synthetic
        // key this process sent, and queued the events for the target, whose own round trip then
        // takes them in before it answers.
        scrivlet::Desktop::system().keyboard.isAnyHeld({});
        const std::optional<QJsonObject> reply = command({{"command", "keys"}});
        return reply ? std::optional(reply->value("keys").toArray()) : std::nullopt;
    }

    // Waits until the target reports that `field` now holds `text`.
    bool waitForText(const QString& field, const QString& text, int timeoutMilliseconds = 10000)
    {
        return waitFor(
            [&](const QJsonObject& message) {
                return message.value("event").toString() == u"changed" && message.value("field").toString() == field
                    && message.value("text").toString() == text;
            },
            timeoutMilliseconds)
            .has_value();
    }

    // Waits for the first message (taken from the queue) that `matches`; others are dropped.
    std::optional<QJsonObject> waitFor(
        const std::function<bool(const QJsonObject&)>& matches, int timeoutMilliseconds = 10000)
    {
        // The event loop sleeps until something happens (the target's output among it), so this
        // process answers the target at once meanwhile; a blocking read would hold up the
        // target's clipboard requests to us and every round trip timed through it.
        QDeadlineTimer deadline(timeoutMilliseconds);
        QTimer wake;
        wake.start(20);
        while (true) {
            while (m_process.canReadLine()) {
                const QJsonObject message = QJsonDocument::fromJson(m_process.readLine()).object();
                if (matches(message))
                    return message;
            }
            if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
                return std::nullopt;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
    }

    QProcess& process() { return m_process; }

private:
    QProcess m_process;
    qint64 m_processId = 0;
    std::uint64_t m_window = 0;
};
