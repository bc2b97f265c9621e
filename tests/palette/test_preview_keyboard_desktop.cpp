// The preview panel on a real desktop, driven by real keys and clicks (xdotool): Tab and Shift+Tab
// walk its controls in order and wrap, the ring follows the focus, Space and Return press the
// focused control, and the panel's own keys (Return replaces, Ctrl+1…9, Ctrl+K, Escape) keep their
// meaning. An action with a long name leaves the header's engine pill whole and its chip inside
// the panel.
#include "app/DesktopFixPanels.h"
#include "core/UserDefaults.h"
#include "model/ActionStore.h"
#include "model/Preferences.h"
#include "palette/OwnWordsField.h"
#include "palette/PreviewChip.h"
#include "palette/PreviewFollowUp.h"
#include "palette/PreviewFooter.h"
#include "palette/PreviewHeader.h"
#include "palette/PreviewView.h"
#include "platform/TextTargetApp.h"
#include "support/PreviewFixtures.h"
#include "support/Screenshots.h"
#include "support/SettingsFiles.h"
#include "ui/AccentButton.h"
#include "ui/ElidedTitle.h"
#include "ui/FocusRing.h"
#include "ui/Pill.h"
#include "ui/SymbolButton.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>
#include <QWindow>

using namespace scrivlet;
using testing::finish;
using testing::previewSession;

namespace {

constexpr int generousTimeout = 30000;

void key(const QString& keys)
{
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), keys});
}

QString nameOf(QWidget* widget)
{
    if (!widget)
        return QStringLiteral("(nothing)");
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible ? accessible->text(QAccessible::Name) : QString();
}

QString focusedName()
{
    return nameOf(QApplication::focusWidget());
}

// Action names of 40 and 80 characters.
const QString fortyCharacters = QStringLiteral("Rewrite as a friendly team status update");
const QString eightyCharacters
    = QStringLiteral("Rewrite this as a short and friendly note to the team about the quarterly budget");

// A widget's place in `ancestor`.
QRect placeIn(QWidget* widget, QWidget* ancestor)
{
    return QRect(widget->mapTo(ancestor, QPoint(0, 0)), widget->size());
}

// What of the header's shown items lies outside it or over a neighbour.
QStringList crowded(QWidget* header)
{
    QStringList found;
    QList<QWidget*> items;
    for (QWidget* item : header->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (item->isVisible())
            items.append(item);
    }
    for (QWidget* item : items) {
        if (!header->rect().contains(item->geometry()))
            found.append(QString::fromLatin1(item->metaObject()->className()) + QStringLiteral(" outside"));
        for (QWidget* other : items) {
            if (other != item && other->x() > item->x() && item->geometry().right() >= other->x())
                found.append(QString::fromLatin1(item->metaObject()->className()) + QStringLiteral(" over ")
                    + QString::fromLatin1(other->metaObject()->className()));
        }
    }
    return found;
}

} // namespace

class TestPreviewKeyboardDesktop : public QObject
{
    Q_OBJECT

private:
    TextTargetApp m_target;
    testing::SettingsFiles m_files;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<ActionStore> m_actions;
    std::unique_ptr<Preferences> m_preferences;
    std::unique_ptr<DesktopFixPanels> m_panels;
    testing::RecordingPreviewCommands m_commands;
    std::shared_ptr<FixSession> m_session;

    PreviewView* view() const { return qobject_cast<PreviewView*>(m_panels->previewPanel()->content()); }

    // A run in the preview panel, which has the keyboard: opened over the app the user works in,
    // or in place of the run shown before.
    bool show(const std::shared_ptr<FixSession>& session)
    {
        m_session = session;
        m_panels->showPreview(m_session, m_commands);
        FloatingPanel* panel = m_panels->previewPanel();
        return QTest::qWaitFor(
            [panel] { return panel->isActiveWindow() && QApplication::focusWidget(); }, generousTimeout);
    }

    // A finished run with changes, opened over the target.
    bool showFinishedRun() { return showFinishedRunOf(*WritingAction::builtIn(QStringLiteral("fix")), false); }

    // An action of the user's with this name, enabled.
    WritingAction addAction(const QString& name)
    {
        WritingAction action = m_actions->addNew();
        action.name = name;
        m_actions->update(action);
        return action;
    }

