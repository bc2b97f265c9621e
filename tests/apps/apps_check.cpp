// The apps people write in, fixed the way a user fixes them: the real program's fix coordinator
// and text bridge, the real shortcut pressed on a private desktop, a model on loopback whose reply
// is exact and instant. One line per app, field and mode: whether the selection was replaced
// exactly, the rest of the field untouched, what one Ctrl+Z gives back, whether the user's
// clipboard came back (and how long after our text was offered for the paste), the time from the
// key press to the replaced text, and the toast. In a browser, also a line for its text area's
// first line fixed while the model takes four seconds, judged by what the page shows; where a fix
// goes over the accessibility bus (Kate, Firefox, Chromium with its renderer's accessibility),
// also for a click in the captured line, or another word selected, while the model works.
//
//   apps_check [--repeat N] [APP…]   (inside scripts/desktop-session.sh; scripts/test-apps.sh runs it)
//   apps_check --clicks TRIES [APP…]
//
// --repeat N runs each app's lines N times (a busy machine's rare failures show in many runs).
// With --clicks, for the browsers read over the bus (firefox, chromium-a11y; the default), the
// first of two lines of a text area is fixed TRIES times at once and TRIES times in the preview
// for each of two clicks in that line: one while the model works (before Replace in the
// preview), and one timed right before the write-back (sent once the fixed text is offered on
// the clipboard for the paste, a random 0 to 60 ms later, so that it reaches the page around the
// look at its selection and the paste's key). One line per try and a count per app, mode and
// click; a FAULT is a fix told as made that the field does not show in place, or a field that
// holds the fixed text while the words ask for it to be pasted.
//
// Apps: firefox, chromium, chromium-a11y (--force-renderer-accessibility), writer, kate, gedit,
// xterm. An app that is not installed or does not start gets a line that says so.
#include "app/DesktopFixFeedback.h"
#include "app/DesktopFixPanels.h"
#include "core/UserDefaults.h"
#include "engines/ProviderStore.h"
#include "fix/FixCoordinator.h"
#include "fix/TextBridge.h"
#include "memory/HistoryStore.h"
#include "model/Preferences.h"
#include "palette/PreviewFooter.h"
#include "palette/PreviewView.h"
#include "platform/Clock.h"
#include "platform/Desktop.h"
#include "platform/EventSounds.h"
#include "platform/SleepInhibitor.h"
#include "platform/TextTargetApp.h"
#include "shell/AppState.h"
#include "support/AppStateFiles.h"
#include "support/DesktopDriving.h"
#include "support/EditorDriving.h"
#include "support/LoopbackHttpServer.h"
#include "support/SettingsFiles.h"
#include "ui/AccentButton.h"
#include "ui/FloatingPanel.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <map>

using namespace scrivlet;
using namespace scrivlet::test;

namespace {

const QString original = QStringLiteral("Fix teh text please");
const QString selected = QStringLiteral("teh");
const QString reply = QStringLiteral("the wörld");
const QString lineReply = QStringLiteral("Fix the wörld text please");
const QString fixed = QStringLiteral("Fix the wörld text please");
const QString usersClipboard = QStringLiteral("the user’s own clipboard");
// A browser's text area with two lines, the first selected and fixed while the user moves.
const QString twoLines = QStringLiteral("Teh meeting is at noon\nSee you thre");
const QString firstLine = QStringLiteral("Teh meeting is at noon");
const QString firstLineFixed = QStringLiteral("The meeting is at noon");
// How long the model takes for the browser's first line while the user waits.
constexpr int modelTime = 4000;
// A click there is inside the first line; a double click there selects "you" (27 to 30).
constexpr int insideTheFirstLine = 6;
constexpr int insideTheSecondLinesWord = 28;
const EditorSelection theSecondLinesWord {27, 30};
constexpr int startLimit = 30000;
constexpr int fixLimit = 15000;

// The page: the field named by the address's fragment gets the focus with "teh" selected; every
// change of it is written into the title, where this program reads it (no network involved).
const QByteArray page = R"(<!doctype html><meta charset="utf-8"><title>-</title>
<textarea id="textarea" rows="3" cols="50">Fix teh text please</textarea>
<div id="contenteditable" contenteditable="true" style="border:1px solid #888;width:420px">Fix teh text please</div>
<script>
const field = document.getElementById(location.hash.slice(1) || 'textarea');
function report() {
  const value = field.id === 'textarea' ? field.value : field.innerText;
  document.title = 'STATE:' + JSON.stringify(value.replace(/\n$/, ''));
}
field.addEventListener('input', report);
// As pages that watch their pastes do (editors, chats): the browser runs the page's paste handler
// between its two reads of the clipboard for one paste.
field.addEventListener('paste', report);
window.addEventListener('load', () => {
  field.focus();
  if (field.id === 'textarea') {
    field.setSelectionRange(4, 7);
  } else {
    const range = document.createRange();
    range.setStart(field.firstChild, 4);
    range.setEnd(field.firstChild, 7);
    getSelection().removeAllRanges();
    getSelection().addRange(range);
  }
  report();
});
</script>
)";

const QByteArray writerDocument = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" office:version="1.2"
 office:mimetype="application/vnd.oasis.opendocument.text">
<office:body><office:text><text:p>Fix teh text please</text:p></office:text></office:body></office:document>
)";

// The browser an app of this check is.
Browser browserNamed(const QString& app)
{
    if (app == u"firefox")
        return Browser::Firefox;
    return app == u"chromium-a11y" ? Browser::ChromiumOnTheBus : Browser::Chromium;
}

