/*
 * Builds the About view on recorded windows and a recorded link opener, then presses its links
 * with simulated clicks and reads where each press ended up. A web link must reach the opener and
 * the support link the window list, and the tests also check that the other recorder stayed empty.
 * The remaining tests read the version text, the update checker's own signal and the links'
 * geometry. Each test builds its own scene, so no recorded call carries over from one to the next.
 */
#include "WelcomeScene.h"
#include "core/ServiceEndpoints.h"
#include "shell/UpdateChecker.h"
#include "welcome/AboutView.h"
#include "welcome/LinkButton.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

using namespace scrivlet;
using namespace scrivlet::testing;

namespace {

// The About view in its fixed 380 × 440 window.
struct AboutScene
{
    WelcomeScene welcome;
    // Members are initialised in the order they are declared: the view needs the scene above it,
    // and the window below needs the view. Keep this order when adding members; destruction runs
    // through it backwards.
    AboutView* view = new AboutView(welcome.scene.windows, welcome.scene.state.updates(), welcome.opener);
    std::unique_ptr<Themed> window = WelcomeScene::window(view, QSize(380, 440));

    // Finds a link by its exact, case-sensitive text, or gives null when no link has it, so a
    // changed label breaks the tests that look it up.
    LinkButton* link(const QString& text) const
    {
        for (LinkButton* link : view->links())
            if (link->text() == text)
                return link;
        return nullptr;
    }
};

} // namespace

class AboutViewTest : public QObject
{
    Q_OBJECT

private slots:
    void showsTheRunningVersion()
    {
        AboutScene about;
        QVERIFY(!appVersion().isEmpty());
        QCOMPARE(about.view->versionLabel()->text(), QStringLiteral("Version ") + appVersion());
        QVERIFY(about.view->versionLabel()->isVisibleTo(about.window.get()));
    }

    void theLinksOpenTheWebsiteAndTheMakersProducts_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QUrl>("opened");
        QTest::newRow("Website") << QStringLiteral("Website") << websiteURL();
        QTest::newRow("Vellumark AI") << QStringLiteral("Vellumark AI") << makerProductsURL();
    }
    void theLinksOpenTheWebsiteAndTheMakersProducts()
    {
        QFETCH(QString, link);
        QFETCH(QUrl, opened);
        AboutScene about;
        QVERIFY(about.link(link));
        QTest::mouseClick(about.link(link), Qt::LeftButton);
        // Comparing the whole list also catches a link that opens its address twice.
        QCOMPARE(about.welcome.opener.openedUrls, QList<QUrl> {opened});
        QCOMPARE(about.welcome.scene.windows.shown, QStringList());
        if (link == QStringLiteral("Vellumark AI"))
            QCOMPARE(opened.path(), QStringLiteral("/products"));
    }

    void contactSupportOpensTheForm()
    {
        AboutScene about;
        QTest::mouseClick(about.link(QStringLiteral("Contact Support")), Qt::LeftButton);
        QCOMPARE(about.welcome.scene.windows.shown, QStringList {QStringLiteral("support")});
        QVERIFY(about.welcome.opener.openedUrls.isEmpty());
    }

    // A second press while a check runs is ignored by the checker; the link stays enabled.
    void checkForUpdatesStartsOneCheck()
    {
        AboutScene about;
        UpdateChecker& updates = about.welcome.scene.state.updates();
        // Attached before the first press, so the count starts at zero. The first press must emit
        // the signal once, and a second check started by the next press would raise the count to
        // 2.
        QSignalSpy checking(&updates, &UpdateChecker::checkingChanged);
        LinkButton* check = about.link(QStringLiteral("Check for Updates"));
        QTest::mouseClick(check, Qt::LeftButton);
        QVERIFY(updates.isChecking());
        QCOMPARE(checking.count(), 1);
        QTest::mouseClick(check, Qt::LeftButton);
        QCOMPARE(checking.count(), 1);
        QVERIFY(check->isEnabled());
        QVERIFY(about.welcome.opener.openedUrls.isEmpty());
    }

    // The four links sit on one row at their full size inside the window, never wrapped or cut.
    void theLinksFitOnOneRow()
    {
        AboutScene about;
        // Lets pending layout work finish before positions and sizes are read.
        QApplication::processEvents();
        const QList<LinkButton*> links = about.view->links();
        QCOMPARE(links.size(), 4);
        const QRect inside = about.window->rect();
        for (const LinkButton* link : links) {
            QVERIFY(link->isVisibleTo(about.window.get()));
            // A button squeezed below its size hint would cut its text, even if its frame still
            // lay inside the window.
            QVERIFY2(link->width() >= link->sizeHint().width(), qPrintable(link->text()));
            QCOMPARE(link->y(), links.first()->y());
            const QRect frame(link->mapTo(about.window.get(), QPoint()), link->size());
            QVERIFY2(inside.contains(frame), qPrintable(link->text()));
        }
    }
};

QTEST_MAIN(AboutViewTest)
#include "test_about_view.moc"
