/*
 * Tests the support form from validation to the sent confirmation, with real HTTP requests
 * answered by a loopback server. SupportScene ties the parts together: the form posts to its
 * server, remembers the address in its defaults and keeps unsent text in its draft store, which
 * outlives each form. A test sets the server's answer first, then fills and sends, then polls for
 * the result, because the reply arrives through the event loop. Reopening the form goes through
 * open(), which replaces the window but keeps the store and defaults.
 */
#include "WelcomeScene.h"
#include "core/UserDefaults.h"
#include "platform/fake/FakeDesktop.h"
#include "settings/SettingsScene.h"
#include "shell/AppState.h"
#include "support/LoopbackHttpServer.h"
#include "support/RecordingAlerts.h"
#include "support/Screenshots.h"
#include "ui/AccentButton.h"
#include "ui/Switch.h"
#include "ui/SymbolLabel.h"
#include "welcome/LinkButton.h"
#include "welcome/SupportView.h"
#include "welcome/WrappedText.h"

#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace scrivlet;
using namespace scrivlet::testing;
using scrivlet::test::LoopbackHttpServer;
using scrivlet::test::LoopbackResponse;

namespace {

// The form in a themed window of its own size, the service on loopback.
struct SupportScene
{
    // The server member is already built when this body runs, so its address can go into the
    // environment before the first form opens and sends anything.
    SupportScene()
    {
        qputenv("SCV_API_URL", service.baseUrl().toUtf8());
        open();
    }

    // The variable belongs to the whole process; unsetting it keeps this scene's address from
    // reaching code that runs after its server is gone.
    ~SupportScene() { qunsetenv("SCV_API_URL"); }

    // The form in a new window, as the window manager makes it each time the window opens; the
    // program tells the store when a form is closed (app/SupportAnswerNotice).
    void open()
    {
        // On the first call there is no window and the draft is left alone. On later calls the
        // order matters: the old form is destroyed first, then the store is told that its answer
        // is done with, and only then is a new form built from what the store still holds.
        if (window) {
            window.reset();
            draft.dismissAnswer();
        }
        view = new SupportView(SupportServices {
            scene.windows, scene.state.updates(), scene.defaults, scene.fake.clipboard, sampleDiagnostics(), draft});
        // The window takes the form over: resetting the window deletes the form too, which is why
        // the view member is a QPointer and not an owner.
        window = std::make_unique<Themed>(view);
        window->resize(580, 620);
        window->show();
    }

    void fill(const QString& email, const QString& message)
    {
        view->emailField()->setText(email);
        view->messageEditor()->setPlainText(message);
    }

    // Members are destroyed in reverse order, so the window and its form go before the draft
    // store, the scene and the server that the form works with. Keep the window last.
    LoopbackHttpServer service;
    SettingsScene scene;
    SupportDraftStore draft;
    QPointer<SupportView> view;
    std::unique_ptr<Themed> window;
};

} // namespace

class SupportViewTest : public QObject
{
    Q_OBJECT

private slots:
    // Rows for the rule that opens the Send button: not sending already, a plausible address, and
    // at least three characters of message once the blanks around it are gone.
    void canSend_data()
    {
        QTest::addColumn<bool>("sending");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("can");
        QTest::newRow("valid") << false << QStringLiteral("ada@example.com") << QStringLiteral("abc") << true;
        // Blanks and line breaks around the address are ignored, as they often come along when it
        // is pasted; a blank inside it, two rows below, still refuses it.
        QTest::newRow("spaces around the address")
            << false << QStringLiteral("  ada@example.com \n") << QStringLiteral("abc") << true;
        QTest::newRow("no dot after the at sign")
            << false << QStringLiteral("ada@example") << QStringLiteral("abc") << false;
        QTest::newRow("space inside the address")
            << false << QStringLiteral("ada lovelace@example.com") << QStringLiteral("abc") << false;
        // The raw text is eight characters long, but only "ab" is left after trimming, one short
        // of three.
        QTest::newRow("two letters and blanks")
            << false << QStringLiteral("ada@example.com") << QStringLiteral("ab  \n\n  ") << false;
        QTest::newRow("three letters") << false << QStringLiteral("ada@example.com") << QStringLiteral("  abc  ")
                                       << true;
        // Each thumb takes two UTF-16 units, so QString::size() gives 4 here and a check on it
        // would wrongly accept the message.
        QTest::newRow("two emoji are two characters")
            << false << QStringLiteral("ada@example.com") << QStringLiteral("👍👍") << false;
        // The first thumb carries a skin tone, a code point of its own that joins it: four code
        // points, yet three characters as a reader sees them.
        QTest::newRow("three emoji") << false << QStringLiteral("ada@example.com") << QStringLiteral("👍🏽👍👍")
                                     << true;
        // Three code units, but the combining accent belongs to the "e" before it, which leaves
        // two characters.
        QTest::newRow("a letter and its accent are one character")
            << false << QStringLiteral("ada@example.com") << QStringLiteral("ae\u0301") << false;
        QTest::newRow("while sending") << true << QStringLiteral("ada@example.com") << QStringLiteral("abc") << false;
    }

