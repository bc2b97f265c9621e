/*
 * Checks the appearance settings: how many theme columns fit a width, what a click on a mode or
 * theme stores, and how the pane scrolls and shows keyboard focus. Most cases put an
 * AppearancePane alone in a window and compare its options with the scene's Preferences. The
 * scrolling and focus cases open the whole SettingsWindow, because they depend on the page around
 * the pane and on the window's FocusRing. There the pane is chosen in the navigation before the
 * window is built, and events are processed before sizes or pictures are read.
 */
#include "model/Preferences.h"
#include "settings/SettingsScene.h"
#include "settings/behaviour/AppearanceOptions.h"
#include "settings/behaviour/AppearancePane.h"
#include "settings/behaviour/ThemeGrid.h"
#include "settings/behaviour/ThemePreview.h"
#include "settings/window/SettingsWindow.h"
#include "support/Screenshots.h"
#include "ui/FocusRing.h"
#include "ui/Switch.h"
#include "ui/Theme.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>

using namespace scrivlet;
using namespace scrivlet::testing;

// Lets QVariant hold the type, which the test table needs for its columns. It stands at global
// scope, hence the full name, and before the first use in addColumn.
Q_DECLARE_METATYPE(scrivlet::ThemeGridColumns)

class AppearancePaneTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this first and then calls the function of the same name without _data once for
    // each row.
    void theGridFitsColumnsBetween150And240_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<ThemeGridColumns>("columns");
        // The expected values follow from a 12 pixel gap. Two columns need 2 × 150 + 12 = 312, so
        // 300 gives one column, capped at 240. At 704, four columns share 704 − 36 = 668, or 167
        // each; five would need 798. At 1000, six share 940, rounded down to 156. Below 150 the
        // column keeps its minimum, even if it is wider than the space.
        QTest::newRow("narrower than one column") << 100 << ThemeGridColumns {1, 150};
        QTest::newRow("one column, wider") << 300 << ThemeGridColumns {1, 240};
        QTest::newRow("two just fit") << 312 << ThemeGridColumns {2, 150};
        QTest::newRow("the pane's width") << 704 << ThemeGridColumns {4, 167};
        QTest::newRow("wide") << 1000 << ThemeGridColumns {6, 156};
    }

    void theGridFitsColumnsBetween150And240()
    {
        QFETCH(int, width);
        QFETCH(ThemeGridColumns, columns);
        QCOMPARE(themeGridColumns(width), columns);
    }

    void aClickWritesTheModeOrTheTheme()
    {
        SettingsScene scene;
        auto* pane = new AppearancePane(AppearanceServices::of(scene.context));
        // Declared after the scene, so the window is destroyed while the preferences its pane
        // works on still exist.
        const auto window = SettingsScene::window(pane);
        Preferences& prefs = scene.state.prefs();
        QCOMPARE(pane->modeOptions().size(), 3);
        QStringList names;
        for (ModeOption* option : pane->modeOptions())
            names.append(option->text());
        QCOMPARE(names, (QStringList {"Automatic", "Light", "Dark"}));
        QVERIFY(pane->modeOptions().at(0)->isChecked());

        QTest::mouseClick(pane->modeOptions().at(2), Qt::LeftButton);
        QCOMPARE(prefs.appearanceMode(), AppearanceMode::Dark);
        QVERIFY(pane->modeOptions().at(2)->isChecked());
        QVERIFY(!pane->modeOptions().at(0)->isChecked());

        ThemeOption* ocean = pane->themeOptions().at(1);
        // Pins the order of the cards, so that a reordered list fails here and not in the checks
        // of the stored theme.
        QCOMPARE(ocean->themePalette().id, QStringLiteral("ocean"));
        QTest::mouseClick(ocean, Qt::LeftButton);
        QCOMPARE(prefs.themeID(), QStringLiteral("ocean"));
        QVERIFY(ocean->isChecked());
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(ocean);
        // A screen reader has to learn about the selection too, and the card's name includes the
        // theme's detail.
        QVERIFY(accessible->state().selected);
        QCOMPARE(accessible->text(QAccessible::Name),
            ocean->themePalette().name + QStringLiteral(" theme, ") + ocean->themePalette().detail);
    }

    void anUnknownThemeMarksNoCard()
    {
        SettingsScene scene;
        // Stored before the pane is built, so the pane starts out with an id that none of its
        // cards has. It must not fall back to marking one of them.
        scene.state.prefs().setThemeID(QStringLiteral("neon"));
        auto* pane = new AppearancePane(AppearanceServices::of(scene.context));
        const auto window = SettingsScene::window(pane);
        for (ThemeOption* option : pane->themeOptions())
            QVERIFY(!option->isChecked());
    }

    void thePreviewChangesNoSetting()
    {
        SettingsScene scene;
        auto* pane = new AppearancePane(AppearanceServices::of(scene.context));
        const auto window = SettingsScene::window(pane);
        // Created after the pane, so that only changes caused by using the preview are counted.
        QSignalSpy changes(&scene.state.prefs(), &Preferences::changed);
        Switch* sound = pane->preview()->soundSwitch();
        QVERIFY(sound->isChecked());
        QTest::mouseClick(sound, Qt::LeftButton);
        QVERIFY(!sound->isChecked());
        // Presses the buttons at every depth of the preview, the switch included, so one wired to
        // a real setting would show up in the count.
        for (QAbstractButton* button : pane->preview()->findChildren<QAbstractButton*>())
            button->click();
        QCOMPARE(changes.count(), 0);
        // Compares addresses: each call has to return the same object, not an equal one built
        // anew.
        QCOMPARE(&ThemePreview::sampleDiff(), &ThemePreview::sampleDiff());
    }

    // In the settings window the pane scrolls to its last row of themes and no further: the grid
    // is as tall as its rows at the width it has, not a column of every card.
    void thePaneEndsAtItsLastRow()
    {
        SettingsScene scene;
        scene.navigation.setPane(SettingsPane::Appearance);
        auto* view = new SettingsWindow(scene.context);
        const auto window = SettingsScene::window(view, QSize(980, 680));
        auto* grid = view->paneView()->findChild<ThemeGrid*>();
        QVERIFY(grid);
        // The grid's height depends on its width, so the measurements below mean nothing until the
        // layout has given it one.
        QTRY_VERIFY(grid->width() > 0);
        QApplication::processEvents();
        QWidget* page = view->detailArea()->widget();
        QWidget* pane = view->paneView();
        // What the pane needs at its width, and the page's margins around it (40 above, 28 below).
        const int needed = pane->layout()->totalHeightForWidth(pane->width()) + 40 + 28;
        QVERIFY2(page->minimumSizeHint().height() <= needed + 2,
            qPrintable(QStringLiteral("%1 > %2").arg(page->minimumSizeHint().height()).arg(needed)));
        // The page may be taller than its content only to fill the viewport, hence the larger of
        // the two heights. Two pixels of slack are allowed.
        QVERIFY(page->height() <= std::max(view->detailArea()->viewport()->height(), needed + 2));
    }

    // A card or mode the keyboard is on shows the window's focus ring round it, outside the card,
    // where the selection never draws; the option itself looks as it does without the focus, so a
    // focused card never looks selected, and the selected one shows the focus too.
    void theFocusIsNotTheSelection()
    {
        SettingsScene scene;
        scene.navigation.setPane(SettingsPane::Appearance);
        auto* view = new SettingsWindow(scene.context);
        const auto window = SettingsScene::window(view, QSize(980, 680));
        // Keyboard focus goes to widgets of the active window only, so the loop must not start
        // before the window is active.
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        auto* pane = qobject_cast<AppearancePane*>(view->paneView());
        // The window may show the pane directly or inside another widget; both are accepted.
        if (!pane)
            pane = view->paneView()->findChild<AppearancePane*>();
        QVERIFY(pane);
        auto* ring = view->findChild<FocusRing*>();
        QVERIFY(ring);
        // Options 0 and 2 are selected, 1 and 3 are not, so cards and modes are each tested in
        // both states.
        QList<QAbstractButton*> options;
        options.append(pane->themeOptions().at(0)); // Sky, the stored theme
        options.append(pane->themeOptions().at(2)); // Lavender
        options.append(pane->modeOptions().at(0)); // Automatic, the stored mode
        options.append(pane->modeOptions().at(1));
        for (QAbstractButton* option : options) {
            view->detailArea()->ensureWidgetVisible(option);
            QApplication::processEvents();
            // The picture for comparison has to be taken without focus, and after scrolling, so
            // that focus is the only thing that differs between the two grabs.
            option->clearFocus();
            QApplication::processEvents();
            const QImage without = option->grab().toImage();
            option->setFocus(Qt::TabFocusReason);
            QTRY_COMPARE(ring->target(), option);
            QCOMPARE(option->grab().toImage(), without);
            const QRect area(option->mapTo(view, QPoint(0, 0)), option->size());
            QVERIFY(ring->isVisible());
            // The ring's widget has to reach at least two pixels beyond the option on every side.
            // Both rectangles are in the coordinates of the settings view.
            QVERIFY(ring->geometry().contains(area.adjusted(-2, -2, 2, 2)));
            if (option == options.at(1))
                writeLightAndDarkScreenshots(*window, QStringLiteral("appearance-pane-card-focused"));
        }
        // Moving the focus across the cards must not have selected any of them.
        QVERIFY(options.at(0)->isChecked());
        QVERIFY(!options.at(1)->isChecked());
    }

    void screenshots()
    {
        SCRIVLET_PICTURES_ONLY();
        SettingsScene scene;
        scene.state.prefs().setThemeID(QStringLiteral("sky"));
        auto* pane = new AppearancePane(AppearanceServices::of(scene.context));
        const auto window = SettingsScene::window(pane, QSize(760, 1000));
        writeLightAndDarkScreenshots(*window, QStringLiteral("appearance-pane"));
        // Changes the shared theme directly and not the preference. It is one object for the whole
        // process, so it is set back to sky afterwards.
        Theme::shared().setThemeID(QStringLiteral("rose"));
        writeLightAndDarkScreenshots(*window, QStringLiteral("appearance-pane-rose"));
        Theme::shared().setThemeID(QStringLiteral("sky"));
    }
};

QTEST_MAIN(AppearancePaneTest)
#include "test_appearance_pane.moc"
