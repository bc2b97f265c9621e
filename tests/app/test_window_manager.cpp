/*
 * Checks the window manager through what it leaves behind: the windows it opens by id, the frames
 * it writes to the settings store, the onboarding flag and the ends of launches. The tests that
 * open windows each build a Scene, which puts store, preferences and manager on a temporary file,
 * so no state passes from one test to the next. Rebuilding those three objects on the same file
 * stands for a restart of the program. Smaller tests cover the settings panes' raw values, the
 * navigation's change signals and the bytes of the message that ends a launch.
 */
#include "app/WindowManager.h"
#include "core/UserDefaults.h"
#include "model/Preferences.h"
#include "platform/StartupNotification.h"
#include "platform/fake/FakeStartupNotification.h"
#include "settings/window/SettingsPages.h"
#include "shell/SettingsPane.h"

#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

using namespace scrivlet;

namespace {

// The texts a window shows.
QStringList shownTexts(const QWidget* window)
{
    QStringList texts;
    // findChildren searches the whole tree below the window, so labels nested in layouts and pages
    // count too.
    for (const QLabel* label : window->findChildren<QLabel*>())
        texts.append(label->text());
    return texts;
}

// A window manager on a settings file of its own.
struct Scene
{
    // The members are initialised before this body runs, so the folder already exists when
    // reopen() asks it for a path.
    Scene() { reopen(); }

    // Acts as a restart: all three objects are made anew while the file stays, so whatever a test
    // finds afterwards must have come through the file.
    void reopen()
    {
        // The users go before what they use: the manager was given both the store and the
        // preferences, and the preferences were given the store. Resetting in another order would
        // leave a live object with a dangling reference.
        manager.reset();
        prefs.reset();
        defaults = std::make_unique<UserDefaults>(folder.filePath(QStringLiteral("defaults.json")));
        prefs = std::make_unique<Preferences>(*defaults);
        manager = std::make_unique<WindowManager>(*defaults, prefs.get());
    }

    // Members are destroyed in reverse order, so the manager goes first and the folder, with the
    // file in it, last. Keep the folder at the top.
    QTemporaryDir folder;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<Preferences> prefs;
    std::unique_ptr<WindowManager> manager;
};

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name.
class WindowManagerTest : public QObject
{
    Q_OBJECT

private slots:
    void panesReadBackFromTheirRawValues()
    {
        for (SettingsPane pane : allSettingsPanes())
            QCOMPARE(settingsPaneFromRawValue(rawValue(pane)), pane);
        QCOMPARE(settingsPaneFromRawValue(QStringLiteral("models")), SettingsPane::Models);
        // Raw values are matched by exact case, and an unknown or null string gives no pane rather
        // than a default one.
        QCOMPARE(settingsPaneFromRawValue(QStringLiteral("Models")), std::nullopt);
        QCOMPARE(settingsPaneFromRawValue(QString()), std::nullopt);
        QCOMPARE(settingsPage(SettingsPane::Providers).title(), QStringLiteral("Providers"));
        QVERIFY(settingsPage(SettingsPane::Privacy).keywords().contains(QStringLiteral("recent fixes")));
    }

    void navigationTellsOnlyOfChanges()
    {
        SettingsNavigation navigation;
        QSignalSpy panes(&navigation, &SettingsNavigation::paneChanged);
        QSignalSpy providers(&navigation, &SettingsNavigation::providerIDChanged);
        // No signal is expected here because a new navigation already stands on General. Of the
        // three setPane calls only the first change to Memory counts, hence one signal.
        navigation.setPane(SettingsPane::General);
        navigation.setPane(SettingsPane::Memory);
        navigation.setPane(SettingsPane::Memory);
        navigation.setProviderID(QStringLiteral("openai"));
        navigation.setProviderID(QStringLiteral("openai"));
        QCOMPARE(panes.count(), 1);
        QCOMPARE(providers.count(), 1);
    }

    void eachWindowHasItsTitleSizeAndResizing_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("minimum");
        QTest::addColumn<bool>("resizable");
        QTest::newRow("settings") << "settings"
                                  << "Scrivlet Settings" << QSize(980, 680) << QSize(900, 540) << true;
        QTest::newRow("history") << "history"
                                 << "Recent Fixes" << QSize(760, 560) << QSize(620, 420) << true;
        QTest::newRow("support") << "support"
                                 << "Contact Support" << QSize(580, 620) << QSize(540, 580) << true;
        // The fixed-size windows have a minimum equal to their size; the resizable ones open
        // larger than their minimum.
        QTest::newRow("onboarding") << "onboarding"
                                    << "Welcome to Scrivlet" << QSize(720, 600) << QSize(720, 600) << false;
        QTest::newRow("about") << "about"
                               << "About Scrivlet" << QSize(380, 440) << QSize(380, 440) << false;
    }
    void eachWindowHasItsTitleSizeAndResizing()
    {
        QFETCH(QString, id);
        QFETCH(QString, title);
        QFETCH(QSize, size);
        QFETCH(QSize, minimum);
        QFETCH(bool, resizable);
        // A new scene for each row means no stored frame exists, so the size compared below is the
        // window's default.
        Scene scene;
        scene.manager->show(id);
        QWidget* window = scene.manager->window(id);
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QCOMPARE(window->windowTitle(), title);
        QCOMPARE(window->size(), size);
        QCOMPARE(window->minimumSize(), minimum);
        // A window that cannot be resized has its maximum pinned to its minimum, such as 380 by
        // 440 for "about"; a resizable one must have a different maximum.
        QCOMPARE(window->maximumSize() == minimum, !resizable);
        // Until its content is plugged in, a window shows its title.
        QVERIFY(shownTexts(window).contains(title));
    }