void keys(const QString& sequence)
{
    xdotool(QStringList {QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("30")}
        + sequence.split(QLatin1Char(' ')));
}

// What a field holds now, read the way the app allows; none when it cannot be read.
using FieldReader = std::function<std::optional<QString>()>;

// A browser's field, from the window title the page writes it into.
std::optional<QString> browserField()
{
    Desktop& desktop = Desktop::system();
    const std::optional<RunningApplication> front = desktop.workspace.frontApplication();
    if (!front)
        return std::nullopt;
    const QString title = desktop.workspace.windowTitle(front->window).value_or(QString());
    const qsizetype start = title.indexOf(QStringLiteral("STATE:"));
    const qsizetype end = title.lastIndexOf(QLatin1Char('"'));
    if (start < 0 || end <= start)
        return std::nullopt;
    const QJsonDocument parsed
        = QJsonDocument::fromJson(QByteArray("[") + title.mid(start + 6, end - start - 5).toUtf8() + "]");
    if (!parsed.isArray() || !parsed.array().at(0).isString())
        return std::nullopt;
    return parsed.array().at(0).toString();
}

bool isTextElement(AccessibleElement& element)
{
    return isTextInputRole(element.role());
}

// The focused text element at or below `top`, looking at no more than `limit` elements.
AccessibleElementPointer focusedTextBelow(const AccessibleElementPointer& top, int limit)
{
    QList<AccessibleElementPointer> queue {top};
    for (int examined = 0; examined < queue.size() && examined < limit; ++examined) {
        const AccessibleElementPointer& element = queue[examined];
        if (isTextElement(*element) && element->isFocused().value_or(false))
            return element;
        queue.append(element->children());
    }
    return nullptr;
}

// An editor's document on the accessibility bus. The focus its app announces last is not always
// the document: Kate announces the current row of its document list after its editor, Writer
// the panel around the paragraph; both still say the document is focused. Then the app's active
// window is searched (Kate's has some 800 elements: seconds).
AccessibleElementPointer focusedDocument()
{
    Desktop& desktop = Desktop::system();
    const AccessibleElementPointer focused = desktop.accessibility.focusedElement();
    if (focused) {
        if (AccessibleElementPointer document = focusedTextBelow(focused, 50))
            return document;
    }
    const std::optional<RunningApplication> front = desktop.workspace.frontApplication();
    const AccessibleElementPointer application = front ? desktop.accessibility.applicationElement(*front) : nullptr;
    const AccessibleElementPointer window = application ? application->focusedWindow() : nullptr;
    return window ? focusedTextBelow(window, 5000) : nullptr;
}

// Waits until `reader` gives `expected`; the time it took, none when it never did.
std::optional<qint64> waitForField(const FieldReader& reader, const QString& expected, int limit)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < limit) {
        if (reader() == expected)
            return timer.elapsed();
        QTest::qWait(5);
    }
    return std::nullopt;
}

struct Line
{
    QString app;
    QString field;
    QString mode;
    QString replaced;
    QString rest;
    QString undo;
    QString clipboard;
    QString time;
    QString toast;
};

// When this program offered the text of a paste, and when the user's clipboard came back after
// it, as the clipboard's changes tell (read only while the clipboard is this program's own, so that
// no app is asked for anything).
class ClipboardTimes
{
public:
    ClipboardTimes()
    {
        Clipboard& clipboard = Desktop::system().clipboard;
        QObject::connect(&clipboard, &Clipboard::changed, &m_listener, [this, &clipboard] {
            if (m_offered.isEmpty() || clipboard.isHeldElsewhere())
                return;
            const std::optional<QString> now = clipboard.text();
            if (now == m_offered) {
                m_offer.start();
                m_back.reset();
            } else if (now == usersClipboard && m_offer.isValid() && !m_back) {
                m_back = m_offer.elapsed();
            }
        });
    }

    // From here on, a change to `offered` is the paste's offer.
    void watch(const QString& offered)
    {
        m_offered = offered;
        m_offer.invalidate();
        m_back.reset();
    }

    // "restored" with the time from the offer, when the user's text came back after one.
    QString restored() const
    {
        if (!m_back)
            return QStringLiteral("restored");
        return QStringLiteral("restored %1 s").arg(double(*m_back) / 1000, 0, 'f', 2);
    }

private:
    QObject m_listener;
    QString m_offered;
    QElapsedTimer m_offer;
    std::optional<qint64> m_back;
};

void print(const Line& line)
{
    std::printf("%-15s %-20s %-8s %-9s %-9s %-24s %-10s %-8s %s\n", qPrintable(line.app), qPrintable(line.field),
        qPrintable(line.mode), qPrintable(line.replaced), qPrintable(line.rest), qPrintable(line.undo),
        qPrintable(line.clipboard), qPrintable(line.time), qPrintable(line.toast));
    std::fflush(stdout);
}

class AppsCheck
{
public:
    bool setUp()
    {
        if (!switchAccessibilityOn(startLimit))
            return false;
        m_server.setHandler([this](const LoopbackRequest&) {
            if (!m_modelWaits)
                return LoopbackResponse::chatReply(reply);
            LoopbackResponse waiting;
            waiting.answers = false;
            return waiting;
        });
        m_defaults = std::make_unique<UserDefaults>(m_settingsFiles.freshPath());
        Accessibility& accessibility = Desktop::system().accessibility;
        m_state = std::make_unique<AppState>(
            *m_defaults, scrivlet::testing::appStateLocationsIn(QDir(m_folder.path())), systemClock(), accessibility);
        m_state->prefs().setUseMemory(false);
        m_state->prefs().setPlaySound(false);
        const QString provider = m_state->providers().addCustomProvider();
        ProviderConfig config = m_state->providers().config(provider);
        config.baseURL = QStringLiteral("http://127.0.0.1:%1/v1").arg(m_server.port());
        config.model = QStringLiteral("exact");
        m_state->providers().update(config);
        if (m_state->providers().setKey(QStringLiteral("sk-apps-check"), provider))
            return false;
        m_state->prefs().setDefaultEngine(EngineChoice::provider(provider, QString()));

        return m_pipeline.start(*m_state, m_feedback);
    }

