// The mouse wheel over the settings window on a real X server, turned through XTEST: over every
// pop-up button and slider of every pane, a notch down and a notch up leave the control's value
// and what is stored as they were, and scroll the page instead wherever it has room to scroll.
// A control the keyboard put the focus in still turns with a wheel that starts over it, but not
// once a wheel that scrolled the page brought it under the pointer, nor after a click elsewhere.
#include "model/ActionStore.h"
#include "model/Preferences.h"
#include "settings/SettingsScene.h"
#include "settings/window/SettingsWindow.h"
#include "support/DesktopDriving.h"
#include "ui/WheelScrolling.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace scrivlet;
using namespace scrivlet::testing;

Q_DECLARE_METATYPE(scrivlet::SettingsPane)

namespace {

using enum SettingsPane;

// The value a control shows.
int valueOf(const QWidget* control)
{
    if (const auto* picker = qobject_cast<const QComboBox*>(control))
        return picker->currentIndex();
    return static_cast<const QAbstractSlider*>(control)->value();
}

QString nameOf(const QWidget* control)
{
    return QString::fromLatin1(control->metaObject()->className()) + QStringLiteral(" “") + control->accessibleName()
        + QStringLiteral("”");
}

// The pop-up buttons and sliders on show in `pane` (a scroll bar is neither).
QList<QWidget*> valueControls(QWidget* pane)
{
    QList<QWidget*> found;
    for (QWidget* widget : pane->findChildren<QWidget*>()) {
        const bool control = qobject_cast<QComboBox*>(widget)
            || (qobject_cast<QAbstractSlider*>(widget) && !qobject_cast<QScrollBar*>(widget));
        if (control && widget->isVisibleTo(pane))
            found.append(widget);
    }
    return found;
}

// The scroll areas round `control`, innermost first.
QList<QAbstractScrollArea*> scrollAreasAround(QWidget* control)
{
    QList<QAbstractScrollArea*> areas;
    for (QWidget* widget = control->parentWidget(); widget; widget = widget->parentWidget()) {
        if (auto* area = qobject_cast<QAbstractScrollArea*>(widget))
            areas.append(area);
    }
    return areas;
}

using Notch = test::WheelNotch;

// What the user did before turning the wheel over a control the keyboard is in.
enum class Before { Nothing, ScrolledThePage, ClickedElsewhere };

bool isPartOf(const QWidget* widget, const QWidget* control)
{
    return widget == control || control->isAncestorOf(widget);
}

// Tab from the tab stop before `control` into it, with a real key; false when it did not get there.
bool tabInto(QWidget* control)
{
    QWidget* before = control->previousInFocusChain();
    while (before && before != control
        && !(before->isVisible() && before->isEnabled() && (before->focusPolicy() & Qt::TabFocus)
            && !before->focusProxy() && !isPartOf(before, control)))
        before = before->previousInFocusChain();
    if (!before || before == control)
        return false;
    before->setFocus(Qt::MouseFocusReason);
    if (!QTest::qWaitFor([before] { return before->hasFocus(); }))
        return false;
    test::pressKeys(QStringLiteral("Tab"));
    return QTest::qWaitFor([control] { return control->hasFocus(); });
}

// A label beside `control`: a place a click gives no focus to.
QLabel* labelBeside(QWidget* control)
{
    for (QWidget* around = control->parentWidget(); around; around = around->parentWidget()) {
        for (QLabel* label : around->findChildren<QLabel*>()) {
            if (label->isVisible() && label->focusPolicy() == Qt::NoFocus && !isPartOf(label, control))
                return label;
        }
    }
    return nullptr;
}

// Counts the mouse button releases the display server sends the program.
struct ReleaseSeen : QObject
{
    ReleaseSeen() { qApp->installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonRelease && event->spontaneous() && watched->isWidgetType())
            ++count;
        return false;
    }

    int count = 0;
};

// The notch that turns `control` from where it stands.
Notch turningNotch(const QWidget* control)
{
    if (const auto* picker = qobject_cast<const QComboBox*>(control))
        return picker->currentIndex() + 1 < picker->count() ? Notch::Down : Notch::Up;
    const auto* slider = static_cast<const QAbstractSlider*>(control);
    return slider->value() < slider->maximum() ? Notch::Up : Notch::Down;
}

struct WheelScene
{
    explicit WheelScene(SettingsPane pane)
    {
        keepWheelForScrolling();
        // Cloud models to choose from, so every model pop-up has more than one entry.
        scene.state.providers().setKey(QStringLiteral("sk-test"), QStringLiteral("openai"));
        scene.navigation.setPane(pane);
        view = new SettingsWindow(scene.context);
        window = SettingsScene::window(view, QSize(980, 680));
        window->activateWindow();
    }

