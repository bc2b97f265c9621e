// The shell's alerts as message boxes: plain texts whatever a server sent, the buttons in order
// with the first as default, and the answer handed back when the box closes.
#include "app/AlertBox.h"
#include "app/DesktopFixFeedback.h"
#include "app/MessageBoxAlerts.h"
#include "platform/fake/FakeDesktopAppearance.h"
#include "shell/AccessibilityTexts.h"
#include "shell/Installer.h"
#include "shell/UpdateChecker.h"
#include "ui/AccentButton.h"
#include "ui/Theme.h"
#include "ui/ThemePalette.h"
#include "ui/ThemedQPalette.h"

#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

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

AccentButton* buttonNamed(QMessageBox* box, const QString& text)
{
    for (QAbstractButton* button : box->buttons()) {
        if (button->text() == text)
            return qobject_cast<AccentButton*>(button);
    }
    return nullptr;
}

} // namespace

class TestMessageBoxAlerts : public QObject
{
    Q_OBJECT

private slots:
    // The buttons are the program's own, as the confirmations have them: the first filled in the
    // accent, with the focus (ringed) when the box opens, so Return presses it; Tab moves on, and
    // Return then presses the button moved to.
    void theButtonsAreThemedAndReturnPressesTheFocusedOne_data()
    {
        QTest::addColumn<bool>("tabFirst");
        QTest::addColumn<int>("answer");
        QTest::newRow("Return at once") << false << 0;
        QTest::newRow("Tab, then Return") << true << 1;
    }

    void theButtonsAreThemedAndReturnPressesTheFocusedOne()
    {
        QFETCH(bool, tabFirst);
        QFETCH(int, answer);
        MessageBoxAlerts alerts;
        std::optional<int> answered;
        alerts.present({AccessibilityAlert::message(), AccessibilityAlert::informativeText(),
                           {AccessibilityAlert::allowButton(), AccessibilityAlert::notNowButton()}},
            [&](int index) { answered = index; });
        QTRY_VERIFY(openBox());
        QMessageBox* box = openBox();
        QVERIFY(QTest::qWaitForWindowActive(box));
        const QList<QAbstractButton*> buttons = box->buttons();
        QCOMPARE(buttons.size(), 2);
        for (QAbstractButton* button : buttons)
            QVERIFY2(qobject_cast<AccentButton*>(button), qPrintable(button->text()));
        AccentButton* allow = buttonNamed(box, AccessibilityAlert::allowButton());
        AccentButton* notNow = buttonNamed(box, AccessibilityAlert::notNowButton());
        QVERIFY(allow->isProminent());
        QVERIFY(!notNow->isProminent());
        QTRY_VERIFY(allow->hasKeyboardFocus());
        if (tabFirst) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QTRY_VERIFY(notNow->hasKeyboardFocus());
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(answered, std::optional(answer));
        QTRY_VERIFY(!openBox());
    }

    // The accessibility alert runs no event loop of its own: the ask returns with the alert up,
    // a second ask raises that alert instead of opening another, and the answer comes when the
    // user presses a button.
    void theAccessibilityAlertIsOneAtATimeAndDoesNotWait()
    {
        DesktopFixFeedback feedback;
        // Were the ask to wait for an answer, this closes the alert and the checks below fail.
        QTimer::singleShot(3000, [] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(widget))
                    box->reject();
        });
        QList<bool> answers;
        feedback.askForAccessibility([&](bool allow) { answers.append(allow); });
        QMessageBox* box = openBox();
        QVERIFY(box);
        feedback.askForAccessibility([&](bool allow) { answers.append(allow); });
        int open = 0;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (qobject_cast<QMessageBox*>(widget) && widget->isVisible())
                ++open;
        QCOMPARE(open, 1);
        QVERIFY(answers.isEmpty());

        buttonNamed(box, AccessibilityAlert::allowButton())->click();
        QTRY_COMPARE(answers, QList<bool> {true});
        QTRY_VERIFY(!openBox());
        // Once it is gone, the next ask shows a new one.
        feedback.askForAccessibility([&](bool allow) { answers.append(allow); });
        QVERIFY(openBox());
        buttonNamed(openBox(), AccessibilityAlert::notNowButton())->click();
        QTRY_COMPARE(answers, (QList<bool> {true, false}));
    }

    // A box a failed test left open goes, so it cannot answer the next test's questions.
    void cleanup()
    {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
                delete box;
    }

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
            QCOMPARE(box->buttons().first()->palette().color(QPalette::Button), expected.color(QPalette::Button));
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

        AccentButton* download = buttonNamed(box, QStringLiteral("Download"));
        AccentButton* later = buttonNamed(box, QStringLiteral("Later"));
        QVERIFY(download && later);
        QVERIFY(download->isProminent());
        QVERIFY(!later->isProminent());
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
