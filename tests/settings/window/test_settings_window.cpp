/*
 * Drives the settings window with key presses and mouse clicks and checks that its parts agree
 * after each one. The chosen pane lives in the scene's `navigation`; the search text decides which
 * rows are listed, and a row is lit only when the chosen pane is among them. Typing and row clicks
 * go in through the window, and `setPane` goes in from outside. The results are read back from the
 * listed rows, the lit row and the header of the pane built on the right. The update test adds a
 * loopback server, so the sidebar button, the version row and the alerts follow a release the test
 * picks.
 */
#include "core/ServiceEndpoints.h"
#include "settings/SettingsScene.h"
#include "settings/window/SettingsPages.h"
#include "settings/window/SettingsSearch.h"
#include "settings/window/SettingsWindow.h"
#include "settings/window/SidebarHelpBar.h"
#include "shell/UpdateChecker.h"
#include "support/Screenshots.h"
#include "ui/PaneHeader.h"
#include "ui/RowText.h"
#include "ui/SearchField.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using namespace scrivlet;
using namespace scrivlet::testing;

// Lets a list of panes be a column of a test table, which `addColumn` and `QFETCH` pass through
// the meta-type system.
Q_DECLARE_METATYPE(QList<scrivlet::SettingsPane>)

namespace {

using enum SettingsPane;

// Types `text` into the sidebar's search field as the user would.
void type(SettingsWindow& window, const QString& text)
{
    // The field is not emptied first, so a second call adds to what stands there: “api  ” and then
    // “key ” make “api  key ”.
    window.searchField()->lineEdit()->setFocus();
    QTest::keyClicks(window.searchField()->lineEdit(), text);
}

// Selecting everything first makes the one Backspace empty the field in a single change, so the
// search does not pass through shorter and shorter texts.
void clearSearch(SettingsWindow& window)
{
    QLineEdit* field = window.searchField()->lineEdit();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
}

// A pane without a header gives an empty title, so the comparison in the test fails instead of
// following a null pointer.
QString headerTitle(const QWidget* pane)
{
    const auto* header = pane->findChild<PaneHeader*>();
    return header ? header->title() : QString();
}

// The General pane's button of that name, when shown.
QAbstractButton* paneButton(const SettingsWindow& window, const QString& name)
{
    // Goes by the accessible name. The update button changes its name with its state, so tests
    // look it up again after each step, and null means no button has that name now.
    for (auto* button : window.paneView()->findChildren<QAbstractButton*>()) {
        if (button->accessibleName() == name)
            return button;
    }
    return nullptr;
}

// Found by the start of its title, since the rest is the version. Callers use the result without a
// check, so General has to be the pane on show.
RowText* versionRow(const SettingsWindow& window)
{
    for (auto* text : window.paneView()->findChildren<RowText*>()) {
        if (text->title().startsWith(QStringLiteral("Scrivlet ")))
            return text;
    }
    return nullptr;
}

// The service's answer naming `version` as the newest release; none: both sources fail.
test::LoopbackResponse latestRelease(const QByteArray& version, const test::LoopbackRequest& request)
{
    // An empty version fails each request, whatever its path, so asking a second source does not
    // help either.
    if (version.isEmpty())
        return test::LoopbackResponse::text(503, "down");
    // A prefix test, so a query after the path still matches. Anything else, such as the website
    // address the test sets, gets a 404 and names no release.
    if (!request.target.startsWith("/api/app/latest"))
        return test::LoopbackResponse::text(404, "");
    // The version goes into the JSON as it is, so it must hold no quotes or backslashes.
    return test::LoopbackResponse::json(200,
        "{\"version\":\"" + version + "\",\"downloadUrl\":\"https://example.test/" + version
            + "\",\"product\":\"scrivlet\"}");
}

} // namespace

