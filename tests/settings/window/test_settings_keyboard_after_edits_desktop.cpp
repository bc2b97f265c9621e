// Where the keyboard lands after an edit made from the keyboard in the settings window, keys typed
// through XTEST on a real X server, the confirmations answered in their real dialogs: Space or
// Return on a "Use it for" chip leaves it on that action's chip, now toggled; deleting an action or
// removing an added API puts it on the row selected in their place; "Add custom API" puts it in the
// new API's name, selected, so the name typed next is that API's. Return on a focused list row
// picks it as Space does. Never is the keyboard left on the search field.
#include "engines/ProviderStore.h"
#include "model/ActionStore.h"
#include "settings/SettingsScene.h"
#include "settings/actions/ActionEditor.h"
#include "settings/actions/ActionListRow.h"
#include "settings/actions/ActionsPane.h"
#include "settings/providers/ProviderDetail.h"
#include "settings/providers/ProviderDetailState.h"
#include "settings/providers/ProviderListRow.h"
#include "settings/providers/ProviderUseSection.h"
#include "settings/providers/ProvidersPane.h"
#include "settings/window/SettingsWindow.h"
#include "support/DesktopDriving.h"
#include "ui/KeyboardReach.h"
#include "ui/SearchField.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

using namespace scrivlet;
using namespace scrivlet::testing;

namespace {

using enum SettingsPane;

// The settings window on the desktop, at the size it opens with, its window active.
struct KeyboardScene
{
    explicit KeyboardScene(SettingsPane pane)
    {
        // Deletions and removals are answered in the dialog the program shows.
        scene.confirmations.shows = true;
        scene.navigation.setPane(pane);
        view = new SettingsWindow(scene.context);
        window = SettingsScene::window(view, QSize(980, 680));
        window->activateWindow();
    }

    SettingsScene scene;
    SettingsWindow* view = nullptr;
    std::unique_ptr<Themed> window;

    ActionsPane* actions() const { return qobject_cast<ActionsPane*>(view->paneView()); }
    ProvidersPane* providers() const { return qobject_cast<ProvidersPane*>(view->paneView()); }

    // An added API with a name, an address and a model, selected; its id.
    QString addAPI()
    {
        ProviderStore& store = scene.state.providers();
        const QString id = store.addCustomProvider();
        ProviderConfig config = store.config(id);
        config.customName = QStringLiteral("Build farm");
        config.baseURL = SettingsScene::unanswered().toString();
        config.model = QStringLiteral("tiny");
        store.update(config);
        return id;
    }

    // Gives `control` the keyboard as Tab would.
    static bool tabTo(QWidget* control)
    {
        control->setFocus(Qt::TabFocusReason);
        return QTest::qWaitFor([control] { return control->hasFocus(); });
    }

    // Answers the confirmation dialog with its destructive button `label`: it opens on Cancel, so
    // Tab, then Return. Until the display server has given the new dialog the keyboard, a key can
    // still go to the window behind it, which ignores it while the dialog is up: Tab again then.
    static bool confirm(const QString& label)
    {
        if (!QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }))
            return false;
        const auto onDestructive = [label] {
            auto* button = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
            return button && button->text() == label;
        };
        for (int attempt = 0; attempt < 5; ++attempt) {
            test::pressKeys(QStringLiteral("Tab"));
            if (QTest::qWaitFor(onDestructive, 2000))
                break;
        }
        if (!onDestructive())
            return false;
        test::pressKeys(QStringLiteral("Return"));
        return true;
    }

    // What has the keyboard, for messages.
    static QString focused()
    {
        QWidget* widget = QApplication::focusWidget();
        return widget ? QString::fromLatin1(widget->metaObject()->className()) + u' ' + widget->accessibleName()
                      : QStringLiteral("nothing");
    }
};