    // Brings `control` into view and puts the pointer on its middle; false when the pointer is not
    // over it.
    bool pointAt(QWidget* control)
    {
        for (QAbstractScrollArea* area : scrollAreasAround(control)) {
            if (auto* page = qobject_cast<QScrollArea*>(area))
                page->ensureWidgetVisible(control, 40, 120);
        }
        QApplication::processEvents();
        return test::pointAt(control);
    }

    SettingsScene scene;
    SettingsWindow* view = nullptr;
    std::unique_ptr<Themed> window;
    test::WheelWatch watch;
};

// Where a scroll area stands, and whether it has room to go on in the notch's direction.
struct ScrollPlace
{
    QScrollBar* bar;
    int value;
    bool hasRoom;
};

QList<ScrollPlace> placesAround(QWidget* control, Notch notch)
{
    QList<ScrollPlace> places;
    for (QAbstractScrollArea* area : scrollAreasAround(control)) {
        QScrollBar* bar = area->verticalScrollBar();
        const bool room = notch == Notch::Down ? bar->value() < bar->maximum() : bar->value() > bar->minimum();
        places.append({bar, bar->value(), room});
    }
    return places;
}

} // namespace

class SettingsWheelDesktopTest : public QObject
{
    Q_OBJECT

private slots:
    void theWheelScrollsThePageOverEveryControl_data()
    {
        QTest::addColumn<SettingsPane>("pane");
        QTest::newRow("General") << General;
        QTest::newRow("Actions") << Actions;
        QTest::newRow("Models") << Models;
        QTest::newRow("Privacy") << Privacy;
    }

    void theWheelScrollsThePageOverEveryControl()
    {
        QFETCH(SettingsPane, pane);
        WheelScene wheel(pane);
        QVERIFY(QTest::qWaitForWindowActive(wheel.window.get()));
        QWidget* paneView = wheel.view->paneView();
        const QList<QWidget*> controls = valueControls(paneView);
        QVERIFY(!controls.isEmpty());
        for (QWidget* control : controls) {
            if (auto* picker = qobject_cast<QComboBox*>(control))
                QVERIFY2(picker->count() > 1, qPrintable(nameOf(control)));
            for (const Notch notch : {Notch::Down, Notch::Up}) {
                const QString what
                    = nameOf(control) + (notch == Notch::Down ? QStringLiteral(", down") : QStringLiteral(", up"));
                const int value = valueOf(control);
                const QList<WritingAction> actions = wheel.scene.state.actions().actions();
                const std::optional<EngineChoice> defaultEngine = wheel.scene.state.prefs().defaultEngine();
                const bool focused = control->hasFocus();
                QVERIFY2(wheel.pointAt(control), qPrintable(what));
                const QList<ScrollPlace> before = placesAround(control, notch);
                QVERIFY2(wheel.watch.turn(notch, control), qPrintable(what));
                QVERIFY2(valueOf(control) == value, qPrintable(what));
                QVERIFY2(!control->hasFocus() || focused, qPrintable(what));
                QVERIFY2(wheel.scene.state.actions().actions() == actions, qPrintable(what));
                QVERIFY2(wheel.scene.state.prefs().defaultEngine() == defaultEngine, qPrintable(what));
                // The innermost scroll area with room in that direction moved, and none further out.
                for (const ScrollPlace& place : before) {
                    if (place.hasRoom) {
                        QVERIFY2(place.bar->value() != place.value, qPrintable(what));
                        break;
                    }
                    QVERIFY2(place.bar->value() == place.value, qPrintable(what));
                }
            }
        }
    }

    // Put there by the keyboard, a pop-up button turns with the wheel as before.
    void aPopUpTheKeyboardIsInTurns()
    {
        WheelScene wheel(General);
        QVERIFY(QTest::qWaitForWindowActive(wheel.window.get()));
        QComboBox* picker = nullptr;
        for (QWidget* control : valueControls(wheel.view->paneView())) {
            if ((picker = qobject_cast<QComboBox*>(control)))
                break;
        }
        QVERIFY(picker);
        picker->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(picker->hasFocus());
        QVERIFY(wheel.pointAt(picker));
        const int value = picker->currentIndex();
        QVERIFY(wheel.watch.turn(value + 1 < picker->count() ? Notch::Down : Notch::Up, picker));
        QVERIFY(picker->currentIndex() != value);
    }

