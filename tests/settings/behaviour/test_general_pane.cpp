/*
 * Drives a GeneralPane the way a user would and checks each result twice: in the widgets, and in
 * the preferences, providers, autostart entry or permission monitor behind them. Every test builds
 * its own SettingsScene, makes the pane from that scene's context and puts it in a window, so no
 * state passes between tests. Controls are found by accessible name and rows by title, which makes
 * those texts part of what is tested. Preference and autostart changes are compared at once, while
 * permission answers arrive later and are awaited with the QTRY macros.
 */
#include "engines/ProviderStore.h"
#include "model/Preferences.h"
#include "settings/SettingsScene.h"
#include "settings/behaviour/GeneralPane.h"
#include "settings/common/EnginePicker.h"
#include "shell/AccessibilityTexts.h"
#include "shell/PermissionMonitor.h"
#include "support/Screenshots.h"
#include "ui/Pill.h"
#include "ui/RadioMark.h"
#include "ui/RowText.h"
#include "ui/Switch.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QTest>

using namespace scrivlet;
using namespace scrivlet::testing;

namespace {

// Skips rows that are hidden within the pane, so a null result means "not shown" as well as "not
// there". Most callers use the result unchecked, so a changed title ends the test in a crash
// rather than a failed comparison.
RowText* rowText(QWidget& pane, const QString& title)
{
    for (RowText* text : pane.findChildren<RowText*>()) {
        if (text->title() == title && text->isVisibleTo(&pane))
            return text;
    }
    return nullptr;
}

// findChildren also matches subclasses, so asking for QAbstractButton finds a button of whatever
// concrete type the pane uses. Visibility is judged relative to the pane, which lets a negated
// call prove that a button is no longer offered.
template <typename Control> Control* named(QWidget& pane, const QString& name)
{
    for (Control* control : pane.findChildren<Control*>()) {
        if (control->accessibleName() == name && control->isVisibleTo(&pane))
            return control;
    }
    return nullptr;
}

} // namespace

class GeneralPaneTest : public QObject
{
    Q_OBJECT

private slots:
    void controlsWriteTheirSettingOnTheUsersAction()
    {
        SettingsScene scene;
        auto* pane = new GeneralPane(GeneralServices::of(scene.context));
        // Declared after the scene and therefore destroyed before it, while the stores that the
        // pane works on still exist.
        const auto window = SettingsScene::window(pane);
        Preferences& prefs = scene.state.prefs();

        // Checks the starting mode first, so that the click below is known to be a real change.
        QVERIFY(named<RadioMark>(*pane, QStringLiteral("Show me a preview first"))->isChecked());
        QTest::mouseClick(named<RadioMark>(*pane, QStringLiteral("Replace right away")), Qt::LeftButton);
        QCOMPARE(prefs.replaceMode(), ReplaceMode::Instant);
        QVERIFY(named<RadioMark>(*pane, QStringLiteral("Replace right away"))->isChecked());
        QVERIFY(!named<RadioMark>(*pane, QStringLiteral("Show me a preview first"))->isChecked());

        QTest::mouseClick(named<Switch>(*pane, QStringLiteral("Play a sound when a fix is ready")), Qt::LeftButton);
        QVERIFY(prefs.playSound());

        // The detail under "Replace by" follows the picker at once.
        auto* replaceBy = named<QComboBox>(*pane, QStringLiteral("Replace by"));
        QCOMPARE(rowText(*pane, QStringLiteral("Replace by"))->detail(),
            QStringLiteral("Works in every app. Your clipboard is put back right after."));
        // QComboBox emits activated only for a user's pick, never for a change made in code.
        // Emitting it by hand stands in for that pick but doesn't move the current index, so the
        // handler has to work from the argument: 1 is the Accessibility entry.
        emit replaceBy->activated(1);
        QCOMPARE(prefs.insertMethod(), InsertMethod::Accessibility);
        QCOMPARE(rowText(*pane, QStringLiteral("Replace by"))->detail(),
            QStringLiteral("Leaves the clipboard untouched where apps allow it, and pastes where they don’t."));

        // A change made elsewhere shows, and writes nothing back.
        prefs.setEmptySelection(EmptySelectionBehavior::Nothing);
        QCOMPARE(named<QComboBox>(*pane, QStringLiteral("If nothing is selected"))->currentText(),
            QStringLiteral("Do nothing"));
    }

