// A small Qt application for the desktop tests: a line edit, a multi-line editor and a password
// field, driven over standard input and reporting on standard output, one JSON object a line.
//
// With --copies-lines it behaves as Kate does: its editor's Ctrl+C with nothing selected copies the
// line the cursor is in, line break included, and once the editor has the focus a list of
// documents beside it announces its current row as focused too (the row says so, the editor
// still has the keyboard).
//
//   in:  {"command": "set", "field": "line", "text": "…", "start": 0, "end": 5}   (code points)
//        {"command": "text", "field": "editor"}
//        {"command": "selection", "field": "editor"}   (start and end, in code points)
//        {"command": "point", "field": "line"}   (a field's middle; the editor's character at
//                                                 "offset" without a field)
//        {"command": "clipboard-set", "formats": {"text/plain": "<base64>", …}, "slow": ["image/png"]}
//        {"command": "clipboard-set", "image": "<base64 of an image file>"}   (offered in every
//                                                                          format Qt writes)
//        {"command": "clipboard-get"}
//   out: {"event": "ready", "pid": …}, {"event": "changed", "field": …, "text": …},
//        {"reply": <command>, …}
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSocketNotifier>
#include <QTextBlock>
#include <QTextStream>
#include <QThread>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>
#include <unistd.h>

namespace {

void send(const QJsonObject& message)
{
    const QByteArray line = QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
}

// The code-point offset of a UTF-16 index.
int codePointOffset(const QString& text, int index)
{
    return int(text.left(index).toUcs4().size());
}

// An editor that copies its current line when nothing is selected, as Kate's does.
class LineCopyingEditor final : public QPlainTextEdit
{
protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->matches(QKeySequence::Copy) && !textCursor().hasSelection()) {
            QApplication::clipboard()->setText(textCursor().block().text() + QLatin1Char('\n'));
            return;
        }
        QPlainTextEdit::keyPressEvent(event);
    }
};

// The UTF-16 index of a code-point offset.
int utf16Index(const QString& text, int codePoints)
{
    int index = 0;
    for (int counted = 0; counted < codePoints && index < text.size(); ++counted)
        index += text.at(index).isHighSurrogate() ? 2 : 1;
    return index;
}

// Clipboard contents whose `slow` formats (TARGETS among them: the list of formats) keep the first
// program that asks for them waiting longer than Qt waits for an owner.
class SlowMimeData final : public QMimeData
{
public:
    explicit SlowMimeData(QStringList slow)
        : m_slow(std::move(slow))
    { }

    // Owners list their formats when asked for TARGETS.
    QStringList formats() const override
    {
        if (m_slow.removeOne(QStringLiteral("TARGETS")))
            QThread::sleep(6);
        return QMimeData::formats();
    }

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override
    {
        if (m_slow.removeOne(mimeType))
            QThread::sleep(6);
        return QMimeData::retrieveData(mimeType, type);
    }

private:
    mutable QStringList m_slow;
};

class Target : public QWidget
{
public:
    explicit Target(bool copiesLines)
        : m_editor(copiesLines ? new LineCopyingEditor : new QPlainTextEdit)
    {
        setWindowTitle(QStringLiteral("Scrivlet Qt target"));
        auto* layout = new QVBoxLayout(this);
        if (copiesLines) {
            m_documents = new QListWidget;
            m_documents->setAccessibleName(QStringLiteral("documents"));
            m_documents->addItem(QStringLiteral("notes.txt"));
            m_documents->setCurrentRow(0);
            m_documents->setFocusPolicy(Qt::NoFocus);
            m_documents->setMaximumHeight(40);
            layout->addWidget(m_documents);
            m_editor->installEventFilter(this);
        }
        m_line.setObjectName(QStringLiteral("line"));
        m_line.setAccessibleName(QStringLiteral("line"));
        m_editor->setObjectName(QStringLiteral("editor"));
        m_editor->setAccessibleName(QStringLiteral("editor"));
        m_password.setObjectName(QStringLiteral("password"));
        m_password.setAccessibleName(QStringLiteral("password"));
        m_password.setEchoMode(QLineEdit::Password);
        layout->addWidget(&m_line);
        layout->addWidget(m_editor);
        layout->addWidget(&m_password);
        resize(480, 320);

        connect(&m_line, &QLineEdit::textChanged, this, [this] { changed(QStringLiteral("line")); });
        connect(m_editor, &QPlainTextEdit::textChanged, this, [this] { changed(QStringLiteral("editor")); });
        connect(&m_password, &QLineEdit::textChanged, this, [this] { changed(QStringLiteral("password")); });
        connect(&m_input, &QSocketNotifier::activated, this, &Target::readCommands);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // After the editor's own announcement, as Kate's document list does.
        if (watched == m_editor && event->type() == QEvent::FocusIn && m_documents) {
            QMetaObject::invokeMethod(
                this,
                [this] {
                    QAccessibleEvent row(m_documents, QAccessible::Focus);
                    row.setChild(0);
                    QAccessible::updateAccessibility(&row);
                },
                Qt::QueuedConnection);
        }
        return QWidget::eventFilter(watched, event);
    }

private:
    QString textOf(const QString& field) const
    {
        if (field == u"editor")
            return m_editor->toPlainText();
        return field == u"password" ? m_password.text() : m_line.text();
    }