    void aLaterStartsLaunchEndsWithTheWindowThatAnswersIt()
    {
        Scene scene;
        FakeStartupNotification startup;
        scene.manager->setStartupNotification(startup);

        // The window a handed-over request opens carries the launch; once only.
        scene.manager->answerLaunch(QStringLiteral("openbox-42_TIME7"));
        scene.manager->showSettings();
        // The launch was already completed by showing the settings, so this call must add nothing
        // and the count stays at 1.
        scene.manager->endLaunch();
        QCOMPARE(startup.completed.size(), 1);
        QCOMPARE(startup.completed[0].first, QStringLiteral("openbox-42_TIME7"));
        QCOMPARE(startup.completed[0].second.data(), scene.manager->settingsWindow()->windowHandle());
        scene.manager->showHistory();
        QCOMPARE(startup.completed.size(), 1);

        // A request that opens nothing still ends its launch; a start without an id has none.
        scene.manager->answerLaunch(QStringLiteral("openbox-43_TIME9"));
        scene.manager->endLaunch();
        QCOMPARE(startup.completed.size(), 2);
        QCOMPARE(startup.completed[1].first, QStringLiteral("openbox-43_TIME9"));
        // With no window opened, the launch is completed with a null window.
        QVERIFY(!startup.completed[1].second);
        scene.manager->answerLaunch(QString());
        scene.manager->showAbout();
        scene.manager->endLaunch();
        QCOMPARE(startup.completed.size(), 2);
    }