    // A finished run of `action` with changes, on the engine on this computer or a provider's,
    // opened over the target.
    bool showFinishedRunOf(const WritingAction& action, bool cloud)
    {
        if (!m_target.bringToFront())
            return false;
        TextCapture capture;
        capture.text = QStringLiteral("Teh cat sat on teh mat.");
        capture.appName = QStringLiteral("Notes");
        auto session = std::make_shared<FixSession>(capture, action, std::nullopt,
            EngineChoice::local(QStringLiteral("qwen3-1.7b")), cloud ? testing::cloudEngine() : testing::localEngine());
        finish(*session, QStringLiteral("The cat sat on the mat."));
        return show(session);
    }

    // The controls Tab stops on, in order.
    QList<QWidget*> tabStops() const
    {
        PreviewView& preview = *view();
        QList<QWidget*> stops {preview.header()->showChangesToggle(), preview.header()->closeButton()};
        for (PreviewChip* chip : preview.followUp()->actionChips())
            stops << chip;
        stops << preview.followUp()->customChip();
        if (OwnWordsField* field = preview.followUp()->ownWordsField())
            stops << field->lineEdit() << field->runButton();
        stops << preview.footer()->tryAgainButton();
        for (AccentButton* button : preview.footer()->phaseButtons())
            stops << button;
        return stops;
    }

    // Presses `keys` and waits until the focus has moved, to `expected`.
    bool focusMovesTo(const QString& keys, QWidget* expected)
    {
        QWidget* before = QApplication::focusWidget();
        key(keys);
        if (!QTest::qWaitFor([before] { return QApplication::focusWidget() != before; }, generousTimeout)
            || QApplication::focusWidget() != expected) {
            qWarning() << keys << "left the focus on" << focusedName() << "instead of" << nameOf(expected);
            return false;
        }
        return true;
    }

    // Tabs until the focus is on `target`.
    bool tabTo(QWidget* target)
    {
        const QList<QWidget*> stops = tabStops();
        for (qsizetype step = 0; step <= stops.size(); ++step) {
            if (QApplication::focusWidget() == target && hasRing(target))
                return true;
            const qsizetype at = stops.indexOf(QApplication::focusWidget());
            if (!focusMovesTo(QStringLiteral("Tab"), stops[(at + 1) % stops.size()]))
                return false;
        }
        return false;
    }

    bool hasRing(QWidget* control) const
    {
        FocusRing* ring = view()->focusRing();
        return ring->target() == control && ring->isVisible()
            && ring->geometry().contains(control->mapTo(ring->parentWidget(), control->rect().center()));
    }