    void changed(const QString& field) { send({{"event", "changed"}, {"field", field}, {"text", textOf(field)}}); }

    void readCommands()
    {
        char buffer[65536];
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (count <= 0) {
            QApplication::quit();
            return;
        }
        m_pending.append(buffer, count);
        qsizetype newline;
        while ((newline = m_pending.indexOf('\n')) >= 0) {
            const QJsonObject command = QJsonDocument::fromJson(m_pending.left(newline)).object();
            m_pending.remove(0, newline + 1);
            run(command);
        }
    }

    void run(const QJsonObject& command)
    {
        const QString name = command.value("command").toString();
        const QString field = command.value("field").toString();
        QJsonObject reply {{"reply", name}};
        if (name == u"set") {
            const QString text = command.value("text").toString();
            const int start = utf16Index(text, command.value("start").toInt());
            const int end = utf16Index(text, command.value("end").toInt());
            // A field that already has the focus sends no focus event when given it again.
            if (QWidget* focused = focusWidget())
                focused->clearFocus();
            if (field == u"editor") {
                m_editor->setPlainText(text);
                QTextCursor cursor = m_editor->textCursor();
                cursor.setPosition(start);
                cursor.setPosition(end, QTextCursor::KeepAnchor);
                m_editor->setTextCursor(cursor);
                m_editor->setFocus();
            } else {
                QLineEdit& edit = field == u"password" ? m_password : m_line;
                edit.setText(text);
                edit.setSelection(start, end - start);
                edit.setFocus();
            }
        } else if (name == u"text") {
            reply.insert("field", field);
            reply.insert("text", textOf(field));
        } else if (name == u"selection") {
            int start = 0;
            int end = 0;
            if (field == u"editor") {
                const QTextCursor cursor = m_editor->textCursor();
                start = codePointOffset(m_editor->toPlainText(), cursor.selectionStart());
                end = codePointOffset(m_editor->toPlainText(), cursor.selectionEnd());
            } else {
                const QLineEdit& edit = field == u"password" ? m_password : m_line;
                start = codePointOffset(
                    edit.text(), edit.hasSelectedText() ? edit.selectionStart() : edit.cursorPosition());
                end = codePointOffset(
                    edit.text(), edit.hasSelectedText() ? edit.selectionEnd() : edit.cursorPosition());
            }
            reply.insert("start", start);
            reply.insert("end", end);
        } else if (name == u"point") {
            QPoint point;
            if (field == u"line" || field == u"password") {
                // The middle of a line field, on the screen.
                const QLineEdit& edit = field == u"password" ? m_password : m_line;
                point = edit.mapToGlobal(edit.rect().center());
            } else {
                // The middle of the editor's character at a code-point offset, on the screen.
                QTextCursor cursor = m_editor->textCursor();
                cursor.setPosition(utf16Index(m_editor->toPlainText(), command.value("offset").toInt()));
                const QRect rect = m_editor->cursorRect(cursor);
                point = m_editor->viewport()->mapToGlobal(QPoint(rect.left() + 3, rect.top() + rect.height() / 2));
            }
            reply.insert("x", point.x());
            reply.insert("y", point.y());
        } else if (name == u"clipboard-set") {
            QStringList slow;
            for (const QJsonValue& format : command.value("slow").toArray())
                slow.append(format.toString());
            auto* contents = new SlowMimeData(slow);
            const QJsonObject formats = command.value("formats").toObject();
            for (auto format = formats.begin(); format != formats.end(); ++format)
                contents->setData(format.key(), QByteArray::fromBase64(format.value().toString().toLatin1()));
            if (command.contains("image"))
                contents->setImageData(
                    QImage::fromData(QByteArray::fromBase64(command.value("image").toString().toLatin1())));
            QApplication::clipboard()->setMimeData(contents);
        } else if (name == u"clipboard-get") {
            // The command comes on another channel than the display server's word that the
            // clipboard changed hands, and may overtake it; Qt lists the formats it last heard of
            // until it has handled that word. Every event the server sent so far is taken in first.
            QGuiApplication::sync();
            QJsonObject formats;
            if (const QMimeData* contents = QApplication::clipboard()->mimeData()) {
                for (const QString& format : contents->formats())
                    formats.insert(format, QString::fromLatin1(contents->data(format).toBase64()));
            }
            reply.insert("formats", formats);
        }
        send(reply);
    }

    QLineEdit m_line;
    QPlainTextEdit* m_editor;
    QListWidget* m_documents = nullptr;
    QLineEdit m_password;
    QSocketNotifier m_input {STDIN_FILENO, QSocketNotifier::Read};
    QByteArray m_pending;
};

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("scrivlet-qt-target"));
    Target target(application.arguments().contains(QStringLiteral("--copies-lines")));
    target.show();
    target.activateWindow();
    QMetaObject::invokeMethod(
        &target,
        [&target] {
            send({{"event", "ready"}, {"pid", QApplication::applicationPid()}, {"window", qint64(target.winId())}});
        },
        Qt::QueuedConnection);
    return application.exec();
}
