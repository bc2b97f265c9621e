// What a fix puts back when the user went on working while the model wrote: the real shortcut,
// the real text bridge and apps read both ways (Tk and Chromium without its renderer's
// accessibility by copying, Qt and GTK over the accessibility bus), a model on loopback that
// answers only once the user has clicked, selected or typed. Only the captured text is ever
// replaced; otherwise the field stays exactly as the user left it, the toast says so, the fixed
// text waits for the user and the original is in Recent Fixes.
#include "app/DesktopFixFeedback.h"
#include "app/DesktopFixPanels.h"
#include "core/UserDefaults.h"
#include "engines/ProviderStore.h"
#include "fix/FixCoordinator.h"
#include "memory/HistoryStore.h"
#include "model/Preferences.h"
#include "palette/PreviewFooter.h"
#include "palette/PreviewView.h"
#include "platform/Desktop.h"
#include "platform/TextTargetApp.h"
#include "shell/AppState.h"
#include "support/AppStateFiles.h"
#include "support/DesktopDriving.h"
#include "support/LoopbackHttpServer.h"
#include "support/SettingsFiles.h"
#include "ui/AccentButton.h"
#include "ui/FloatingPanel.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace scrivlet;
using namespace scrivlet::test;

namespace {

constexpr int generousTimeout = 30000;

// Two lines; the first is selected and fixed. "you" (offsets 27 to 30) is the word of the
// second line a double click selects.
const QString text = QStringLiteral("Teh meeting is at noon\nSee you thre");
const QString firstLine = QStringLiteral("Teh meeting is at noon");
const QString reply = QStringLiteral("The meeting is at noon");
const QString usersClipboard = QStringLiteral("the user’s own clipboard");
constexpr int insideTheFirstLine = 6;
constexpr int insideTheSecondLinesWord = 28;

const QString refusal = QStringLiteral("Your selection changed, so nothing was replaced");
const QString onTheClipboard = QStringLiteral("The fixed text is on your clipboard. Paste it with Ctrl+V.");

// A text area that fills the page in a monospaced font, its first line selected; every change of
// its text or selection, and where its characters are, is written into the window's title, where
// this program reads it.
const QByteArray page = R"(<!doctype html><meta charset="utf-8"><title>-</title>
<style>
  html, body { margin: 0; padding: 0; }
  textarea { position: absolute; left: 20px; top: 20px; width: 600px; height: 120px; margin: 0;
             padding: 0; border: 0; outline: 0; resize: none; font: 20px/30px monospace; }
</style>
<textarea id="field"></textarea>
<script>
const field = document.getElementById('field');
field.value = 'Teh meeting is at noon\nSee you thre';
const measure = document.createElement('canvas').getContext('2d');
measure.font = '20px monospace';
function report() {
  document.title = 'STATE:' + JSON.stringify({
    value: field.value, start: field.selectionStart, end: field.selectionEnd,
    left: window.screenX + (window.outerWidth - window.innerWidth) / 2 + 20,
    top: window.screenY + window.outerHeight - window.innerHeight + 20,
    advance: measure.measureText('m').width, line: 30 });
}
for (const event of ['input', 'select', 'selectionchange', 'keyup', 'mouseup'])
  document.addEventListener(event, report);
window.addEventListener('load', () => {
  field.focus();
  field.setSelectionRange(0, 22);
  report();
});
</script>
)";

void click(const QPoint& point, int times)
{
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(point.x()),
        QString::number(point.y()), QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(times),
        QStringLiteral("--delay"), QStringLiteral("60"), QStringLiteral("1")});
}

// One app's editor as the test drives it.
class Editor
{
public:
    virtual ~Editor() = default;
    // Brings the app to the front with `text` in its editor and the first line selected.
    virtual bool prepare() = 0;
    virtual std::optional<QString> read() = 0;
    // Where the editor's character at `offset` is on the screen.
    virtual std::optional<QPoint> point(int offset) = 0;
};

