/*
 * Checks how a window is recognised as an AI chat, from its desktop entry id or from whole words
 * in its title. The table-driven test feeds titles to isAIChat under a browser's id, and the next
 * one tries ids with and without a title. The last passes whole captures with a callback that
 * counts title reads, so it checks the cost of an answer as well as the answer.
 */
#include "fix/AIChatApps.h"

#include <QTest>

using namespace scrivlet;

class TestAIChatApps : public QObject
{
    Q_OBJECT

private slots:
    void titlesNameAnAIChatByWholeWords_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("isChat");
        QTest::newRow("the word alone") << "Claude" << true;
        QTest::newRow("followed by a space") << "Claude — Mozilla Firefox" << true;
        QTest::newRow("at the very end") << "Ask Grok" << true;
        QTest::newRow("next to digits") << "ChatGPT4 session" << true;
        QTest::newRow("in punctuation") << "New chat (Gemini)" << true;
        QTest::newRow("two words") << "Le Chat - Mistral AI" << true;
        QTest::newRow("with a hyphen after") << "DeepSeek-V3 chat" << true;
        QTest::newRow("a letter follows") << "Claudette’s recipes" << false;
        QTest::newRow("a letter precedes") << "MyClaude notes" << false;
        QTest::newRow("an accented letter precedes") << "éClaude" << false;
        // Here the character just before the C is the combining accent U+0301, not a letter, yet
        // it still has to join the name to the word before it.
        QTest::newRow("a decomposed accented letter precedes") << "e\u0301Claude" << false;
        QTest::newRow("an ideograph precedes") << "日本Claude" << false;
        QTest::newRow("lower case does not match") << "chatgpt - Google Chrome" << false;
        // Only the first occurrence of each word counts: "Poe" first stands inside "Poet".
        QTest::newRow("first occurrence inside a word") << "Poet meets Poe" << false;
        // "Poe" fails inside "Poet", but that must not end the search: "Perplexity" is looked for
        // on its own.
        QTest::newRow("a later word still matches") << "Poet meets Poe on Perplexity" << true;
        QTest::newRow("nothing") << "Quarterly report.odt - LibreOffice Writer" << false;
        QTest::newRow("empty") << "" << false;
    }

    void titlesNameAnAIChatByWholeWords()
    {
        QFETCH(QString, title);
        QFETCH(bool, isChat);
        // The id "firefox" does not decide by itself, so the result depends on the title alone.
        QCOMPARE(isAIChat(QStringLiteral("firefox"), title), isChat);
    }

    void theAppsOfTheTableNeedNoTitle()
    {
        // Pins the size of the table: adding or removing an app means changing this number too.
        QCOMPARE(aiChatDesktopEntryIds().size(), 6);
        QVERIFY(isAIChat(QStringLiteral("cursor"), QString()));
        QVERIFY(isAIChat(QStringLiteral("claude-desktop"), QStringLiteral("Settings")));
        QVERIFY(!isAIChat(QStringLiteral("org.gnome.TextEditor"), QString()));
        QVERIFY(!isAIChat(std::nullopt, QString()));
        QVERIFY(isAIChat(std::nullopt, QStringLiteral("HuggingChat")));
    }

    void capturesAskForATitleOnlyWhenItMatters()
    {
        int titleReads = 0;
        const auto title = [&titleReads](const TextCapture&) {
            ++titleReads;
            return QStringLiteral("Claude — Mozilla Firefox");
        };
        TextCapture browser;
        browser.source = TextCapture::Source::Accessibility;
        browser.app = RunningApplication {QStringLiteral("firefox"), QStringLiteral("Firefox"), 4242, 0x2a00007};
        browser.desktopEntryId = QStringLiteral("firefox");
        QVERIFY(isAIChat(browser, title));
        QCOMPARE(titleReads, 1);

        TextCapture chatApp = browser;
        chatApp.desktopEntryId = QStringLiteral("chatgpt");
        QVERIFY(isAIChat(chatApp, title));
        // The counter runs on through the whole test, so still 1 means the desktop entry id
        // settled this without a title read.
        QCOMPARE(titleReads, 1);

        TextCapture ownWindow = browser;
        ownWindow.source = TextCapture::Source::OwnApp;
        QVERIFY(!isAIChat(ownWindow, title));
        TextCapture noApp = browser;
        // The desktop entry id stays "firefox"; only the running application is missing.
        noApp.app.reset();
        QVERIFY(!isAIChat(noApp, title));
        // Covers both refusals above: neither may ask for the title, though it would have matched.
        QCOMPARE(titleReads, 1);

        // No title (no access, no answer in time): not a chat.
        QVERIFY(!isAIChat(browser, [](const TextCapture&) { return QString(); }));
    }
};

QTEST_GUILESS_MAIN(TestAIChatApps)
#include "test_ai_chat_apps.moc"
