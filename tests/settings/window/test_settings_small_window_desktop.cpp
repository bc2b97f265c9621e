// The settings window at its smallest size (900 × 540) on a real X server: every pane, and the
// Providers pane in each of its states, fits the width — no control reaches past the detail
// area's right edge, nothing would have to scroll sideways and no field shows a sideways bar; long names typed through
// XTEST show their start and end in "…" once the keyboard leaves them, also when the pane is built again; a deletion or
// removal brings the new selection's row and the top of its detail into view.
#include "engines/ProviderStore.h"
#include "model/ActionStore.h"
#include "model/Preferences.h"
#include "settings/SettingsScene.h"
#include "settings/actions/ActionEditor.h"
#include "settings/actions/ActionListRow.h"
#include "settings/actions/ActionsPane.h"
#include "settings/common/EnginePicker.h"
#include "settings/providers/ConnectionTest.h"
#include "settings/providers/ProviderDetail.h"
#include "settings/providers/ProviderDetailState.h"
#include "settings/providers/ProviderListRow.h"
#include "settings/providers/ProviderModelCard.h"
#include "settings/providers/ProviderUseSection.h"
#include "settings/providers/ProvidersPane.h"
#include "settings/window/SettingsWindow.h"
#include "support/DesktopDriving.h"
#include "support/LoopbackHttpServer.h"
#include "support/Screenshots.h"
#include "ui/ElidingLineEdit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace scrivlet;
using namespace scrivlet::testing;

Q_DECLARE_METATYPE(scrivlet::SettingsPane)

namespace {

using enum SettingsPane;

// A custom API's name that does not fit its header.
const QString longName = QStringLiteral("The llama.cpp server on the build farm behind the office gateway");

// The settings window as the program opens it, at its smallest size.
struct SmallWindow
{
    explicit SmallWindow(SettingsScene& scene, SettingsPane pane)
    {
        scene.navigation.setPane(pane);
        view = new SettingsWindow(scene.context);
        window = std::make_unique<Themed>(view);
        window->setMinimumSize(900, 540);
        window->resize(900, 540);
        window->show();
        window->activateWindow();
    }

    SettingsWindow* view = nullptr;
    std::unique_ptr<Themed> window;

    // Waits until the window is on screen at its size with every pending layout done.
    bool settle()
    {
        if (!QTest::qWaitForWindowExposed(window.get()) || window->size() != QSize(900, 540))
            return QTest::qWaitFor([this] { return window->size() == QSize(900, 540); });
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        return true;
    }

    // What of the shown pane lies outside the detail area's width: a wider content (which would
    // scroll sideways) and each widget reaching past an edge, by class, name and place.
    QStringList outside() const
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QStringList found;
        QWidget* viewport = view->detailArea()->viewport();
        if (view->detailArea()->widget()->width() > viewport->width())
            found.append(QStringLiteral("content %1 wide in %2")
                             .arg(view->detailArea()->widget()->width())
                             .arg(viewport->width()));
        for (QWidget* widget : view->paneView()->findChildren<QWidget*>()) {
            if (!widget->isVisibleTo(view) || widget->width() <= 0)
                continue;
            // A field of its own that scrolls sideways (its text cut under the bar).
            if (auto* bar = qobject_cast<QScrollBar*>(widget); bar && bar->orientation() == Qt::Horizontal)
                found.append(
                    QStringLiteral("a sideways scroll bar in %1")
                        .arg(QString::fromLatin1(bar->parentWidget()->parentWidget()->metaObject()->className())));
            const QRect area(widget->mapTo(viewport, QPoint(0, 0)), widget->size());
            if (area.left() < 0 || area.right() >= viewport->width())
                found.append(QStringLiteral("%1 \"%2\" at %3…%4 of %5")
                                 .arg(QString::fromLatin1(widget->metaObject()->className()), widget->accessibleName())
                                 .arg(area.left())
                                 .arg(area.right())
                                 .arg(viewport->width()));
        }
        return found;
    }