    // An action's Model pop-up and Creativity slider, the keyboard in them (a real Tab): the wheel
    // turns them only when it starts over them. With the pointer above, the notches that scroll the
    // page bring the control under the pointer, and the next one scrolls on; after a click beside
    // it (the keyboard still in it), the wheel over it scrolls the page.
    void theWheelTurnsAControlOnlyWhenMeant_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("before");
        QTest::addColumn<bool>("turns");
        for (const QString& name : {QStringLiteral("Model"), QStringLiteral("Creativity")}) {
            QTest::addRow("%s: the page scrolled it under the pointer", qPrintable(name))
                << name << int(Before::ScrolledThePage) << false;
            QTest::addRow("%s: a click beside it", qPrintable(name)) << name << int(Before::ClickedElsewhere) << false;
            QTest::addRow("%s: the wheel starts over it", qPrintable(name)) << name << int(Before::Nothing) << true;
        }
    }

    void theWheelTurnsAControlOnlyWhenMeant()
    {
        QFETCH(QString, name);
        QFETCH(int, before);
        QFETCH(bool, turns);
        WheelScene wheel(Actions);
        QVERIFY(QTest::qWaitForWindowActive(wheel.window.get()));
        QWidget* control = nullptr;
        for (QWidget* candidate : valueControls(wheel.view->paneView())) {
            if (candidate->accessibleName() == name)
                control = candidate;
        }
        QVERIFY(control);
        QVERIFY(tabInto(control));
        const int value = valueOf(control);
        const QList<WritingAction> actions = wheel.scene.state.actions().actions();
        const QList<QAbstractScrollArea*> areas = scrollAreasAround(control);
        QVERIFY(!areas.isEmpty());
        QScrollBar* bar = areas.first()->verticalScrollBar();
        QWidget* viewport = areas.first()->viewport();

        Notch notch = turningNotch(control);
        switch (Before(before)) {
        case Before::Nothing:
            QVERIFY(wheel.pointAt(control));
            break;
        case Before::ClickedElsewhere: {
            QLabel* label = labelBeside(control);
            QVERIFY(label);
            QVERIFY(test::pointAt(label));
            ReleaseSeen released;
            test::xdotool({QStringLiteral("click"), QStringLiteral("1")});
            QTRY_VERIFY(released.count > 0);
            QVERIFY(control->hasFocus());
            QVERIFY(wheel.pointAt(control));
            break;
        }
        case Before::ScrolledThePage: {
            // The control low in the page's view, with room to scroll below; the pointer two
            // notches of scrolling above its middle.
            const int step = std::min(bar->singleStep() * QApplication::wheelScrollLines(), bar->pageStep());
            const int middle = viewport->height() - control->height();
            QVERIFY2(middle - 2 * step > 0, "the page's view is too short");
            const int shown = control->mapTo(viewport, control->rect().center()).y();
            bar->setValue(bar->value() + shown - middle);
            QVERIFY2(bar->maximum() - bar->value() >= 2 * step, "the page has no room to scroll");
            QCOMPARE(control->mapTo(viewport, control->rect().center()).y(), middle);
            const QPoint pointer = viewport->mapToGlobal(
                QPoint(control->mapTo(viewport, control->rect().center()).x(), middle - 2 * step));
            test::xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(pointer.x()),
                QString::number(pointer.y())});
            QTRY_VERIFY(QApplication::widgetAt(pointer) && !isPartOf(QApplication::widgetAt(pointer), control));
            // Notches 1 and 2 scroll the page and bring the control under the pointer.
            for (int scrolled = 1; scrolled <= 2; ++scrolled) {
                const int place = bar->value();
                QVERIFY(wheel.watch.turn(Notch::Down, QApplication::widgetAt(pointer)));
                QTRY_COMPARE(bar->value(), place + step);
            }
            QTRY_VERIFY(isPartOf(QApplication::widgetAt(pointer), control));
            QVERIFY(control->hasFocus());
            notch = Notch::Down;
            // Notch 3 comes below.
            break;
        }
        }

        const ScrollPlace page {
            bar, bar->value(), notch == Notch::Down ? bar->value() < bar->maximum() : bar->value() > bar->minimum()};
        QVERIFY(wheel.watch.turn(notch, control));
        if (turns) {
            QVERIFY(valueOf(control) != value);
            QVERIFY(wheel.scene.state.actions().actions() != actions);
            return;
        }
        QCOMPARE(valueOf(control), value);
        QVERIFY(wheel.scene.state.actions().actions() == actions);
        // The page scrolled instead.
        if (page.hasRoom)
            QTRY_VERIFY(bar->value() != page.value);
    }
};

QTEST_MAIN(SettingsWheelDesktopTest)
#include "test_settings_wheel_desktop.moc"
