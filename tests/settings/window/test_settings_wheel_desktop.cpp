// The mouse wheel over the settings window on a real X server, turned through XTEST: over every
// pop-up button and slider of every pane, a notch down and a notch up leave the control's value
// and what is stored as they were, and scroll the page instead wherever it has room to scroll.
// A control the keyboard put the focus in still turns with the wheel.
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
};

QTEST_MAIN(SettingsWheelDesktopTest)
#include "test_settings_wheel_desktop.moc"
