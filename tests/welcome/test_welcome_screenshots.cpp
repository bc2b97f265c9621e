/*
 * Renders the welcome guide, the support form and the About window, and saves pictures of each in
 * light and dark. Every picture test builds its own WelcomeScene, so no state passes between them.
 * Within a test the order matters: one live view is changed step by step and photographed after
 * each change.
 */
#include "WelcomeScene.h"
#include "core/UserDefaults.h"
#include "shell/AppState.h"
#include "shell/PermissionMonitor.h"
#include "support/Screenshots.h"
#include "welcome/AboutView.h"
#include "welcome/ModelStep.h"
#include "welcome/SupportView.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>

using namespace scrivlet;
using namespace scrivlet::testing;

namespace {

void shoot(QWidget& window, const QString& name)
{
    // An empty path counts as a failed picture. QVERIFY returns only from this helper, so the
    // calling test is marked failed but goes on to its next picture.
    for (const QString& path : writeLightAndDarkScreenshots(window, name))
        QVERIFY(!path.isEmpty());
}

} // namespace

class WelcomeScreenshotsTest : public QObject
{
    Q_OBJECT

private slots:
    // Pictures only, taken by scripts/screenshots.sh.
    void init() { SCRIVLET_PICTURES_ONLY(); }

    void guideSteps()
    {
        // 8LL << 30 is 8,589,934,592, too big for a 32-bit int, hence the LL.
        WelcomeScene welcome(8LL << 30);
        FakeAccessibility& accessibility = welcome.scene.fake.accessibility;
        accessibility.setEnabled(false);
        welcome.scene.state.permissions().refresh();
        // Trust has to be gone before the second step is photographed, or the waiting picture
        // would show the allowed state.
        QTRY_VERIFY(!welcome.scene.state.permissions().isTrusted());

        OnboardingView* view = nullptr;
        const auto window = welcome.guide(&view);
        shoot(*window, QStringLiteral("guide-1-welcome"));
        view->next();
        shoot(*window, QStringLiteral("guide-2-permission-waiting"));
        // No next() here: the same step is photographed again once trust arrives.
        welcome.scene.state.permissions().requestAccess();
        QTRY_VERIFY(welcome.scene.state.permissions().isTrusted());
        shoot(*window, QStringLiteral("guide-2-permission-allowed"));
        view->next();
        shoot(*window, QStringLiteral("guide-3-model"));
        auto* model = qobject_cast<ModelStep*>(view->stepView());
        model->setShowOthers(true);
        shoot(*window, QStringLiteral("guide-3-model-others"));
        view->next();
        shoot(*window, QStringLiteral("guide-4-shortcut"));
        view->next();
        shoot(*window, QStringLiteral("guide-5-practice"));
        welcome.scene.state.setPracticeFixCount(1);
        shoot(*window, QStringLiteral("guide-5-practice-done"));
    }

    void supportForm()
    {
        WelcomeScene welcome;
        // Declared before the window, so it is destroyed after it.
        SupportDraftStore draft;
        auto* view = new SupportView(SupportServices {welcome.scene.windows, welcome.scene.state.updates(),
            welcome.scene.defaults, welcome.scene.fake.clipboard, sampleDiagnostics(), draft});
        const auto window = WelcomeScene::window(view, QSize(580, 620));
        shoot(*window, QStringLiteral("support-empty"));
        // Text is set directly, so no focus or real keys are needed, and nothing is sent.
        view->emailField()->setText(QStringLiteral("ada@example.com"));
        view->subjectField()->setText(QStringLiteral("Shortcut does nothing"));
        view->messageEditor()->setPlainText(QStringLiteral("Pressing Ctrl+Alt+G in Firefox does nothing at all."));
        shoot(*window, QStringLiteral("support-filled"));
    }

    void about()
    {
        WelcomeScene welcome;
        auto* view = new AboutView(welcome.scene.windows, welcome.scene.state.updates(), welcome.opener);
        const auto window = WelcomeScene::window(view, QSize(380, 440));
        shoot(*window, QStringLiteral("about"));
    }
};

QTEST_MAIN(WelcomeScreenshotsTest)
#include "test_welcome_screenshots.moc"