    // Whether `widget` lies wholly within the detail area's visible height.
    bool inView(QWidget* widget) const
    {
        QWidget* viewport = view->detailArea()->viewport();
        const QRect area(widget->mapTo(viewport, QPoint(0, 0)), widget->size());
        return area.top() >= 0 && area.bottom() < viewport->height();
    }
};

} // namespace

class SettingsSmallWindowDesktopTest : public QObject
{
    Q_OBJECT

    test::LoopbackHttpServer m_server;

    // A scene whose OpenAI entry talks to the server here, which refuses every key.
    std::unique_ptr<SettingsScene> makeScene()
    {
        m_server.setHandler([](const test::LoopbackRequest&) {
            return test::LoopbackResponse::json(401,
                "{\"error\": {\"message\": \"Incorrect API key provided: sk-test. You can find your API key "
                "in your account settings.\", \"type\": \"invalid_request_error\"}}");
        });
        const QString address = m_server.baseUrl() + QStringLiteral("/v1");
        std::unique_ptr<SettingsScene> scene(
            new SettingsScene {.adjustLocations = [address](AppStateLocations& locations) {
                QList<ProviderDefinition> catalog = providerCatalog();
                for (ProviderDefinition& definition : catalog) {
                    if (definition.id == QLatin1String("openai"))
                        definition.defaultBaseURL = address;
                }
                locations.providerCatalog = catalog;
            }});
        return scene;
    }

    // An added API with `name`, an address and a model; its id.
    static QString addAPI(SettingsScene& scene, const QString& name)
    {
        ProviderStore& providers = scene.state.providers();
        const QString id = providers.addCustomProvider();
        ProviderConfig config = providers.config(id);
        config.customName = name;
        config.baseURL = SettingsScene::unanswered().toString();
        config.model = QStringLiteral("tiny-model-with-a-rather-long-name-q4");
        providers.update(config);
        return id;
    }

private slots:
    void everyPaneFitsTheSmallestWindow_data()
    {
        QTest::addColumn<SettingsPane>("pane");
        for (const SettingsPane pane : allSettingsPanes())
            QTest::newRow(qPrintable(rawValue(pane))) << pane;
    }

    void everyPaneFitsTheSmallestWindow()
    {
        QFETCH(SettingsPane, pane);
        const auto scene = makeScene();
        SmallWindow small(*scene, pane);
        QVERIFY(small.settle());
        const QStringList outside = small.outside();
        QVERIFY2(outside.isEmpty(), qPrintable(outside.join(QStringLiteral("; "))));
    }

    // Providers in each of the states that widen its detail: a saved key with the default mark, a
    // key being typed, a local server with its start hint, an added API with a long name, the model
    // browser open, a failed connection test.
    void theProvidersPaneFitsInEachState_data()
    {
        QTest::addColumn<QString>("state");
        for (const char* state : {"saved key", "key field", "local server", "added API", "browser", "failed test"})
            QTest::newRow(state) << QString::fromLatin1(state);
    }

    void theProvidersPaneFitsInEachState()
    {
        QFETCH(QString, state);
        const auto scene = makeScene();
        ProviderStore& providers = scene->state.providers();
        if (state != QLatin1String("key field")) {
            QCOMPARE(providers.setKey(
                         QStringLiteral("sk-proj-abcdefghijklmnopqrstuvwxyz0123456789WXYZ"), QStringLiteral("openai")),
                std::nullopt);
            scene->state.prefs().setDefaultEngine(EngineChoice::provider(QStringLiteral("openai"), QString()));
        }
        if (state == QLatin1String("local server"))
            scene->navigation.setProviderID(QStringLiteral("ollama"));
        if (state == QLatin1String("added API"))
            scene->navigation.setProviderID(addAPI(*scene, longName));
        SmallWindow small(*scene, Providers);
        QVERIFY(small.settle());
        auto* pane = qobject_cast<ProvidersPane*>(small.view->paneView());
        QVERIFY(pane && pane->detail());
        if (state == QLatin1String("browser")) {
            pane->detail()->modelCard()->browseButton()->click();
            QTRY_VERIFY(!pane->detail()->state().isLoadingModels());
        }
        if (state == QLatin1String("failed test")) {
            pane->detail()->useSection()->testButton()->click();
            QTRY_COMPARE_WITH_TIMEOUT(
                pane->detail()->state().testState().kind, ProviderDetailState::TestState::Kind::Failure, 20000);
            // The reason takes the detail's width, not a corner beside the buttons.
            ConnectionTestResult* result = pane->detail()->useSection()->testResult();
            QTRY_VERIFY(result->isVisible());
            QCOMPARE(result->width(), pane->detail()->useSection()->width());
            QVERIFY2(result->shownLines().size() <= 3, qPrintable(result->shownLines().join(u'|')));
        }
        const QStringList outside = small.outside();
        QVERIFY2(outside.isEmpty(), qPrintable(outside.join(QStringLiteral("; "))));
    }