    void theLaunchEndMessageQuotesTheId_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("plain") << QStringLiteral("openbox-42_TIME7") << QByteArray("remove: ID=\"openbox-42_TIME7\"");
        // Each quote and backslash in the id gains a backslash: the 8 characters of this id become
        // 11 between the enclosing quotes.
        QTest::newRow("quotes and backslashes")
            << QStringLiteral("a \"b\" c\\") << QByteArray("remove: ID=\"a \\\"b\\\" c\\\\\"");
    }

    void theLaunchEndMessageQuotesTheId()
    {
        QFETCH(QString, id);
        QFETCH(QByteArray, message);
        const QList<QByteArray> pieces = startupRemoveMessage(id);
        QByteArray joined;
        for (const QByteArray& piece : pieces) {
            QCOMPARE(piece.size(), 20);
            joined += piece;
        }
        // The message, its closing zero, then zeros to the end of the last piece.
        QCOMPARE(joined.left(message.size() + 1), message + '\0');
        QCOMPARE(joined.mid(message.size()), QByteArray(joined.size() - message.size(), '\0'));
        // The division rounds up, counting the closing zero. The plain message has 29 bytes, so
        // (29 + 1 + 19) / 20 gives 2 pieces, 40 bytes in all, of which the last 11 are zeros.
        QCOMPARE(pieces.size(), (message.size() + 1 + 19) / 20);
    }

    void anUnknownIdOpensNothing()
    {
        Scene scene;
        scene.manager->show(QStringLiteral("terminal"));
        QVERIFY(!scene.manager->hasVisibleWindow());
    }

    void showingAnOpenWindowRaisesItUnchanged()
    {
        Scene scene;
        int made = 0;
        // The factory counts its calls, which tells a window that was merely raised from one whose
        // content was built again.
        scene.manager->setContentFactory(QStringLiteral("support"), [&made] {
            ++made;
            return new QLineEdit();
        });
        scene.manager->showSupport();
        QWidget* window = scene.manager->window(QStringLiteral("support"));
        // This text exists only in this one line edit, so finding it again later proves that the
        // content survived.
        window->findChild<QLineEdit*>()->setText(QStringLiteral("half a message"));

        scene.manager->showSupport();
        QCOMPARE(scene.manager->window(QStringLiteral("support")), window);
        QCOMPARE(made, 1);
        QCOMPARE(window->findChild<QLineEdit*>()->text(), QStringLiteral("half a message"));

        // Closed: forgotten; the next show is fresh.
        QPointer<QWidget> closed = window;
        scene.manager->closeWindow(QStringLiteral("support"));
        QCOMPARE(scene.manager->window(QStringLiteral("support")), nullptr);
        scene.manager->showSupport();
        QCOMPARE(made, 2);
        // The old window may still be alive at this point, since its deletion is only waited for
        // below. The pointer turns null by itself once the window is deleted.
        QVERIFY(scene.manager->window(QStringLiteral("support")) != closed);
        QCOMPARE(scene.manager->window(QStringLiteral("support"))->findChild<QLineEdit*>()->text(), QString());
        QTRY_VERIFY(!closed);
    }

    void theSettingsWindowKeepsItsPaneAcrossACloseAndAShow()
    {
        Scene scene;
        scene.manager->showSettings(SettingsPane::Models);
        QWidget* window = scene.manager->settingsWindow();
        QCOMPARE(scene.manager->navigation().pane(), SettingsPane::Models);
        scene.manager->showSettings(SettingsPane::Providers);
        QCOMPARE(scene.manager->settingsWindow(), window);
        QCOMPARE(scene.manager->navigation().pane(), SettingsPane::Providers);

        // Closes the widget directly instead of through closeWindow(). The pane must outlive the
        // window, because showSettings() without an argument names none.
        window->close();
        scene.manager->showSettings();
        QVERIFY(scene.manager->settingsWindow());
        QCOMPARE(scene.manager->navigation().pane(), SettingsPane::Providers);
    }

    void aWindowReopensWhereItWasLeftEvenAfterARestart()
    {
        Scene scene;
        scene.manager->showHistory();
        QWidget* window = scene.manager->window(QStringLiteral("history"));
        // The size stays above the history window's minimum of 620 by 420, so it is not clamped.
        window->setGeometry(QRect(40, 30, 700, 480));
        // The geometry is read back, not assumed, so the test compares with what the window really
        // took.
        const QRect left = window->geometry();
        window->close();

        scene.reopen();
        scene.manager->showHistory();
        QCOMPARE(scene.manager->window(QStringLiteral("history"))->geometry(), left);
        QVERIFY(scene.defaults->data(WindowManager::frameKey(QStringLiteral("history"))));
    }

    // Kept as it changes, not only at the close: a crash loses nothing.
    void aMovedWindowsFrameIsKeptWhileItIsOpen()
    {
        Scene scene;
        scene.manager->showSettings();
        QWidget* window = scene.manager->settingsWindow();
        window->setGeometry(QRect(60, 40, 940, 600));
        const QString key = WindowManager::frameKey(QStringLiteral("settings"));
        // Stored frames are in the form restoreGeometry() reads, so a throwaway widget decodes
        // them. The result is empty while no frame is stored or when it cannot be restored.
        const auto keptGeometry = [&]() -> std::optional<QRect> {
            const std::optional<QByteArray> frame = scene.defaults->data(key);
            QWidget probe;
            if (!frame || !probe.restoreGeometry(*frame))
                return std::nullopt;
            return probe.geometry();
        };
        // Polled with events running, as the frame may be stored some time after the change.
        QTRY_COMPARE(keptGeometry(), std::optional(QRect(60, 40, 940, 600)));
        window->move(80, 50);
        // move() places the window with its frame, while geometry() leaves the frame out, so the
        // expected rectangle is taken from the window.
        const QRect moved = window->geometry();
        QTRY_COMPARE(keptGeometry(), std::optional(moved));
        // The window is still open, so the stored frames cannot have come from a close.
        QVERIFY(scene.manager->settingsWindow());
    }

    void aWindowNeverShownOpensCentred()
    {
        Scene scene;
        scene.manager->showAbout();
        const QWidget* window = scene.manager->window(QStringLiteral("about"));
        // The available geometry excludes areas reserved by the desktop, such as panels.
        const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
        // QRect rounds its centre down: a pixel either way.
        QVERIFY((window->geometry().center() - centre).manhattanLength() <= 4);
    }

    void closingTheWelcomeGuideFinishesItUnlessQuitting_data()
    {
        QTest::addColumn<bool>("quitting");
        QTest::addColumn<bool>("completed");
        QTest::newRow("closed by the user") << false << true;
        QTest::newRow("closed by the quit") << true << false;
    }
    void closingTheWelcomeGuideFinishesItUnlessQuitting()
    {
        QFETCH(bool, quitting);
        QFETCH(bool, completed);
        Scene scene;
        scene.manager->showOnboarding();
        // Must come before the close: the same closeWindow() call marks the guide as completed or
        // leaves it unfinished depending on this state.
        if (quitting)
            scene.manager->setTerminating();
        scene.manager->closeWindow(QStringLiteral("onboarding"));
        QCOMPARE(scene.prefs->hasCompletedOnboarding(), completed);
    }

    void quittingKeepsTheOpenWindowsFrames()
    {
        Scene scene;
        scene.manager->showSupport();
        scene.manager->window(QStringLiteral("support"))->move(50, 20);
        scene.manager->setTerminating();
        // The test does not wait for events after the move, and the window is never closed, so the
        // frame has to be stored by the time setTerminating() returns. Only its presence is
        // checked, not its position.
        QVERIFY(scene.defaults->data(WindowManager::frameKey(QStringLiteral("support"))));
    }
};

// The generated file included below is needed because the Q_OBJECT class is declared in a source
// file, not in a header.
QTEST_MAIN(WindowManagerTest)
#include "test_window_manager.moc"
