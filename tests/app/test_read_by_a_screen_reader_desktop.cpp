// Our windows while an accessibility client reads them, as a screen reader or any other
// accessibility tool on the user's desktop does: a real AT-SPI client (AccessibilityWalker) reads
// every accessible object of this program every 100 ms while keys are typed, held as people hold
// them, into windows that rebuild what they show at each key: the palette's query (its rows filter,
// its list grows shorter and its scroll bar comes and goes), the preview's own words, the settings'
// search (the panes change), and the searches of the lists that filter as they are typed: the
// memories, Recent Fixes, a provider's model browser. The fix pipeline and the windows are the
// program's own, set up as main() does, over the Qt text target and a model on loopback.
//
// The program must answer every request and stay up. A request it answers by crashing ends this
// test program with the signal, in the row named in the log.
#include "fix/FixCoordinator.h"
#include "model/Preferences.h"
#include "palette/OwnWordsField.h"
#include "palette/PaletteController.h"
#include "palette/PaletteView.h"
#include "palette/PreviewFollowUp.h"
#include "palette/PreviewView.h"
#include "platform/Desktop.h"
#include "settings/SettingsScene.h"
#include "settings/memory/HistoryScene.h"
#include "settings/memory/MemoryPane.h"
#include "settings/providers/ProviderDetail.h"
#include "settings/providers/ProviderDetailState.h"
#include "settings/providers/ProviderModelCard.h"
#include "settings/providers/ProvidersPane.h"
#include "settings/window/SettingsWindow.h"
#include "shell/AppState.h"
#include "support/AccessibilityWalker.h"
#include "support/DesktopDriving.h"
#include "support/LoopbackHttpServer.h"
#include "support/TargetFixScene.h"
#include "ui/FloatingPanel.h"
#include "ui/ScrollAreaAccessible.h"
#include "ui/SearchField.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QMap>
#include <QTest>

#include <functional>

using namespace scrivlet;
using namespace scrivlet::test;

namespace {

constexpr int generousTimeout = 30000;

const QString sentence = QStringLiteral("Fix teh text");

// xdotool's name for the key that types `character`.
QString keyFor(QChar character)
{
    return character == u' ' ? QStringLiteral("space") : QString(character);
}

// Presses `keys` and lets them go after a tenth of a second, as a hand does. This program answers
// the walker meanwhile: its events are handled while xdotool runs.
void holdKeys(const QString& keys)
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"),
        {QStringLiteral("keydown"), keys, QStringLiteral("sleep"), QStringLiteral("0.1"), QStringLiteral("keyup"),
            keys});
    static_cast<void>(QTest::qWaitFor([&xdotool] { return xdotool.state() == QProcess::NotRunning; }, generousTimeout));
}

// Gives `field` the keyboard with a click, as a user does; what went wrong, else nothing.
QString clickInto(QLineEdit* field)
{
    if (!pointAt(field))
        return QStringLiteral("the pointer did not get onto the field “%1”").arg(field->accessibleName());
    xdotool({QStringLiteral("click"), QStringLiteral("1")});
    if (!QTest::qWaitFor([field] { return field->hasFocus(); }, generousTimeout))
        return QStringLiteral("a click did not give the field “%1” the keyboard").arg(field->accessibleName());
    return {};
}

// Types `text` into `field` key by key, each held, each waited for in the field; what went wrong,
// else nothing.
QString typeInto(QLineEdit* field, const QString& text)
{
    const QString before = field->text();
    for (qsizetype typed = 1; typed <= text.size(); ++typed) {
        holdKeys(keyFor(text[typed - 1]));
        const QString expected = before + text.left(typed);
        if (!QTest::qWaitFor([&] { return field->text() == expected; }, generousTimeout))
            return QStringLiteral("“%1” typed, the field reads “%2”").arg(expected, field->text());
    }
    return {};
}

// Empties `field` with Backspace, held, a key at a time; what went wrong, else nothing.
QString eraseAll(QLineEdit* field)
{
    while (!field->text().isEmpty()) {
        const QString expected = field->text().chopped(1);
        holdKeys(QStringLiteral("BackSpace"));
        if (!QTest::qWaitFor([&] { return field->text() == expected; }, generousTimeout))
            return QStringLiteral("Backspace left “%1” rather than “%2”").arg(field->text(), expected);
    }
    return {};
}

} // namespace

