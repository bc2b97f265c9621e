// The settings window from the keyboard on a real X server, keys typed through XTEST: Tab follows
// the screen (General's "Allow…" before the Updates buttons), reads a list whole before the detail
// beside it, goes from the sidebar straight into the pane, reaches a memory's pin, edit and forget
// buttons and a shortcut's remove button, and stops once on the icon grid and once on the colours,
// whose arrows move through them and pick. A key saved with Return leaves the keyboard in its
// card; a new action has it in its name.
#include "engines/ProviderStore.h"
#include "memory/MemoryStore.h"
#include "model/ActionStore.h"
#include "settings/SettingsScene.h"
#include "settings/actions/ActionEditor.h"
#include "settings/actions/ActionListRow.h"
#include "settings/actions/ActionsPane.h"
#include "settings/actions/ColorSwatches.h"
#include "settings/actions/SymbolGrid.h"
#include "settings/common/ShortcutRecorder.h"
#include "settings/memory/MemoryPane.h"
#include "settings/memory/MemoryRow.h"
#include "settings/providers/ProviderDetail.h"
#include "settings/providers/ProviderKeyCard.h"
#include "settings/providers/ProviderListRow.h"
#include "settings/providers/ProvidersPane.h"
#include "settings/window/SettingsWindow.h"
#include "settings/window/SidebarHelpBar.h"
#include "shell/PermissionMonitor.h"
#include "support/DesktopDriving.h"
#include "ui/FocusRing.h"
#include "ui/SymbolButton.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

using namespace scrivlet;
using namespace scrivlet::testing;

Q_DECLARE_METATYPE(scrivlet::SettingsPane)

namespace {

using enum SettingsPane;

// The list rows of a pane with a list beside its detail, in order, and the detail.
struct Columns
{
    QList<QWidget*> rows;
    QWidget* detail = nullptr;
};

Columns columnsOf(QWidget* pane)
{
    Columns columns;
    if (auto* actions = qobject_cast<ActionsPane*>(pane)) {
        for (QWidget* row : actions->rows())
            columns.rows.append(row);
        columns.detail = actions->editor();
    } else if (auto* providers = qobject_cast<ProvidersPane*>(pane)) {
        for (QWidget* row : providers->rows())
            columns.rows.append(row);
        columns.rows.append(providers->addButton());
        columns.detail = providers->detail();
    }
    return columns;
}

// The settings window on the desktop at the pane asked for, its window active.
struct KeyScene
{
    explicit KeyScene(SettingsPane pane, QSize size = QSize(980, 1400))
    {
        scene.navigation.setPane(pane);
        view = new SettingsWindow(scene.context);
        window = SettingsScene::window(view, size);
        window->activateWindow();
    }

    SettingsScene scene;
    SettingsWindow* view = nullptr;
    std::unique_ptr<Themed> window;

    // Tabs from the pane's first control on, and gives the controls met in order, up to `count`
    // or until the focus leaves the pane.
    QList<QWidget*> tabThrough(int count)
    {
        QList<QWidget*> met;
        QWidget* pane = view->paneView();
        test::pressKeys(QStringLiteral("Tab"));
        for (int step = 0; step < count; ++step) {
            QWidget* before = QApplication::focusWidget();
            if (!QTest::qWaitFor([before] { return QApplication::focusWidget() != before; }, 2000))
                break;
            QWidget* now = QApplication::focusWidget();
            if (!now || !pane->isAncestorOf(now)) {
                if (!met.isEmpty())
                    break;
            } else if (!met.contains(now)) {
                met.append(now);
            }
            test::pressKeys(QStringLiteral("Tab"));
        }
        return met;
    }

    QAbstractButton* named(const QString& name) const
    {
        for (auto* button : view->paneView()->findChildren<QAbstractButton*>()) {
            if (button->accessibleName() == name && button->isVisibleTo(view))
                return button;
        }
        return nullptr;
    }
};

} // namespace

