/*
 * Pins the text a user reads for each engine error in the table, along with equality between
 * errors. The data function pairs an error made by its factory function with the full sentence,
 * and the test compares message() with it exactly. A change of wording, punctuation or spacing
 * therefore has to be made here as well.
 */
#include "model/EngineError.h"

#include <QTest>

// Lets the error travel through a test data column. The macro has to stand outside any namespace,
// with the type's full name, before the first use in addColumn().
Q_DECLARE_METATYPE(scrivlet::EngineError)

using namespace scrivlet;

class TestEngineError : public QObject
{
    Q_OBJECT

private slots:
    void messages_data()
    {
        QTest::addColumn<EngineError>("error");
        QTest::addColumn<QString>("message");
        // The expected texts use typographic quotes, apostrophes and arrows; their plain ASCII
        // counterparts would not compare equal.
        QTest::newRow("missing key") << EngineError::missingKey("OpenAI")
                                     << QStringLiteral("Add your OpenAI API key in Settings › Providers.");
        QTest::newRow("missing model") << EngineError::missingModel("Groq")
                                       << QStringLiteral("Pick a Groq model in Settings › Providers.");
        QTest::newRow("bad address") << EngineError::badUrl("localhost:11434/v1")
                                     << QStringLiteral("“localhost:11434/v1” isn’t a valid address.");
        QTest::newRow("401") << EngineError::http(401, "Invalid key.", "OpenAI")
                             << QStringLiteral("OpenAI didn’t accept your API key. Invalid key.");
        // 401 and 403 share one sentence, while 404 and 429 have their own. The two other codes
        // tried, 500 and 502, take the general form that shows the number.
        QTest::newRow("403") << EngineError::http(403, "Invalid key.", "OpenAI")
                             << QStringLiteral("OpenAI didn’t accept your API key. Invalid key.");
        QTest::newRow("404") << EngineError::http(404, "No such model", "Mistral")
                             << QStringLiteral("Mistral couldn’t find that model. No such model");
        QTest::newRow("429") << EngineError::http(429, "Slow down.",
            "Anthropic") << QStringLiteral("Anthropic says you’ve hit a rate limit or run out of credit. Slow down.");
        QTest::newRow("500") << EngineError::http(500, "Oops", "xAI")
                             << QStringLiteral("xAI returned an error (500). Oops");
        // The server's text is appended after a space, so an empty one leaves that space at the
        // end of the message.
        QTest::newRow("empty server message")
            << EngineError::http(502, "", "xAI") << QStringLiteral("xAI returned an error (502). ");
        // The flag picks the advice: true speaks of the server running, false of the internet
        // connection.
        QTest::newRow("unreachable local") << EngineError::unreachable("127.0.0.1:11434",
            true) << QStringLiteral("Couldn’t reach 127.0.0.1:11434. Make sure the server is running.");
        QTest::newRow("unreachable cloud") << EngineError::unreachable("api.openai.com",
            false) << QStringLiteral("Couldn’t reach api.openai.com. Check your internet connection.");
        QTest::newRow("not downloaded") << EngineError::modelNotDownloaded(
            "Qwen 3 4B") << QStringLiteral("Qwen 3 4B isn’t downloaded yet. Get it in Settings › Models.");
        QTest::newRow("load failed") << EngineError::modelLoadFailed("Gemma")
                                     << QStringLiteral(
                                            "Gemma couldn’t be loaded. The file may be damaged; delete it and "
                                            "download it again.");
        // The model name contains a placeholder on purpose. Filling in the name first and the
        // limit in a second arg() call would turn it into "Llama 1500"; it has to come through
        // untouched.
        QTest::newRow("text too long")
            << EngineError::textTooLong(1500, "Llama %2")
            << QStringLiteral("That’s a lot of text for Llama %2. Select fewer than 1500 words, or use a provider.");
        // Here and in the next row the given text is the whole message, with nothing added.
        QTest::newRow("on-device unavailable")
            << EngineError::onDeviceUnavailable("Not on this computer.") << QStringLiteral("Not on this computer.");
        QTest::newRow("generation failed")
            << EngineError::generationFailed("Decoding failed.") << QStringLiteral("Decoding failed.");
        QTest::newRow("empty reply") << EngineError::emptyReply()
                                     << QStringLiteral(
                                            "The model didn’t send anything back. Try again or pick another model.");
        QTest::newRow("truncated") << EngineError::truncated()
                                   << QStringLiteral(
                                          "The reply was cut short, so nothing was replaced. Try a shorter selection.");
    }

    void messages()
    {
        QFETCH(EngineError, error);
        QFETCH(QString, message);
        QCOMPARE(error.message(), message);
    }

    void equality()
    {
        QVERIFY(EngineError::emptyReply() != EngineError::truncated());
        // The server's text counts in the comparison, even when status and provider are the same.
        QVERIFY(EngineError::http(500, "a", "X") != EngineError::http(500, "b", "X"));
        QVERIFY(EngineError::http(500, "a", "X") == EngineError::http(500, "a", "X"));
        // The flag counts too, since it changes the advice in the message.
        QVERIFY(EngineError::unreachable("h", true) != EngineError::unreachable("h", false));
    }
};

QTEST_GUILESS_MAIN(TestEngineError)
#include "test_engine_error.moc"