    void canSend()
    {
        QFETCH(bool, sending);
        QFETCH(QString, email);
        QFETCH(QString, message);
        QFETCH(bool, can);
        // A static function of its three arguments, so the rule is tested without a form, a window
        // or a server.
        QCOMPARE(SupportView::canSend(sending, email, message), can);
    }

    void theFormStartsWithItsDefaults()
    {
        SupportScene support;
        SupportView& view = *support.view;
        QCOMPARE(view.topicPicker()->currentText(), QStringLiteral("Something isn’t working"));
        QVERIFY(view.emailField()->text().isEmpty());
        QVERIFY(view.subjectField()->text().isEmpty());
        QCOMPARE(view.subjectField()->placeholderText(), QStringLiteral("In a few words"));
        QVERIFY(view.messagePlaceholderLabel()->isVisibleTo(&view));
        QVERIFY(view.detailsSwitch()->isChecked());
        QCOMPARE(view.detailsLabel()->text(), sampleDiagnostics().summary());
        // An untouched form has neither an address nor a message, so Send starts out disabled.
        QVERIFY(!view.sendButton()->isEnabled());
        // The ordinary faded look of a disabled button; sendingPostsTheTrimmedForm checks that it
        // rises to 1.0 during a send.
        QCOMPARE(view.sendButton()->disabledOpacity(), 0.55);
        QCOMPARE(view.sendButton()->toolTip(), QStringLiteral("Send (Ctrl+↩)"));
        QVERIFY(!view.errorLabel()->isVisibleTo(&view));
        writeLightAndDarkScreenshots(*support.window, QStringLiteral("support-form"));
    }

    void theRememberedAddressFillsOnlyAnEmptyField()
    {
        SupportScene support;
        // Stored after the form was built, so the field is still empty and the explicit
        // prefillEmail() below has something to fill in.
        support.scene.defaults.setString(SupportView::emailKey(), QStringLiteral("ada@example.com"));
        support.view->prefillEmail();
        QCOMPARE(support.view->emailField()->text(), QStringLiteral("ada@example.com"));
        support.view->emailField()->setText(QStringLiteral("grace@example.com"));
        // The stored address is still there, but the field is no longer empty, so what the user
        // typed wins.
        support.view->prefillEmail();
        QCOMPARE(support.view->emailField()->text(), QStringLiteral("grace@example.com"));
    }

    void topicsChangeBothPlaceholdersAndKeepTheText()
    {
        SupportScene support;
        SupportView& view = *support.view;
        view.subjectField()->setText(QStringLiteral("Dark mode"));
        view.topicPicker()->setCurrentIndex(2);
        // QComboBox emits activated() only for a choice made by the user, not for
        // setCurrentIndex(), so the test emits it itself to stand for that choice.
        emit view.topicPicker()->activated(2);
        QCOMPARE(view.subjectField()->placeholderText(), QStringLiteral("What would you like?"));
        QCOMPARE(view.messagePlaceholderLabel()->text(), QStringLiteral("What would make Scrivlet better for you?"));
        QCOMPARE(view.subjectField()->text(), QStringLiteral("Dark mode"));
        QCOMPARE(view.request().kind, SupportRequest::Kind::idea);

        // One space hides the placeholder, since that depends on the editor being empty and not on
        // the trimmed text that canSend() counts.
        view.messageEditor()->setPlainText(QStringLiteral(" "));
        QVERIFY(!view.messagePlaceholderLabel()->isVisibleTo(&view));
    }