class TargetEditor final : public Editor
{
public:
    TargetEditor(TextTargetApp& target, bool onTheBus)
        : m_target(target)
        , m_onTheBus(onTheBus)
    { }

    bool prepare() override
    {
        const int end = int(firstLine.size());
        return m_onTheBus ? m_target.setWithFocus(QStringLiteral("editor"), text, 0, end)
                          : m_target.set(QStringLiteral("editor"), text, 0, end);
    }
    std::optional<QString> read() override { return m_target.text(QStringLiteral("editor")); }
    std::optional<QPoint> point(int offset) override { return m_target.point(offset); }

private:
    TextTargetApp& m_target;
    bool m_onTheBus;
};

// Chromium without its renderer's accessibility: nothing of the page is on the bus, so its
// selection is read and written by copying and pasting.
class ChromiumEditor final : public Editor
{
public:
    explicit ChromiumEditor(const QString& folder)
        : m_folder(folder)
    { }
    ~ChromiumEditor() override { stop(); }

    bool prepare() override
    {
        stop();
        const QString pagePath = QDir(m_folder).filePath(QStringLiteral("page.html"));
        QFile file(pagePath);
        if (!file.open(QIODevice::WriteOnly) || file.write(page) != page.size())
            return false;
        file.close();
        const QString profile = QDir(m_folder).filePath(QStringLiteral("profile-%1").arg(++m_profiles));
        QDir().mkpath(profile);
        m_browser.setStandardOutputFile(QProcess::nullDevice());
        m_browser.setStandardErrorFile(QProcess::nullDevice());
        m_browser.start(QStringLiteral("chromium"),
            {QStringLiteral("--no-sandbox"), QStringLiteral("--no-first-run"),
                QStringLiteral("--disable-background-networking"), QStringLiteral("--disable-component-update"),
                QStringLiteral("--disable-sync"), QStringLiteral("--user-data-dir=") + profile,
                QStringLiteral("--window-position=0,0"), QStringLiteral("--window-size=700,300"),
                QStringLiteral("--app=") + QUrl::fromLocalFile(pagePath).toString()});
        if (!m_browser.waitForStarted(generousTimeout))
            return false;
        // Its own window, not one of the browser it replaced that is still closing.
        const QString window = xdotool(
            {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--all"), QStringLiteral("--pid"),
                QString::number(m_browser.processId()), QStringLiteral("--name"), QStringLiteral("STATE:")});
        if (window.isEmpty())
            return false;
        m_window = window.section(QLatin1Char('\n'), 0, 0).toULongLong();
        xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(m_window)});
        const bool ready = QTest::qWaitFor(
            [this] {
                const std::optional<QJsonObject> now = state();
                return now && now->value("start").toInt() == 0 && now->value("end").toInt() == firstLine.size();
            },
            generousTimeout);
        if (!ready)
            qWarning() << "Chromium's window" << m_window << "reads"
                       << Desktop::system().workspace.windowTitle(m_window).value_or(QStringLiteral("nothing"));
        return ready;
    }

    std::optional<QString> read() override
    {
        const std::optional<QJsonObject> now = state();
        return now ? std::optional(now->value("value").toString()) : std::nullopt;
    }

    std::optional<QPoint> point(int offset) override
    {
        const std::optional<QJsonObject> now = state();
        if (!now)
            return std::nullopt;
        const QString before = text.left(offset);
        const qsizetype line = before.count(QLatin1Char('\n'));
        const qsizetype column = offset - (before.lastIndexOf(QLatin1Char('\n')) + 1);
        const double advance = now->value("advance").toDouble();
        return QPoint(int(now->value("left").toDouble() + (double(column) + 0.5) * advance),
            int(now->value("top").toDouble() + (double(line) + 0.5) * now->value("line").toDouble()));
    }