class SettingsKeysDesktopTest : public QObject
{
    Q_OBJECT

private slots:
    void tabFollowsTheScreen()
    {
        KeyScene keys(General);
        keys.scene.fake.accessibility.setEnabled(false);
        keys.scene.state.permissions().refresh();
        QTRY_VERIFY(keys.named(QStringLiteral("Allow…")));
        QVERIFY(QTest::qWaitForWindowActive(keys.window.get()));
        const QList<QWidget*> met = keys.tabThrough(60);
        QAbstractButton* allow = keys.named(QStringLiteral("Allow…"));
        QAbstractButton* checkNow = keys.named(QStringLiteral("Check Now"));
        QVERIFY(met.contains(allow));
        QVERIFY(checkNow && met.contains(checkNow));
        QVERIFY(met.indexOf(allow) < met.indexOf(checkNow));
        // Each stop lies no higher on the screen than the one before it, give or take a row.
        QWidget* pane = keys.view->paneView();
        for (qsizetype index = 1; index < met.size(); ++index) {
            const int previous = met[index - 1]->mapTo(pane, QPoint(0, 0)).y();
            const int current = met[index]->mapTo(pane, QPoint(0, met[index]->height())).y();
            QVERIFY2(current >= previous, qPrintable(met[index]->accessibleName()));
        }
    }

    // Tab takes the list down to its end, then the detail beside it: no zig-zag between them.
    void tabReadsTheListBeforeTheDetail_data()
    {
        QTest::addColumn<SettingsPane>("pane");
        QTest::newRow("Actions") << Actions;
        QTest::newRow("Providers") << Providers;
    }

    void tabReadsTheListBeforeTheDetail()
    {
        QFETCH(SettingsPane, pane);
        KeyScene keys(pane);
        QTRY_VERIFY(columnsOf(keys.view->paneView()).detail);
        QVERIFY(QTest::qWaitForWindowActive(keys.window.get()));
        const Columns columns = columnsOf(keys.view->paneView());
        const QList<QWidget*> met = keys.tabThrough(200);
        QList<QWidget*> metRows;
        qsizetype firstDetailStop = -1;
        qsizetype lastRowStop = -1;
        for (qsizetype index = 0; index < met.size(); ++index) {
            if (columns.rows.contains(met[index])) {
                metRows.append(met[index]);
                lastRowStop = index;
            } else if (columns.detail->isAncestorOf(met[index]) && firstDetailStop < 0) {
                firstDetailStop = index;
            }
        }
        QCOMPARE(metRows, columns.rows);
        QVERIFY(firstDetailStop > 0);
        QVERIFY2(lastRowStop < firstDetailStop,
            qPrintable(QStringLiteral("%1 reached before the list's %2")
                           .arg(met[firstDetailStop]->accessibleName(), met[lastRowStop]->accessibleName())));
    }

    // From the sidebar's last button Tab goes straight to the pane's first control, never to the
    // detail area itself, which nothing shows.
    void tabGoesFromTheSidebarIntoThePane_data()
    {
        QTest::addColumn<SettingsPane>("pane");
        for (const SettingsPane pane : allSettingsPanes())
            QTest::newRow(qPrintable(rawValue(pane))) << pane;
    }

    void tabGoesFromTheSidebarIntoThePane()
    {
        QFETCH(SettingsPane, pane);
        KeyScene keys(pane);
        QVERIFY(QTest::qWaitForWindowActive(keys.window.get()));
        QAbstractButton* support = keys.view->helpBar()->supportButton();
        support->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(support->hasFocus());
        test::pressKeys(QStringLiteral("Tab"));
        QTRY_VERIFY(QApplication::focusWidget() != support);
        QWidget* focused = QApplication::focusWidget();
        QVERIFY2(keys.view->paneView()->isAncestorOf(focused),
            qPrintable(QString::fromLatin1(focused->metaObject()->className()) + u' ' + focused->accessibleName()));
    }