    void tearDown() { m_pipeline.stop(); }

    // The clicks of --clicks in `app`'s text area, `tries` of each mode and click.
    void checkClicks(const QString& app, int tries)
    {
        BrowserEditor field(m_folder.filePath(QStringLiteral("%1-clicks").arg(app)), browserNamed(app));
        for (const QString& timing :
            {QStringLiteral("while the model works"), QStringLiteral("before the write-back")}) {
            for (const QString& mode : {QStringLiteral("instant"), QStringLiteral("preview")}) {
                std::map<QString, int> counts;
                for (int attempt = 1; attempt <= tries; ++attempt) {
                    // A browser started anew now and then: its page's undo history and memory
                    // grow with every try. A busy machine may keep it from coming up in time: it is
                    // started again, a few times.
                    if ((attempt - 1) % 10 == 0 && !prepareAgain(field)) {
                        printCouldNotRun(
                            {app, timing, mode}, QStringLiteral("its page did not come up: ") + field.shown());
                        return;
                    }
                    Line line {app, QStringLiteral("%1 #%2").arg(timing).arg(attempt), mode};
                    const QString verdict = clickAndFix(field, mode, timing == u"before the write-back", line);
                    ++counts[verdict];
                    print(line);
                }
                QStringList summary;
                for (const auto& [verdict, count] : counts)
                    summary.append(QStringLiteral("%1 × %2").arg(count).arg(verdict));
                print({app, timing, mode, QStringLiteral("TOTAL"), QString(), QString(), QString(), QString(),
                    summary.join(QStringLiteral("; "))});
            }
        }
    }

    void run(const QString& app)
    {
        if (app == u"firefox" || app == u"chromium" || app == u"chromium-a11y") {
            for (const QString& field : {QStringLiteral("textarea"), QStringLiteral("contenteditable")}) {
                for (const QString& mode : {QStringLiteral("instant"), QStringLiteral("preview")})
                    fixOnce(
                        app, field, mode, [this, app, field] { return startBrowser(app, field); }, browserField);
            }
            // The first line of two while the model takes its time, the user doing nothing.
            checkBrowserLine(app, QStringLiteral("a line, nothing done"));
            // Over the bus, the user's click or other selection while the model works only moves
            // the selection.
            if (app != u"chromium") {
                checkBrowserLine(app, QStringLiteral("a line, then a click"));
                checkBrowserLine(app, QStringLiteral("a line, then a word"));
            }
        } else if (app == u"writer" || app == u"kate" || app == u"gedit") {
            for (const QString& mode : {QStringLiteral("instant"), QStringLiteral("preview")})
                fixOnce(
                    app, QStringLiteral("document"), mode, [this, app] { return startEditor(app); },
                    [this] { return documentText(); });
            if (app == u"kate") {
                // Kate was slow now and then: a few more runs for its time.
                for (int run = 0; run < 3; ++run)
                    fixOnce(
                        app, QStringLiteral("document"), QStringLiteral("instant"),
                        [this, app] { return startEditor(app); }, [this] { return documentText(); });
                // Its Ctrl+C with nothing selected copies the caret's whole line.
                checkKateWithoutItsSelection(QStringLiteral("nothing selected"));
                checkKateWithoutItsSelection(QStringLiteral("a line, then a click"));
            }
        } else if (app == u"xterm") {
            checkTerminal();
        } else {
            print({app, QString(), QString(), QStringLiteral("unknown app")});
        }
    }

private:
    // Starts the app with `original` in its field and "teh" selected; an empty text when it did,
    // else why not.
    using Starter = std::function<QString()>;

    // The editor's text, from its document found at its start (looked for again once that one
    // no longer answers).
    std::optional<QString> documentText()
    {
        std::optional<QString> value = m_document ? m_document->value() : std::nullopt;
        if (!value) {
            m_document = focusedDocument();
            value = m_document ? m_document->value() : std::nullopt;
        }
        if (value)
            *value = value->trimmed();
        return value;
    }

    void stopApp() { endProcess(m_app); }

