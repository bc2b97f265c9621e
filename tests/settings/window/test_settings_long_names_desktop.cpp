// Names and addresses of 80 characters, from the user and from servers (an action's name, an
// added API's name, address and model, a model file's name, an app's name, a memory for that app)
// in the settings window on a real X server, at its smallest size (900 × 540) and at the size it
// opens with (980 × 680): every pane stays within its view, nothing scrolls sideways, also once
// the long action or API is clicked, and the Default model pop-up opened with a click stays over
// the window.
#include "engines/LocalModelStore.h"
#include "engines/ProviderStore.h"
#include "memory/MemoryStore.h"
#include "model/ActionStore.h"
#include "model/AppRulesStore.h"
#include "model/Preferences.h"
#include "settings/SettingsScene.h"
#include "settings/actions/ActionListRow.h"
#include "settings/actions/ActionsPane.h"
#include "settings/behaviour/GeneralPane.h"
#include "settings/common/EnginePicker.h"
#include "settings/providers/ProviderListRow.h"
#include "settings/providers/ProvidersPane.h"
#include "settings/window/SettingsWindow.h"
#include "support/DesktopDriving.h"
#include "support/Screenshots.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

using namespace scrivlet;
using namespace scrivlet::testing;

Q_DECLARE_METATYPE(scrivlet::SettingsPane)

namespace {

using enum SettingsPane;

// Each about 80 characters; the address's host has no place to break a line.
const QString actionName
    = QStringLiteral("Rewrite this as a short and friendly note to the team about the quarterly planning");
const QString apiName
    = QStringLiteral("The llama.cpp server on the build farm behind the office gateway in building two");
const QString apiAddress
    = QStringLiteral("https://llm.inference.gateway.buildfarm.internal.engineering.example.org:8443/v1");
const QString apiModel
    = QStringLiteral("organisation/an-instruct-model-with-a-very-long-name-and-quantisation-Q4_K_M-v2");
const QString appName
    = QStringLiteral("A Writing Application With A Name Far Too Long For Any Row Of The Settings Pane");
const QString memoryText = QStringLiteral(
    "Our style guide: https://wiki.example.org/engineering/handbook/writing-style-guide-for-customer-letters");

// A widget's name for messages: its accessible name, else a label's text; its start.
QString nameOf(QWidget* widget)
{
    auto* label = qobject_cast<QLabel*>(widget);
    return (widget->accessibleName().isEmpty() && label ? label->text() : widget->accessibleName()).left(30);
}

// The settings window as the program opens it, at `size`, over a scene full of long names.
struct LongNamesWindow
{
    LongNamesWindow(SettingsPane pane, QSize size)
        : size(size)
    {
        fill();
        scene.navigation.setPane(pane);
        view = new SettingsWindow(scene.context);
        window = std::make_unique<Themed>(view);
        window->setMinimumSize(900, 540);
        window->resize(size);
        window->show();
        window->activateWindow();
    }

    SettingsScene scene;
    QSize size;
    QString apiID;
    QString actionID;
    SettingsWindow* view = nullptr;
    std::unique_ptr<Themed> window;

    void fill()
    {
        ProviderStore& providers = scene.state.providers();
        apiID = providers.addCustomProvider();
        ProviderConfig config = providers.config(apiID);
        config.customName = apiName;
        config.baseURL = apiAddress;
        config.model = apiModel;
        providers.update(config);
        scene.state.prefs().setDefaultEngine(EngineChoice::provider(apiID, QString()));

        ActionStore& actions = scene.state.actions();
        WritingAction action = actions.addNew();
        action.name = actionName;
        action.engine = EngineChoice::provider(apiID, QString());
        actions.update(action);
        actionID = action.id;

        const QString file = scene.folder.filePath(QStringLiteral(
            "an-instruct-model-fine-tuned-for-letters-and-notes-with-a-very-long-file-name-Q4_K_M.gguf"));
        QFile made(file);
        QVERIFY(made.open(QIODevice::WriteOnly));
        made.close();
        QVERIFY(scene.state.models().addCustomModel(file));

        const QString appID = QStringLiteral("org.example.LongWriter");
        scene.applications.install(appID, appName);
        scene.state.apps().setRule({appID, appName, false});
        scene.state.apps().save();

        MemoryStore& memory = scene.state.memory();
        memory.setItems({{.id = QUuid::createUuid(),
            .text = memoryText,
            .kind = MemoryKind::Style,
            .appName = appName,
            .created = scene.clock.now()}});
        memory.save();
    }