    QStringList callsAfter(qsizetype before) const { return m_commands.calls.mid(before); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_target.start(QStringLiteral(SCRIVLET_QT_TEXT_TARGET)));
        m_defaults = std::make_unique<UserDefaults>(m_files.freshPath());
        m_actions = std::make_unique<ActionStore>(*m_defaults);
        m_preferences = std::make_unique<Preferences>(*m_defaults);
        m_panels = std::make_unique<DesktopFixPanels>(*m_actions, *m_preferences, [] { return std::nullopt; });
    }

    void cleanup()
    {
        m_panels->hidePreview();
        QTRY_VERIFY(!m_panels->isPreviewVisible());
        // As between two fixes: the user is back in the app, and this program has seen the
        // keyboard go (Qt notices a moment after the window manager moves it).
        QVERIFY(m_target.bringToFront());
        QWindow* panel = m_panels->previewPanel()->windowHandle();
        QTRY_VERIFY_WITH_TIMEOUT(QGuiApplication::focusWindow() != panel, generousTimeout);
    }

    void cleanupTestCase() { m_panels.reset(); }

    // From the panel as it opens, Tab stops on every control from the header to the footer and
    // wraps to the first; Shift+Tab walks back the same way. The ring follows.
    void tabWalksTheControlsInOrder()
    {
        QVERIFY(showFinishedRun());
        const QList<QWidget*> stops = tabStops();
        QVERIFY(stops.size() > 6);
        QVERIFY(!view()->focusRing()->target());

        for (int round = 0; round < 2; ++round) {
            for (QWidget* stop : stops) {
                QVERIFY(focusMovesTo(QStringLiteral("Tab"), stop));
                QTRY_VERIFY2_WITH_TIMEOUT(hasRing(stop), qPrintable(nameOf(stop)), generousTimeout);
            }
        }
        for (qsizetype index = stops.size() - 2; index >= 0; --index) {
            QVERIFY(focusMovesTo(QStringLiteral("shift+Tab"), stops[index]));
            QTRY_VERIFY2_WITH_TIMEOUT(hasRing(stops[index]), qPrintable(nameOf(stops[index])), generousTimeout);
        }
        QVERIFY(focusMovesTo(QStringLiteral("shift+Tab"), stops.last()));
        QVERIFY(m_commands.calls.isEmpty());
    }

    // Space presses the focused control: the show-changes toggle switches the view.
    void spaceSwitchesTheFocusedToggle()
    {
        QVERIFY(showFinishedRun());
        SymbolButton* toggle = view()->header()->showChangesToggle();
        QVERIFY(tabTo(toggle));
        QVERIFY(m_session->showChanges());
        QCOMPARE(nameOf(toggle), QStringLiteral("Show the clean result"));
        key(QStringLiteral("space"));
        QTRY_VERIFY_WITH_TIMEOUT(!m_session->showChanges(), generousTimeout);
        QTRY_COMPARE_WITH_TIMEOUT(focusedName(), QStringLiteral("Show every change"), generousTimeout);
        key(QStringLiteral("space"));
        QTRY_VERIFY_WITH_TIMEOUT(m_session->showChanges(), generousTimeout);
        QVERIFY(m_commands.calls.isEmpty());
    }

    // Return presses the control the user tabbed to; with no control picked it replaces.
    void returnPressesTheFocusedControl_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("nothing picked") << QString() << QStringList {QStringLiteral("replace")};
        QTest::newRow("Try again") << QStringLiteral("Try again") << QStringList {QStringLiteral("retry")};
        QTest::newRow("Copy") << QStringLiteral("Copy") << QStringList {QStringLiteral("copy")};
        QTest::newRow("Replace") << QStringLiteral("Replace") << QStringList {QStringLiteral("replace")};
        QTest::newRow("another action's chip")
            << QStringLiteral("Make it shorter") << QStringList {QStringLiteral("switch shorter")};
        QTest::newRow("Close") << QStringLiteral("Close") << QStringList {QStringLiteral("close cancel")};
    }

    void returnPressesTheFocusedControl()
    {
        QFETCH(QString, control);
        QFETCH(QStringList, calls);
        QVERIFY(showFinishedRun());
        if (!control.isEmpty()) {
            QWidget* target = nullptr;
            for (QWidget* stop : tabStops()) {
                if (nameOf(stop) == control)
                    target = stop;
            }
            QVERIFY2(target, qPrintable(control));
            QVERIFY(tabTo(target));
        }
        const qsizetype before = m_commands.calls.size();
        key(QStringLiteral("Return"));
        QTRY_COMPARE_WITH_TIMEOUT(callsAfter(before), calls, generousTimeout);
    }

    // A follow-up run takes the place of the one shown, in the panel that has the keyboard: no
    // control is picked for the user there either, so Return replaces once the new run is done.
    void aFollowUpRunLeavesReturnToReplace()
    {
        QVERIFY(showFinishedRun());
        const QString second = m_actions->enabledActions()[1].id;
        const qsizetype switched = m_commands.calls.size();
        key(QStringLiteral("ctrl+2"));
        QTRY_COMPARE_WITH_TIMEOUT(
            callsAfter(switched), QStringList {QStringLiteral("switch ") + second}, generousTimeout);

        std::shared_ptr<FixSession> next = previewSession(second, QStringLiteral("Teh cat sat on teh mat."));
        QVERIFY(show(next));
        QVERIFY(!view()->focusRing()->target());
        finish(*next, QStringLiteral("The cat sat."));
        QVERIFY(!view()->focusRing()->target());
        const qsizetype before = m_commands.calls.size();
        key(QStringLiteral("Return"));
        QTRY_COMPARE_WITH_TIMEOUT(callsAfter(before), QStringList {QStringLiteral("replace")}, generousTimeout);
        // And the first Tab still picks the first control.
        QVERIFY(focusMovesTo(QStringLiteral("Tab"), tabStops().first()));
    }

    // Wherever the focus is, Ctrl+1 presses the first chip, Ctrl+K opens the own-words field
    // (which joins the walk) and closes it, and Escape closes the panel, stopping the run.
    void thePanelsKeysKeepTheirMeaning()
    {
        QVERIFY(showFinishedRun());
        AccentButton* copy = view()->footer()->copyButton();
        QVERIFY(tabTo(copy));

        qsizetype before = m_commands.calls.size();
        key(QStringLiteral("ctrl+1"));
        QTRY_COMPARE_WITH_TIMEOUT(callsAfter(before), QStringList {QStringLiteral("retry")}, generousTimeout);

        key(QStringLiteral("ctrl+k"));
        QTRY_VERIFY_WITH_TIMEOUT(view()->isWritingCustom(), generousTimeout);
        OwnWordsField* field = view()->followUp()->ownWordsField();
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), field->lineEdit(), generousTimeout);
        // With words in it, its run button is a stop too; the walk goes on to the footer.
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("rhyme")});
        QTRY_COMPARE_WITH_TIMEOUT(field->lineEdit()->text(), QStringLiteral("rhyme"), generousTimeout);
        QVERIFY(focusMovesTo(QStringLiteral("Tab"), field->runButton()));
        QVERIFY(focusMovesTo(QStringLiteral("Tab"), view()->footer()->tryAgainButton()));
        QVERIFY(focusMovesTo(QStringLiteral("shift+Tab"), field->runButton()));
        QVERIFY(focusMovesTo(QStringLiteral("shift+Tab"), field->lineEdit()));
        QVERIFY(focusMovesTo(QStringLiteral("shift+Tab"), view()->followUp()->customChip()));
        key(QStringLiteral("ctrl+k"));
        QTRY_VERIFY_WITH_TIMEOUT(!view()->isWritingCustom(), generousTimeout);

        QVERIFY(tabTo(view()->footer()->tryAgainButton()));
        before = m_commands.calls.size();
        key(QStringLiteral("Escape"));
        QTRY_COMPARE_WITH_TIMEOUT(callsAfter(before), QStringList {QStringLiteral("close cancel")}, generousTimeout);
    }

    // A run of an action named at length, with the engine on this computer and with a provider:
    // the header's title gives way (cut in its middle) and the engine pill keeps its whole text;
    // the action's chip stays inside the panel, its name cut at its end with "…" when it is longer
    // than the row; Tab rings the chip within the panel, and a click on the chip's end runs it again.
    void aLongActionNameLeavesTheEnginePillWholeAndTheChipInside_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("cloud");
        QTest::addColumn<bool>("chipCut");
        QTest::newRow("40 characters, on this computer") << fortyCharacters << false << false;
        QTest::newRow("40 characters, a provider") << fortyCharacters << true << false;
        QTest::newRow("80 characters, on this computer") << eightyCharacters << false << true;
        QTest::newRow("80 characters, a provider") << eightyCharacters << true << true;
    }

    void aLongActionNameLeavesTheEnginePillWholeAndTheChipInside()
    {
        QFETCH(QString, name);
        QFETCH(bool, cloud);
        QFETCH(bool, chipCut);
        const WritingAction action = addAction(name);
        const auto removeAction = qScopeGuard([&] { m_actions->remove(action.id); });
        QVERIFY(showFinishedRunOf(action, cloud));
        FloatingPanel* panel = m_panels->previewPanel();
        QCOMPARE(panel->width(), PreviewView::panelWidth);

        PreviewHeader* header = view()->header();
        auto* title = header->findChild<ElidedTitle*>(QStringLiteral("title"));
        auto* pill = header->findChild<Pill*>(QStringLiteral("enginePill"));
        QVERIFY(title && pill);
        QCOMPARE(title->text(), name);
        QCOMPARE(pill->shownText(), pill->text());
        QVERIFY2(pill->width() >= pill->sizeHint().width(), qPrintable(QString::number(pill->width())));
        const QString shownTitle = title->shownText();
        const qsizetype cut = shownTitle.indexOf(u'…');
        QVERIFY2(cut > 0 && cut < shownTitle.size() - 1, qPrintable(shownTitle));
        QVERIFY2(
            name.startsWith(shownTitle.left(cut)) && name.endsWith(shownTitle.mid(cut + 1)), qPrintable(shownTitle));
        QVERIFY(title->fontMetrics().horizontalAdvance(shownTitle) <= title->width());
        const QStringList crowdedItems = crowded(header);
        QVERIFY2(crowdedItems.isEmpty(), qPrintable(crowdedItems.join(QStringLiteral("; "))));

        PreviewChip* chip = nullptr;
        for (PreviewChip* each : view()->followUp()->actionChips()) {
            if (each->text() == name)
                chip = each;
        }
        QVERIFY(chip && chip->isHighlighted());
        const QRect chipArea = placeIn(chip, panel);
        QVERIFY2(chipArea.left() >= 12 && chipArea.right() < panel->width() - 12,
            qPrintable(QStringLiteral("%1…%2 of %3").arg(chipArea.left()).arg(chipArea.right()).arg(panel->width())));
        const QString shownName = chip->shownText();
        if (chipCut) {
            QVERIFY2(shownName.endsWith(u'…') && name.startsWith(shownName.chopped(1)), qPrintable(shownName));
            QVERIFY(shownName.size() > 40);
        } else {
            QCOMPARE(shownName, name);
            QCOMPARE(chip->width(), chip->sizeHint().width());
        }

        QVERIFY(tabTo(chip));
        FocusRing* ring = view()->focusRing();
        QVERIFY2(ring->parentWidget()->rect().contains(ring->geometry()),
            qPrintable(QStringLiteral("ring %1…%2 in %3")
                           .arg(ring->geometry().left())
                           .arg(ring->geometry().right())
                           .arg(ring->parentWidget()->width())));

        const qsizetype before = m_commands.calls.size();
        const QPoint end = chip->mapToGlobal(QPoint(chip->width() - 4, chip->height() / 2));
        QProcess::execute(QStringLiteral("xdotool"),
            {QStringLiteral("mousemove"), QString::number(end.x()), QString::number(end.y()), QStringLiteral("click"),
                QStringLiteral("1")});
        QTRY_COMPARE_WITH_TIMEOUT(callsAfter(before), QStringList {QStringLiteral("retry")}, generousTimeout);
    }

    // The ring on a chip and on a footer button, light and dark.
    void screenshots()
    {
        SCRIVLET_PICTURES_ONLY();
        QVERIFY(showFinishedRun());
        const QList<PreviewChip*> chips = view()->followUp()->actionChips();
        QVERIFY(chips.size() > 1);
        QVERIFY(tabTo(chips[1]));
        FloatingPanel& panel = *m_panels->previewPanel();
        testing::writeLightAndDarkScreenshots(panel, QStringLiteral("preview-focus-chip"));
        QVERIFY(tabTo(view()->footer()->copyButton()));
        testing::writeLightAndDarkScreenshots(panel, QStringLiteral("preview-focus-footer"));
        // The result kept after the selection changed in the app before Replace.
        view()->session()->setWriteBackRefusal(QStringLiteral("Your selection changed, so nothing was replaced"));
        testing::writeLightAndDarkScreenshots(panel, QStringLiteral("preview-selection-changed"));
        // The longest such words: the app's cursor away from the selection.
        view()->session()->setWriteBackRefusal(
            QStringLiteral("The cursor in LibreOffice Writer is away from your selection, so nothing was replaced"));
        // The window manager resizes the panel for the third line a moment later.
        QTRY_COMPARE_WITH_TIMEOUT(panel.height(), view()->sizeHint().height(), generousTimeout);
        testing::writeLightAndDarkScreenshots(panel, QStringLiteral("preview-cursor-elsewhere"));
        // Names of 40 and 80 characters, with a provider (the most crowded header).
        for (const QString& name : {fortyCharacters, eightyCharacters}) {
            const WritingAction action = addAction(name);
            const auto removeAction = qScopeGuard([&] { m_actions->remove(action.id); });
            QVERIFY(showFinishedRunOf(action, true));
            testing::writeLightAndDarkScreenshots(
                *m_panels->previewPanel(), QStringLiteral("preview-name-%1-characters").arg(name.size()));
        }
    }
};

QTEST_MAIN(TestPreviewKeyboardDesktop)
#include "test_preview_keyboard_desktop.moc"
