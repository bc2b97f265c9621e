#include "core/BuildSettings.h"
#include "model/AppRulesStore.h"
#include "settings/SettingsScene.h"
#include "settings/behaviour/AppsPane.h"
#include "support/Screenshots.h"
#include "ui/Card.h"
#include "ui/SearchField.h"
#include "ui/SegmentedControl.h"
#include "ui/Switch.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace scrivlet;
using namespace scrivlet::testing;

namespace {

// Two running apps (an editor and the terminal of the default rules), one installed app.
void furnish(SettingsScene& scene)
{
    // The running apps are the ones listed at first. The editor is put before the terminal here,
    // but the rows are expected as Terminal, Text Editor, so the pane's order is not simply this
    // one.
    scene.applications.running = {
        RunningApplication {QStringLiteral("org.gnome.TextEditor"), QStringLiteral("Text Editor"), 10, 0},
        RunningApplication {QStringLiteral("org.gnome.Terminal"), QStringLiteral("Terminal"), 11, 0},
    };
    scene.applications.install(QStringLiteral("org.gnome.TextEditor"), QStringLiteral("Text Editor"));
    scene.applications.install(QStringLiteral("org.gnome.Terminal"), QStringLiteral("Terminal"));
    // Installed but not running, so Firefox and Calculator are missing from the list until they
    // are picked in the chooser.
    scene.applications.install(QStringLiteral("org.mozilla.firefox"), QStringLiteral("Firefox"));
    scene.applications.install(QStringLiteral("org.gnome.Calculator"), QStringLiteral("Calculator"));
}

QStringList names(const QList<AppRulesStore::Row>& rows)
{
    QStringList made;
    for (const AppRulesStore::Row& row : rows)
        made.append(row.name);
    return made;
}

// Finds a control by the name a screen reader would announce, at any depth, or returns nullptr if
// there is none. Tests look controls up again after each change and keep no pointer, because the
// rows may have been rebuilt.
template <typename Control> Control* named(QWidget& pane, const QString& name)
{
    for (Control* control : pane.findChildren<Control*>()) {
        // isHidden() is true only for a widget that was itself hidden, so one that is merely
        // scrolled out of view is still found.
        if (control->accessibleName() == name && !control->isHidden())
            return control;
    }
    return nullptr;
}

// The apps are in place once the constructor is done, but the pane exists only after open().
// Between the two a test can set the mode, rules or chooser. The window is destroyed before the
// SettingsScene base that its pane uses.
struct AppsScene : SettingsScene
{
    AppsScene() { furnish(*this); }
    AppsPane* pane = nullptr;
    std::unique_ptr<Themed> window;

    AppsPane& open()
    {
        pane = new AppsPane(AppsServices::of(context));
        window = SettingsScene::window(pane);
        return *pane;
    }
};

} // namespace

class AppsPaneTest : public QObject
{
    Q_OBJECT

private slots:
    void theFilterMatchesNameOrIdAndKeepsTheTextAsTyped()
    {
        AppsScene scene;
        AppsPane& pane = scene.open();
        QCOMPARE(names(pane.visibleRows()), (QStringList {"Terminal", "Text Editor"}));

        // Surrounding blanks and letter case are ignored when matching, so this finds "Text
        // Editor".
        QTest::keyClicks(pane.searchField()->lineEdit(), QStringLiteral(" \tTEXT "));
        QCOMPARE(names(pane.visibleRows()), QStringList {"Text Editor"});
        pane.searchField()->lineEdit()->clear();
        // The text is not part of any name. It matches inside the id org.gnome.Terminal, again
        // whatever the case.
        QTest::keyClicks(pane.searchField()->lineEdit(), QStringLiteral("gnome.term"));
        QCOMPARE(names(pane.visibleRows()), QStringList {"Terminal"});
        pane.searchField()->lineEdit()->clear();
        QTest::keyClicks(pane.searchField()->lineEdit(), QStringLiteral(" zz "));
        QVERIFY(pane.visibleRows().isEmpty());
        QVERIFY(pane.list()->findChild<QLabel*>());
        // Matching trims the text, but the message quotes it with its blanks, as typed.
        QCOMPARE(pane.list()->findChild<QLabel*>()->text(), QStringLiteral("No apps match “ zz ”."));
    }