    // A key typed into OpenAI's field and saved with Return: the keyboard stays in the key's card,
    // on the button that changes the saved key.
    void savingAKeyWithReturnKeepsTheKeyboardInItsCard()
    {
        KeyScene keys(Providers, QSize(980, 680));
        auto* pane = qobject_cast<ProvidersPane*>(keys.view->paneView());
        QVERIFY(pane);
        QTRY_VERIFY(pane->detail());
        QVERIFY(QTest::qWaitForWindowActive(keys.window.get()));
        ProviderKeyCard* card = pane->detail()->keyCard();
        card->keyField()->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(card->keyField()->hasFocus());
        test::typeText(QStringLiteral("sk-test-0123456789"));
        QTRY_COMPARE(card->keyField()->text(), QStringLiteral("sk-test-0123456789"));
        test::pressKeys(QStringLiteral("Return"));
        QTRY_VERIFY(keys.scene.state.providers().savedKeys().contains(QStringLiteral("openai")));
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(card->changeKeyButton()));
        QVERIFY(card->changeKeyButton()->isVisible());
    }

    // "New action", on the Actions or the Shortcuts pane, pressed from the keyboard: the name typed
    // next is the new action's.
    void aNewActionTakesTheNameTypedNext_data()
    {
        QTest::addColumn<SettingsPane>("pane");
        QTest::newRow("Actions") << Actions;
        QTest::newRow("Shortcuts") << Shortcuts;
    }

    void aNewActionTakesTheNameTypedNext()
    {
        QFETCH(SettingsPane, pane);
        KeyScene keys(pane, QSize(980, 680));
        QVERIFY(QTest::qWaitForWindowActive(keys.window.get()));
        const qsizetype before = keys.scene.state.actions().actions().size();
        QAbstractButton* add = keys.named(QStringLiteral("New action"));
        QVERIFY(add);
        add->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(add->hasFocus());
        test::pressKeys(QStringLiteral("space"));
        QTRY_COMPARE(keys.scene.state.actions().actions().size(), before + 1);
        QTRY_COMPARE(keys.scene.navigation.pane(), Actions);
        auto* actions = qobject_cast<ActionsPane*>(keys.view->paneView());
        QVERIFY(actions);
        QTRY_VERIFY(actions->editor() && actions->editor()->nameField()->hasFocus());
        test::typeText(QStringLiteral("Thank you note"));
        const QString added = keys.scene.state.actions().actions().last().id;
        QTRY_COMPARE(keys.scene.state.actions().action(added)->name, QStringLiteral("Thank you note"));
    }

    void aMemorysButtonsAreReached()
    {
        KeyScene keys(Memory);
        MemoryStore& memory = keys.scene.state.memory();
        memory.setItems({{.id = QUuid::createUuid(),
            .text = QStringLiteral("I write in British English."),
            .kind = MemoryKind::About,
            .created = keys.scene.clock.now()}});
        memory.save();
        auto* pane = qobject_cast<MemoryPane*>(keys.view->paneView());
        QVERIFY(pane);
        QTRY_COMPARE(pane->rows().size(), 1);
        QVERIFY(QTest::qWaitForWindowActive(keys.window.get()));
        MemoryRow* row = pane->rows().first();
        const QList<QWidget*> met = keys.tabThrough(80);
        QVERIFY(met.contains(row->pinButton()));
        QVERIFY(met.contains(row->editButton()));
        QVERIFY(met.contains(row->forgetButton()));
        // The ring shows where the focus is.
        row->forgetButton()->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(keys.view->findChild<FocusRing*>()->target(), static_cast<QWidget*>(row->forgetButton()));
    }

    void theIconsAndColoursAreOneStopEach()
    {
        KeyScene keys(Actions);
        auto* pane = qobject_cast<ActionsPane*>(keys.view->paneView());
        QVERIFY(pane);
        QTRY_VERIFY(pane->editor());
        QVERIFY(QTest::qWaitForWindowActive(keys.window.get()));
        const QList<QWidget*> met = keys.tabThrough(120);
        SymbolGrid* symbols = pane->editor()->symbolGrid();
        ColorSwatches* colors = pane->editor()->colorSwatches();
        int symbolStops = 0;
        int colorStops = 0;
        for (QWidget* widget : met) {
            symbolStops += symbols->isAncestorOf(widget) ? 1 : 0;
            colorStops += colors->isAncestorOf(widget) ? 1 : 0;
        }
        QCOMPARE(symbolStops, 1);
        QCOMPARE(colorStops, 1);
        // The shortcut's remove button is a stop too.
        ShortcutRecorder* recorder = pane->editor()->findChild<ShortcutRecorder*>();
        QVERIFY(recorder);
        if (recorder->combo())
            QVERIFY(met.contains(recorder->removeButton()));

        // The arrows move through the icons and pick.
        const QString before = keys.scene.state.actions().actions().first().symbol;
        QAbstractButton* chosen = nullptr;
        for (QAbstractButton* button : symbols->buttons()) {
            if (button->isChecked())
                chosen = button;
        }
        QVERIFY(chosen);
        chosen->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(chosen->hasFocus());
        test::pressKeys(QStringLiteral("Right"));
        QTRY_VERIFY(!chosen->hasFocus());
        QTRY_VERIFY(keys.scene.state.actions().actions().first().symbol != before);
        auto* focused = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
        QVERIFY(focused && symbols->isAncestorOf(focused));
        QTRY_VERIFY(focused->isChecked());
    }
};

QTEST_MAIN(SettingsKeysDesktopTest)
#include "test_settings_keys_desktop.moc"
