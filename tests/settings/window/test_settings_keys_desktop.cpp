// The settings window from the keyboard on a real X server, keys typed through XTEST: Tab follows
// the screen (General's "Allow…" before the Updates buttons), reaches a memory's pin, edit and
// forget buttons and a shortcut's remove button, and stops once on the icon grid and once on the
// colours, whose arrows move through them and pick.
#include "memory/MemoryStore.h"
#include "model/ActionStore.h"
#include "settings/SettingsScene.h"
#include "settings/actions/ActionEditor.h"
#include "settings/actions/ActionsPane.h"
#include "settings/actions/ColorSwatches.h"
#include "settings/actions/SymbolGrid.h"
#include "settings/common/ShortcutRecorder.h"
#include "settings/memory/MemoryPane.h"
#include "settings/memory/MemoryRow.h"
#include "settings/window/SettingsWindow.h"
#include "shell/PermissionMonitor.h"
#include "ui/FocusRing.h"
#include "ui/SymbolButton.h"

#include <QAbstractButton>
#include <QApplication>
#include <QProcess>
#include <QTest>

using namespace scrivlet;
using namespace scrivlet::testing;

namespace {

using enum SettingsPane;

void press(const QString& keys)
{
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), keys});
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
        press(QStringLiteral("Tab"));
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
            press(QStringLiteral("Tab"));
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
        press(QStringLiteral("Right"));
        QTRY_VERIFY(!chosen->hasFocus());
        QTRY_VERIFY(keys.scene.state.actions().actions().first().symbol != before);
        auto* focused = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
        QVERIFY(focused && symbols->isAncestorOf(focused));
        QTRY_VERIFY(focused->isChecked());
    }
};

QTEST_MAIN(SettingsKeysDesktopTest)
#include "test_settings_keys_desktop.moc"
