// Toasts and panels on a real X desktop with a window manager: a toast over a Qt window leaves that
// window's focus and selection alone, lets clicks through and goes away by itself; a focusable
// panel takes the keyboard and Esc cancels it; the toast is a notification on the accessibility bus.
#include "ui/FloatingPanel.h"
#include "ui/Toast.h"

#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QTest>
#include <QVBoxLayout>
#include <QtConcurrent>

#include <atspi/atspi.h>

using namespace scrivlet;

namespace {

QString xdotool(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    process.waitForFinished(5000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

WId activeXWindow()
{
    return xdotool({QStringLiteral("getactivewindow")}).toULongLong();
}

// Counts the mouse presses that reach it.
class ClickArea : public QWidget
{
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

// A window of our own standing in for the app the user works in.
struct TargetWindow
{
    QWidget window;
    QLineEdit* field = new QLineEdit(QStringLiteral("The quick brown fox"));
    ClickArea* area = new ClickArea;

    TargetWindow()
    {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(field);
        layout->addWidget(area, 1);
        window.setWindowTitle(QStringLiteral("target"));
        window.setGeometry(100, 100, 640, 420);
    }

    bool showActive()
    {
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            return false;
        window.activateWindow();
        field->setFocus();
        return QTest::qWaitForWindowActive(&window);
    }

    ScreenRect fieldRect() const
    {
        const QRect global(field->mapToGlobal(QPoint(0, 0)), field->size());
        return ScreenGeometry::fromQt(QRectF(global), ScreenGeometry::primaryBottomInQt());
    }
};

// Whether an object of this application with the notification role and that name is on the
// accessibility bus. Runs off the main thread, which answers the bus's questions.
bool notificationOnBus(const QString& name)
{
    atspi_init();
    bool found = false;
    AtspiAccessible* desktop = atspi_get_desktop(0);
    const int applications = atspi_accessible_get_child_count(desktop, nullptr);
    for (int index = 0; index < applications && !found; ++index) {
        AtspiAccessible* application = atspi_accessible_get_child_at_index(desktop, index, nullptr);
        if (!application)
            continue;
        if (atspi_accessible_get_process_id(application, nullptr) == guint(QCoreApplication::applicationPid())) {
            QList<AtspiAccessible*> pending {application};
            g_object_ref(application);
            while (!pending.isEmpty()) {
                AtspiAccessible* node = pending.takeFirst();
                gchar* nodeName = atspi_accessible_get_name(node, nullptr);
                if (atspi_accessible_get_role(node, nullptr) == ATSPI_ROLE_NOTIFICATION && nodeName
                    && QString::fromUtf8(nodeName) == name)
                    found = true;
                g_free(nodeName);
                const int children = atspi_accessible_get_child_count(node, nullptr);
                for (int child = 0; child < children; ++child) {
                    if (AtspiAccessible* next = atspi_accessible_get_child_at_index(node, child, nullptr))
                        pending.append(next);
                }
                g_object_unref(node);
            }
        }
        g_object_unref(application);
    }
    g_object_unref(desktop);
    return found;
}

} // namespace

class TestToastDesktop : public QObject
{
    Q_OBJECT

private slots:
    void aToastLeavesTheTargetAloneAndHidesItself()
    {
        TargetWindow target;
        QVERIFY(target.showActive());
        target.field->setSelection(4, 5);
        QCOMPARE(activeXWindow(), target.window.winId());

        const ToastView view {QStringLiteral("checkmark.circle.fill"), QStringLiteral("3 fixes"),
            QStringLiteral("Ctrl+Z to undo"), Toast::Style::Success};
        Toast::show(view, target.fieldRect(), 1.5);
        FloatingPanel* panel = Toast::panel();
        QVERIFY(QTest::qWaitForWindowExposed(panel));
        QTest::qWait(300); // time for the window manager to act on the new window

        QCOMPARE(activeXWindow(), target.window.winId());
        QVERIFY(target.window.isActiveWindow());
        QCOMPARE(QApplication::focusWidget(), target.field);
        QCOMPARE(target.field->selectedText(), QStringLiteral("quick"));
        QCOMPARE(target.field->selectionStart(), 4);

        // The toast sits under the field, over the target's click area; a click there goes through.
        const QPoint centre = panel->geometry().center();
        QVERIFY(target.area->rect().contains(target.area->mapFromGlobal(centre)));
        xdotool({QStringLiteral("mousemove"), QString::number(centre.x()), QString::number(centre.y()),
            QStringLiteral("click"), QStringLiteral("1")});
        QTRY_COMPARE(target.area->presses, 1);

        QTRY_VERIFY_WITH_TIMEOUT(!panel->isVisible(), 5000);
        QCOMPARE(activeXWindow(), target.window.winId());
    }

    void theToastIsANotificationOnTheAccessibilityBus()
    {
        const ToastView view {QStringLiteral("exclamationmark.triangle.fill"),
            QStringLiteral("Couldn’t switch back to Notes"),
            QStringLiteral("The fixed text is on your clipboard. Paste it with Ctrl+V."), Toast::Style::Warning};
        Toast::show(view, std::nullopt, 0, true);
        QVERIFY(QTest::qWaitForWindowExposed(Toast::panel()));
        QFuture<bool> found = QtConcurrent::run(notificationOnBus, view.announcement());
        QTRY_VERIFY_WITH_TIMEOUT(found.isFinished(), 10000);
        QVERIFY(found.result());
        Toast::hide();
    }

    void aFocusablePanelTakesTheKeyboardAndEscapeCancels()
    {
        TargetWindow target;
        QVERIFY(target.showActive());

        FloatingPanel panel(true);
        auto* request = new QLineEdit;
        panel.setContent(request);
        int cancels = 0;
        panel.setOnCancel([&cancels] { ++cancels; });
        panel.position(target.fieldRect(), 10);
        panel.makeKey();
        QVERIFY(QTest::qWaitForWindowActive(&panel));
        QCOMPARE(activeXWindow(), panel.winId());
        QTRY_COMPARE(QApplication::focusWidget(), request);

        xdotool({QStringLiteral("key"), QStringLiteral("--window"), QString::number(panel.winId()),
            QStringLiteral("Escape")});
        QTRY_COMPARE(cancels, 1);
    }
};

int main(int argc, char* argv[])
{
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    QApplication application(argc, argv);
    TestToastDesktop test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_toast_desktop.moc"
