#include "app/WindowManager.h"
#include "shell/SettingsPane.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

using namespace scrivlet;

Q_DECLARE_METATYPE(std::optional<SettingsPane>)

namespace {

// The texts the placeholder settings window shows.
QStringList shownTexts(const QWidget* window)
{
    QStringList texts;
    for (const QLabel* label : window->findChildren<QLabel*>())
        texts.append(label->text());
    return texts;
}

} // namespace

class WindowManagerTest : public QObject
{
    Q_OBJECT

private slots:
    void panesReadBackFromTheirRawValues()
    {
        for (SettingsPane pane : allSettingsPanes())
            QCOMPARE(settingsPaneFromRawValue(rawValue(pane)), pane);
        QCOMPARE(settingsPaneFromRawValue(QStringLiteral("models")), SettingsPane::Models);
        QCOMPARE(settingsPaneFromRawValue(QStringLiteral("Models")), std::nullopt);
        QCOMPARE(settingsPaneFromRawValue(QString()), std::nullopt);
        QCOMPARE(title(SettingsPane::Providers), QStringLiteral("Providers"));
        QVERIFY(keywords(SettingsPane::Privacy).contains(QStringLiteral("recent fixes")));
    }

    void navigationTellsOnlyOfChanges()
    {
        SettingsNavigation navigation;
        QSignalSpy panes(&navigation, &SettingsNavigation::paneChanged);
        QSignalSpy providers(&navigation, &SettingsNavigation::providerIDChanged);
        navigation.setPane(SettingsPane::General);
        navigation.setPane(SettingsPane::Memory);
        navigation.setPane(SettingsPane::Memory);
        navigation.setProviderID(QStringLiteral("openai"));
        navigation.setProviderID(QStringLiteral("openai"));
        QCOMPARE(panes.count(), 1);
        QCOMPARE(providers.count(), 1);
    }

    void showsOneSettingsWindowOnThePaneAskedFor()
    {
        WindowManager manager;
        QCOMPARE(manager.settingsWindow(), nullptr);

        manager.showSettings(SettingsPane::Models);
        QWidget* window = manager.settingsWindow();
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QCOMPARE(window->windowTitle(), QStringLiteral("Scrivlet Settings"));
        QCOMPARE(manager.navigation().pane(), SettingsPane::Models);
        QVERIFY(shownTexts(window).contains(QStringLiteral("Models")));

        // Again, elsewhere: the same window, switched.
        manager.showSettings(SettingsPane::Providers);
        QCOMPARE(manager.settingsWindow(), window);
        QVERIFY(shownTexts(window).contains(QStringLiteral("Providers")));

        // Closed, then shown without a pane: the last pane again.
        window->close();
        manager.navigation().setPane(SettingsPane::Memory);
        manager.showSettings();
        QCOMPARE(manager.settingsWindow(), window);
        QVERIFY(window->isVisible());
        QCOMPARE(manager.navigation().pane(), SettingsPane::Memory);
        QVERIFY(shownTexts(window).contains(QStringLiteral("Memory")));
    }
};

QTEST_MAIN(WindowManagerTest)
#include "test_window_manager.moc"
