/*
 * Checks which panes a search text finds and how the settings window reacts to it. The first test
 * calls the matching function directly; the others type and click in a real window built on a
 * scene of their own. They compare three things that can differ: the panes listed, the pane the
 * navigation has selected, and the row that is lit. A search can move the selection, but a
 * selected pane that the search hides stays shown with no row lit.
 */
#include "SettingsScene.h"
#include "settings/SettingsSearch.h"
#include "settings/SettingsWindow.h"
#include "support/Screenshots.h"
#include "ui/PaneHeader.h"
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

// Lets the list travel through a test data column: addColumn() and QFETCH need its type known to
// the meta-type system.
Q_DECLARE_METATYPE(QList<scrivlet::SettingsPane>)

namespace {

using enum SettingsPane;

// Types `text` into the sidebar's search field as the user would.
void type(SettingsWindow& window, const QString& text)
{
    // Keys are sent one by one and go on after the text already there, so the window reacts to
    // every letter and a second call extends the search.
    window.searchField()->lineEdit()->setFocus();
    QTest::keyClicks(window.searchField()->lineEdit(), text);
}

void clearSearch(SettingsWindow& window)
{
    // Selecting all and pressing Backspace empties the field in one edit, without passing through
    // shorter searches that could move the selection.
    QLineEdit* field = window.searchField()->lineEdit();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
}

// A pane without a header gives an empty title, so a comparison fails instead of crashing. The
// pane itself must not be null.
QString headerTitle(const QWidget* pane)
{
    const auto* header = pane->findChild<PaneHeader*>();
    return header ? header->title() : QString();
}

} // namespace

class SettingsWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void searchListsPanesByTitleThenKeyword_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QList<SettingsPane>>("listed");
        QTest::newRow("empty") << QString() << allSettingsPanes();
        QTest::newRow("only spaces") << QStringLiteral("   ") << allSettingsPanes();
        // Searched as "app". The comparison includes the order, and Models stands between
        // Appearance and Apps.
        QTest::newRow("spaces and upper case around") << QStringLiteral(" APP ") << QList {Appearance, Models, Apps};
        QTest::newRow("a tab trimmed") << QStringLiteral("\tdark") << QList {Appearance};
        QTest::newRow("keywords") << QStringLiteral("key") << QList {Shortcuts, Providers, Privacy};
        // Text inside the search is matched as it is: two spaces find nothing, while "api key"
        // with one finds Providers.
        QTest::newRow("inner spaces kept") << QStringLiteral("api  key") << QList<SettingsPane>();
        QTest::newRow("one inner space") << QStringLiteral("api key") << QList {Providers};
        // Spaces and tabs are trimmed from the ends, but a line break is not, so
        // QString::trimmed() would be too broad here.
        QTest::newRow("a line break is not trimmed") << QStringLiteral("dark\n") << QList<SettingsPane>();
    }

    void searchListsPanesByTitleThenKeyword()
    {
        QFETCH(QString, search);
        QFETCH(QList<SettingsPane>, listed);
        QCOMPARE(visibleSettingsPanes(search), listed);
    }

    void sidebarFollowsTheSearch()
    {
        // Declared before the window, and so destroyed after it; the view works on this scene's
        // context to the end.
        SettingsScene scene;
        auto* view = new SettingsWindow(scene.context);
        const auto window = SettingsScene::window(view);
        QCOMPARE(view->listedPanes(), allSettingsPanes());
        QCOMPARE(view->litPane(), General);
        QVERIFY(view->searchField()->clearButton()->isHidden());

        type(*view, QStringLiteral("   "));
        // The clear button goes by the raw text, the list by the trimmed one: three spaces show
        // the button and still list every pane.
        QVERIFY(!view->searchField()->clearButton()->isHidden());
        QCOMPARE(view->listedPanes(), allSettingsPanes());

        // Each keystroke narrows: "api" leaves only Providers, which is selected.
        clearSearch(*view);
        // The two trailing spaces are trimmed for now. They become inner ones when "key " is added
        // below, and "api  key" then matches nothing.
        type(*view, QStringLiteral("api  "));
        QCOMPARE(scene.navigation.pane(), Providers);

        // Nothing matches: the text as typed, the selection and the pane kept, no row lit.
        type(*view, QStringLiteral("key "));
        QVERIFY(view->listedPanes().isEmpty());
        QVERIFY(!view->noMatchLabel()->isHidden());
        QCOMPARE(view->noMatchLabel()->text(), QStringLiteral("No settings match “api  key ”."));
        QCOMPARE(scene.navigation.pane(), Providers);
        // No row is lit, although the navigation still has Providers selected and its pane stays
        // open.
        QCOMPARE(view->litPane(), std::nullopt);
        QCOMPARE(headerTitle(view->paneView()), QStringLiteral("Providers"));

        // The clear button lists everything again.
        view->searchField()->clearButton()->click();
        QCOMPARE(view->searchField()->text(), QString());
        QCOMPARE(view->listedPanes(), allSettingsPanes());
        QVERIFY(view->noMatchLabel()->isHidden());
        QCOMPARE(view->litPane(), Providers);
    }

    void narrowingMovesTheSelectionAndClearingKeepsIt()
    {
        SettingsScene scene;
        auto* view = new SettingsWindow(scene.context);
        const auto window = SettingsScene::window(view);
        // The window opens on General, which "dark" does not find, so the selection moves to the
        // one pane left.
        type(*view, QStringLiteral("dark"));
        QCOMPARE(view->listedPanes(), QList {Appearance});
        QCOMPARE(scene.navigation.pane(), Appearance);
        QCOMPARE(view->litPane(), Appearance);
        QCOMPARE(headerTitle(view->paneView()), QStringLiteral("Appearance"));

        // Clearing brings the rows back but not the earlier selection.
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
        // A choice made outside the sidebar wins over the search: the pane changes, the search
        // text stays, and the selection is not pulled back to a listed pane.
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
        QSignalSpy shown(view, &SettingsWindow::paneShown);

        // Turns null once the old pane is deleted. That may happen after the click has returned,
        // so it is waited for below.
        QPointer<QWidget> general = view->paneView();
        QTest::mouseClick(view->row(Shortcuts), Qt::LeftButton);
        QCOMPARE(scene.navigation.pane(), Shortcuts);
        QCOMPARE(shown.count(), 1);
        QTRY_VERIFY(general.isNull());
        QCOMPARE(view->litPane(), Shortcuts);
        QCOMPARE(headerTitle(view->paneView()), QStringLiteral("Shortcuts"));
        QCOMPARE(view->detailArea()->verticalScrollBar()->value(), 0);

        // The row already lit: nothing is rebuilt.
        QPointer<QWidget> shortcuts = view->paneView();
        // Clicking the lit row must keep the very same widget, since rebuilding it would lose
        // whatever the user had done in the pane.
        QTest::mouseClick(view->row(Shortcuts), Qt::LeftButton);
        QCOMPARE(shown.count(), 1);
        QCOMPARE(view->paneView(), shortcuts.data());
    }

    void rowsTellScreenReadersWhichPaneIsSelected()
    {
        SettingsScene scene;
        auto* view = new SettingsWindow(scene.context);
        const auto window = SettingsScene::window(view);
        for (const SettingsPane pane : allSettingsPanes()) {
            QAccessibleInterface* row = QAccessible::queryAccessibleInterface(view->row(pane));
            QVERIFY(row);
            QCOMPARE(row->text(QAccessible::Name), title(pane));
            // The state is a bit field, so it is converted before the comparison. Only General,
            // the pane a new window opens on, may report itself selected.
            QCOMPARE(bool(row->state().selected), pane == General);
        }
        QCOMPARE(QAccessible::queryAccessibleInterface(view->searchField()->lineEdit())->text(QAccessible::Name),
            QStringLiteral("Search settings"));
    }

    void screenshots()
    {
        SettingsScene scene;
        auto* view = new SettingsWindow(scene.context);
        const auto window = SettingsScene::window(view);
        // An empty path counts as a picture that was not written.
        for (const QString& path : writeLightAndDarkScreenshots(*window, QStringLiteral("settings-window")))
            QVERIFY(!path.isEmpty());
        type(*view, QStringLiteral("zzz"));
        for (const QString& path : writeLightAndDarkScreenshots(*window, QStringLiteral("settings-window-no-match")))
            QVERIFY(!path.isEmpty());
    }
};

QTEST_MAIN(SettingsWindowTest)
#include "test_settings_window.moc"