    void aSwitchWritesARuleAndAForgetRemovesIt()
    {
        AppsScene scene;
        AppsPane& pane = scene.open();
        AppRulesStore& apps = scene.state.apps();
        // A default rule: a switch, no forget button.
        QVERIFY(named<Switch>(pane, QStringLiteral("Allow in Terminal")));
        QVERIFY(!named<QAbstractButton>(pane, QStringLiteral("Forget setting for Terminal")));

        // Without a rule the app is allowed in this mode, so the first click switches it off and
        // stores a rule with allowed set to false.
        QTest::mouseClick(named<Switch>(pane, QStringLiteral("Allow in Text Editor")), Qt::LeftButton);
        QCOMPARE(apps.rules().value(QStringLiteral("org.gnome.TextEditor")),
            (AppRulesStore::Rule {QStringLiteral("org.gnome.TextEditor"), QStringLiteral("Text Editor"), false}));
        // The forget button belongs to apps with a rule of the user's own, so it appears only now,
        // and the list may need a moment to show it.
        QTRY_VERIFY(named<QAbstractButton>(pane, QStringLiteral("Forget setting for Text Editor")));
        QVERIFY(!named<Switch>(pane, QStringLiteral("Allow in Text Editor"))->isChecked());

        QTest::mouseClick(
            named<QAbstractButton>(pane, QStringLiteral("Forget setting for Text Editor")), Qt::LeftButton);
        QVERIFY(!apps.rules().contains(QStringLiteral("org.gnome.TextEditor")));
        QTRY_VERIFY(!named<QAbstractButton>(pane, QStringLiteral("Forget setting for Text Editor")));
        // With the rule gone the switch returns to the mode's default, which is on.
        QVERIFY(named<Switch>(pane, QStringLiteral("Allow in Text Editor"))->isChecked());
    }

    void aRuleChangedElsewhereShowsAtOnce()
    {
        AppsScene scene;
        AppsPane& pane = scene.open();
        QVERIFY(named<Switch>(pane, QStringLiteral("Allow in Text Editor"))->isChecked());
        // Goes to the store directly, as another part of the program would, so the pane has to
        // notice without any click of its own.
        scene.state.apps().setRule({QStringLiteral("org.gnome.TextEditor"), QStringLiteral("Text Editor"), false});
        scene.state.apps().save();
        QTRY_VERIFY(!named<Switch>(pane, QStringLiteral("Allow in Text Editor"))->isChecked());
    }

    void theModeRewritesTheCaptionAndTheNotes()
    {
        AppsScene scene;
        AppsPane& pane = scene.open();
        QCOMPARE(pane.caption()->text(), QStringLiteral("Scrivlet works everywhere except the apps you switch off."));
        QTest::mouseClick(pane.modePicker()->segment(1), Qt::LeftButton);
        QCOMPARE(scene.state.apps().mode(), AppMode::OnlyThese);
        QCOMPARE(pane.caption()->text(), QStringLiteral("Scrivlet works only in the apps you switch on."));
        // The last row is Text Editor, which has no rule, so the new mode turns it off and its
        // note says why. The caption changes at once; the notes are waited for.
        QTRY_COMPARE(pane.visibleRows().last().note, QStringLiteral("Off: not on your list"));
    }

    void chosenAppsAreAddedSwitchedOn()
    {
        AppsScene scene;
        scene.state.apps().setMode(AppMode::OnlyThese);
        // Scrivlet itself is installed here to show that it is left out of the apps offered.
        scene.applications.install(QString::fromLatin1(build::desktopEntryId), QStringLiteral("Scrivlet"));
        // The chooser's answer has to be set before the click, which reads it.
        scene.appChooser.picks = {QStringLiteral("org.mozilla.firefox"), QStringLiteral("org.gnome.Calculator")};
        AppsPane& pane = scene.open();
        QTest::mouseClick(pane.addButton(), Qt::LeftButton);
        QStringList offered;
        for (const InstalledApplication& application : scene.appChooser.offered)
            offered.append(application.name);
        // The offer is sorted by name and still contains the two running apps.
        QCOMPARE(offered, (QStringList {"Calculator", "Firefox", "Terminal", "Text Editor"}));
        // In this mode an app without a rule is off, so a picked app needs a stored rule that
        // allows it.
        QCOMPARE(scene.state.apps().rules().value(QStringLiteral("org.mozilla.firefox")).allowed, true);
        QCOMPARE(scene.state.apps().rules().value(QStringLiteral("org.gnome.Calculator")).name,
            QStringLiteral("Calculator"));
        QTRY_VERIFY(names(pane.visibleRows()).contains(QStringLiteral("Firefox")));

        // Cancelled: nothing changes.
        scene.appChooser.cancels = true;
        // auto makes a copy, so the comparison is with the rules as they were before the cancelled
        // choice.
        const auto rules = scene.state.apps().rules();
        QTest::mouseClick(pane.addButton(), Qt::LeftButton);
        QCOMPARE(scene.state.apps().rules(), rules);
    }

    void screenshots()
    {
        SCRIVLET_PICTURES_ONLY();
        AppsScene scene;
        // Stored before the pane opens, so that the pictures are taken with one app switched off.
        scene.state.apps().setRule({QStringLiteral("org.mozilla.firefox"), QStringLiteral("Firefox"), false});
        scene.state.apps().save();
        AppsPane& pane = scene.open();
        scene.window->resize(760, 600);
        writeLightAndDarkScreenshots(*scene.window, QStringLiteral("apps-pane"));
        Q_UNUSED(pane);
    }
};

QTEST_MAIN(AppsPaneTest)
#include "test_apps_pane.moc"
