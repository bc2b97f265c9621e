// A whole fix on a real desktop, in instant mode: the real shortcut grab
// pressed with xdotool, the real text bridge reading and writing a Qt and a GTK
// application over the accessibility bus and a Tk one (never on the bus) by
// copying and pasting, a real model answering (llama.cpp in this process on a
// generated model, or llama-server on loopback through a provider), the history
// keeping the record and the user's clipboard left alone.
#include "app/DesktopFixFeedback.h"
#include "app/DesktopFixPanels.h"
#include "core/UserDefaults.h"
#include "engines/LocalModelStore.h"
#include "engines/ProviderStore.h"
#include "fix/FixCoordinator.h"
#include "fix/TextBridge.h"
#include "memory/HistoryStore.h"
#include "model/ActionStore.h"
#include "model/Preferences.h"
#include "palette/PaletteController.h"
#include "palette/PaletteHeader.h"
#include "palette/PaletteRow.h"
#include "palette/PaletteView.h"
#include "platform/Desktop.h"
#include "platform/EventSounds.h"
#include "platform/SleepInhibitor.h"
#include "platform/TextTargetApp.h"
#include "platform/linux/XKeyboardMapping.h"
#include "shell/AppState.h"
#include "support/AppStateFiles.h"
#include "support/DesktopDriving.h"
#include "support/LlamaServerProcess.h"
#include "support/LoopbackHttpServer.h"
#include "support/SettingsFiles.h"
#include "support/TestModels.h"
#include "ui/FloatingPanel.h"

#include <QApplication>
#include <QCursor>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace scrivlet;
using namespace scrivlet::test;
using scrivlet::testing::SettingsFiles;

namespace {

constexpr int generousTimeout = 30000;
const QString apiKey = QStringLiteral("sk-desktop-test");

void pressShortcut()
{
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+g")});
}

} // namespace

class TestFixCoordinatorDesktop : public QObject
{
    Q_OBJECT

private:
    TextTargetApp m_qt;
    TextTargetApp m_gtk;
    TextTargetApp m_tk;
    SettingsFiles m_settingsFiles;
    QTemporaryDir m_folder;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<AppState> m_state;
    WatchedFeedback m_feedback;
    DesktopFixPipeline m_pipeline;
    std::unique_ptr<LlamaServerProcess> m_server;
    QString m_localModelID;
    QString m_serverProviderID;

    TextTargetApp& target(const QString& toolkit)
    {
        if (toolkit == u"Tk")
            return m_tk;
        return toolkit == u"Qt" ? m_qt : m_gtk;
    }

    void toolkits()
    {
        QTest::addColumn<QString>("toolkit");
        QTest::newRow("Qt") << QStringLiteral("Qt");
        QTest::newRow("GTK") << QStringLiteral("GTK");
    }

    // Presses the shortcut and waits until a fix has been recorded and written back.
    std::optional<FixRecord> fixWithTheShortcut()
    {
        const qsizetype recordsBefore = m_state->history().records().size();
        pressShortcut();
        QDeadlineTimer deadline(generousTimeout);
        while (!deadline.hasExpired()) {
            const QList<FixRecord> records = m_state->history().records();
            if (records.size() == recordsBefore + 1 && records.first().replaced)
                return records.first();
            QTest::qWait(10);
        }
        qWarning() << "no fix recorded; toasts:" << m_feedback.titles;
        return std::nullopt;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(switchAccessibilityOn(generousTimeout));
        Accessibility& accessibility = Desktop::system().accessibility;
        QVERIFY(m_qt.start(QStringLiteral(SCRIVLET_QT_TEXT_TARGET)));
        QVERIFY(m_gtk.start(QStringLiteral(SCRIVLET_SYSTEM_PYTHON), {QStringLiteral(SCRIVLET_GTK_TEXT_TARGET)}));
        QVERIFY(m_tk.start(QStringLiteral(SCRIVLET_SYSTEM_PYTHON), {QStringLiteral(SCRIVLET_TK_TEXT_TARGET)}));

        m_defaults = std::make_unique<UserDefaults>(m_settingsFiles.freshPath());
        m_state = std::make_unique<AppState>(
            *m_defaults, scrivlet::testing::appStateLocationsIn(QDir(m_folder.path())), systemClock(), accessibility);
        m_state->prefs().setReplaceMode(ReplaceMode::Instant);
        m_state->prefs().setUseMemory(false);

        // A local model added from a file, and a provider served by llama-server on
        // loopback.
        runOnProcessors(3);
        // Replies that end by themselves: a reply cut at its token limit is a failure.
        TestModelOptions endsItsReplies;
        endsItsReplies.endOfSequenceAllowed = true;
        const QString modelPath = sharedTestModel(endsItsReplies);
        const std::optional<LocalModelInfo> added = m_state->models().addCustomModel(modelPath);
        QVERIFY(added);
        m_localModelID = added->id;
        m_server = std::make_unique<LlamaServerProcess>(modelPath, apiKey, QStringList {});
        m_serverProviderID = m_state->providers().addCustomProvider();
        ProviderConfig config = m_state->providers().config(m_serverProviderID);
        config.baseURL = m_server->baseUrl();
        config.model = QString::fromLatin1(LlamaServerProcess::modelName);
        m_state->providers().update(config);
        QVERIFY(!m_state->providers().setKey(apiKey, m_serverProviderID));

        QVERIFY(m_pipeline.start(*m_state, m_feedback));
        Desktop& desktop = Desktop::system();
        desktop.clipboard.setText(QStringLiteral("the user’s own text"));
    }