    // A name or model longer than its field, typed and then left with Tab: the field shows its
    // start and ends in "…", and so it does when the pane is built again.
    void aLongTextShowsItsStartOnceLeft_data()
    {
        QTest::addColumn<QString>("field");
        QTest::newRow("added API's name") << QStringLiteral("name");
        QTest::newRow("provider's model") << QStringLiteral("model");
        QTest::newRow("action's name") << QStringLiteral("action");
    }

    void aLongTextShowsItsStartOnceLeft()
    {
        QFETCH(QString, field);
        const auto scene = makeScene();
        const bool action = field == QLatin1String("action");
        if (!action)
            scene->navigation.setProviderID(addAPI(*scene, QStringLiteral("Build farm")));
        const QString text = field == QLatin1String("model")
            ? QStringLiteral("organisation/an-instruct-model-with-a-very-long-name-and-quantisation-Q4_K_M")
            : longName;
        const auto editedField = [&](SettingsWindow* view) -> ElidingLineEdit* {
            if (action) {
                auto* pane = qobject_cast<ActionsPane*>(view->paneView());
                return pane ? qobject_cast<ElidingLineEdit*>(pane->editor()->nameField()) : nullptr;
            }
            auto* pane = qobject_cast<ProvidersPane*>(view->paneView());
            if (!pane || !pane->detail())
                return nullptr;
            return qobject_cast<ElidingLineEdit*>(field == QLatin1String("name")
                    ? pane->detail()->nameField()
                    : pane->detail()->modelCard()->modelField());
        };
        const auto stored = [&] {
            if (action)
                return scene->state.actions().actions().first().name;
            const QString id = scene->state.providers().customIDs().constFirst();
            return field == QLatin1String("name") ? scene->state.providers().config(id).customName
                                                  : scene->state.providers().config(id).model;
        };
        {
            SmallWindow small(*scene, action ? Actions : Providers);
            QVERIFY(small.settle());
            ElidingLineEdit* edited = editedField(small.view);
            QVERIFY(edited);
            edited->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY(edited->hasFocus());
            test::pressKeys(QStringLiteral("ctrl+a"));
            test::typeText(text);
            QTRY_COMPARE(stored(), text);
            test::pressKeys(QStringLiteral("Tab"));
            QTRY_VERIFY(!edited->hasFocus());
            const QString shown = edited->shownText();
            QVERIFY2(shown.endsWith(u'…') && text.startsWith(shown.chopped(1)), qPrintable(shown));
            QVERIFY(shown.size() > 10);
            QCOMPARE(edited->cursorPosition(), 0);
            QCOMPARE(edited->text(), text);
        }
        // Built again, as after a restart.
        if (!action)
            scene->navigation.setProviderID(scene->state.providers().customIDs().constFirst());
        SmallWindow again(*scene, action ? Actions : Providers);
        QVERIFY(again.settle());
        ElidingLineEdit* shownAgain = editedField(again.view);
        QVERIFY(shownAgain);
        const QString shown = shownAgain->shownText();
        QVERIFY2(shown.endsWith(u'…') && text.startsWith(shown.chopped(1)), qPrintable(shown));
    }