private:
    // What the page last wrote into its title.
    std::optional<QJsonObject> state()
    {
        const QString title = Desktop::system().workspace.windowTitle(m_window).value_or(QString());
        const qsizetype start = title.indexOf(QStringLiteral("STATE:"));
        if (start < 0)
            return std::nullopt;
        // The browser may add its own name after the page's title.
        const qsizetype end = title.lastIndexOf(QLatin1Char('}'));
        const QJsonDocument parsed = QJsonDocument::fromJson(title.mid(start + 6, end - start - 5).toUtf8());
        return parsed.isObject() ? std::optional(parsed.object()) : std::nullopt;
    }

    void stop()
    {
        if (m_browser.state() == QProcess::NotRunning)
            return;
        m_browser.terminate();
        if (!m_browser.waitForFinished(5000)) {
            m_browser.kill();
            m_browser.waitForFinished(5000);
        }
    }

    QString m_folder;
    QProcess m_browser;
    std::uint64_t m_window = 0;
    int m_profiles = 0;
};

} // namespace

class TestWriteBackAfterTheUserMoved : public QObject
{
    Q_OBJECT

private:
    TextTargetApp m_qt;
    TextTargetApp m_gtk;
    TextTargetApp m_tk;
    // Another app's window, where the user selects a line meanwhile.
    TextTargetApp m_other;
    std::unique_ptr<ChromiumEditor> m_chromium;
    scrivlet::testing::SettingsFiles m_settingsFiles;
    QTemporaryDir m_folder;
    LoopbackHttpServer m_model;
    bool m_modelWaits = true;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<AppState> m_state;
    WatchedFeedback m_feedback;
    DesktopFixPipeline m_pipeline;

    TargetEditor m_qtEditor {m_qt, true};
    TargetEditor m_gtkEditor {m_gtk, true};
    TargetEditor m_tkEditor {m_tk, false};

    Editor& editor(const QString& app)
    {
        if (app == u"Qt")
            return m_qtEditor;
        if (app == u"GTK")
            return m_gtkEditor;
        if (app == u"Tk")
            return m_tkEditor;
        return *m_chromium;
    }

    // Does what the user does while the model works.
    void act(const QString& action, Editor& field)
    {
        if (action == u"click in the line" || action == u"type in the line") {
            const std::optional<QPoint> point = field.point(insideTheFirstLine);
            QVERIFY(point);
            click(*point, 1);
            if (action == u"type in the line")
                typeText(QStringLiteral("ok "));
        } else if (action == u"select another word") {
            const std::optional<QPoint> point = field.point(insideTheSecondLinesWord);
            QVERIFY(point);
            click(*point, 2);
        } else if (action == u"select a line in another window") {
            QVERIFY(m_other.set(QStringLiteral("editor"), QStringLiteral("a line of another app"), 0, 0));
            const std::optional<QPoint> point = m_other.point(4);
            QVERIFY(point);
            click(*point, 3);
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY(switchAccessibilityOn(generousTimeout));
        QVERIFY(m_qt.start(QStringLiteral(SCRIVLET_QT_TEXT_TARGET)));
        QVERIFY(m_gtk.start(QStringLiteral(SCRIVLET_SYSTEM_PYTHON), {QStringLiteral(SCRIVLET_GTK_TEXT_TARGET)}));
        QVERIFY(m_tk.start(QStringLiteral(SCRIVLET_SYSTEM_PYTHON), {QStringLiteral(SCRIVLET_TK_TEXT_TARGET)}));
        QVERIFY(m_other.start(QStringLiteral(SCRIVLET_SYSTEM_PYTHON), {QStringLiteral(SCRIVLET_TK_TEXT_TARGET)}));
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("chromium")).isEmpty(),
            "Chromium is not installed (scripts/setup.sh installs it)");
        m_chromium = std::make_unique<ChromiumEditor>(m_folder.path());