    void theDetailsSwitchDecidesWhatGoes()
    {
        SupportScene support;
        SupportView& view = *support.view;
        // The switch starts on, so one click turns it off.
        QTest::mouseClick(view.detailsSwitch(), Qt::LeftButton);
        QCOMPARE(view.detailsLabel()->text(), QStringLiteral("Only your email and message are sent."));
        support.fill(QStringLiteral("ada@example.com"), QStringLiteral("Hello there"));
        // No value at all, as opposed to an empty set of details: the request carries nothing
        // about the machine.
        QCOMPARE(view.request().diagnostics, std::nullopt);
    }

    void sendingPostsTheTrimmedForm()
    {
        SupportScene support;
        SupportView& view = *support.view;
        // The answer has to be in place before Send is pressed, since the request goes to the
        // server at once.
        support.service.respondWith(LoopbackResponse::json(200, R"({"ticketId":"SCV-1042"})"));
        support.fill(QStringLiteral("  ada@example.com  "), QStringLiteral("\n  It stopped working.  \n"));
        // A subject of blanks counts as none: the body compared below has no subject key, rather
        // than an empty one.
        view.subjectField()->setText(QStringLiteral("   "));
        QVERIFY(view.sendButton()->isEnabled());
        QCOMPARE(
            QAccessible::queryAccessibleInterface(view.sendButton())->text(QAccessible::Name), QStringLiteral("Send"));
        QTest::mouseClick(view.sendButton(), Qt::LeftButton);
        // Checked straight after the click, before the event loop can deliver a reply, so the
        // sending state must be set within the click itself.
        QVERIFY(view.isSending());
        QCOMPARE(view.sendButton()->text(), QStringLiteral("Sending…"));
        // A screen reader hears what the button shows.
        QCOMPARE(QAccessible::queryAccessibleInterface(view.sendButton())->text(QAccessible::Name),
            QStringLiteral("Sending…"));
        // It cannot be pressed again, yet keeps its full colour; disabled otherwise, it fades to 55 %.
        QVERIFY(!view.sendButton()->isEnabled());
        QCOMPARE(view.sendButton()->disabledOpacity(), 1.0);
        // What goes is what the form held as Send was pressed: it takes no edits meanwhile.
        QVERIFY(view.emailField()->isReadOnly());
        QVERIFY(view.subjectField()->isReadOnly());
        QVERIFY(view.messageEditor()->isReadOnly());
        QVERIFY(!view.topicPicker()->isEnabled());
        QVERIFY(!view.detailsSwitch()->isEnabled());
        // The click lands on a disabled button and is dropped by Qt. The direct call after it gets
        // past the button, so send() must itself refuse while a send is under way.
        QTest::mouseClick(view.sendButton(), Qt::LeftButton);
        view.send(); // a second press sends nothing more

        QTRY_VERIFY(view.sent().has_value());
        // Counted only after the answer has come.
        QCOMPARE(support.service.requests().size(), 1);
        const auto& request = support.service.requests().first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.target, QByteArray("/api/support"));
        // Compared byte for byte, so the order of the keys counts as well. The address and message
        // arrive trimmed, and the kind is "problem" because the first topic was left chosen.
        QCOMPARE(request.body,
            QByteArray(R"({"product":"scrivlet","kind":"problem","email":"ada@example.com","message":"It stopped )"
                       R"(working.","diagnostics":{"appVersion":"1.4.0","build":"12","osVersion":"Debian GNU/Linux )"
                       R"(12","model":"Framework Laptop 13","locale":"en_GB"}})"));
        // The address is remembered once the send has succeeded; a failed one leaves the defaults
        // untouched.
        QCOMPARE(
            support.scene.defaults.string(SupportView::emailKey()), std::optional(QStringLiteral("ada@example.com")));
        QVERIFY(view.confirmation()->isVisibleTo(&view));
        QCOMPARE(view.referenceLabel()->text(),
            QStringLiteral("Your reference is SCV-1042. We’ll reply to ada@example.com."));
        // The label holds text from the server and from the user. QLabel's automatic format could
        // take markup in it for rich text; plain text shows it as written.
        QCOMPARE(view.referenceLabel()->textFormat(), Qt::PlainText);
        writeLightAndDarkScreenshots(*support.window, QStringLiteral("support-sent"));

        QTest::mouseClick(view.copyReferenceButton(), Qt::LeftButton);
        // Only the reference itself is copied, not the sentence around it.
        QCOMPARE(support.scene.fake.clipboard.text(), std::optional(QStringLiteral("SCV-1042")));
        QTest::mouseClick(view.doneButton(), Qt::LeftButton);
        QCOMPARE(support.scene.windows.closed, QStringList {QStringLiteral("support")});
    }

    void aFailureKeepsTheFormAndSaysWhy_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("shown");
        // A refusal with status 400 shows the server's own message, tags included, as literal
        // text. The 500 row has a message too, but "boom" is not shown and the general text takes
        // its place.
        QTest::newRow("refused") << 400 << QByteArray(R"({"message":"<b>Please</b> add a few more words."})")
                                 << QStringLiteral("<b>Please</b> add a few more words.");
        QTest::newRow("server error")
            << 500 << QByteArray(R"({"message":"boom"})")
            << QStringLiteral("Your message couldn’t be sent. Check your internet connection and try again.");
    }

    void aFailureKeepsTheFormAndSaysWhy()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, shown);
        SupportScene support;
        SupportView& view = *support.view;
        support.service.respondWith(LoopbackResponse::json(status, body));
        support.fill(QStringLiteral("ada@example.com"), QStringLiteral("Hello there"));
        view.send();
        // Waits for the end of sending and not for sent(), which stays empty after a failure.
        QTRY_VERIFY(!view.isSending());
        QCOMPARE(view.error(), std::optional(shown));
        QVERIFY(view.errorLabel()->isVisibleTo(&view));
        QCOMPARE(view.errorLabel()->text(), shown);
        QCOMPARE(view.emailField()->text(), QStringLiteral("ada@example.com"));
        QCOMPARE(view.messageEditor()->toPlainText(), QStringLiteral("Hello there"));
        QVERIFY(!view.sent());
        // The fields locked for the send must open again, so the user can correct the text and
        // retry.
        QVERIFY(!view.messageEditor()->isReadOnly());
        QVERIFY(view.topicPicker()->isEnabled());
        QCOMPARE(support.scene.defaults.string(SupportView::emailKey()), std::nullopt);
        QVERIFY(view.sendButton()->isEnabled());
        QCOMPARE(
            QAccessible::queryAccessibleInterface(view.sendButton())->text(QAccessible::Name), QStringLiteral("Send"));
        // Both rows would write under the same picture name, so only the refused one does.
        if (status == 400) {
            writeLightAndDarkScreenshots(*support.window, QStringLiteral("support-refused"));
        }
    }

    // What the user wrote is there again when the form opens anew (after Cancel, Escape or the
    // close button) until it is sent; the next form after a sent one is empty but for the address.
    void theDraftIsKeptUntilItIsSent()
    {
        SupportScene support;
        support.service.respondWith(LoopbackResponse::json(200, R"({"ticketId":"SCV-9"})"));
        support.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(support.window.get()));
        // Typed as key presses rather than set by call, so the draft is filled along the path a
        // user's typing takes.
        QTest::keyClicks(support.view->emailField(), QStringLiteral("ada@example.com"));
        QTest::keyClicks(support.view->subjectField(), QStringLiteral("Dark mode"));
        support.view->messageEditor()->setFocus();
        QTest::keyClicks(support.view->messageEditor(), QStringLiteral("Please add a darker theme."));
        // Down moves the picker from the first topic to the second, as a choice made from the
        // keyboard.
        QTest::keyClick(support.view->topicPicker(), Qt::Key_Down);
        QTest::mouseClick(support.view->detailsSwitch(), Qt::LeftButton);
        // Taken by value before the form goes away, to compare with what the reopened form makes
        // of the draft.
        const SupportRequest written = support.view->request();
        QCOMPARE(written.kind, SupportRequest::Kind::question);

        // The scene only records the close request and the window itself stays; open() below is
        // what destroys the old form and builds the next.
        QTest::mouseClick(support.view->cancelButton(), Qt::LeftButton);
        QCOMPARE(support.scene.windows.closed, QStringList {QStringLiteral("support")});
        support.open();
        SupportView& reopened = *support.view;
        // Comparing whole requests covers the fields together; the checks after it look at what
        // the widgets show.
        QCOMPARE(reopened.request(), written);
        QCOMPARE(reopened.topicPicker()->currentText(), QStringLiteral("A question"));
        QCOMPARE(reopened.messageEditor()->toPlainText(), QStringLiteral("Please add a darker theme."));
        QVERIFY(!reopened.messagePlaceholderLabel()->isVisibleTo(&reopened));
        QVERIFY(!reopened.detailsSwitch()->isChecked());
        QVERIFY(reopened.sendButton()->isEnabled());

        reopened.send();
        QTRY_VERIFY(reopened.sent().has_value());
        // This deletes the form behind the "reopened" reference, which must not be used from here
        // on.
        support.open();
        SupportView& fresh = *support.view;
        // The address comes back from the defaults, where the successful send stored it, while the
        // draft with the other fields is gone.
        QCOMPARE(fresh.emailField()->text(), QStringLiteral("ada@example.com"));
        QVERIFY(fresh.subjectField()->text().isEmpty());
        QVERIFY(fresh.messageEditor()->toPlainText().isEmpty());
        QCOMPARE(fresh.topicPicker()->currentText(), QStringLiteral("Something isn’t working"));
        // Switching the details off applied to the message just sent; the next form starts with
        // them on again.
        QVERIFY(fresh.detailsSwitch()->isChecked());
    }

    void aSendOutlivesItsWindow()
    {
        SupportScene support;
        LoopbackResponse slow = LoopbackResponse::json(200, R"({"ticketId":"SCV-7"})");
        // The reply's body is held back by 200 ms, which leaves time to close the window while the
        // send is still waiting.
        slow.body.first().delay = std::chrono::milliseconds(200);
        support.service.respondWith(slow);
        support.fill(QStringLiteral("ada@example.com"), QStringLiteral("Hello there"));
        support.view->send();
        // Waits until the request has reached the server, so the window closes during the wait for
        // the answer and not before anything went out.
        QTRY_COMPARE(support.service.requests().size(), 1);
        support.window.reset(); // the window closes mid-send
        // Proves that the form is really deleted, so what follows cannot be its own work.
        QVERIFY(!support.view);
        // The address is still stored when the answer comes, so handling the reply must not depend
        // on the form being alive.
        QTRY_COMPARE(
            support.scene.defaults.string(SupportView::emailKey()), std::optional(QStringLiteral("ada@example.com")));
        // Sent: the draft goes too, though no form was there to see the answer.
        QTRY_COMPARE(support.draft.draft(), SupportDraft());
    }

    void escapeCancelsAndCheckForUpdatesFollowsTheChecker()
    {
        SupportScene support;
        SupportView& view = *support.view;
        support.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(support.window.get()));
        // Focus is put in a text field on purpose: Escape has to cancel the form even while a
        // field receives the keys.
        view.emailField()->setFocus();
        QTest::keyClick(view.emailField(), Qt::Key_Escape);
        QCOMPARE(support.scene.windows.closed, QStringList {QStringLiteral("support")});
        QVERIFY(view.checkForUpdatesButton()->isEnabled());
    }
};

QTEST_MAIN(SupportViewTest)
#include "test_support_view.moc"