    // The action editor's model picker with a default whose name is long: its start, then "…".
    void aLongDefaultModelIsCutWithAnEllipsis()
    {
        const auto scene = makeScene();
        const QString id = addAPI(*scene, QStringLiteral("Build farm"));
        scene->state.prefs().setDefaultEngine(EngineChoice::provider(id, QString()));
        SmallWindow small(*scene, Actions);
        QVERIFY(small.settle());
        auto* pane = qobject_cast<ActionsPane*>(small.view->paneView());
        QVERIFY(pane && pane->editor());
        EnginePicker* picker = pane->editor()->modelPicker();
        QVERIFY(picker->currentText().startsWith(QStringLiteral("Default model (tiny-model-with-a-")));
        const QString shown = picker->shownText();
        QVERIFY2(shown.endsWith(u'…') && picker->currentText().startsWith(shown.chopped(1)), qPrintable(shown));
        QVERIFY(shown.startsWith(QStringLiteral("Default model (")));
        QVERIFY(QFontMetrics(picker->font()).horizontalAdvance(shown) < picker->width());
    }

    // Deleting an action or removing an API far down the page: the first row, now selected, and
    // the top of its detail are in view.
    void aNewSelectionIsBroughtIntoView_data()
    {
        QTest::addColumn<SettingsPane>("pane");
        QTest::newRow("Actions") << Actions;
        QTest::newRow("Providers") << Providers;
    }

    void aNewSelectionIsBroughtIntoView()
    {
        QFETCH(SettingsPane, pane);
        const auto scene = makeScene();
        if (pane == Actions)
            scene->navigation.setActionID(scene->state.actions().addNew().id);
        else
            scene->navigation.setProviderID(addAPI(*scene, QStringLiteral("Build farm")));
        SmallWindow small(*scene, pane);
        QVERIFY(small.settle());
        QScrollBar* bar = small.view->detailArea()->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 200);
        bar->setValue(bar->maximum());

        QWidget* row = nullptr;
        QWidget* top = nullptr;
        if (auto* actions = qobject_cast<ActionsPane*>(small.view->paneView())) {
            actions->editor()->deleteButton()->click();
            QTRY_VERIFY(actions->editor() && actions->editor()->actionID() == QLatin1String("fix"));
            row = actions->rows().first();
            top = actions->editor()->identity();
        } else {
            auto* providers = qobject_cast<ProvidersPane*>(small.view->paneView());
            providers->detail()->removeAPIButton()->click();
            QTRY_VERIFY(providers->detail() && providers->detail()->providerID() == QLatin1String("openai"));
            row = providers->row(QStringLiteral("openai"));
            top = providers->detail()->header();
        }
        QTRY_VERIFY2(small.inView(row) && small.inView(top), qPrintable(QString::number(bar->value())));
    }

    // Pictures of the Actions and Providers panes at the smallest size, for people to look at.
    void screenshots()
    {
        SCRIVLET_PICTURES_ONLY();
        const auto scene = makeScene();
        QCOMPARE(scene->state.providers().setKey(
                     QStringLiteral("sk-proj-abcdefghijklmnopqrstuvwxyz0123456789WXYZ"), QStringLiteral("openai")),
            std::nullopt);
        {
            SmallWindow small(*scene, Providers);
            QVERIFY(small.settle());
            auto* pane = qobject_cast<ProvidersPane*>(small.view->paneView());
            pane->detail()->useSection()->testButton()->click();
            QTRY_COMPARE_WITH_TIMEOUT(
                pane->detail()->state().testState().kind, ProviderDetailState::TestState::Kind::Failure, 20000);
            writeLightAndDarkScreenshots(*small.window, QStringLiteral("small-providers-failed-test"));
            small.view->detailArea()->verticalScrollBar()->setValue(0);
            pane->select(addAPI(*scene, longName));
            QTRY_VERIFY(pane->detail()->providerID().startsWith(QLatin1String("custom-")));
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            writeLightAndDarkScreenshots(*small.window, QStringLiteral("small-providers-added-api"));
        }
        scene->state.prefs().setDefaultEngine(
            EngineChoice::provider(scene->state.providers().customIDs().constFirst(), QString()));
        SmallWindow small(*scene, Actions);
        QVERIFY(small.settle());
        QTest::qWait(1000);
        writeLightAndDarkScreenshots(*small.window, QStringLiteral("small-actions"));
    }
};

QTEST_MAIN(SettingsSmallWindowDesktopTest)
#include "test_settings_small_window_desktop.moc"
