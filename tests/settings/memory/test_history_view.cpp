/*
 * Drives the history window through clicks, typing and store changes, then checks what it lists,
 * shows and says. A test builds its own HistoryScene, which supplies the store, clock, clipboard
 * and confirmations, usually adds fixes to it, and then opens the view. Changes made in the store
 * or through a button must come back as new rows, labels and button states. Some effects arrive
 * only once the event loop runs, such as the diff, and those are waited for, while others are
 * checked at once.
 */
#include "memory/HistoryStore.h"
#include "model/Preferences.h"
#include "settings/SettingsScene.h"
#include "settings/memory/HistoryList.h"
#include "settings/memory/HistoryScene.h"
#include "settings/memory/HistoryView.h"
#include "support/Screenshots.h"
#include "support/SetAsideCopies.h"
#include "ui/AccentButton.h"
#include "ui/DiffText.h"
#include "ui/FocusColor.h"
#include "ui/Pill.h"
#include "ui/SearchField.h"
#include "ui/SymbolLabel.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTest>

#include <memory>

using namespace scrivlet;
using namespace scrivlet::testing;

// Table columns hold their values as QVariant, so PillStyle has to be a known metatype before
// addColumn and QFETCH can use it. The macro must stand outside any namespace, hence the full
// name.
Q_DECLARE_METATYPE(scrivlet::PillStyle)

namespace {

// Reduces records to their result texts in the same order, so one comparison checks which fixes
// are listed and how they are sorted.
QList<QString> results(const QList<FixRecord>& records)
{
    QList<QString> texts;
    for (const FixRecord& record : records)
        texts.append(record.result);
    return texts;
}

} // namespace

class HistoryViewTest : public QObject
{
    Q_OBJECT

private slots:
    // "How long ago" moves on while the window is open.
    void relativeDatesStayTrueWhileOpen()
    {
        // The record takes its date from the scene's own clock, so its age is exactly zero when
        // the list is first read.
        HistoryScene history;
        history.scene.state.history().add(
            {.id = QUuid::createUuid(), .date = history.scene.clock.now(), .actionName = QStringLiteral("Fix")}, 7);
        HistoryView& view = history.open();
        QAbstractItemModel* rows = view.list()->model();
        // Reads the model afresh on every call. A text stored once would never change while the
        // wait below polls it.
        const auto when = [&] { return rows->data(rows->index(0, 0), Qt::DisplayRole).toString(); };
        QVERIFY2(when().startsWith(QStringLiteral("Fix, now")), qPrintable(when()));
        // The clock jumps eight seconds without any real waiting. The check then runs the event
        // loop for up to three real seconds, in which the row has to renew its text with no
        // further action from the test.
        history.scene.clock.advance(8);
        QTRY_VERIFY_WITH_TIMEOUT(when().startsWith(QStringLiteral("Fix, 8 seconds ago")), 3000);
    }