    void cleanupTestCase() { m_pipeline.stop(); }

    void aShortcutFixesTheSelection_data()
    {
        QTest::addColumn<QString>("toolkit");
        QTest::addColumn<QString>("engine");
        for (const char* toolkit : {"Qt", "GTK"}) {
            for (const char* engine : {"local model", "llama-server"})
                QTest::addRow("%s, %s", toolkit, engine) << QString::fromLatin1(toolkit) << QString::fromLatin1(engine);
        }
    }

    void aShortcutFixesTheSelection()
    {
        QFETCH(QString, toolkit);
        QFETCH(QString, engine);
        m_state->prefs().setDefaultEngine(engine == u"local model"
                ? EngineChoice::local(m_localModelID)
                : EngineChoice::provider(m_serverProviderID, QString()));
        const qsizetype recordsBefore = m_state->history().records().size();

        const QString sentence = QStringLiteral("Fix teh text");
        QVERIFY(target(toolkit).setWithFocus(QStringLiteral("line"), sentence, 4, 7));
        // Read and written over the accessibility bus: the clipboard is never touched, not even
        // for a moment by the target's copy (GTK's window loses the focus to the grab while the
        // shortcut is down).
        m_state->prefs().setInsertMethod(InsertMethod::Accessibility);
        QSignalSpy clipboardChanges(&Desktop::system().clipboard, &Clipboard::changed);
        pressShortcut();

        QTRY_VERIFY2_WITH_TIMEOUT(
            m_state->history().records().size() == recordsBefore + 1 && m_state->history().records().first().replaced,
            qPrintable(m_feedback.titles.join(QStringLiteral(" | "))), generousTimeout);
        const FixRecord record = m_state->history().records().first();
        QCOMPARE(record.original, QStringLiteral("teh"));
        QVERIFY(!record.result.trimmed().isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(target(toolkit).text(QStringLiteral("line")),
            std::optional(QStringLiteral("Fix ") + record.result + QStringLiteral(" text")), generousTimeout);
        QCOMPARE(Desktop::system().clipboard.text(), std::optional(QStringLiteral("the user’s own text")));
        QCOMPARE(clipboardChanges.count(), 0);
        m_state->prefs().setInsertMethod(InsertMethod::Paste);
        QVERIFY(!m_pipeline.coordinator->session());
        QTRY_VERIFY(!m_state->isWorking());
    }

    // With nothing selected, the whole field is taken: the focused field is known even though
    // the grab took the focus from the window while the shortcut was down.
    void withNothingSelectedTheWholeFieldIsFixed_data() { toolkits(); }
    void withNothingSelectedTheWholeFieldIsFixed()
    {
        QFETCH(QString, toolkit);
        m_state->prefs().setDefaultEngine(EngineChoice::local(m_localModelID));
        m_state->prefs().setEmptySelection(EmptySelectionBehavior::WholeField);
        const QString text = QStringLiteral("first line\nsecond line");
        QVERIFY(target(toolkit).setWithFocus(QStringLiteral("editor"), text, 3, 3));
        m_state->prefs().setInsertMethod(InsertMethod::Accessibility);
        QSignalSpy clipboardChanges(&Desktop::system().clipboard, &Clipboard::changed);
        const std::optional<FixRecord> record = fixWithTheShortcut();
        m_state->prefs().setInsertMethod(InsertMethod::Paste);
        QVERIFY(record);
        QCOMPARE(record->original, text);
        QTRY_COMPARE_WITH_TIMEOUT(
            target(toolkit).text(QStringLiteral("editor")), std::optional(record->result), generousTimeout);
        QCOMPARE(clipboardChanges.count(), 0);
    }

    // Tk is never on the accessibility bus, and its paste inserts at the cursor and keeps the
    // selection: the reply must still take the selection's place, never land beside it.
    void aCopiedSelectionIsReplacedInAnAppWhosePasteKeepsIt_data()
    {
        QTest::addColumn<QString>("field");
        QTest::newRow("Tk entry") << QStringLiteral("line");
        QTest::newRow("Tk text box") << QStringLiteral("editor");
    }

    void aCopiedSelectionIsReplacedInAnAppWhosePasteKeepsIt()
    {
        QFETCH(QString, field);
        m_state->prefs().setDefaultEngine(EngineChoice::local(m_localModelID));
        const QString sentence = QStringLiteral("i think its going to rain tmrw");
        QVERIFY(m_tk.set(field, sentence, 0, int(sentence.size())));
        const std::optional<FixRecord> record = fixWithTheShortcut();
        QVERIFY(record);
        QCOMPARE(record->original, sentence);
        QTRY_COMPARE_WITH_TIMEOUT(m_tk.text(field), std::optional(record->result), generousTimeout);
        QTRY_COMPARE_WITH_TIMEOUT(
            Desktop::system().clipboard.text(), std::optional(QStringLiteral("the user’s own text")), generousTimeout);
    }

    // Part of a line: only the selection goes, the text around it stays.
    void aCopiedSelectionInsideALineIsReplacedInPlace()
    {
        m_state->prefs().setDefaultEngine(EngineChoice::local(m_localModelID));
        QVERIFY(m_tk.set(QStringLiteral("line"), QStringLiteral("Fix teh text"), 4, 7));
        const std::optional<FixRecord> record = fixWithTheShortcut();
        QVERIFY(record);
        QCOMPARE(record->original, QStringLiteral("teh"));
        QTRY_COMPARE_WITH_TIMEOUT(m_tk.text(QStringLiteral("line")),
            std::optional(QStringLiteral("Fix ") + record->result + QStringLiteral(" text")), generousTimeout);
    }

    void previewModeReplacesOnReturn()
    {
        m_state->prefs().setReplaceMode(ReplaceMode::Preview);
        m_state->prefs().setDefaultEngine(EngineChoice::local(m_localModelID));
        const QString sentence = QStringLiteral("Fix teh text");
        QVERIFY(m_qt.setWithFocus(QStringLiteral("line"), sentence, 4, 7));
        pressShortcut();

        // The preview opens over the target, shows the reply as it streams, and waits.
        QTRY_VERIFY_WITH_TIMEOUT(m_pipeline.panels->isPreviewVisible(), generousTimeout);
        QTRY_VERIFY_WITH_TIMEOUT(m_pipeline.coordinator->session()
                && m_pipeline.coordinator->session()->phase() == FixSession::Phase::done(),
            generousTimeout);
        const std::shared_ptr<FixSession> session = m_pipeline.coordinator->session();
        QVERIFY(!session->streamed().isEmpty());
        QCOMPARE(m_qt.text(QStringLiteral("line")), std::optional(sentence));

        // Return in the preview writes the result and gives the keyboard back to the target.
        QTRY_VERIFY_WITH_TIMEOUT(m_pipeline.panels->previewPanel()->isActiveWindow(), generousTimeout);
        xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        QTRY_COMPARE_WITH_TIMEOUT(m_qt.text(QStringLiteral("line")),
            std::optional(QStringLiteral("Fix ") + session->result() + QStringLiteral(" text")), generousTimeout);
        QVERIFY(!m_pipeline.panels->isPreviewVisible());
        QVERIFY(m_qt.waitUntilInFront(generousTimeout));
        QTRY_VERIFY(m_state->history().records().first().replaced);
        m_state->prefs().setReplaceMode(ReplaceMode::Instant);
    }

    void thePaletteRunsAnActionAndARequestOnTheSelection()
    {
        m_state->prefs().setDefaultEngine(EngineChoice::local(m_localModelID));
        const QString sentence = QStringLiteral("Fix teh text");
        struct Pick
        {
            QString typed;
            QStringList keys; // pressed after typing, before Return
            QString actionID;
            QString actionName;
        };
        const QList<Pick> picks {
            {QStringLiteral("shorter"), {}, QStringLiteral("shorter"), QStringLiteral("Make it shorter")},
            // The request row is the last one: up from the first wraps to it.
            {QStringLiteral("sound like a pirate"), {QStringLiteral("Up")}, QStringLiteral("fix"),
                QStringLiteral("“sound like a pirate”")},
        };
        for (const Pick& pick : picks) {
            QVERIFY(m_qt.setWithFocus(QStringLiteral("line"), sentence, 4, 7));
            const qsizetype recordsBefore = m_state->history().records().size();
            xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+space")});
            QTRY_VERIFY_WITH_TIMEOUT(m_pipeline.panels->isPaletteVisible(), generousTimeout);
            QTRY_VERIFY_WITH_TIMEOUT(
                m_pipeline.panels->paletteController()->panel()->isActiveWindow(), generousTimeout);
            // The query field takes the focus a moment after the palette opens; typing starts then.
            PaletteController& palette = *m_pipeline.panels->paletteController();
            QTRY_VERIFY_WITH_TIMEOUT(palette.view() && palette.view()->queryField()->hasFocus(), generousTimeout);
            xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("5"), pick.typed});
            QTRY_COMPARE_WITH_TIMEOUT(palette.view()->query(), pick.typed, generousTimeout);
            for (const QString& key : pick.keys)
                xdotool({QStringLiteral("key"), key});
            xdotool({QStringLiteral("key"), QStringLiteral("Return")});

            QTRY_VERIFY_WITH_TIMEOUT(m_state->history().records().size() == recordsBefore + 1
                    && m_state->history().records().first().replaced,
                generousTimeout);
            const FixRecord record = m_state->history().records().first();
            QCOMPARE(record.actionID, pick.actionID);
            QCOMPARE(record.actionName, pick.actionName);
            QCOMPARE(record.original, QStringLiteral("teh"));
            QTRY_COMPARE_WITH_TIMEOUT(m_qt.text(QStringLiteral("line")),
                std::optional(QStringLiteral("Fix ") + record.result + QStringLiteral(" text")), generousTimeout);
            QVERIFY(!m_pipeline.panels->isPaletteVisible());
        }
    }

    // The user switches keyboard layouts while the program runs: Ctrl+Alt+G still runs the fix,
    // on whichever key types G now.
    void theShortcutFollowsALayoutSwitch()
    {
        m_state->prefs().setDefaultEngine(EngineChoice::local(m_localModelID));
        for (const QStringList& layout :
            {QStringList {QStringLiteral("us"), QStringLiteral("-variant"), QStringLiteral("dvorak")},
                QStringList {QStringLiteral("us")}}) {
            QCOMPARE(QProcess::execute(QStringLiteral("setxkbmap"), layout), 0);
            // The program's key map is refreshed by the same notices the grabs follow.
            QTRY_COMPARE(XKeyboardMapping::cached().keyFor('g'), XKeyboardMapping::current().keyFor('g'));
            QVERIFY(m_qt.setWithFocus(QStringLiteral("line"), QStringLiteral("Fix teh text"), 4, 7));
            const std::optional<FixRecord> record = fixWithTheShortcut();
            QVERIFY2(record, qPrintable(layout.join(u' ')));
            QCOMPARE(record->actionID, QStringLiteral("fix"));
            QTRY_COMPARE_WITH_TIMEOUT(m_qt.text(QStringLiteral("line")),
                std::optional(QStringLiteral("Fix ") + record->result + QStringLiteral(" text")), generousTimeout);
        }
    }

    // A palette that opens under a resting pointer keeps its first row: Return runs that one, not
    // the row under the pointer.
    void aRestingPointerPicksNoRow()
    {
        m_state->prefs().setDefaultEngine(EngineChoice::local(m_localModelID));
        const QString sentence = QStringLiteral("Fix teh text");
        PaletteController& palette = *m_pipeline.panels->paletteController();
        const auto open = [&] {
            QVERIFY(m_qt.setWithFocus(QStringLiteral("line"), sentence, 4, 7));
            xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+space")});
            QTRY_VERIFY_WITH_TIMEOUT(m_pipeline.panels->isPaletteVisible(), generousTimeout);
            QTRY_VERIFY_WITH_TIMEOUT(palette.view() && palette.view()->queryField()->hasFocus(), generousTimeout);
        };

        // The pointer moved over the fourth row picks it.
        open();
        // The panel may still be settling into its place on a loaded machine: the row is looked
        // up again before each move.
        for (int attempt = 0; attempt < 10 && palette.view()->selection() != 3; ++attempt) {
            QWidget* fourth = palette.view()->rowViews()[3];
            // A pixel apart on every other try, so that each try is a real move.
            const QPoint over = fourth->mapToGlobal(fourth->rect().center()) + QPoint(0, attempt % 2);
            xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(over.x()),
                QString::number(over.y())});
            QTest::qWaitFor([&] { return palette.view()->selection() == 3; }, 3000);
        }
        QCOMPARE(palette.view()->selection(), 3);
        xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
        QTRY_VERIFY_WITH_TIMEOUT(!m_pipeline.panels->isPaletteVisible(), generousTimeout);
        QVERIFY(m_qt.waitUntilInFront(generousTimeout));

        // Opened again over the same selection, the fourth row comes up under the resting pointer.
        const qsizetype recordsBefore = m_state->history().records().size();
        open();
        QWidget* again = palette.view()->rowViews()[3];
        QTRY_VERIFY_WITH_TIMEOUT(again->rect().contains(again->mapFromGlobal(QCursor::pos())), generousTimeout);
        const QString firstAction = palette.view()->rowViews()[0]->choice().action()->id;
        // The window came up under the pointer: the row hears the pointer enter, and stays unpicked.
        QTRY_VERIFY_WITH_TIMEOUT(again->underMouse(), generousTimeout);
        QCOMPARE(palette.view()->selection(), 0);
        xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        QTRY_VERIFY_WITH_TIMEOUT(
            m_state->history().records().size() == recordsBefore + 1 && m_state->history().records().first().replaced,
            generousTimeout);
        QCOMPARE(m_state->history().records().first().actionID, firstAction);
        QVERIFY(m_qt.waitUntilInFront(generousTimeout));
    }

    // Typing starts with no pause after the palette's shortcut: every key goes to the query, none
    // to the app behind, whose selection stays as it was. Tk's selection is read by a copy, which
    // must still reach it.
    void keysTypedRightAfterThePaletteShortcutGoToTheQuery_data()
    {
        toolkits();
        QTest::newRow("Tk") << QStringLiteral("Tk");
    }

    void keysTypedRightAfterThePaletteShortcutGoToTheQuery()
    {
        QFETCH(QString, toolkit);
        // A palette an earlier failure left open would take the shortcut as its close.
        if (m_pipeline.panels->isPaletteVisible())
            m_pipeline.panels->hidePalette();
        const QString sentence = QStringLiteral("Fix teh text");
        if (toolkit == u"Tk")
            QVERIFY(m_tk.set(QStringLiteral("line"), sentence, 4, 7));
        else
            QVERIFY(target(toolkit).setWithFocus(QStringLiteral("line"), sentence, 4, 7));
        xdotool(
            {QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("0"), QStringLiteral("ctrl+alt+space"),
                QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("0"), QStringLiteral("short")});

        QTRY_VERIFY_WITH_TIMEOUT(m_pipeline.panels->isPaletteVisible(), generousTimeout);
        PaletteController& palette = *m_pipeline.panels->paletteController();
        QTRY_COMPARE_WITH_TIMEOUT(palette.view()->query(), QStringLiteral("short"), generousTimeout);
        QVERIFY(palette.view()->capture());
        QCOMPARE(palette.view()->capture()->text, QStringLiteral("teh"));
        QCOMPARE(target(toolkit).text(QStringLiteral("line")), std::optional(sentence));

        // Typing goes on in the query, and the keyboard goes back to the app when the palette closes.
        xdotool({QStringLiteral("type"), QStringLiteral("er")});
        QTRY_COMPARE_WITH_TIMEOUT(palette.view()->query(), QStringLiteral("shorter"), generousTimeout);
        xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
        QTRY_VERIFY_WITH_TIMEOUT(!m_pipeline.panels->isPaletteVisible(), generousTimeout);
        QVERIFY(target(toolkit).waitUntilInFront(generousTimeout));
        QCOMPARE(target(toolkit).text(QStringLiteral("line")), std::optional(sentence));
    }

    // Over an app read by copying, with a clipboard whose owner never answers: the palette opens
    // once the wait is over and says why there is no selection, not that there is none; the
    // owner keeps the clipboard and the app its text.
    void thePaletteOverAnUnreadableClipboardSaysWhy()
    {
        if (m_pipeline.panels->isPaletteVisible())
            m_pipeline.panels->hidePalette();
        const QString sentence = QStringLiteral("Fix teh text");
        QProcess owner;
        owner.start(QStringLiteral(SCRIVLET_CLIPBOARD_OWNER), {QStringLiteral("--never")});
        QVERIFY(owner.waitForReadyRead(generousTimeout));
        QVERIFY(owner.readAll().startsWith("ready"));
        QVERIFY(m_tk.set(QStringLiteral("line"), sentence, 4, 7));
        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+space")});

        QTRY_VERIFY_WITH_TIMEOUT(m_pipeline.panels->isPaletteVisible(), generousTimeout);
        PaletteView& view = *m_pipeline.panels->paletteController()->view();
        QVERIFY(!view.capture());
        QCOMPARE(view.header()->lead(), QStringLiteral("The app holding your clipboard didn’t answer in time."));
        QCOMPARE(view.header()->accessibleName(), view.header()->lead());
        xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
        QTRY_VERIFY_WITH_TIMEOUT(!m_pipeline.panels->isPaletteVisible(), generousTimeout);
        QCOMPARE(m_tk.text(QStringLiteral("line")), std::optional(sentence));
        // Still the owner's: it quits when it loses the clipboard.
        QCOMPARE(owner.state(), QProcess::Running);
        owner.kill();
        owner.waitForFinished(generousTimeout);
    }

    void aPasswordFieldIsRefusedAndLeftAlone_data() { toolkits(); }
    void aPasswordFieldIsRefusedAndLeftAlone()
    {
        QFETCH(QString, toolkit);
        m_state->prefs().setDefaultEngine(EngineChoice::local(m_localModelID));
        const qsizetype recordsBefore = m_state->history().records().size();
        QVERIFY(target(toolkit).setWithFocus(QStringLiteral("password"), QStringLiteral("hunter2"), 0, 7));
        m_feedback.titles.clear();
        pressShortcut();

        QTRY_COMPARE_WITH_TIMEOUT(
            m_feedback.titles, QStringList {QStringLiteral("Password fields are always skipped")}, generousTimeout);
        QCOMPARE(target(toolkit).text(QStringLiteral("password")), std::optional(QStringLiteral("hunter2")));
        QCOMPARE(m_state->history().records().size(), recordsBefore);
    }

    // Escape pressed in the preview while a reply streams in without end stops the run: the
    // preview goes, the server's connection closes, and the text stays as it was.
    void escapeStopsAnEndlessReply()
    {
        LoopbackHttpServer server;
        server.respondWith(LoopbackResponse::endlessChatReply());
        const QString providerID = m_state->providers().addCustomProvider();
        ProviderConfig config = m_state->providers().config(providerID);
        config.baseURL = server.baseUrl();
        config.model = QStringLiteral("endless");
        m_state->providers().update(config);
        QVERIFY(!m_state->providers().setKey(apiKey, providerID));
        m_state->prefs().setDefaultEngine(EngineChoice::provider(providerID, QString()));
        m_state->prefs().setReplaceMode(ReplaceMode::Preview);

        const QString sentence = QStringLiteral("Fix teh text");
        QVERIFY(m_qt.setWithFocus(QStringLiteral("line"), sentence, 4, 7));
        pressShortcut();
        QTRY_VERIFY_WITH_TIMEOUT(
            m_pipeline.coordinator->session() && m_pipeline.coordinator->session()->streamed().size() > 20'000,
            generousTimeout);
        QTRY_VERIFY_WITH_TIMEOUT(m_pipeline.panels->previewPanel()->isActiveWindow(), generousTimeout);
        const std::shared_ptr<FixSession> session = m_pipeline.coordinator->session();
        xdotool({QStringLiteral("key"), QStringLiteral("Escape")});

        QTRY_VERIFY_WITH_TIMEOUT(!m_pipeline.coordinator->session() && !m_state->isWorking(), generousTimeout);
        QVERIFY(!m_pipeline.panels->isPreviewVisible());
        QCOMPARE(session->phase(), FixSession::Phase::working());
        QTRY_COMPARE_WITH_TIMEOUT(server.openConnections(), 0, generousTimeout);
        QVERIFY(m_qt.waitUntilInFront(generousTimeout));
        QCOMPARE(m_qt.text(QStringLiteral("line")), std::optional(sentence));
        m_state->prefs().setReplaceMode(ReplaceMode::Instant);
        m_state->providers().removeCustomProvider(providerID);
    }
};

QTEST_MAIN(TestFixCoordinatorDesktop)
#include "test_fix_coordinator_desktop.moc"