    // Waits until the window is on screen at its size with every pending layout done.
    bool settle()
    {
        if (!QTest::qWaitForWindowExposed(window.get()))
            return false;
        if (!QTest::qWaitFor([this] { return window->size() == size; }))
            return false;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        return true;
    }

    // What of the shown pane lies outside the detail area's width: a wider content, a content
    // scrolled sideways, each widget reaching past an edge (by class, name and place), and each
    // one given less width than it needs to show itself.
    QStringList outside() const
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QStringList found;
        QScrollArea* area = view->detailArea();
        QWidget* viewport = area->viewport();
        if (area->widget()->width() > viewport->width())
            found.append(QStringLiteral("content %1 wide in %2").arg(area->widget()->width()).arg(viewport->width()));
        if (area->horizontalScrollBar()->value() != 0 || area->widget()->x() != 0)
            found.append(QStringLiteral("content scrolled %1 sideways").arg(-area->widget()->x()));
        for (QWidget* widget : view->paneView()->findChildren<QWidget*>()) {
            if (!widget->isVisibleTo(view) || widget->width() <= 0)
                continue;
            // Squeezed below the least it can show: its text cut off without "…".
            if (widget->minimumSizeHint().width() > widget->width()
                && widget->sizePolicy().horizontalPolicy() != QSizePolicy::Ignored)
                found.append(QStringLiteral("%1 \"%2\" %3 wide, needing %4")
                                 .arg(QString::fromLatin1(widget->metaObject()->className()), nameOf(widget))
                                 .arg(widget->width())
                                 .arg(widget->minimumSizeHint().width()));
            const QRect place(widget->mapTo(viewport, QPoint(0, 0)), widget->size());
            if (place.left() < 0 || place.right() >= viewport->width())
                found.append(QStringLiteral("%1 \"%2\" at %3…%4 of %5")
                                 .arg(QString::fromLatin1(widget->metaObject()->className()), nameOf(widget))
                                 .arg(place.left())
                                 .arg(place.right())
                                 .arg(viewport->width()));
        }
        return found;
    }
};

// Moves the pointer to the middle of `widget`, from a little way off, and clicks.
void clickOn(QWidget* widget)
{
    const QPoint centre = widget->mapToGlobal(widget->rect().center());
    test::xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(centre.x() + 30),
        QString::number(centre.y() + 30)});
    test::xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(centre.x()),
        QString::number(centre.y()), QStringLiteral("click"), QStringLiteral("1")});
}

} // namespace

class SettingsLongNamesDesktopTest : public QObject
{
    Q_OBJECT

private slots:
    void everyPaneKeepsLongNamesWithinItsView_data()
    {
        QTest::addColumn<SettingsPane>("pane");
        QTest::addColumn<QSize>("size");
        for (const QSize size : {QSize(900, 540), QSize(980, 680)}) {
            for (const SettingsPane pane : allSettingsPanes()) {
                const QString row = rawValue(pane) + QStringLiteral(" at %1×%2").arg(size.width()).arg(size.height());
                QTest::newRow(qPrintable(row)) << pane << size;
            }
        }
    }