    bool startProgram(const QString& program, const QStringList& arguments)
    {
        stopApp();
        if (QStandardPaths::findExecutable(program).isEmpty())
            return false;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("GNOME_ACCESSIBILITY"), QStringLiteral("1"));
        environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        m_app.setProcessEnvironment(environment);
        m_app.setStandardOutputFile(QProcess::nullDevice());
        m_app.setStandardErrorFile(m_folder.filePath(program + QStringLiteral(".log")));
        m_app.start(program, arguments);
        return m_app.waitForStarted(startLimit);
    }

    QString startBrowser(const QString& app, const QString& field)
    {
        const QString pagePath = m_folder.filePath(QStringLiteral("page.html"));
        QFile file(pagePath);
        if (!file.open(QIODevice::WriteOnly) || file.write(page) != page.size())
            return QStringLiteral("page not written");
        file.close();
        const QString address = QUrl::fromLocalFile(pagePath).toString() + QLatin1Char('#') + field;
        const std::optional<BrowserCommand> command
            = browserCommand(browserNamed(app), m_folder.filePath(QStringLiteral("profile-%1").arg(++m_profiles)));
        if (!command)
            return QStringLiteral("profile not written");
        const bool started = startProgram(command->program, command->arguments + QStringList {address});
        if (!started)
            return QStringLiteral("not installed or did not start");
        // The window manager may not give a browser's new window the focus by itself.
        const QStringList windows = searchWindows({QStringLiteral("--name"), QStringLiteral("STATE:")});
        if (windows.isEmpty())
            return QStringLiteral("its page did not come up");
        xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), windows.first()});
        if (!waitForField(browserField, original, startLimit))
            return QStringLiteral("its page did not get the focus");
        return QString();
    }

    QString startEditor(const QString& app)
    {
        bool started = false;
        if (app == u"writer") {
            const QString path = m_folder.filePath(QStringLiteral("document-%1.fodt").arg(++m_documents));
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(writerDocument) < 0)
                return QStringLiteral("document not written");
            file.close();
            started = startProgram(QStringLiteral("lowriter"),
                {QStringLiteral("--norestore"), QStringLiteral("--nologo"), QStringLiteral("--nofirststartwizard"),
                    path});
        } else {
            const QString path = m_folder.filePath(QStringLiteral("document-%1.txt").arg(++m_documents));
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(original.toUtf8() + '\n') < 0)
                return QStringLiteral("document not written");
            file.close();
            started = app == u"kate" ? startProgram(QStringLiteral("kate"), {QStringLiteral("-n"), path})
                                     : startProgram(QStringLiteral("gedit"), {QStringLiteral("--standalone"), path});
        }
        if (!started)
            return QStringLiteral("not installed or did not start");
        const QString windowClass = app == u"writer" ? QStringLiteral("libreoffice-writer") : app;
        const QStringList windows
            = searchWindows({QStringLiteral("--onlyvisible"), QStringLiteral("--class"), windowClass});
        if (windows.isEmpty())
            return QStringLiteral("no window came up");
        xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), windows.last()});
        // The document has the focus once its text is read there.
        m_document = nullptr;
        const FieldReader read = [this] { return documentText(); };
        if (!waitForField(read, original, startLimit))
            return QStringLiteral("its document was not found focused on the accessibility bus");
        keys(QStringLiteral("ctrl+Home Right Right Right Right shift+Right shift+Right shift+Right"));
        if (!QTest::qWaitFor([this] { return m_document->selectedText() == selected; }, startLimit)) {
            return QStringLiteral("the selection was not made (selected: \"%1\")")
                .arg(m_document->selectedText().value_or(QStringLiteral("?")));
        }
        return QString();
    }

    void fixOnce(
        const QString& app, const QString& field, const QString& mode, const Starter& start, const FieldReader& read)
    {
        Line line {app, field, mode};
        if (const QString failure = start(); !failure.isEmpty()) {
            printCouldNotRun(line, failure);
            return;
        }
        m_state->prefs().setReplaceMode(mode == u"preview" ? ReplaceMode::Preview : ReplaceMode::Instant);
        Desktop::system().clipboard.setText(usersClipboard);
        m_clipboardTimes.watch(reply);
        m_feedback.last.clear();
        const qsizetype recordsBefore = m_state->history().records().size();

        QElapsedTimer timer;
        timer.start();
        keys(QStringLiteral("ctrl+alt+g"));
        if (mode == u"preview") {
            // Return in the preview, once the result is in.
            if (!QTest::qWaitFor(
                    [this] {
                        return m_pipeline.coordinator->session()
                            && m_pipeline.coordinator->session()->phase().kind() == FixSession::Phase::Kind::Done;
                    },
                    fixLimit)) {
                line.replaced = QStringLiteral("no result");
                line.toast = m_feedback.last;
                print(line);
                stopApp();
                return;
            }
            QTest::qWait(300);
            timer.restart();
            keys(QStringLiteral("Return"));
        }
        // The field is read on the bus only once the selection is captured: this program's own
        // calls there, made while its shortcut's press waits to be handled, held that press up
        // for seconds (Kate).
        QTest::qWaitFor(
            [this, recordsBefore] {
                return m_pipeline.coordinator->session() || m_state->history().records().size() > recordsBefore
                    || !m_feedback.last.isEmpty();
            },
            fixLimit);
        // From the key press (or Return in the preview) to the replaced text.
        const std::optional<qint64> took
            = waitForField(read, fixed, fixLimit) ? std::optional(timer.elapsed()) : std::nullopt;
        // The run's end: the record is there and nothing is under way.
        waitForTheRunsEnd(recordsBefore);
        const std::optional<QString> now = read();
        line.replaced = took ? QStringLiteral("exactly") : QStringLiteral("no");
        line.rest = now && now->startsWith(QStringLiteral("Fix ")) && now->endsWith(QStringLiteral(" text please"))
            ? QStringLiteral("untouched")
            : QStringLiteral("CHANGED");
        if (now && !took)
            line.replaced = QStringLiteral("no: \"") + *now + QLatin1Char('"');
        line.time = took ? QStringLiteral("%1 s").arg(double(*took) / 1000, 0, 'f', 2) : QStringLiteral("—");
        line.toast = m_feedback.last;
        line.clipboard = clipboardState();

        if (took) {
            // One Ctrl+Z in the app.
            keys(QStringLiteral("ctrl+z"));
            const bool back = waitForField(read, original, 3000).has_value();
            const std::optional<QString> afterUndo = read();
            line.undo = back ? QStringLiteral("one Ctrl+Z: original")
                             : QStringLiteral("Ctrl+Z: \"%1\"").arg(afterUndo.value_or(QStringLiteral("?")));
        }
        print(line);
        stopApp();
    }

    // Prints that the line's situation could not be set up, and why.
    void printCouldNotRun(Line line, const QString& failure)
    {
        line.replaced = QStringLiteral("—");
        line.toast = QStringLiteral("could not run: ") + failure;
        print(line);
        stopApp();
    }

    // Whether the user's clipboard came back (and when); else what it holds.
    QString clipboardState() const
    {
        const std::optional<QString> now = Desktop::system().clipboard.text();
        return now == usersClipboard ? m_clipboardTimes.restored()
                                     : QStringLiteral("holds: ") + now.value_or(QStringLiteral("nothing"));
    }

    // Waits for the end of the run that started with `recordsBefore` recent fixes: its record is
    // there, nothing is under way and the user was told.
    bool waitForTheRunsEnd(qsizetype recordsBefore)
    {
        return QTest::qWaitFor(
            [this, recordsBefore] {
                return m_state->history().records().size() > recordsBefore && !m_pipeline.coordinator->isReplacing()
                    && !m_state->isWorking() && !m_feedback.last.isEmpty();
            },
            fixLimit);
    }

    // Presses the fix's shortcut in instant mode, the user's clipboard set and the model keeping
    // its answer back; once the model is asked, the user does `act`, then the model answers
    // `answer` and the run's end is waited for. False when the model was not asked (the toast
    // says why).
    bool fixWhileTheUserActs(const QString& answer, const std::function<void()>& act)
    {
        m_state->prefs().setReplaceMode(ReplaceMode::Instant);
        Desktop::system().clipboard.setText(usersClipboard);
        m_clipboardTimes.watch(answer);
        m_feedback.last.clear();
        const qsizetype recordsBefore = m_state->history().records().size();
        const qsizetype requestsBefore = m_server.requests().size();
        m_modelWaits = true;
        keys(QStringLiteral("ctrl+alt+g"));
        static_cast<void>(QTest::qWaitFor(
            [&] { return m_server.requests().size() > requestsBefore || !m_feedback.last.isEmpty(); }, fixLimit));
        const bool asked = m_server.requests().size() > requestsBefore;
        if (asked) {
            act();
            m_modelWaits = false;
            m_server.answerWaiting(LoopbackResponse::chatReply(answer));
            static_cast<void>(waitForTheRunsEnd(recordsBefore));
        }
        m_modelWaits = false;
        return asked;
    }

    // Kate with its caret inside a line and nothing selected (the whole field not to be taken),
    // or with its first line selected, break and all, and then a click in that line while the
    // model works: untouched and told so, or the line replaced exactly.
    void checkKateWithoutItsSelection(const QString& situation)
    {
        const bool nothingSelected = situation == u"nothing selected";
        Line line {QStringLiteral("kate"), situation, QStringLiteral("instant")};
        if (const QString failure = startEditor(QStringLiteral("kate")); !failure.isEmpty()) {
            printCouldNotRun(line, failure);
            return;
        }
        keys(nothingSelected ? QStringLiteral("Right") : QStringLiteral("ctrl+Home shift+Down"));
        const QString selection = nothingSelected ? QString() : original + QLatin1Char('\n');
        if (!QTest::qWaitFor([this, &selection] { return m_document->selectedText() == selection; }, startLimit)) {
            printCouldNotRun(line, QStringLiteral("the selection was not made"));
            return;
        }
        m_state->prefs().setEmptySelection(EmptySelectionBehavior::Nothing);
        fixWhileTheUserActs(lineReply, [this] {
            // The user clicks into the selected line while the model works.
            if (const std::optional<QRect> character = m_document->boundsForRange({2, 1}))
                click(character->center(), 1);
            static_cast<void>(QTest::qWaitFor([this] { return m_document->selectedText() == QString(); }, fixLimit));
        });
        m_state->prefs().setEmptySelection(EmptySelectionBehavior::WholeField);
        const std::optional<QString> now = documentText();
        line.replaced = now == original ? QStringLiteral("no")
            : now == lineReply          ? QStringLiteral("exactly")
                                        : QStringLiteral("CHANGED");
        line.rest = now ? QLatin1Char('"') + *now + QLatin1Char('"') : QStringLiteral("unreadable");
        line.clipboard = clipboardState();
        line.toast = m_feedback.last;
        print(line);
        stopApp();
    }

    // A browser's text area with its first line selected, and while the model works (for
    // `modelTime`) nothing done: the line is replaced exactly. Over the bus (Firefox; Chromium
    // with its renderer's accessibility on), also a click in that line or a double click on a word
    // of the second while the model works: the captured line is selected again and replaced
    // exactly.
    void checkBrowserLine(const QString& app, const QString& situation)
    {
        Line line {app, situation, QStringLiteral("instant")};
        BrowserEditor field(m_folder.filePath(QStringLiteral("%1-%2").arg(app).arg(++m_profiles)), browserNamed(app));
        if (!field.prepare(twoLines, 0, int(firstLine.size()))) {
            printCouldNotRun(line,
                QStringLiteral("its page did not come up with its first line selected on the bus (it shows %1)")
                    .arg(field.shown()));
            return;
        }
        QString notDone;
        const bool asked = fixWhileTheUserActs(firstLineFixed, [&field, &situation, &notDone] {
            if (situation == u"a line, nothing done")
                QTest::qWait(modelTime);
            else
                notDone = moveInBrowser(field, situation);
        });
        if (!notDone.isEmpty()) {
            printCouldNotRun(line, notDone);
            return;
        }
        const QString fixedLines = firstLineFixed + twoLines.mid(firstLine.size());
        const bool recordedReplaced
            = asked && !m_state->history().records().isEmpty() && m_state->history().records().first().replaced;
        // A fix recorded as made is shown by the page a moment later.
        const std::optional<QString> now
            = recordedReplaced && waitForField([&field] { return field.read(); }, fixedLines, fixLimit)
            ? std::optional(fixedLines)
            : field.read();
        line.replaced = now == fixedLines ? QStringLiteral("exactly")
            : now == twoLines             ? QStringLiteral("no")
                                          : QStringLiteral("CHANGED");
        line.rest = now && now->endsWith(twoLines.mid(firstLine.size())) ? QStringLiteral("untouched")
                                                                         : QStringLiteral("CHANGED");
        // What the page shows otherwise, its line break written as "\n" to keep the line whole.
        if (now != fixedLines)
            line.rest += QStringLiteral(": ") + field.shown().replace(QLatin1Char('\n'), QStringLiteral("\\n"));
        line.clipboard = clipboardState();
        line.toast = m_feedback.last;
        print(line);
    }

    // The user's move in a browser's text area while the model works, waited for until the page
    // shows it; what the page shows instead, when it does not.
    static QString moveInBrowser(Editor& field, const QString& situation)
    {
        const bool inTheLine = situation == u"a line, then a click";
        const std::optional<QPoint> point = field.point(inTheLine ? insideTheFirstLine : insideTheSecondLinesWord);
        if (!point)
            return QStringLiteral("the page did not tell where its text is");
        click(*point, inTheLine ? 1 : 2);
        const bool shown = QTest::qWaitFor(
            [&field, inTheLine] {
                const std::optional<EditorSelection> now = field.selection();
                if (inTheLine)
                    return now && now->isCaret() && now->start <= firstLine.size();
                return now == theSecondLinesWord;
            },
            fixLimit);
        if (shown)
            return {};
        return (inTheLine ? QStringLiteral("the click in the first line left no caret there: ")
                          : QStringLiteral("the double click did not select “you”: "))
            + field.shown();
    }

    // The browser started anew with the two lines, the first selected; false when it did not come
    // up so in three starts.
    static bool prepareAgain(BrowserEditor& field)
    {
        for (int start = 0; start < 3; ++start) {
            if (field.prepare(twoLines, 0, int(firstLine.size())))
                return true;
        }
        return false;
    }

    // The text area back to the two lines, the first selected, by the user's keys (faster than a
    // browser started anew): pasted over all of it, then the first line selected. False when the
    // page did not show it. Every step is waited for until the page tells of it: keys sent to a
    // page that shows its text as it was would otherwise pass for done.
    static bool retype(BrowserEditor& field)
    {
        xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), field.window()});
        // The keys the page lists go into its window's title, which is cut short past a length.
        keys(QStringLiteral("F8"));
        if (!QTest::qWaitFor([&] { return field.keys().isEmpty(); }, fixLimit))
            return false;
        Clipboard& clipboard = Desktop::system().clipboard;
        // A busy display server may refuse a write: it is made again.
        const bool offered = QTest::qWaitFor(
            [&] {
                if (clipboard.text() == twoLines)
                    return true;
                clipboard.setText(twoLines);
                return false;
            },
            fixLimit);
        if (!offered)
            return false;
        keys(QStringLiteral("ctrl+a ctrl+v ctrl+Home shift+End"));
        const QStringList sent {QStringLiteral("ctrl+a"), QStringLiteral("ctrl+v"), QStringLiteral("ctrl+home"),
            QStringLiteral("shift+end")};
        const EditorSelection line {0, int(firstLine.size())};
        return QTest::qWaitFor(
                   [&] { return field.keys() == sent && field.read() == twoLines && field.selection() == line; },
                   fixLimit)
            && QTest::qWaitFor(
                [] {
                    const AccessibleElementPointer focused = Desktop::system().accessibility.focusedElement();
                    return focused && focused->value() == twoLines
                        && focused->selectedRange() == TextRange {0, firstLine.size()};
                },
                fixLimit);
    }

    // One try of --clicks: the first line fixed while the user clicks in it, `beforeTheWriteBack`
    // or while the model works. Fills `line` and answers its verdict.
    QString clickAndFix(BrowserEditor& field, const QString& mode, bool beforeTheWriteBack, Line& line)
    {
        const bool preview = mode == u"preview";
        if (!retype(field)) {
            line.toast = QStringLiteral("could not run: the text area was not set: ") + field.shown();
            return QStringLiteral("not run");
        }
        const std::optional<QPoint> point = field.point(insideTheFirstLine);
        if (!point || !parkPointerAwayFrom(field.window())) {
            line.toast = QStringLiteral("could not run: the page did not tell where its text is");
            return QStringLiteral("not run");
        }
        m_state->prefs().setReplaceMode(preview ? ReplaceMode::Preview : ReplaceMode::Instant);
        Desktop& desktop = Desktop::system();
        desktop.clipboard.setText(usersClipboard);
        m_feedback.last.clear();
        const qsizetype recordsBefore = m_state->history().records().size();
        const qsizetype requestsBefore = m_server.requests().size();
        const QStringList clickAt {QStringLiteral("mousemove"), QString::number(point->x()),
            QString::number(point->y()), QStringLiteral("click"), QStringLiteral("1")};
        // Right before the write-back: once the fixed text is offered for the paste.
        QObject watch;
        if (beforeTheWriteBack) {
            const int delay = int(QRandomGenerator::global()->bounded(61));
            line.time = QStringLiteral("+%1 ms").arg(delay);
            QObject::connect(&desktop.clipboard, &Clipboard::changed, &watch, [&watch, &desktop, delay, clickAt] {
                if (desktop.clipboard.text() != firstLineFixed)
                    return;
                QObject::disconnect(&desktop.clipboard, nullptr, &watch, nullptr);
                QTimer::singleShot(delay, [clickAt] { QProcess::startDetached(QStringLiteral("xdotool"), clickAt); });
            });
        }
        m_modelWaits = true;
        keys(QStringLiteral("ctrl+alt+g"));
        static_cast<void>(QTest::qWaitFor(
            [&] { return m_server.requests().size() > requestsBefore || !m_feedback.last.isEmpty(); }, fixLimit));
        if (m_server.requests().size() == requestsBefore) {
            m_modelWaits = false;
            line.toast = QStringLiteral("could not run: the model was not asked: ") + m_feedback.last;
            return QStringLiteral("not run");
        }
        const auto clickInTheLine = [&] {
            click(*point, 1);
            return QTest::qWaitFor(
                [&field] {
                    const std::optional<EditorSelection> now = field.selection();
                    return now && now->isCaret() && now->start <= firstLine.size();
                },
                fixLimit);
        };
        if (!beforeTheWriteBack && !preview && !clickInTheLine()) {
            line.toast = QStringLiteral("could not run: the click left no caret: ") + field.shown();
            return QStringLiteral("not run");
        }
        m_modelWaits = false;
        m_server.answerWaiting(LoopbackResponse::chatReply(firstLineFixed));
        if (preview) {
            const bool shown = QTest::qWaitFor(
                [this] {
                    return m_pipeline.coordinator->session()
                        && m_pipeline.coordinator->session()->phase().kind() == FixSession::Phase::Kind::Done
                        && m_pipeline.panels->isPreviewVisible() && m_pipeline.panels->previewPanel()->isActiveWindow();
                },
                fixLimit);
            if (!shown) {
                line.toast = QStringLiteral("could not run: no preview");
                return QStringLiteral("not run");
            }
            if (beforeTheWriteBack) {
                keys(QStringLiteral("Return"));
            } else {
                // The user clicks in the line (the page has the keyboard again), then on Replace.
                if (!clickInTheLine()) {
                    line.toast = QStringLiteral("could not run: the click left no caret: ") + field.shown();
                    return QStringLiteral("not run");
                }
                auto* view = m_pipeline.panels->previewPanel()->findChild<PreviewView*>();
                AccentButton* replace = view ? view->footer()->prominentButton() : nullptr;
                if (!replace || !waitUntilShownInPlace(*m_pipeline.panels->previewPanel()).isEmpty()) {
                    line.toast = QStringLiteral("could not run: no Replace to click");
                    return QStringLiteral("not run");
                }
                click(replace->mapToGlobal(replace->rect().center()), 1);
            }
        }
        const bool ended = QTest::qWaitFor(
            [&] {
                return m_state->history().records().size() > recordsBefore && !m_pipeline.coordinator->isReplacing()
                    && (!m_feedback.last.isEmpty()
                        || (m_pipeline.coordinator->session()
                            && m_pipeline.coordinator->session()->writeBackRefusal()));
            },
            fixLimit);
        const std::shared_ptr<FixSession> waiting = m_pipeline.coordinator->session();
        line.toast = m_feedback.last;
        if (waiting && waiting->writeBackRefusal())
            line.toast = QStringLiteral("preview: ") + *waiting->writeBackRefusal();
        if (waiting)
            m_pipeline.coordinator->closePreview(true);
        // A busy page may show a late paste: the field is read once it has stayed the same a while.
        std::optional<QString> now = field.read();
        for (int settled = 0; settled < 4;) {
            QTest::qWait(250);
            const std::optional<QString> again = field.read();
            settled = again == now ? settled + 1 : 0;
            now = again;
        }
        const QString fixedLines = firstLineFixed + twoLines.mid(firstLine.size());
        const bool inPlace = now == fixedLines;
        const bool holdsTheFix = now && now->contains(firstLineFixed);
        line.replaced = inPlace ? QStringLiteral("exactly")
            : now == twoLines   ? QStringLiteral("no")
            : holdsTheFix       ? QStringLiteral("ELSEWHERE")
                                : QStringLiteral("CHANGED");
        line.rest = field.shown().replace(QLatin1Char('\n'), QStringLiteral("\\n"));
        // The keys the page got after it was set (a paste, and an undo that took it out).
        line.undo = QStringLiteral("keys: ") + field.keys().mid(4).join(QLatin1Char(' '));
        line.clipboard = clipboardState();
        const bool record = !m_state->history().records().isEmpty() && m_state->history().records().first().replaced;
        const bool toldFixed = line.toast.startsWith(u"Fixed") || line.toast.startsWith(u"Done");
        if (!ended)
            return QStringLiteral("NO END");
        if ((toldFixed || record) && !inPlace)
            return QStringLiteral("FAULT: told fixed, ") + line.replaced;
        if (holdsTheFix && line.toast.contains(QStringLiteral("Paste it with Ctrl+V")))
            return QStringLiteral("FAULT: told to paste, ") + line.replaced;
        if (inPlace)
            return toldFixed ? QStringLiteral("replaced, told fixed") : QStringLiteral("replaced, told: ") + line.toast;
        return QStringLiteral("%1, told: %2").arg(line.replaced, line.toast);
    }

    // xterm with a byte logger in the foreground and a line of its output selected: the text is
    // read, the terminal gets no byte, the result waits in the preview with Copy only.
    void checkTerminal()
    {
        Line line {QStringLiteral("xterm"), QStringLiteral("selected line"), QStringLiteral("instant")};
        const QString log = m_folder.filePath(QStringLiteral("bytes.log"));
        const QString script = m_folder.filePath(QStringLiteral("logger.py"));
        QFile file(script);
        if (!file.open(QIODevice::WriteOnly) || file.write(terminalByteLogger) < 0)
            return;
        file.close();
        if (!startProgram(QStringLiteral("xterm"),
                {QStringLiteral("-T"), QStringLiteral("apps-check-terminal"), QStringLiteral("-geometry"),
                    QStringLiteral("80x10+0+0"), QStringLiteral("-e"), QStringLiteral("/usr/bin/python3"), script, log,
                    original})
            || !QTest::qWaitFor([&log] { return QFile::exists(log + QStringLiteral(".ready")); }, startLimit)) {
            line.toast = QStringLiteral("could not run: not installed or did not start");
            print(line);
            return;
        }
        m_state->prefs().setReplaceMode(ReplaceMode::Instant);
        const QString window
            = searchWindows({QStringLiteral("--name"), QStringLiteral("apps-check-terminal")}).value(0);
        xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
        xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window, QStringLiteral("20"),
            QStringLiteral("8"), QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("3"),
            QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("1")});
        QTest::qWait(300);
        Desktop::system().clipboard.setText(usersClipboard);
        QElapsedTimer timer;
        timer.start();
        keys(QStringLiteral("ctrl+alt+g"));
        const bool shown = QTest::qWaitFor(
            [this] {
                return m_pipeline.coordinator->session()
                    && m_pipeline.coordinator->session()->phase().kind() == FixSession::Phase::Kind::Done;
            },
            fixLimit);
        line.time = shown ? QStringLiteral("%1 s").arg(double(timer.elapsed()) / 1000, 0, 'f', 2) : QStringLiteral("—");
        line.replaced = shown && m_pipeline.coordinator->session()->capture().text.trimmed() == original
            ? QStringLiteral("read")
            : QStringLiteral("NOT READ");
        line.rest = shown && !m_pipeline.coordinator->session()->capture().canWriteBack() ? QStringLiteral("preview")
                                                                                          : QStringLiteral("—");
        const QString terminalName = shown ? m_pipeline.coordinator->session()->capture().appName : QString();
        if (shown)
            m_pipeline.coordinator->closePreview(true);
        // A key typed now must be the first byte the program ever read.
        xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
        keys(QStringLiteral("z"));
        QTest::qWaitFor(
            [&log] {
                QFile bytes(log);
                return bytes.open(QIODevice::ReadOnly) && !bytes.readAll().isEmpty();
            },
            5000);
        QFile bytes(log);
        const QByteArray logged = bytes.open(QIODevice::ReadOnly) ? bytes.readAll() : QByteArray();
        line.undo = logged == "7a\n" ? QStringLiteral("no key reached it")
                                     : QStringLiteral("KEYS REACHED IT: ") + QString::fromLatin1(logged).simplified();
        line.clipboard = Desktop::system().clipboard.text() == usersClipboard ? QStringLiteral("untouched")
                                                                              : QStringLiteral("CHANGED");
        line.toast
            = shown ? QStringLiteral("preview with Copy only (") + terminalName + QLatin1Char(')') : m_feedback.last;
        print(line);
        stopApp();
    }

    scrivlet::testing::SettingsFiles m_settingsFiles;
    QTemporaryDir m_folder;
    LoopbackHttpServer m_server;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<AppState> m_state;
    WatchedFeedback m_feedback;
    DesktopFixPipeline m_pipeline;
    ClipboardTimes m_clipboardTimes;
    QProcess m_app;
    // The model keeps its answer back while the user acts.
    bool m_modelWaits = false;
    AccessibleElementPointer m_document;
    int m_profiles = 0;
    int m_documents = 0;
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QStringList apps = application.arguments().mid(1);
    int repeat = 1;
    if (apps.size() >= 2 && apps.first() == u"--repeat") {
        repeat = std::max(1, apps.at(1).toInt());
        apps = apps.mid(2);
    }
    int clickTries = 0;
    if (apps.value(0) == u"--clicks") {
        clickTries = apps.value(1).toInt();
        apps = apps.mid(2);
        if (clickTries <= 0) {
            std::fprintf(stderr, "usage: apps_check --clicks TRIES [APP…]\n");
            return 2;
        }
        if (apps.isEmpty())
            apps = {QStringLiteral("firefox"), QStringLiteral("chromium-a11y")};
    }
    if (apps.isEmpty()) {
        apps = {QStringLiteral("firefox"), QStringLiteral("chromium"), QStringLiteral("chromium-a11y"),
            QStringLiteral("writer"), QStringLiteral("kate"), QStringLiteral("gedit"), QStringLiteral("xterm")};
    }
    AppsCheck check;
    if (!check.setUp()) {
        std::fprintf(stderr, "apps_check: the fix pipeline did not start\n");
        return 1;
    }
    print({QStringLiteral("app"), QStringLiteral("field"), QStringLiteral("mode"), QStringLiteral("replaced"),
        QStringLiteral("rest"), QStringLiteral("undo"), QStringLiteral("clipboard"), QStringLiteral("time"),
        QStringLiteral("toast")});
    for (int round = 0; round < repeat; ++round) {
        for (const QString& app : apps) {
            if (clickTries > 0)
                check.checkClicks(app, clickTries);
            else
                check.run(app);
        }
    }
    check.tearDown();
    return 0;
}