    void theSearchFiltersTheList_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("shown");
        const QString fix = QStringLiteral("The cat sat.");
        const QString summary = QStringLiteral("Kubernetes\nruns containers.");
        const QString translation = QStringLiteral("Hallo Welt");
        QTest::newRow("empty: all, newest first") << QString() << QStringList {translation, summary, fix};
        QTest::newRow("only spaces: all") << QStringLiteral("   ") << QStringList {translation, summary, fix};
        // Matching ignores case and the spaces and tabs around the text, so this finds the same
        // fix as "mail" would.
        QTest::newRow("spaces and tabs around, any case") << QStringLiteral(" \tMAIL\t ") << QStringList {fix};
        QTest::newRow("original") << QStringLiteral("teh") << QStringList {fix};
        QTest::newRow("result") << QStringLiteral("hallo") << QStringList {translation};
        QTest::newRow("result across its line feed") << QStringLiteral("runs cont") << QStringList {summary};
        QTest::newRow("action") << QStringLiteral("summ") << QStringList {summary};
        QTest::newRow("app") << QStringLiteral("firefox") << QStringList {summary};
        // There is no minimum length: one letter filters already. Of the three results only "Hallo
        // Welt" contains a w, and the lower case letter matches its capital.
        QTest::newRow("one letter") << QStringLiteral("w") << QStringList {translation};
        QTest::newRow("the engine is not searched") << QStringLiteral("gemma") << QStringList();
        QTest::newRow("the date is not searched") << QStringLiteral("2026") << QStringList();
    }

    void theSearchFiltersTheList()
    {
        QFETCH(QString, search);
        QFETCH(QStringList, shown);
        HistoryScene history;
        history.add(threeFixes);
        HistoryView& view = history.open();
        history.type(search);
        // The view keeps the search as typed, outer spaces included; they are ignored for matching
        // only. The records are then compared twice, in the view and in the list widget, so that
        // the two cannot drift apart.
        QCOMPARE(view.search(), search);
        QCOMPARE(results(view.shownRecords()), shown);
        QCOMPARE(results(view.list()->records()), shown);
    }

    // With nothing chosen, or the chosen fix filtered out or deleted, the first fix listed is
    // lit and shown; the choice itself is kept.
    void theSelectionFallsBackToTheFirstListed()
    {
        HistoryScene history;
        // The returned records are sorted newest first, the reverse of threeFixes: added[0] is the
        // translation, added[1] the summary and added[2] the corrected cat sentence.
        const QList<FixRecord> added = history.add(threeFixes);
        HistoryView& view = history.open();
        QCOMPARE(view.shownRecord(), added[0]);
        QCOMPARE(view.list()->currentIndex().row(), 0);
        QVERIFY(history.labels().contains(QStringLiteral("Translate to German")));

        // visualRect answers in viewport coordinates, so the click has to go to the viewport and
        // not to the list widget around it.
        const QRect second = view.list()->visualRect(view.list()->model()->index(1, 0));
        QTest::mouseClick(view.list()->viewport(), Qt::LeftButton, {}, second.center());
        QCOMPARE(view.selectedID(), std::optional(added[1].id));
        QCOMPARE(view.shownRecord(), added[1]);
        QVERIFY(history.labels().contains(QStringLiteral("Summarize")));

        // This search hides the chosen summary. The view falls back to added[2], now row 0, yet
        // selectedID still names added[1].
        history.type(QStringLiteral("cat"));
        QCOMPARE(view.shownRecord(), added[2]);
        QCOMPARE(view.list()->currentIndex().row(), 0);
        QCOMPARE(view.selectedID(), std::optional(added[1].id));
        // Emptying the search brings the chosen fix back without another click, which works only
        // because the fallback did not overwrite the choice.
        history.type(QString());
        QCOMPARE(view.shownRecord(), added[1]);

        // Delete removes the fix being shown, here added[1]. The choice then points at nothing in
        // the list, so the first row takes over again.
        QTest::mouseClick(history.button(QStringLiteral("Delete")), Qt::LeftButton);
        QCOMPARE(history.scene.state.history().records().size(), 2);
        QCOMPARE(view.shownRecord(), added[0]);
        QCOMPARE(view.list()->currentIndex().row(), 0);
    }

    // The list shows where the keyboard is: while it has the focus, a ring in the focus colour goes
    // round the current row, standing out from the ground of the list and from the row's fill, in
    // the light and the dark look.
    void theListShowsItsFocus()
    {
        for (const AppearanceMode mode : {AppearanceMode::Light, AppearanceMode::Dark}) {
            HistoryScene history;
            Theme::shared().setAppearanceMode(mode);
            history.add(threeFixes);
            HistoryView& view = history.open();
            history.window->activateWindow();
            // A widget receives keyboard focus only in an active window, so without this wait the
            // focused picture could look just like the unfocused one.
            QVERIFY(QTest::qWaitForWindowActive(history.window.get()));
            HistoryList* list = view.list();
            // The row's place is known in viewport coordinates, but the picture is taken of the
            // whole window, so the corner is mapped to the window before cropping.
            const QRect row(
                list->viewport()->mapTo(history.window.get(), list->visualRect(list->currentIndex()).topLeft()),
                list->visualRect(list->currentIndex()).size());
            QVERIFY(!row.isEmpty());

            // The first picture is the baseline without focus. Both are cropped to the same
            // rectangle, and the events are processed before each grab so that the focus change
            // has been painted.
            list->clearFocus();
            QApplication::processEvents();
            const QImage without = history.window->grab().toImage().copy(row);
            list->setFocus(Qt::TabFocusReason);
            QApplication::processEvents();
            const QImage with = history.window->grab().toImage().copy(row);
            // The look is part of the name, so the dark pass does not overwrite the light picture.
            writeScreenshot(*history.window,
                QStringLiteral("history-window-list-focused-")
                    + (mode == AppearanceMode::Light ? QStringLiteral("light") : QStringLiteral("dark")));
            // Counts the pixels whose focused colour has a contrast of at least 3 to the colour
            // they had without focus. The count must reach the row's width: a ring one pixel thick
            // round a row of 300 by 50 has 696 pixels and passes, while a small mark stays below
            // 300.
            int standingOut = 0;
            for (int y = 0; y < with.height(); ++y) {
                for (int x = 0; x < with.width(); ++x) {
                    if (contrastRatio(with.pixelColor(x, y), without.pixelColor(x, y)) >= 3.0)
                        ++standingOut;
                }
            }
            // Round the whole row, not a dot.
            QVERIFY2(standingOut >= row.width(), qPrintable(QString::number(standingOut)));
        }
        // The theme is shared by the whole process, so the look is set back before the next test
        // opens its window.
        Theme::shared().setAppearanceMode(AppearanceMode::System);
    }

    void aSearchThatFindsNothingSaysSo()
    {
        HistoryScene history;
        history.add(threeFixes);
        HistoryView& view = history.open();
        history.type(QStringLiteral("  zebra "));
        QVERIFY(view.shownRecords().isEmpty());
        QVERIFY(!view.shownRecord());
        QVERIFY(history.labels().contains(QStringLiteral("No fixes match “  zebra ”.")));
        // The list is empty because of the filter, while the store still holds three fixes. Clear
        // All therefore stays enabled, and the text for an empty history must not appear.
        QVERIFY(view.clearAllButton()->isEnabled());
        QVERIFY(!history.labels().contains(QStringLiteral("No recent fixes")));
    }

    void theEmptyStateFollowsTheRetention_data()
    {
        QTest::addColumn<qint64>("days");
        QTest::addColumn<QString>("detail");
        QTest::newRow("off") << qint64(0) << QStringLiteral("Keeping recent fixes is off in Settings › Privacy.");
        QTest::newRow("one day") << qint64(1)
                                 << QStringLiteral("Fixes you make show up here for 1 day, on this computer only.");
        QTest::newRow("a week") << qint64(7)
                                << QStringLiteral("Fixes you make show up here for 7 days, on this computer only.");
        QTest::newRow("fourteen") << qint64(14)
                                  << QStringLiteral("Fixes you make show up here for 14 days, on this computer only.");
    }

    void theEmptyStateFollowsTheRetention()
    {
        QFETCH(qint64, days);
        QFETCH(QString, detail);
        HistoryScene history;
        HistoryView& view = history.open();
        // The retention changes after the window has opened, and the labels are read straight
        // afterwards, so the view has to update its sentence in place and at once.
        history.scene.state.prefs().setHistoryRetentionDays(days);
        QVERIFY(history.labels().contains(QStringLiteral("No recent fixes")));
        QVERIFY(history.labels().contains(detail));
        QVERIFY(!view.clearAllButton()->isEnabled());
        QTest::mouseClick(history.button(QStringLiteral("Privacy Settings…")), Qt::LeftButton);
        // Comparing the whole list also proves that the one click opened the settings once, and on
        // the Privacy pane.
        QCOMPARE(history.scene.windows.settingsShown, QList<std::optional<SettingsPane>>({SettingsPane::Privacy}));
    }

    // A fix recorded while the window is open comes in at the top; deleting the last one shows the
    // empty state.
    void theViewFollowsTheStore()
    {
        HistoryScene history;
        HistoryView& view = history.open();
        // The view is already open and empty here, so the fix can only appear if the view follows
        // the store's changes.
        const QList<FixRecord> added = history.add({threeFixes[0]});
        QCOMPARE(view.shownRecord(), added[0]);
        QVERIFY(view.clearAllButton()->isEnabled());
        QVERIFY(!history.labels().contains(QStringLiteral("No recent fixes")));
        // Removes the fix directly in the store and not with the Delete button, so the view gets
        // no hint from its own click handling.
        history.scene.state.history().remove(added[0].id);
        QVERIFY(history.labels().contains(QStringLiteral("No recent fixes")));
    }

    void theDetailShowsTheFix_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<bool>("replaced");
        QTest::addColumn<QString>("duration");
        QTest::addColumn<QString>("pill");
        QTest::addColumn<PillStyle>("style");
        QTest::newRow("a quick replaced fix") << 3.14 << true << "3.1 s"
                                              << "Replaced" << PillStyle::Green;
        QTest::newRow("9.96 s rounds up, still with a decimal") << 9.96 << true << "10.0 s"
                                                                << "Replaced" << PillStyle::Green;
        QTest::newRow("12.4 s, not put back") << 12.4 << false << "12 s"
                                              << "Not replaced" << PillStyle::Gray;
    }

    void theDetailShowsTheFix()
    {
        QFETCH(double, seconds);
        QFETCH(bool, replaced);
        QFETCH(QString, duration);
        QFETCH(QString, pill);
        QFETCH(PillStyle, style);
        HistoryScene history;
        // A copy of the shared sample, so the changes below do not reach the other tests.
        Fix fix = threeFixes[0];
        fix.seconds = seconds;
        fix.replaced = replaced;
        // The heading shows the count stored in the record. It is set by hand here and does not
        // have to agree with the diff.
        fix.changes = 3;
        // An app name that looks like markup has to appear letter for letter. With automatic text
        // detection a QLabel would render it bold and drop the tags, which is why the labels are
        // also checked for plain text format further down.
        fix.app = QStringLiteral("<b>Mail</b>");
        history.add({fix});
        HistoryView& view = history.open();

        auto* shownPill = view.findChild<Pill*>();
        QCOMPARE(shownPill->text(), pill);
        QCOMPARE(shownPill->style(), style);
        // The dot goes with a replaced fix; the gray pill has none.
        QCOMPARE(shownPill->hasDot(), replaced);
        const QStringList facts = history.facts();
        QCOMPARE(facts.size(), 4);
        QCOMPARE(facts[0], QStringLiteral("<b>Mail</b>"));
        QCOMPARE(facts[1], QStringLiteral("Gemma 3 1B"));
        QCOMPARE(facts[2], duration);
        QVERIFY(history.labels().contains(QStringLiteral("CHANGES (3)")));
        QVERIFY(history.labels().contains(QStringLiteral("The cat sat.")));
        QVERIFY(history.labels().contains(QStringLiteral("teh cat sat")));
        for (QLabel* label : view.findChildren<QLabel*>())
            QCOMPARE(label->textFormat(), Qt::PlainText);
        // The diff is not there as soon as the view opens, so the test waits for it before
        // comparing it with one worked out directly from the two texts.
        QTRY_VERIFY(view.diffText()->diff().hasChanges());
        QCOMPARE(view.diffText()->diff(), TextDiff(fix.original, fix.result));
    }

    // At the window's own size the detail column fits beside the list: long facts wrap, the
    // change and the Delete button stay inside, and focusing Delete moves nothing sideways.
    void theDetailFitsTheWindow()
    {
        HistoryScene history;
        Fix fix = threeFixes[0];
        fix.app = QStringLiteral("LibreOffice Writer Document Editor");
        fix.engine = QStringLiteral("Qwen3 4B Instruct (2507, quantised to four bits)");
        fix.original = QStringLiteral("Their going to the libary tomorow, weather or not it rains, and they will "
                                      "bring there umbrellas and sandwichs for the hole group of us.");
        fix.result = QStringLiteral("They're going to the library tomorrow, whether or not it rains, and they will "
                                    "bring their umbrellas and sandwiches for the whole group of us.");
        history.add({fix});
        HistoryView& view = history.open();
        // The measurements need the final layout: first the diff must have arrived, then the
        // pending layout events must have run.
        QTRY_VERIFY(view.diffText()->diff().hasChanges());
        QApplication::processEvents();
        auto* scroll = view.findChild<QScrollArea*>();
        QVERIFY(scroll);
        QWidget* page = scroll->widget();
        QVERIFY2(page->width() <= scroll->viewport()->width(),
            qPrintable(QStringLiteral("%1 > %2").arg(page->width()).arg(scroll->viewport()->width())));
        // Mapping to the viewport takes the current scroll position into account. QRect::right()
        // is left + width - 1, so a widget at 0 that is 400 wide ends at 399 and just fits a
        // viewport of 400. Height is left out, because the page may be longer than the window.
        const auto insideViewport = [scroll](QWidget* widget) {
            const QRect shown(widget->mapTo(scroll->viewport(), QPoint(0, 0)), widget->size());
            return shown.left() >= 0 && shown.right() < scroll->viewport()->width();
        };
        for (SymbolLabel* fact : view.findChildren<SymbolLabel*>())
            QVERIFY2(insideViewport(fact), qPrintable(fact->text()));
        QVERIFY(insideViewport(view.diffText()));
        AccentButton* remove = history.button(QStringLiteral("Delete"));
        QVERIFY(insideViewport(remove));
        const QPoint before = page->pos();
        history.window->activateWindow();
        remove->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        // Only x is compared: scrolling down to reach the button is fine, moving sideways is not.
        QCOMPARE(page->pos().x(), before.x());
    }

    void copiesLandOnTheClipboard()
    {
        HistoryScene history;
        const QList<FixRecord> added = history.add(threeFixes);
        HistoryView& view = history.open();
        QTest::mouseClick(history.button(QStringLiteral("Copy Result")), Qt::LeftButton);
        // The copies are read from the scene's fake clipboard.
        QCOMPARE(history.scene.fake.clipboard.text(), std::optional(added[0].result));
        QTest::mouseClick(history.button(QStringLiteral("Copy Original")), Qt::LeftButton);
        QCOMPARE(history.scene.fake.clipboard.text(), std::optional(added[0].original));
        // The rows' menu copies the row it was opened on, whichever fix is shown.
        emit view.list()->copyResultRequested(added[2].id);
        QCOMPARE(history.scene.fake.clipboard.text(), std::optional(added[2].result));
        emit view.list()->copyOriginalRequested(added[1].id);
        QCOMPARE(history.scene.fake.clipboard.text(), std::optional(added[1].original));
        // The list's signals are emitted by hand in place of opening the menu. They carry the id
        // of the row, so added[2] is deleted although added[0] is the fix on show.
        emit view.list()->deleteRequested(added[2].id);
        QCOMPARE(history.scene.state.history().records().size(), 2);
    }

    // "Clear All…" asks first; the clearing leaves no file and no copy of an unreadable one, and
    // nothing comes back at the next start.
    void clearAllAsksAndLeavesNothingBehind()
    {
        HistoryScene history;
        // Puts earlier copies next to the history file before anything is cleared. Without them,
        // the later check that no copies remain would prove nothing.
        QVERIFY(test::plantEarlierCopies(history.historyPath()));
        history.add(threeFixes);
        HistoryView& view = history.open();
        // The first round answers no: the question must be put exactly once, with this wording,
        // and all three fixes must stay.
        history.scene.confirmations.confirms = false;
        QTest::mouseClick(view.clearAllButton(), Qt::LeftButton);
        QCOMPARE(history.scene.confirmations.asked,
            QList<ConfirmationRequest>(
                {{QStringLiteral("Clear every recent fix?"), QString(), QStringLiteral("Clear All")}}));
        QCOMPARE(history.scene.state.history().records().size(), 3);

        history.scene.confirmations.confirms = true;
        QTest::mouseClick(view.clearAllButton(), Qt::LeftButton);
        QVERIFY(history.scene.state.history().records().isEmpty());
        QVERIFY(history.labels().contains(QStringLiteral("No recent fixes")));
        QVERIFY(!view.clearAllButton()->isEnabled());
        QVERIFY(!view.failure());
        QVERIFY(!QFileInfo::exists(history.historyPath()));
        QVERIFY(test::setAsideCopies(history.historyPath()).isEmpty());
        // A new store on the same path stands in for the next start of the program, and it must
        // read nothing back.
        QVERIFY(HistoryStore(history.historyPath(), history.scene.clock).records().isEmpty());
    }

    // A clearing or deletion the disk refused is told under the header; the fixes stay listed, as
    // they would come back.
    void aRefusedClearingIsShown()
    {
        HistoryScene history;
        const QList<FixRecord> added = history.add(threeFixes);
        HistoryView& view = history.open();
        // The folder is blocked only after the fixes have been added. The scene's confirmation
        // answers yes unless told otherwise, so the click goes straight through to the refused
        // removal.
        QVERIFY(test::blockFolder(history.historyPath()));
        QTest::mouseClick(view.clearAllButton(), Qt::LeftButton);
        QVERIFY(view.failure());
        QVERIFY(view.failure()->startsWith(QStringLiteral("Couldn’t clear the recent fixes. Could not remove “")));
        QVERIFY(history.labels().contains(*view.failure()));
        QCOMPARE(view.shownRecords().size(), 3);
        // The folder is still blocked, so this fails too, and its message takes the place of the
        // one about clearing.
        QTest::mouseClick(history.button(QStringLiteral("Delete")), Qt::LeftButton);
        QVERIFY(view.failure()->startsWith(QStringLiteral("Couldn’t delete this fix.")));

        // With the folder usable again the same click succeeds, and success has to take away the
        // old message from the view and from its labels.
        QVERIFY(test::restoreFolder(history.historyPath()));
        QTest::mouseClick(view.clearAllButton(), Qt::LeftButton);
        QVERIFY(!view.failure());
        for (const QString& label : history.labels())
            QVERIFY(!label.startsWith(QStringLiteral("Couldn’t")));
        QVERIFY(history.labels().contains(QStringLiteral("No recent fixes")));
        QVERIFY(!added.isEmpty());
    }

    void screenshots()
    {
        SCRIVLET_PICTURES_ONLY();
        {
            HistoryScene history;
            Fix old = threeFixes[0];
            old.original = QStringLiteral("Their going to the libary tomorow, weather or not it rains.");
            old.result = QStringLiteral("They're going to the library tomorrow, whether or not it rains.");
            // Matches the four words that differ: Their, libary, tomorow and weather.
            old.changes = 4;
            old.seconds = 9.96;
            Fix slow = threeFixes[1];
            slow.replaced = false;
            slow.seconds = 12.4;
            // The last fix added is the newest, so old comes out in row 0 and is shown first,
            // while slow ends up in row 2.
            history.add({slow, threeFixes[2], old});
            HistoryView& view = history.open();
            QTRY_VERIFY(view.diffText()->diff().hasChanges());
            writeLightAndDarkScreenshots(*history.window, QStringLiteral("history-window"));
            // Index 2 is the third row, the slow fix that was not replaced.
            const QRect second = view.list()->visualRect(view.list()->model()->index(2, 0));
            QTest::mouseClick(view.list()->viewport(), Qt::LeftButton, {}, second.center());
            QTRY_VERIFY(view.diffText()->diff().hasChanges());
            writeLightAndDarkScreenshots(*history.window, QStringLiteral("history-window-not-replaced"));
            history.type(QStringLiteral("zebra"));
            writeLightAndDarkScreenshots(*history.window, QStringLiteral("history-window-no-match"));
            // The search is emptied first, or the refusal would be pictured over an empty result
            // list.
            history.type(QString());
            QVERIFY(test::blockFolder(history.historyPath()));
            QTest::mouseClick(view.clearAllButton(), Qt::LeftButton);
            writeLightAndDarkScreenshots(*history.window, QStringLiteral("history-window-refused"));
            // Unblocked again before the scene is destroyed at the end of this block.
            QVERIFY(test::restoreFolder(history.historyPath()));
        }
        for (const qint64 days : {qint64(7), qint64(0)}) {
            HistoryScene history;
            // Set before the window opens, so the empty state is right from its first painting.
            // Seven days gives the picture ending in "on", zero the one ending in "off".
            history.scene.state.prefs().setHistoryRetentionDays(days);
            history.open();
            writeLightAndDarkScreenshots(
                *history.window, QStringLiteral("history-window-empty-%1").arg(days == 0 ? "off" : "on"));
        }
    }
};

// Widgets need a QApplication, which this macro creates when the widgets module is in use; the
// guiless variant would not do.
QTEST_MAIN(HistoryViewTest)
#include "test_history_view.moc"
