// About tells how this copy is updated, as the update alert does: by its kind of install.
#include "WelcomeScene.h"
#include "shell/AppState.h"
#include "shell/Installer.h"
#include "shell/UpdateChecker.h"
#include "welcome/AboutView.h"

#include <QLabel>
#include <QTest>

using namespace scrivlet;
using namespace scrivlet::testing;

// Lets QTest keep the enum in a data column and QFETCH read it back out. The macro specialises a
// Qt template, so it has to stand outside any namespace and spell the type's full name.
Q_DECLARE_METATYPE(scrivlet::InstallKind)

class AboutUpdateInstructionsTest : public QObject
{
    Q_OBJECT

private slots:
    void aboutSaysHowThisCopyIsUpdated_data()
    {
        QTest::addColumn<InstallKind>("kind");
        QTest::addColumn<QString>("text");

        QTest::newRow("package") << InstallKind::package << "To update, install the new package.";
        QTest::newRow("AppImage") << InstallKind::appImage
                                  << "To update, open the new version: Scrivlet offers to move it into ~/Applications.";
        QTest::newRow("built") << InstallKind::built << "To update, build the new version and run make install.";
        QTest::newRow("app folder") << InstallKind::appFolder << "To update, drag the new version into ~/Applications.";
    }
    void aboutSaysHowThisCopyIsUpdated()
    {
        QFETCH(InstallKind, kind);
        QFETCH(QString, text);

        WelcomeScene welcome;
        // Set before the view is built, so the text fits the row whether the view asks for the
        // kind at once or later. The lambda holds its own copy of the kind.
        welcome.scene.state.updates().setInstallKindSource([kind] { return kind; });
        auto* view = new AboutView(welcome.scene.windows, welcome.scene.state.updates(), welcome.opener);
        // Declared after the scene, so it is destroyed first, while the state and windows handed
        // to the view still exist.
        const auto window = WelcomeScene::window(view, QSize(380, 440));
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));

        QLabel* label = view->updateInstructionsLabel();
        QCOMPARE(label->text(), text);
        QVERIFY(label->isVisible());
        // Whole inside the window, every line of it, and below the version.
        const QRect shown(label->mapTo(window.get(), QPoint(0, 0)), label->size());
        QVERIFY2(window->rect().contains(shown),
            qPrintable(
                QStringLiteral("%1,%2 %3x%4").arg(shown.x()).arg(shown.y()).arg(shown.width()).arg(shown.height())));
        // A wrapped text needs more height the narrower it gets; a label lower than that height
        // for its present width would cut its last line.
        QVERIFY(label->height() >= label->heightForWidth(label->width()));
        // Both edges are taken in window coordinates: with a version label at y 200 and 20 high,
        // the instructions may start at 220 or lower.
        QVERIFY(shown.top()
            >= view->versionLabel()->mapTo(window.get(), QPoint(0, 0)).y() + view->versionLabel()->height());
    }
};

QTEST_MAIN(AboutUpdateInstructionsTest)
#include "test_about_update_instructions.moc"