        // The model answers once the user has done what the row says.
        m_model.setHandler([this](const LoopbackRequest&) {
            if (!m_modelWaits)
                return LoopbackResponse::chatReply(reply);
            LoopbackResponse waiting;
            waiting.answers = false;
            return waiting;
        });
        m_defaults = std::make_unique<UserDefaults>(m_settingsFiles.freshPath());
        m_state = std::make_unique<AppState>(*m_defaults, scrivlet::testing::appStateLocationsIn(QDir(m_folder.path())),
            systemClock(), Desktop::system().accessibility);
        m_state->prefs().setUseMemory(false);
        m_state->prefs().setPlaySound(false);
        const QString provider = m_state->providers().addCustomProvider();
        ProviderConfig config = m_state->providers().config(provider);
        config.baseURL = m_model.baseUrl() + QStringLiteral("/v1");
        config.model = QStringLiteral("exact");
        m_state->providers().update(config);
        QVERIFY(!m_state->providers().setKey(QStringLiteral("sk-moved-test"), provider));
        m_state->prefs().setDefaultEngine(EngineChoice::provider(provider, QString()));
        QVERIFY(m_pipeline.start(*m_state, m_feedback));
    }

    // A row that failed half-way leaves no preview or run behind for the next.
    void cleanup()
    {
        if (m_pipeline.coordinator->session())
            m_pipeline.coordinator->closePreview(true);
        m_modelWaits = false;
        m_model.answerWaiting(LoopbackResponse::chatReply(reply));
        QTRY_VERIFY_WITH_TIMEOUT(!m_pipeline.coordinator->isReplacing() && !m_state->isWorking(), generousTimeout);
    }

    void cleanupTestCase()
    {
        m_pipeline.stop();
        m_chromium.reset();
    }

    void onlyTheCapturedTextIsReplaced_data()
    {
        QTest::addColumn<QString>("app");
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("preview");
        // Whether the captured text is still there, selected, when the model has answered.
        QTest::addColumn<bool>("replaced");
        for (const char* app : {"Tk", "Chromium", "Qt", "GTK"}) {
            const bool copied = app == QByteArrayView("Tk") || app == QByteArrayView("Chromium");
            QTest::addRow("%s, nothing done meanwhile", app) << app << "" << false << true;
            // Over the bus the captured range is selected again in the field as it was.
            QTest::addRow("%s, a click in the line", app) << app << "click in the line" << false << !copied;
            QTest::addRow("%s, another word selected", app) << app << "select another word" << false << !copied;
            // Tk lets its selection go when another app takes the primary selection.
            QTest::addRow("%s, a line selected in another window", app)
                << app << "select a line in another window" << false << (app != QByteArrayView("Tk"));
            QTest::addRow("%s, typed in the line", app) << app << "type in the line" << false << false;
            QTest::addRow("%s, preview: a click in the line, then Replace", app)
                << app << "click in the line" << true << !copied;
        }
    }

    void onlyTheCapturedTextIsReplaced()
    {
        QFETCH(QString, app);
        QFETCH(QString, action);
        QFETCH(bool, preview);
        QFETCH(bool, replaced);
        Editor& field = editor(app);
        QVERIFY2(field.prepare(), "the app did not come up with the first line selected");
        m_state->prefs().setReplaceMode(preview ? ReplaceMode::Preview : ReplaceMode::Instant);
        Desktop& desktop = Desktop::system();
        desktop.clipboard.setText(usersClipboard);
        m_feedback.last.clear();
        m_modelWaits = true;
        const qsizetype requestsBefore = m_model.requests().size();
        const qsizetype recordsBefore = m_state->history().records().size();

        pressKeys(QStringLiteral("ctrl+alt+g"));
        // The selection is read and the model asked: the user goes on meanwhile.
        QTRY_VERIFY_WITH_TIMEOUT(m_model.requests().size() > requestsBefore, generousTimeout);
        QCOMPARE(m_pipeline.coordinator->session()->capture().text, firstLine);
        if (!preview) {
            act(action, field);
            if (QTest::currentTestFailed())
                return;
        }
        std::optional<QString> leftByTheUser = field.read();
        if (action == u"type in the line")
            QTRY_VERIFY_WITH_TIMEOUT((leftByTheUser = field.read()) && *leftByTheUser != text, generousTimeout);
        QVERIFY(leftByTheUser);
        m_modelWaits = false;
        m_model.answerWaiting(LoopbackResponse::chatReply(reply));

        if (preview) {
            QTRY_VERIFY_WITH_TIMEOUT(m_pipeline.coordinator->session()
                    && m_pipeline.coordinator->session()->phase() == FixSession::Phase::done(),
                generousTimeout);
            const std::shared_ptr<FixSession> session = m_pipeline.coordinator->session();
            QTRY_VERIFY_WITH_TIMEOUT(m_pipeline.panels->isPreviewVisible(), generousTimeout);
            // The preview takes the keyboard when the result is in; the user clicks in the line
            // (the app has it again), then on the preview's Replace.
            QTRY_VERIFY_WITH_TIMEOUT(m_pipeline.panels->previewPanel()->isActiveWindow(), generousTimeout);
            act(action, field);
            if (QTest::currentTestFailed())
                return;
            leftByTheUser = field.read();
            auto* view = m_pipeline.panels->previewPanel()->findChild<PreviewView*>();
            QVERIFY(view && view->footer()->prominentButton());
            AccentButton* replace = view->footer()->prominentButton();
            click(replace->mapToGlobal(replace->rect().center()), 1);
            if (!replaced) {
                // The result waits in the preview, which says why.
                QTRY_VERIFY_WITH_TIMEOUT(session->writeBackRefusal() == refusal, generousTimeout);
                QTRY_VERIFY_WITH_TIMEOUT(m_pipeline.panels->isPreviewVisible(), generousTimeout);
                auto* shown = m_pipeline.panels->previewPanel()->findChild<PreviewView*>();
                QVERIFY(shown);
                QCOMPARE(shown->statusText(), refusal);
                QCOMPARE(field.read().value_or(QStringLiteral("(unreadable)")), *leftByTheUser);
                QCOMPARE(desktop.clipboard.text(), std::optional(usersClipboard));
                QVERIFY(!m_state->history().records().first().replaced);
                QCOMPARE(m_state->history().records().first().original, firstLine);
                m_pipeline.coordinator->closePreview(true);
                return;
            }
        }
        // The run's end: recorded, nothing under way, and the user told.
        QTRY_VERIFY_WITH_TIMEOUT(m_state->history().records().size() > recordsBefore
                && !m_pipeline.coordinator->isReplacing() && !m_state->isWorking() && !m_feedback.last.isEmpty(),
            generousTimeout);
        const FixRecord record = m_state->history().records().first();
        QCOMPARE(record.original, firstLine);
        if (!replaced) {
            // Nothing in the app changed, and no key followed the look at its selection.
            QCOMPARE(field.read().value_or(QStringLiteral("(unreadable)")), *leftByTheUser);
            QCOMPARE(m_feedback.last, refusal + QStringLiteral(" · ") + onTheClipboard);
            QVERIFY(!record.replaced);
            QCOMPARE(desktop.clipboard.text(), std::optional(reply));
            return;
        }
        QVERIFY(record.replaced);
        const QString fixed = reply + text.mid(firstLine.size());
        QTRY_COMPARE_WITH_TIMEOUT(field.read(), std::optional(fixed), generousTimeout);
        QVERIFY2(m_feedback.last.startsWith(QStringLiteral("Done: ")) || m_feedback.last.startsWith(u"Fixed"),
            qPrintable(m_feedback.last));
        QTRY_COMPARE_WITH_TIMEOUT(desktop.clipboard.text(), std::optional(usersClipboard), generousTimeout);
        if (action == u"select a line in another window")
            QCOMPARE(m_other.text(QStringLiteral("editor")), std::optional(QStringLiteral("a line of another app")));
        // One Ctrl+Z is promised only where it gives the original back.
        if (m_feedback.last.endsWith(QStringLiteral("Ctrl+Z to undo"))) {
            pressKeys(QStringLiteral("ctrl+z"));
            QTRY_COMPARE_WITH_TIMEOUT(field.read(), std::optional(text), generousTimeout);
        }
    }
};

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    TestWriteBackAfterTheUserMoved test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_write_back_after_the_user_moved_desktop.moc"