// Qt Test runs a slot that has a `_data` partner once for each row of the partner's table.
class SettingsWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void searchListsPanesByTitleThenKeyword_data()
    {
        QTest::addColumn<QString>("search");
        // The lists are compared in order as well as in content, so a row names its panes in the
        // order the search must return them.
        QTest::addColumn<QList<SettingsPane>>("listed");
        QTest::newRow("empty") << QString() << allSettingsPanes();
        QTest::newRow("only spaces") << QStringLiteral("   ") << allSettingsPanes();
        QTest::newRow("spaces and upper case around") << QStringLiteral(" APP ") << QList {Appearance, Models, Apps};
        // `QString::trimmed()` would strip the line break of a later row as well as this tab, so
        // it cannot stand in for the trimming expected here.
        QTest::newRow("a tab trimmed") << QStringLiteral("\tdark") << QList {Appearance};
        QTest::newRow("keywords") << QStringLiteral("key") << QList {Shortcuts, Providers, Privacy};
        // Two spaces find nothing where one finds Providers: the search is matched as one piece of
        // text, not word by word.
        QTest::newRow("inner spaces kept") << QStringLiteral("api  key") << QList<SettingsPane>();
        QTest::newRow("one inner space") << QStringLiteral("api key") << QList {Providers};
        QTest::newRow("a line break is not trimmed") << QStringLiteral("dark\n") << QList<SettingsPane>();
        // General has no taskbar or dock row any more: the word leads nowhere.
        QTest::newRow("no pane has a dock") << QStringLiteral("dock") << QList<SettingsPane>();
    }

    void searchListsPanesByTitleThenKeyword()
    {
        QFETCH(QString, search);
        QFETCH(QList<SettingsPane>, listed);
        QCOMPARE(visibleSettingsPanes(search), listed);
    }

    void sidebarFollowsTheSearch()
    {
        // The scene is declared before the window, so it is destroyed after it and its context
        // outlives the view. `window` must be kept even where a test never reads it, because it
        // owns what `SettingsScene::window` returns.
        SettingsScene scene;
        auto* view = new SettingsWindow(scene.context);
        const auto window = SettingsScene::window(view);
        QCOMPARE(view->listedPanes(), allSettingsPanes());
        QCOMPARE(view->litPane(), General);
        // `isHidden` asks whether the button itself was hidden, whatever the state of the widgets
        // round it.
        QVERIFY(view->searchField()->clearButton()->isHidden());

        // Spaces alone filter nothing, yet they are text to clear: the button goes by the raw
        // text, the list by the trimmed one.
        type(*view, QStringLiteral("   "));
        QVERIFY(!view->searchField()->clearButton()->isHidden());
        QCOMPARE(view->listedPanes(), allSettingsPanes());

        // Each keystroke narrows: "api" leaves only Providers, which is selected.
        clearSearch(*view);
        // The two spaces at the end are trimmed for now, so Providers stays listed. They become
        // inner spaces once “key ” follows, and then nothing matches.
        type(*view, QStringLiteral("api  "));
        QCOMPARE(scene.navigation.pane(), Providers);

        // Nothing matches: the text as typed, the selection and the pane kept, no row lit.
        type(*view, QStringLiteral("key "));
        QVERIFY(view->listedPanes().isEmpty());
        QVERIFY(!view->noMatchLabel()->isHidden());
        // The label quotes the raw text, with both inner spaces and the one at the end.
        QCOMPARE(view->noMatchLabel()->text(), QStringLiteral("No settings match “api  key ”."));
        QCOMPARE(scene.navigation.pane(), Providers);
        QCOMPARE(view->litPane(), std::nullopt);
        QCOMPARE(headerTitle(view->paneView()), QStringLiteral("Providers"));

        // The clear button lists everything again.
        view->searchField()->clearButton()->click();
        QCOMPARE(view->searchField()->text(), QString());
        QCOMPARE(view->listedPanes(), allSettingsPanes());
        QVERIFY(view->noMatchLabel()->isHidden());
        // The choice never left Providers, so its row lights again as soon as it is listed.
        QCOMPARE(view->litPane(), Providers);
    }

    void narrowingMovesTheSelectionAndClearingKeepsIt()
    {
        SettingsScene scene;
        auto* view = new SettingsWindow(scene.context);
        const auto window = SettingsScene::window(view);
        // General does not match “dark”, so the selection has to move. The letters arrive one at a
        // time and may select other panes on the way; only the end is checked.
        type(*view, QStringLiteral("dark"));
        QCOMPARE(view->listedPanes(), QList {Appearance});
        QCOMPARE(scene.navigation.pane(), Appearance);
        QCOMPARE(view->litPane(), Appearance);
        QCOMPARE(headerTitle(view->paneView()), QStringLiteral("Appearance"));

        // Clearing does not go back to General, the pane the window started on.
        clearSearch(*view);
        QCOMPARE(view->listedPanes(), allSettingsPanes());
        QCOMPARE(scene.navigation.pane(), Appearance);
    }

    void aPaneChosenElsewhereShowsEvenWhenTheSearchHidesIt()
    {
        SettingsScene scene;
        auto* view = new SettingsWindow(scene.context);
        const auto window = SettingsScene::window(view);
        type(*view, QStringLiteral("dark"));
        // Unlike typing, a choice from outside is not pulled back to a listed pane, and it does
        // not clear the search to bring its row into view.
        scene.navigation.setPane(Memory);
        QCOMPARE(headerTitle(view->paneView()), QStringLiteral("Memory"));
        QCOMPARE(view->litPane(), std::nullopt);
        QCOMPARE(view->listedPanes(), QList {Appearance});
    }

    void eachPaneChangeBuildsAFreshPaneAtTheTop()
    {
        SettingsScene scene;
        auto* view = new SettingsWindow(scene.context);
        const auto window = SettingsScene::window(view, QSize(980, 300));
        // Attached once the first pane is up, so a count of 1 means one change since then.
        QSignalSpy shown(view, &SettingsWindow::paneShown);

        QPointer<QWidget> general = view->paneView();
        QTest::mouseClick(view->row(Shortcuts), Qt::LeftButton);
        QCOMPARE(scene.navigation.pane(), Shortcuts);
        QCOMPARE(shown.count(), 1);
        // A `QPointer` turns null when its widget is deleted. The wait runs the event loop, so a
        // deletion put off until later counts too.
        QTRY_VERIFY(general.isNull());
        QCOMPARE(view->litPane(), Shortcuts);
        QCOMPARE(headerTitle(view->paneView()), QStringLiteral("Shortcuts"));
        QCOMPARE(view->detailArea()->verticalScrollBar()->value(), 0);

        // The row already lit: nothing is rebuilt.
        QPointer<QWidget> shortcuts = view->paneView();
        QTest::mouseClick(view->row(Shortcuts), Qt::LeftButton);
        QCOMPARE(shown.count(), 1);
        // Had the pane been rebuilt and the old one deleted, the `QPointer` would be null and
        // differ. A plain pointer could match a new pane at the same address.
        QCOMPARE(view->paneView(), shortcuts.data());
    }

    void everyPaneHasOnePageThatTheWindowShows()
    {
        QList<SettingsPane> paged;
        for (const SettingsPage* page : settingsPages())
            paged.append(page->pane());
        // One comparison catches a pane without a page, a pane with two pages and pages out of
        // order.
        QCOMPARE(paged, allSettingsPanes());

        SettingsScene scene;
        auto* view = new SettingsWindow(scene.context);
        const auto window = SettingsScene::window(view);
        for (const SettingsPane pane : allSettingsPanes()) {
            scene.navigation.setPane(pane);
            QCOMPARE(headerTitle(view->paneView()), settingsPage(pane).title());
        }
    }

    void rowsTellScreenReadersWhichPaneIsSelected()
    {
        SettingsScene scene;
        auto* view = new SettingsWindow(scene.context);
        const auto window = SettingsScene::window(view);
        for (const SettingsPane pane : allSettingsPanes()) {
            QAccessibleInterface* row = QAccessible::queryAccessibleInterface(view->row(pane));
            QVERIFY(row);
            QCOMPARE(row->text(QAccessible::Name), settingsPage(pane).title());
            // General is where a new window starts, so exactly one row may report itself selected.
            // `selected` is a bit-field, and the cast gives `QCOMPARE` a plain bool on both sides.
            QCOMPARE(bool(row->state().selected), pane == General);
        }
        QCOMPARE(QAccessible::queryAccessibleInterface(view->searchField()->lineEdit())->text(QAccessible::Name),
            QStringLiteral("Search settings"));
    }

    void updatesButtonAndVersionRowFollowTheChecker_data()
    {
        // `latest` is what the server answers, empty for a failure. `alert` is the title of the
        // alert; `title`, `marked` and `hint` describe the sidebar's button, and `detail` is the
        // second text of the version row.
        QTest::addColumn<QByteArray>("latest");
        QTest::addColumn<QString>("alert");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("marked");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QString>("detail");
        QTest::newRow("newer") << QByteArray("9.9.1") << QStringLiteral("Scrivlet 9.9.1 is available")
                               << QStringLiteral("Update") << true << QStringLiteral("Version 9.9.1 is available")
                               << QStringLiteral("Version 9.9.1 is available.");
        // Holds only while `appVersion()` is not older than 2.4; otherwise the check would find an
        // update.
        QTest::newRow("same") << QByteArray("2.4") << QStringLiteral("You’re up to date") << QStringLiteral("Updates")
                              << false << QStringLiteral("Check for Updates") << QStringLiteral("No account needed.");
        // A failed check leaves the button and the version row as an up-to-date one does; only the
        // alert tells them apart.
        QTest::newRow("failed") << QByteArray() << QStringLiteral("Couldn’t check for updates")
                                << QStringLiteral("Updates") << false << QStringLiteral("Check for Updates")
                                << QStringLiteral("No account needed.");
    }

    void updatesButtonAndVersionRowFollowTheChecker()
    {
        QFETCH(QByteArray, latest);
        QFETCH(QString, alert);
        QFETCH(QString, title);
        QFETCH(bool, marked);
        QFETCH(QString, hint);
        QFETCH(QString, detail);
        SettingsScene scene;
        test::LoopbackHttpServer server;
        server.setHandler([latest](const test::LoopbackRequest& request) { return latestRelease(latest, request); });
        // Both sources are pointed at the loopback server before the window exists and before a
        // check can start.
        scene.updateEndpoints.serviceBase = QUrl(server.baseUrl() + QStringLiteral("/"));
        scene.updateEndpoints.website = QUrl(server.baseUrl() + QStringLiteral("/site/"));
        auto* view = new SettingsWindow(scene.context);
        const auto window = SettingsScene::window(view);
        HelpBarButton* updates = view->helpBar()->updatesButton();

        // Nothing known yet.
        QCOMPARE(updates->text(), QStringLiteral("Updates"));
        QVERIFY(!updates->isMarked());
        QCOMPARE(updates->accessibleDescription(), QStringLiteral("Check for Updates"));
        QCOMPARE(versionRow(*view)->title(), QStringLiteral("Scrivlet ") + appVersion());
        QCOMPARE(versionRow(*view)->detail(), QStringLiteral("No account needed."));
        QCOMPARE(view->versionLabel()->text(), QStringLiteral("Scrivlet ") + appVersion());

        // A check runs until its alert is closed; meanwhile the pane's button cannot start another.
        QTest::mouseClick(updates, Qt::LeftButton);
        QVERIFY(scene.state.updates().isChecking());
        QAbstractButton* checking = paneButton(*view, QStringLiteral("Checking…"));
        QVERIFY(checking);
        QVERIFY(!checking->isEnabled());
        // The answer arrives through the event loop, so the test has to wait for the alert.
        QTRY_COMPARE(scene.updateAlerts.openCount(), 1);
        QCOMPARE(scene.updateAlerts.shown.last().title, alert);
        QCOMPARE(updates->text(), title);
        QCOMPARE(updates->isMarked(), marked);
        QCOMPARE(updates->accessibleDescription(), hint);
        QCOMPARE(versionRow(*view)->detail(), detail);
        // The result already shows in the sidebar, but the check still counts as running while its
        // alert is open.
        QVERIFY(paneButton(*view, QStringLiteral("Checking…")));
        const QString state = QString::fromLatin1(QTest::currentDataTag());
        writeLightAndDarkScreenshots(*window, QStringLiteral("settings-window-update-") + state);

        // Answering the alert ends the check and frees the pane's button, while the sidebar's
        // button keeps the result.
        scene.updateAlerts.answer(1);
        QAbstractButton* checkNow = paneButton(*view, QStringLiteral("Check Now"));
        QVERIFY(checkNow);
        QVERIFY(checkNow->isEnabled());
        QCOMPARE(updates->text(), title);

        // A known release does not stop a fresh check from the sidebar.
        QTest::mouseClick(updates, Qt::LeftButton);
        // `shown` keeps answered alerts as well, so a size of 2 means the second check has reached
        // its own alert.
        QTRY_COMPARE(scene.updateAlerts.shown.size(), 2);
        scene.updateAlerts.answer(1);
    }

    void supportAndWelcomeGuideOpenTheirWindows()
    {
        SettingsScene scene;
        auto* view = new SettingsWindow(scene.context);
        const auto window = SettingsScene::window(view);
        QCOMPARE(view->helpBar()->supportButton()->accessibleDescription(),
            QStringLiteral("Contact Support: report a problem or ask a question"));
        QTest::mouseClick(view->helpBar()->supportButton(), Qt::LeftButton);
        QCOMPARE(scene.windows.shown, QStringList {QStringLiteral("support")});
        // `click()` needs no pointer position, so it works wherever the button lies in the
        // scrolled pane.
        paneButton(*view, QStringLiteral("Contact Support…"))->click();
        paneButton(*view, QStringLiteral("Show Welcome Guide"))->click();
        // Both ways to support are recorded, so the name appears twice. The parentheses keep the
        // commas inside the braces from splitting the macro's arguments.
        QCOMPARE(scene.windows.shown,
            (QStringList {QStringLiteral("support"), QStringLiteral("support"), QStringLiteral("onboarding")}));
    }

    void screenshots()
    {
        SCRIVLET_PICTURES_ONLY();
        SettingsScene scene;
        auto* view = new SettingsWindow(scene.context);
        const auto window = SettingsScene::window(view);
        writeLightAndDarkScreenshots(*window, QStringLiteral("settings-window"));
        // No pane matches this text, so the second set of pictures shows the empty list with its
        // message.
        type(*view, QStringLiteral("zzz"));
        writeLightAndDarkScreenshots(*window, QStringLiteral("settings-window-no-match"));
    }
};

// Supplies `main` with the application object that widgets need. The class is declared in a source
// file, so its moc output has to be included after it.
QTEST_MAIN(SettingsWindowTest)
#include "test_settings_window.moc"
