// The Recent Fixes window from the keyboard on a real X server, keys typed through XTEST: Escape
// closes it wherever the focus is; every stop of Tab shows that it has the focus, by pixels that
// change at least 3:1 when it does; and Return on the list's row does what Space does.
#include "settings/memory/HistoryList.h"
#include "settings/memory/HistoryScene.h"
#include "support/DesktopDriving.h"
#include "ui/FocusColor.h"

#include <QApplication>
#include <QImage>
#include <QTest>

using namespace scrivlet;
using namespace scrivlet::testing;

namespace {

// The window open with three fixes and the keyboard.
struct KeyScene
{
    KeyScene()
    {
        history.add(threeFixes);
        view = &history.open();
        history.window->activateWindow();
    }

    HistoryScene history;
    HistoryView* view = nullptr;
};

// How many pixels of `area` differ at least 3:1 between the two pictures.
int standingOut(const QImage& with, const QImage& without, const QRect& area)
{
    int count = 0;
    const QRect inside = area.intersected(with.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            if (contrastRatio(with.pixelColor(x, y), without.pixelColor(x, y)) >= focusMarkContrast)
                ++count;
        }
    }
    return count;
}

QString nameOf(const QWidget* widget)
{
    return QString::fromLatin1(widget->metaObject()->className()) + QStringLiteral(" “") + widget->accessibleName()
        + QStringLiteral("”");
}

} // namespace

class HistoryKeysDesktopTest : public QObject
{
    Q_OBJECT

private slots:
    void escapeClosesTheWindow_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::newRow("list") << QStringLiteral("list");
        QTest::newRow("search") << QStringLiteral("search");
        QTest::newRow("Copy Result") << QStringLiteral("Copy Result");
    }

    void escapeClosesTheWindow()
    {
        QFETCH(QString, focus);
        KeyScene keys;
        QVERIFY(QTest::qWaitForWindowActive(keys.history.window.get()));
        QWidget* target = keys.history.button(focus);
        if (focus == QLatin1String("list"))
            target = keys.view->list();
        else if (focus == QLatin1String("search"))
            target = keys.view->searchField()->lineEdit();
        QVERIFY(target);
        target->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(target->hasFocus());
        test::pressKeys(QStringLiteral("Escape"));
        QTRY_VERIFY(keys.history.scene.windows.closed.contains(QStringLiteral("history")));
    }

    // Around the window with Tab: each stop changes pixels round itself by 3:1 or more, along at
    // least its width, between holding the focus and having passed it on.
    void everyTabStopShowsTheFocus()
    {
        KeyScene keys;
        QWidget* window = keys.history.window.get();
        QVERIFY(QTest::qWaitForWindowActive(window));
        keys.view->searchField()->lineEdit()->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(keys.view->searchField()->lineEdit()->hasFocus());
        QList<QWidget*> stops {QApplication::focusWidget()};
        QList<QImage> shots {window->grab().toImage()};
        for (int step = 0; step < 40; ++step) {
            QWidget* before = QApplication::focusWidget();
            test::pressKeys(QStringLiteral("Tab"));
            QVERIFY(QTest::qWaitFor([before] { return QApplication::focusWidget() != before; }, 5000));
            QWidget* now = QApplication::focusWidget();
            QApplication::processEvents();
            shots.append(window->grab().toImage());
            if (now == stops.constFirst())
                break;
            QVERIFY2(!stops.contains(now), qPrintable(nameOf(now)));
            stops.append(now);
        }
        QVERIFY(stops.size() >= 4);
        for (qsizetype index = 0; index < stops.size(); ++index) {
            QWidget* stop = stops[index];
            QVERIFY2(stop->isVisible(), qPrintable(nameOf(stop)));
            // The field's mark goes round the search box it sits in.
            QWidget* shown = stop == keys.view->searchField()->lineEdit() ? keys.view->searchField() : stop;
            const QRect area = QRect(shown->mapTo(window, QPoint(0, 0)), shown->size()).adjusted(-3, -3, 3, 3);
            const int count = standingOut(shots[index], shots[index + 1], area);
            QVERIFY2(count >= shown->width(), qPrintable(nameOf(stop) + QStringLiteral(": ") + QString::number(count)));
        }
    }

    // A row the keyboard is on but that is not chosen (Ctrl+Space took the choice away) is chosen
    // again by Space and by Return alike.
    void returnOnARowDoesWhatSpaceDoes_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("Space") << QStringLiteral("space");
        QTest::newRow("Return") << QStringLiteral("Return");
    }

    void returnOnARowDoesWhatSpaceDoes()
    {
        QFETCH(QString, key);
        KeyScene keys;
        QVERIFY(QTest::qWaitForWindowActive(keys.history.window.get()));
        HistoryList* list = keys.view->list();
        list->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(list->hasFocus());
        test::pressKeys(QStringLiteral("Down"));
        QTRY_COMPARE(keys.view->shownRecord()->result, threeFixes[1].result);
        const QModelIndex row = list->currentIndex();
        test::pressKeys(QStringLiteral("ctrl+space"));
        QTRY_VERIFY(!list->selectionModel()->isSelected(row));
        test::pressKeys(key);
        QTRY_VERIFY(list->selectionModel()->isSelected(row));
        QVERIFY(keys.view->selectedID() == keys.view->shownRecords()[row.row()].id);
    }
};

QTEST_MAIN(HistoryKeysDesktopTest)
#include "test_history_keys_desktop.moc"