class TestReadByAScreenReaderDesktop : public QObject
{
    Q_OBJECT

private:
    TargetFixScene m_scene;
    AccessibilityWalker m_walker;

    // The palette opened with its shortcut over the target, "teh" selected, its query with the
    // keyboard; what went wrong, else nothing.
    QString openPalette()
    {
        if (!m_scene.target.setWithFocus(QStringLiteral("line"), sentence, 4, 7))
            return QStringLiteral("the target did not come up with “teh” selected");
        holdKeys(QStringLiteral("ctrl+alt+space"));
        const bool ready = QTest::qWaitFor(
            [&] {
                const PaletteController* palette = m_scene.pipeline.panels->paletteController();
                return m_scene.pipeline.panels->isPaletteVisible() && palette && palette->panel()->isActiveWindow()
                    && palette->view() && palette->view()->queryField()->hasFocus();
            },
            generousTimeout);
        return ready ? QString() : QStringLiteral("the palette never took the keyboard: ") + m_scene.shown();
    }

    // The finished fix's preview opened with the fix's shortcut, its own words field open and
    // with the keyboard; what went wrong, else nothing.
    QString openOwnWords()
    {
        if (!m_scene.target.setWithFocus(QStringLiteral("line"), sentence, 4, 7))
            return QStringLiteral("the target did not come up with “teh” selected");
        holdKeys(QStringLiteral("ctrl+alt+g"));
        const bool done = QTest::qWaitFor(
            [&] {
                return m_scene.pipeline.coordinator->session()
                    && m_scene.pipeline.coordinator->session()->phase() == FixSession::Phase::done()
                    && m_scene.pipeline.panels->isPreviewVisible()
                    && m_scene.pipeline.panels->previewPanel()->isActiveWindow();
            },
            generousTimeout);
        if (!done)
            return QStringLiteral("the finished fix's preview never took the keyboard: ") + m_scene.shown();
        holdKeys(QStringLiteral("ctrl+k"));
        QLineEdit* field = ownWordsField();
        if (!QTest::qWaitFor([field] { return field && field->hasFocus(); }, generousTimeout))
            return QStringLiteral("Ctrl+K did not give the own words field the keyboard: ") + m_scene.shown();
        return {};
    }

    QLineEdit* ownWordsField() const
    {
        auto* view = m_scene.pipeline.panels->previewPanel()->findChild<PreviewView*>();
        return view ? view->followUp()->ownWordsField()->lineEdit() : nullptr;
    }

    // Types each of `texts` into `field` and takes it out again, `typed` checking what each text
    // brought; over and over while `walks` more of the walker's walks have yet to end (with two, a
    // whole walk read the window while it was typed into), a few times at most, so that a busy
    // machine keeps the test function within Qt Test's time limit; what went wrong, else nothing.
    QString keepTyping(
        QLineEdit* field, const QStringList& texts, int walks = 0,
        const std::function<QString(const QString&)>& typed = [](const QString&) { return QString(); })
    {
        const qint64 walksBefore = m_walker.walks();
        for (int round = 0; round < 6 && (round == 0 || m_walker.walks() < walksBefore + walks); ++round) {
            for (const QString& text : texts) {
                QString failed = typeInto(field, text);
                if (failed.isEmpty())
                    failed = typed(text);
                if (failed.isEmpty())
                    failed = eraseAll(field);
                if (!failed.isEmpty())
                    return text + QStringLiteral(": ") + failed;
            }
        }
        return {};
    }

    void closePanels()
    {
        m_scene.pipeline.panels->hidePalette();
        if (m_scene.pipeline.coordinator->session())
            m_scene.pipeline.coordinator->closePreview(true);
        QTRY_VERIFY_WITH_TIMEOUT(
            !m_scene.pipeline.coordinator->isReplacing() && !m_scene.state->isWorking(), generousTimeout);
    }

private slots:
    void initTestCase()
    {
        // As main() does, before the first window.
        installScrollAreaAccessible();
        const QString notStarted = m_scene.start(QStringLiteral(SCRIVLET_QT_TEXT_TARGET), QStringLiteral("the"));
        QVERIFY2(notStarted.isEmpty(), qPrintable(notStarted));
        m_scene.state->prefs().setReplaceMode(ReplaceMode::Preview);
    }