    void theModelRowDescribesAUsableDefault()
    {
        SettingsScene scene;
        auto* pane = new GeneralPane(GeneralServices::of(scene.context));
        const auto window = SettingsScene::window(pane);
        QVERIFY(rowText(*pane, QStringLiteral("No model yet")));
        QCOMPARE(rowText(*pane, QStringLiteral("No model yet"))->detail(),
            QStringLiteral("Download one or add a provider key."));

        // A default whose provider has no key yet is not usable.
        const EngineChoice openai = EngineChoice::provider(QStringLiteral("openai"), QString());
        scene.state.prefs().setDefaultEngine(openai);
        QVERIFY(rowText(*pane, QStringLiteral("No model yet")));
        // The picker shows the stored choice even while the row says there is no model: what is
        // selected and what can run are shown separately.
        QCOMPARE(named<EnginePicker>(*pane, QStringLiteral("Default model"))->selection(), openai);

        // The stored choice isn't set again. The key alone makes it usable, and the open pane has
        // to notice that through the provider store.
        scene.state.providers().setKey(QStringLiteral("sk-test"), QStringLiteral("openai"));
        const EngineDescription description = scene.state.describe(openai);
        // The row's title is now the engine's name, so "No model yet" would no longer find it.
        // Name and destination come from describe(), which keeps the provider's model name out of
        // the test.
        RowText* model = rowText(*pane, description.name);
        QVERIFY(model);
        QCOMPARE(model->detail(), QStringLiteral("Text goes straight to ") + description.destination + ".");
    }

    void theLoginSwitchShowsWhatTheAutostartEntryHolds()
    {
        SettingsScene scene;
        // Set before the pane is built, because the pane doesn't notice a later change to this
        // field until it is shown again, as the end of the test relies on.
        scene.autostart.enabled = true;
        auto* pane = new GeneralPane(GeneralServices::of(scene.context));
        const auto window = SettingsScene::window(pane);
        auto* login = named<Switch>(*pane, QStringLiteral("Open at login"));
        QVERIFY(login->isChecked());

        scene.autostart.failure
            = AutostartError {AutostartError::Kind::CannotRemove, QStringLiteral("Read-only folder")};
        QTest::mouseClick(login, Qt::LeftButton);
        // Exactly one request, to switch off, reached the autostart entry. It failed, so the entry
        // is still enabled and the switch goes back to on instead of keeping the position the user
        // clicked.
        QCOMPARE(scene.autostart.requests, QList {false});
        QVERIFY(login->isChecked());
        QCOMPARE(rowText(*pane, QStringLiteral("Open at login"))->detail(),
            QStringLiteral("Couldn’t change this: Read-only folder"));

        scene.autostart.failure.reset();
        // The switch is still on after the failure, so this click asks for "off" once more.
        // Success also clears the error, and the usual detail returns.
        QTest::mouseClick(login, Qt::LeftButton);
        QVERIFY(!login->isChecked());
        QCOMPARE(pane->loginError(), std::nullopt);
        QCOMPARE(rowText(*pane, QStringLiteral("Open at login"))->detail(),
            QStringLiteral("Always ready in the system tray."));

        // Changed elsewhere: read again when the pane shows.
        scene.autostart.enabled = true;
        window->hide();
        window->show();
        QVERIFY(login->isChecked());
    }