// The chip of `actionID` among the section's chips.
QAbstractButton* chipOf(ProviderUseSection* section, const QString& name)
{
    for (QAbstractButton* chip : section->actionChips()) {
        if (chip->accessibleName() == name)
            return chip;
    }
    return nullptr;
}

} // namespace

class SettingsKeyboardAfterEditsDesktopTest : public QObject
{
    Q_OBJECT

private slots:
    // The case, and the key that presses the control.
    void theKeyboardLandsOnTheNextNaturalControl_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("key");
        QTest::newRow("chip, Space") << QStringLiteral("chip") << QStringLiteral("space");
        QTest::newRow("chip, Return") << QStringLiteral("chip") << QStringLiteral("Return");
        QTest::newRow("delete action") << QStringLiteral("delete action") << QStringLiteral("space");
        QTest::newRow("remove API") << QStringLiteral("remove API") << QStringLiteral("space");
        QTest::newRow("add custom API, Space") << QStringLiteral("add API") << QStringLiteral("space");
        QTest::newRow("add custom API, Return") << QStringLiteral("add API") << QStringLiteral("Return");
    }

    void theKeyboardLandsOnTheNextNaturalControl()
    {
        QFETCH(QString, edit);
        QFETCH(QString, key);
        const bool onActions = edit == QLatin1String("delete action");
        KeyboardScene keys(onActions ? Actions : Providers);
        ProviderStore& providers = keys.scene.state.providers();
        ActionStore& actions = keys.scene.state.actions();
        QString apiID;
        QString actionID;
        if (edit == QLatin1String("chip"))
            QCOMPARE(providers.setKey(QStringLiteral("sk-test-0123456789"), QStringLiteral("openai")), std::nullopt);
        if (edit == QLatin1String("remove API")) {
            apiID = keys.addAPI();
            keys.providers()->select(apiID);
        }
        if (onActions) {
            actionID = actions.addNew().id;
            keys.actions()->select(actionID);
        }
        QVERIFY(QTest::qWaitForWindowActive(keys.window.get()));

        QWidget* expected = nullptr;
        if (edit == QLatin1String("chip")) {
            ProviderUseSection* section = keys.providers()->detail()->useSection();
            const QString name = actions.actions().at(1).displayName();
            QAbstractButton* chip = chipOf(section, name);
            QVERIFY(chip && !chip->isChecked() && chip->isEnabled());
            QVERIFY(KeyboardScene::tabTo(chip));
            test::pressKeys(key);
            QTRY_VERIFY(ProviderDetailState::usesProvider(
                *actions.action(actions.actions().at(1).id), QStringLiteral("openai")));
            QTRY_VERIFY(chipOf(section, name) != chip);
            QAbstractButton* toggled = chipOf(section, name);
            QVERIFY(toggled->isChecked());
            expected = toggled;
        } else if (edit == QLatin1String("delete action")) {
            QAbstractButton* remove = keys.actions()->editor()->deleteButton();
            QVERIFY(KeyboardScene::tabTo(remove));
            test::pressKeys(key);
            QVERIFY(KeyboardScene::confirm(QStringLiteral("Delete Action")));
            QTRY_VERIFY(!actions.action(actionID));
            QTRY_VERIFY(keys.actions()->editor() && keys.actions()->editor()->actionID() == QLatin1String("fix"));
            expected = keys.actions()->rows().first();
        } else if (edit == QLatin1String("remove API")) {
            QAbstractButton* remove = keys.providers()->detail()->removeAPIButton();
            QVERIFY(KeyboardScene::tabTo(remove));
            test::pressKeys(key);
            QVERIFY(KeyboardScene::confirm(QStringLiteral("Remove")));
            QTRY_VERIFY(!providers.definition(apiID));
            QTRY_VERIFY(
                keys.providers()->detail() && keys.providers()->detail()->providerID() == QLatin1String("openai"));
            expected = keys.providers()->row(QStringLiteral("openai"));
        } else {
            QVERIFY(KeyboardScene::tabTo(keys.providers()->addButton()));
            test::pressKeys(key);
            QTRY_COMPARE(providers.customIDs().size(), 1);
            apiID = providers.customIDs().constFirst();
            QTRY_VERIFY(keys.providers()->detail() && keys.providers()->detail()->providerID() == apiID);
            QLineEdit* name = keys.providers()->detail()->nameField();
            expected = name;
            QTRY_VERIFY2(name->hasFocus(), qPrintable(KeyboardScene::focused()));
            QCOMPARE(name->selectedText(), name->text());
        }

        QTRY_VERIFY2(expected->hasFocus(), qPrintable(KeyboardScene::focused()));
        QVERIFY(!keys.view->searchField()->isAncestorOf(QApplication::focusWidget()));
        if (isKeyboardReachable(expected))
            QVERIFY(hasKeyboardFocus(expected));

        if (edit == QLatin1String("add API")) {
            // The name typed next is the new API's, and no other API is added on the way.
            test::typeText(QStringLiteral("Office server"));
            QTRY_COMPARE(providers.config(apiID).customName, QStringLiteral("Office server"));
            QCOMPARE(providers.customIDs().size(), 1);
        }
        if (edit == QLatin1String("chip")) {
            // Pressed again, the chip lets the action go, and the keyboard stays on it.
            const QString name = actions.actions().at(1).displayName();
            test::pressKeys(key);
            QTRY_VERIFY(!ProviderDetailState::usesProvider(
                *actions.action(actions.actions().at(1).id), QStringLiteral("openai")));
            QTRY_VERIFY(chipOf(keys.providers()->detail()->useSection(), name) != expected);
            QAbstractButton* again = chipOf(keys.providers()->detail()->useSection(), name);
            QTRY_VERIFY2(again->hasFocus(), qPrintable(KeyboardScene::focused()));
            QVERIFY(!again->isChecked());
        }
    }

    // Return on a row of a settings list picks it, as Space does; the keyboard stays on it.
    void returnPicksAFocusedRow_data()
    {
        QTest::addColumn<QString>("list");
        QTest::newRow("actions") << QStringLiteral("actions");
        QTest::newRow("providers") << QStringLiteral("providers");
        QTest::newRow("sidebar") << QStringLiteral("sidebar");
    }

    void returnPicksAFocusedRow()
    {
        QFETCH(QString, list);
        KeyboardScene keys(list == QLatin1String("providers") ? Providers : Actions);
        QVERIFY(QTest::qWaitForWindowActive(keys.window.get()));
        QAbstractButton* row = nullptr;
        std::function<bool()> picked;
        if (list == QLatin1String("actions")) {
            ActionListRow* second = keys.actions()->rows().at(1);
            const QString id = second->action().id;
            row = second;
            picked = [&keys, id] { return keys.actions()->editor() && keys.actions()->editor()->actionID() == id; };
        } else if (list == QLatin1String("providers")) {
            row = keys.providers()->row(QStringLiteral("anthropic"));
            picked = [&keys] { return keys.providers()->selectedID() == QLatin1String("anthropic"); };
        } else {
            for (QAbstractButton* button : keys.view->findChildren<QAbstractButton*>()) {
                if (button->accessibleName() == QLatin1String("Memory") && !keys.view->paneView()->isAncestorOf(button))
                    row = button;
            }
            picked = [&keys] { return keys.scene.navigation.pane() == Memory; };
        }
        QVERIFY(row);
        QVERIFY(!picked());
        QVERIFY(KeyboardScene::tabTo(row));
        test::pressKeys(QStringLiteral("Return"));
        QTRY_VERIFY(picked());
        QTRY_VERIFY(row->isChecked());
        QVERIFY2(row->hasFocus(), qPrintable(KeyboardScene::focused()));
    }
};

QTEST_MAIN(SettingsKeyboardAfterEditsDesktopTest)
#include "test_settings_keyboard_after_edits_desktop.moc"