    void init()
    {
        QVERIFY2(m_walker.start(QStringLiteral(SCRIVLET_ACCESSIBILITY_WALKER), QCoreApplication::applicationPid()),
            "the accessibility walker did not start");
    }

    // The walker read our windows all along, and ended as asked.
    void cleanup()
    {
        const std::optional<WalkCounts> counts = m_walker.stop();
        closePanels();
        QVERIFY2(counts, "the accessibility walker did not end as asked, or said nothing of what it read");
        qInfo("read while typed into: %s", qPrintable(counts->describe()));
        QVERIFY2(counts->walks >= 1 && counts->most >= 20,
            qPrintable(QStringLiteral("the walker hardly read our windows: ") + counts->describe()));
    }

    void cleanupTestCase() { m_scene.pipeline.stop(); }

    // The query typed into and emptied again, in palettes opened one after another: the rows
    // filter at each key. Each letter of "short" is taken out again before the next: the list's
    // scroll bar shows only for the empty query, so it goes at every letter and comes back at every
    // Backspace, while the walker reads the list's rows between counting the list's parts and
    // asking for the bar.
    void thePaletteQueryTyped()
    {
        for (int palette = 1; palette <= 5; ++palette) {
            const QString notOpen = openPalette();
            QVERIFY2(notOpen.isEmpty(), qPrintable(QStringLiteral("palette %1: %2").arg(palette).arg(notOpen)));
            QLineEdit* query = m_scene.pipeline.panels->paletteController()->view()->queryField();
            const QString failed = keepTyping(query,
                {QStringLiteral("s"), QStringLiteral("h"), QStringLiteral("o"), QStringLiteral("r"),
                    QStringLiteral("t")},
                2);
            QVERIFY2(failed.isEmpty(), qPrintable(QStringLiteral("palette %1: %2").arg(palette).arg(failed)));
            holdKeys(QStringLiteral("Escape"));
            QTRY_VERIFY2_WITH_TIMEOUT(!m_scene.pipeline.panels->isPaletteVisible(),
                qPrintable(QStringLiteral("palette %1 stayed open after Escape").arg(palette)), generousTimeout);
            QVERIFY(m_scene.target.waitUntilInFront(generousTimeout));
        }
        QCOMPARE(m_scene.target.text(QStringLiteral("line")), std::optional(sentence));
    }

    // The own words typed into the preview of a finished fix, and taken out again.
    void thePreviewsOwnWordsTyped()
    {
        const QString notOpen = openOwnWords();
        QVERIFY2(notOpen.isEmpty(), qPrintable(notOpen));
        const QString failed = keepTyping(ownWordsField(), {QStringLiteral("shorter please")});
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
    }

    // The settings' search typed into: each name narrows the sidebar and brings its pane, built
    // anew; each Backspace widens the sidebar again.
    void theSettingsPanesSwitched()
    {
        scrivlet::testing::SettingsScene scene;
        scene.navigation.setPane(SettingsPane::General);
        auto* view = new SettingsWindow(scene.context);
        const std::unique_ptr<Themed> window = scrivlet::testing::SettingsScene::window(view);
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QLineEdit* search = view->searchField()->lineEdit();
        const QString notFocused = clickInto(search);
        QVERIFY2(notFocused.isEmpty(), qPrintable(notFocused));
        const QMap<QString, SettingsPane> panes {{QStringLiteral("memory"), SettingsPane::Memory},
            {QStringLiteral("models"), SettingsPane::Models}, {QStringLiteral("providers"), SettingsPane::Providers},
            {QStringLiteral("apps"), SettingsPane::Apps}, {QStringLiteral("privacy"), SettingsPane::Privacy}};
        const QString failed = keepTyping(search, panes.keys(), 0, [&](const QString& name) {
            const bool shown
                = QTest::qWaitFor([&] { return scene.navigation.pane() == panes.value(name); }, generousTimeout);
            return shown ? QString() : QStringLiteral("its pane did not come");
        });
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
    }

