// The shell's alerts as message boxes: plain texts whatever a server sent, the buttons in order
// with the first as default, and the answer handed back when the box closes.
#include "app/AlertBox.h"
#include "app/MessageBoxAlerts.h"
#include "platform/fake/FakeDesktopAppearance.h"
#include "shell/AccessibilityTexts.h"
#include "shell/Installer.h"
#include "shell/UpdateChecker.h"
#include "ui/Theme.h"
#include "ui/ThemePalette.h"
#include "ui/ThemedQPalette.h"

#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

using namespace scrivlet;

namespace {

QMessageBox* openBox()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
            return box;
    }
    return nullptr;
}

QPushButton* buttonNamed(QMessageBox* box, const QString& text)
{
    for (QAbstractButton* button : box->buttons()) {
        if (button->text() == text)
            return qobject_cast<QPushButton*>(button);
    }
    return nullptr;
}

} // namespace

class TestMessageBoxAlerts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QApplication::setWindowIcon(QIcon(QStringLiteral(SCRIVLET_SOURCE_DIR "/resources/icons/scrivlet.svg")));
        Theme::shared().setDesktopAppearance(std::make_unique<FakeDesktopAppearance>());
    }

    // The heading stands out from the text, and the box takes the look's colours, also when the
    // look changes while it is open.
    void theHeadingStandsOutAndTheColoursFollowTheLook()
    {
        Theme::shared().setAppearanceMode(AppearanceMode::Dark);
        MessageBoxAlerts alerts;
        alerts.present({AccessibilityAlert::message(), AccessibilityAlert::informativeText(),
                           {AccessibilityAlert::allowButton(), AccessibilityAlert::notNowButton()}},
            [](int) {});
        QTRY_VERIFY(openBox());
        QMessageBox* box = openBox();
        auto* heading = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        auto* details = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
        QVERIFY(heading && details);
        QVERIFY(heading->font().bold());
        QVERIFY(!details->font().bold());
        QCOMPARE(heading->font().pointSizeF(), details->font().pointSizeF() * AlertBox::headingScale);
        for (const AppearanceMode mode : {AppearanceMode::Dark, AppearanceMode::Light}) {
            Theme::shared().setAppearanceMode(mode);
            const QPalette expected = themedQPalette(ThemePalettes::current());
            QCOMPARE(box->palette().color(QPalette::Window), expected.color(QPalette::Window));
            QCOMPARE(details->palette().color(QPalette::WindowText), expected.color(QPalette::WindowText));
            QCOMPARE(box->defaultButton()->palette().color(QPalette::Button), expected.color(QPalette::Button));
        }
        box->close();
        QTRY_VERIFY(!openBox());
    }

    void showsServerTextLiterallyAndAnswersWithTheButtonsIndex()
    {
        AppRelease release {QStringLiteral("2.5<br>"), QUrl(QStringLiteral("https://a.example/")),
            QStringLiteral("<b>Faster</b> <a href=\"file:///etc\">fixes</a> &amp; more"), std::nullopt};
        MessageBoxAlerts alerts;
        std::optional<int> answer;
        alerts.present(updateAvailableAlert(release, QStringLiteral("2.4"), InstallKind::package),
            [&](int index) { answer = index; });
        QTRY_VERIFY(openBox());
        QMessageBox* box = openBox();
        QCOMPARE(box->windowModality(), Qt::ApplicationModal);
        QCOMPARE(box->textFormat(), Qt::PlainText);
        QCOMPARE(box->text(), QStringLiteral("Scrivlet 2.5<br> is available"));
        auto* details = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
        QVERIFY(details);
        QCOMPARE(details->textFormat(), Qt::PlainText);
        QVERIFY(details->text().startsWith(
            QStringLiteral("<b>Faster</b> <a href=\"file:///etc\">fixes</a> &amp; more\n\n")));

        QPushButton* download = buttonNamed(box, QStringLiteral("Download"));
        QPushButton* later = buttonNamed(box, QStringLiteral("Later"));
        QVERIFY(download && later);
        QCOMPARE(box->defaultButton(), download);
        QCOMPARE(download->accessibleName(), QStringLiteral("Download"));
        box->grab().save(QStringLiteral("/tmp/i23-update-alert-light.png"));

        QVERIFY(!answer);
        later->click();
        QTRY_COMPARE(answer, std::optional(1));
        QTRY_VERIFY(!openBox());
    }

    void escapeOnAnOfferIsNotDownload()
    {
        MessageBoxAlerts alerts;
        std::optional<int> answer;
        alerts.present({QStringLiteral("Move Scrivlet?"), QStringLiteral("text"), {"Move", "Not Now"}},
            [&](int index) { answer = index; });
        QTRY_VERIFY(openBox());
        QTest::keyClick(openBox(), Qt::Key_Escape);
        QTRY_VERIFY(answer.has_value());
        QVERIFY(*answer != 0);
    }

    void aSingleButtonAlertAnswersOk()
    {
        MessageBoxAlerts alerts;
        std::optional<int> answer;
        alerts.present(updateCheckFailedAlert(), [&](int index) { answer = index; });
        QTRY_VERIFY(openBox());
        QMessageBox* box = openBox();
        QCOMPARE(box->buttons().size(), 1);
        QCOMPARE(box->buttons().first()->text(), QStringLiteral("OK"));
        box->grab().save(QStringLiteral("/tmp/i23-check-failed-light.png"));
        QTest::keyClick(box, Qt::Key_Escape);
        QTRY_COMPARE(answer, std::optional(0));
    }
};

QTEST_MAIN(TestMessageBoxAlerts)
#include "test_message_box_alerts.moc"