    void thePermissionRowFollowsTheMonitor()
    {
        SettingsScene scene;
        auto* pane = new GeneralPane(GeneralServices::of(scene.context));
        const auto window = SettingsScene::window(pane);
        QCOMPARE(rowText(*pane, QStringLiteral("Accessibility"))->detail(),
            QStringLiteral("Allowed. Used only when you press a shortcut."));

        // Switched off behind our back: the monitor's next answer (it asks without waiting) turns
        // the open pane's row orange.
        scene.fake.accessibility.setEnabledQuietly(false);
        scene.state.permissions().refresh();
        QTRY_COMPARE(rowText(*pane, QStringLiteral("Accessibility"))->detail(),
            QStringLiteral("Needed to read your selection and put the fixed text back."));
        // findChild ignores visibility, so this proves that the "Allowed" pill is gone and not
        // merely hidden.
        QVERIFY(!pane->findChild<Pill*>());
        QAbstractButton* allow = named<QAbstractButton>(*pane, QStringLiteral("Allow…"));
        QVERIFY(allow);

        // A desktop that keeps the switch off: its settings open for the user to do it there.
        scene.fake.accessibility.refusesEnable = true;
        QTest::mouseClick(allow, Qt::LeftButton);
        QTRY_COMPARE(scene.accessibilitySettings.openCount, 1);
        QVERIFY(!scene.state.permissions().isTrusted());

        // Switched on here: nothing else opens.
        scene.fake.accessibility.refusesEnable = false;
        // Looked up anew because the event loop has run since the last lookup and the row may have
        // been remade, which would leave the old pointer dangling.
        allow = named<QAbstractButton>(*pane, QStringLiteral("Allow…"));
        QVERIFY(allow);
        QTest::mouseClick(allow, Qt::LeftButton);
        QTRY_VERIFY(scene.state.permissions().isTrusted());
        // Compared only after the wait for trust. Any earlier, the count could still be 1 simply
        // because the click had not taken effect yet.
        QCOMPARE(scene.accessibilitySettings.openCount, 1);
        QTRY_VERIFY(pane->findChild<Pill*>());
        QCOMPARE(pane->findChild<Pill*>()->text(), QStringLiteral("Allowed"));
        QTRY_VERIFY(!named<QAbstractButton>(*pane, QStringLiteral("Allow…")));
        // Differs from the detail at the start of the test: permission granted while the program
        // runs adds the note about restarting apps, permission held from the beginning doesn't.
        QCOMPARE(rowText(*pane, QStringLiteral("Accessibility"))->detail(),
            QStringLiteral("Allowed. Apps that were already open need a restart before Scrivlet can read them."));
    }

    // Without an accessibility bus there is nothing to allow: the row says so, and offers no
    // button that could not work.
    void withoutAnAccessibilityBusTheRowSaysSo()
    {
        SettingsScene scene;
        scene.fake.accessibility.available = false;
        scene.fake.accessibility.setEnabledQuietly(false);
        scene.state.permissions().refresh();
        // Waits for the monitor's answer before the pane is built, so the row is right from its
        // first display and the comparisons below need no waiting.
        QTRY_VERIFY(!scene.state.permissions().isTrusted());
        auto* pane = new GeneralPane(GeneralServices::of(scene.context));
        const auto window = SettingsScene::window(pane);
        QCOMPARE(rowText(*pane, QStringLiteral("Accessibility"))->detail(), AccessibilityAlert::busUnavailable());
        // Pins part of the wording itself, since the line above only compares the row with the
        // same function that supplies its text.
        QVERIFY(AccessibilityAlert::busUnavailable().contains(QStringLiteral("accessibility bus is not available")));
        QVERIFY(pane->findChild<Pill*>());
        QCOMPARE(pane->findChild<Pill*>()->text(), QStringLiteral("Not Available"));
        QVERIFY(!named<QAbstractButton>(*pane, QStringLiteral("Allow…")));
    }

    void screenshots()
    {
        SCRIVLET_PICTURES_ONLY();
        SettingsScene scene;
        auto* pane = new GeneralPane(GeneralServices::of(scene.context));
        const auto window = SettingsScene::window(pane, QSize(760, 1100));
        writeLightAndDarkScreenshots(*window, QStringLiteral("general-pane"));
    }
};

// The class is declared in a .cpp file, so its moc output has to be included after it, below the
// generated main().
QTEST_MAIN(GeneralPaneTest)
#include "test_general_pane.moc"