    // The memories' Find field typed into: the list of memories filters at each key.
    void theMemoriesFound()
    {
        scrivlet::testing::SettingsScene scene;
        for (const QString& text :
            {QStringLiteral("I lead design at Corvala."), QStringLiteral("My cat is called Miso."),
                QStringLiteral("Write British English."), QStringLiteral("Keep replies short."),
                QStringLiteral("My manager is Ana."), QStringLiteral("The cat sleeps on the desk."),
                QStringLiteral("Say colour, not color."), QStringLiteral("Sign emails with Jo."),
                QStringLiteral("Avoid exclamation marks."), QStringLiteral("Our team ships on Thursdays.")})
            QVERIFY(scene.state.memory().add(text, MemoryKind::About, std::nullopt, false));
        auto* pane = new MemoryPane(MemoryServices::of(scene.context));
        const std::unique_ptr<Themed> window = scrivlet::testing::SettingsScene::window(pane, QSize(980, 1000));
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QLineEdit* find = pane->searchField()->lineEdit();
        const QString notFocused = clickInto(find);
        QVERIFY2(notFocused.isEmpty(), qPrintable(notFocused));
        const QString failed
            = keepTyping(find, QStringList {QStringLiteral("cat"), QStringLiteral("design"), QStringLiteral("my")});
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
    }

    // Recent Fixes' search typed into: the list of fixes filters at each key, and the fix shown
    // beside it changes.
    void theRecentFixesSearched()
    {
        scrivlet::testing::HistoryScene history;
        QList<scrivlet::testing::Fix> fixes;
        for (int index = 0; index < 14; ++index)
            fixes.append({QStringLiteral("Fix Grammar"), index % 2 ? QStringLiteral("Kate") : QStringLiteral("Firefox"),
                QStringLiteral("Local model"), QStringLiteral("Teh cat number %1 sat on teh mat.").arg(index),
                QStringLiteral("The cat number %1 sat on the mat.").arg(index)});
        history.add(fixes);
        HistoryView& view = history.open();
        history.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(history.window.get()));
        QLineEdit* search = view.searchField()->lineEdit();
        const QString notFocused = clickInto(search);
        QVERIFY2(notFocused.isEmpty(), qPrintable(notFocused));
        const QString failed = keepTyping(
            search, QStringList {QStringLiteral("kate"), QStringLiteral("number 1"), QStringLiteral("mat")});
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
    }

    // A provider's model browser searched: its list of models, long enough to scroll, filters at
    // each key, and its scroll bar goes and comes back.
    void theModelBrowserSearched()
    {
        LoopbackHttpServer listing;
        QByteArray models;
        for (int index = 0; index < 30; ++index)
            models += QStringLiteral("%1{\"id\": \"vendor/model-%2\", \"name\": \"Model %2\"}")
                          .arg(index ? QStringLiteral(",") : QString())
                          .arg(index)
                          .toUtf8();
        listing.respondWith(LoopbackResponse::json(200, "{\"data\": [" + models + "]}"));
        scrivlet::testing::SettingsScene scene {.adjustLocations = [&listing](AppStateLocations& locations) {
            QList<ProviderDefinition> catalog = providerCatalog();
            for (ProviderDefinition& definition : catalog) {
                if (definition.id == u"openrouter")
                    definition.defaultBaseURL = listing.baseUrl() + QStringLiteral("/v1");
            }
            locations.providerCatalog = catalog;
        }};
        auto* pane = new ProvidersPane(ProvidersServices::of(scene.context));
        const std::unique_ptr<Themed> window = scrivlet::testing::SettingsScene::window(pane);
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        pane->select(QStringLiteral("openrouter"));
        QTRY_COMPARE_WITH_TIMEOUT(pane->detail()->state().remoteModels().size(), 30, generousTimeout);
        ProviderModelCard* card = pane->detail()->modelCard();
        QVERIFY2(pointAt(card->browseButton()), "the pointer did not get onto Browse");
        xdotool({QStringLiteral("click"), QStringLiteral("1")});
        QTRY_VERIFY2_WITH_TIMEOUT(
            card->searchField()->isVisible(), "a click on Browse did not show the models", generousTimeout);
        const QString notFocused = clickInto(card->searchField());
        QVERIFY2(notFocused.isEmpty(), qPrintable(notFocused));
        const QString failed = keepTyping(card->searchField(),
            QStringList {QStringLiteral("model 2"), QStringLiteral("vendor"), QStringLiteral("17")});
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
    }
};

QTEST_MAIN(TestReadByAScreenReaderDesktop)
#include "test_read_by_a_screen_reader_desktop.moc"