    void everyPaneKeepsLongNamesWithinItsView()
    {
        QFETCH(SettingsPane, pane);
        QFETCH(QSize, size);
        LongNamesWindow shown(pane, size);
        QVERIFY(shown.settle());
        QStringList outside = shown.outside();
        QVERIFY2(outside.isEmpty(), qPrintable(outside.join(QStringLiteral("; "))));

        // The long action or API picked with the mouse: its detail comes, and still nothing goes
        // past the view or moves the pane sideways.
        QWidget* row = nullptr;
        if (auto* actions = qobject_cast<ActionsPane*>(shown.view->paneView())) {
            for (ActionListRow* listed : actions->rows()) {
                if (listed->action().id == shown.actionID)
                    row = listed;
            }
        } else if (auto* providers = qobject_cast<ProvidersPane*>(shown.view->paneView())) {
            row = providers->row(shown.apiID);
        }
        if (!row)
            return;
        QVERIFY(QTest::qWaitForWindowActive(shown.window.get()));
        shown.view->detailArea()->ensureWidgetVisible(row);
        clickOn(row);
        if (auto* actions = qobject_cast<ActionsPane*>(shown.view->paneView()))
            QTRY_VERIFY(actions->editor() && actions->editor()->actionID() == shown.actionID);
        else if (auto* providers = qobject_cast<ProvidersPane*>(shown.view->paneView()))
            QTRY_VERIFY(providers->detail() && providers->detail()->providerID() == shown.apiID);
        // The new selection is brought into view on a later turn: once a turn queued after it ran.
        bool later = false;
        QTimer::singleShot(0, shown.view, [&later] { later = true; });
        QTRY_VERIFY(later);
        outside = shown.outside();
        QVERIFY2(outside.isEmpty(), qPrintable(outside.join(QStringLiteral("; "))));
    }

    // The Default model pop-up, opened with a click at the smallest size, lies over the window
    // and no wider than the room from the picker to the window's edge.
    void theDefaultModelPopUpStaysOverTheWindow()
    {
        LongNamesWindow shown(General, QSize(900, 540));
        QVERIFY(shown.settle());
        auto* picker = shown.view->paneView()->findChild<EnginePicker*>();
        QVERIFY(picker);
        QVERIFY(QTest::qWaitForWindowActive(shown.window.get()));
        shown.view->detailArea()->ensureWidgetVisible(picker);
        clickOn(picker);
        QWidget* popup = picker->view()->window();
        QTRY_VERIFY(popup->isVisible());
        const QRect window = shown.window->frameGeometry();
        const QRect list = popup->geometry();
        const QString where = QStringLiteral("pop-up %1…%2, window %3…%4")
                                  .arg(list.left())
                                  .arg(list.right())
                                  .arg(window.left())
                                  .arg(window.right());
        QVERIFY2(list.left() >= window.left() && list.right() <= window.right(), qPrintable(where));
        writeLightAndDarkScreenshots(*popup, QStringLiteral("long-names-model-pop-up"));
        test::pressKeys(QStringLiteral("Escape"));
        QTRY_VERIFY(!popup->isVisible());
        QCOMPARE(
            shown.scene.state.prefs().defaultEngine(), std::optional(EngineChoice::provider(shown.apiID, QString())));
    }

    // Pictures of the panes with long names, for people to look at.
    void screenshots()
    {
        SCRIVLET_PICTURES_ONLY();
        for (const SettingsPane pane : {General, Actions, Shortcuts, Providers, Models, Apps, Memory}) {
            LongNamesWindow shown(pane, QSize(900, 540));
            QVERIFY(shown.settle());
            if (auto* providers = qobject_cast<ProvidersPane*>(shown.view->paneView()))
                providers->select(shown.apiID);
            if (auto* actions = qobject_cast<ActionsPane*>(shown.view->paneView()))
                actions->select(shown.actionID);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            writeLightAndDarkScreenshots(*shown.window, QStringLiteral("long-names-") + rawValue(pane));
            // The rest of the longer panes: the General pane's model row, the Providers pane's
            // chips and route.
            QScrollBar* bar = shown.view->detailArea()->verticalScrollBar();
            if (pane == General || pane == Providers) {
                if (auto* picker = shown.view->paneView()->findChild<EnginePicker*>())
                    shown.view->detailArea()->ensureWidgetVisible(picker, 0, 200);
                else
                    bar->setValue(bar->maximum());
                writeLightAndDarkScreenshots(*shown.window, QStringLiteral("long-names-") + rawValue(pane) + "-lower");
            }
        }
    }
};

QTEST_MAIN(SettingsLongNamesDesktopTest)
#include "test_settings_long_names_desktop.moc"
