// A local model's reply to a request depends only on the request, the model and the processors
// this process may use: not on the request before it, nor on what else the computer runs at that
// moment. "Fix spelling & grammar" samples greedily, so fixing the same text twice must give the
// same fix. Quantized models (every catalog model is Q4_K_M) are where it shows: their kernels give
// other values when the same tokens are decoded in other batches or on another number of threads.

#include "engines/LlamaEngine.h"
#include "engines/LlamaLoadedModel.h"
#include "engines/LlamaRuntime.h"
#include "engines/LlamaThreadWaiting.h"
#include "model/PromptAssembly.h"
#include "platform/fake/FakeLanguageDetector.h"
#include "support/ProcessorHogs.h"
#include "support/TestModels.h"

#include <QTest>

#include <sched.h>

using namespace scrivlet;

namespace {

// Processors the test runs on: enough for llama.cpp to run on two threads.
constexpr int testProcessors = 4;
// Long enough that a reply which started from other values shows it.
constexpr int replyTokens = 128;

struct Reply
{
    QString text;
    std::optional<StreamFailure> failure;
    bool finished = false;
};

QCoro::Task<> readInto(std::shared_ptr<Reply> reply, std::shared_ptr<LlamaEngine> engine, GenerationRequest request)
{
    TextStream stream = engine->stream(std::move(request), CancelToken());
    QCORO_FOREACH(const StreamItem& item, stream)
    {
        if (const auto* failure = std::get_if<StreamFailure>(&item)) {
            reply->failure = *failure;
            break;
        }
        reply->text += std::get<QString>(item);
    }
    reply->finished = true;
}

// A quantized variant of the test model; K-quants need rows that are multiples of 256.
TestModelOptions modelOptions(const QString& quantization)
{
    TestModelOptions options;
    options.embedding = 256;
    options.quantization = quantization;
    return options;
}

// The request a fix (or another built-in action) makes of the text selected in `app`.
GenerationRequest actionRequest(
    const QString& actionId, const QString& text, const QString& app = QStringLiteral("Text Editor"))
{
    PromptInputs inputs;
    inputs.action = WritingAction::builtIn(actionId).value();
    inputs.appName = app;
    inputs.text = text;
    FakeLanguageDetector english;
    english.answer = LanguageGuess {QStringLiteral("en"), 0.99};
    GenerationRequest request = makeGenerationRequest(inputs, english);
    request.maxTokens = replyTokens;
    return request;
}

const QString shortTypo = QStringLiteral("their going to the meting tmrw, i will bring the the slides");
const QString otherTypo
    = QStringLiteral("The meeting on the 4th is moved to tomorow, so please tell the team before friday.");

} // namespace

class TestLlamaSameReply : public QObject
{
    Q_OBJECT

    // The reply to each request in turn, on a runtime that loads the model afresh.
    QList<Reply> replies(const QString& model, const QList<GenerationRequest>& requests)
    {
        LlamaRuntime runtime;
        auto engine = std::make_shared<LlamaEngine>(model, QStringLiteral("Test model"), runtime);
        QList<Reply> done;
        for (const GenerationRequest& request : requests) {
            auto reply = std::make_shared<Reply>();
            readInto(reply, engine, request);
            [&] { QTRY_VERIFY_WITH_TIMEOUT(reply->finished, 240'000); }();
            done << *reply;
        }
        return done;
    }

    static void requestPairs()
    {
        QTest::addColumn<QString>("quantization");
        QTest::addColumn<GenerationRequest>("earlier");
        QTest::addColumn<GenerationRequest>("request");
        const GenerationRequest fix = actionRequest(QStringLiteral("fix"), shortTypo);
        const GenerationRequest otherFix = actionRequest(QStringLiteral("fix"), otherTypo);
        const GenerationRequest longFix = actionRequest(QStringLiteral("fix"), selectionOfWords(420));
        const GenerationRequest shorter = actionRequest(QStringLiteral("shorter"), shortTypo);
        const GenerationRequest fixInMail = actionRequest(QStringLiteral("fix"), otherTypo, QStringLiteral("Mail"));
        for (const QString& type : {QStringLiteral("Q4_K_M"), QStringLiteral("Q8_0")}) {
            auto row = [&type](const char* what) -> QTestData& {
                return QTest::addRow("%s, %s", qPrintable(type), what) << type;
            };
            row("a fix after a fix of other text") << otherFix << fix;
            row("the same fix twice") << fix << fix;
            row("a fix after another action") << shorter << fix;
            row("a fix after one in another app") << fixInMail << fix;
            row("a long text after a short one") << fix << longFix;
            row("a short text after a long one") << longFix << fix;
        }
        QTest::addRow("as written, a fix after a fix of other text") << QString() << otherFix << fix;
    }

private slots:
    void initTestCase()
    {
        runOnProcessors(testProcessors);
        for (const QString& type : {QString(), QStringLiteral("Q4_K_M"), QStringLiteral("Q8_0")})
            QVERIFY2(!sharedTestModel(modelOptions(type)).isEmpty(), qPrintable(type));
        // The fix's instructions alone are over 500 tokens.
        auto model = LlamaLoadedModel::load(sharedTestModel(modelOptions({})), QStringLiteral("Test model"), 1);
        QVERIFY(model);
        const GenerationRequest fix = actionRequest(QStringLiteral("fix"), shortTypo);
        QVERIFY((*model)->tokenize((*model)->buildPrompt(fix.system, QString()), true).size() > 500);
    }

    void replyDoesNotDependOnTheRequestBefore_data() { requestPairs(); }

    void replyDoesNotDependOnTheRequestBefore()
    {
        QFETCH(QString, quantization);
        QFETCH(GenerationRequest, earlier);
        QFETCH(GenerationRequest, request);
        const QString model = sharedTestModel(modelOptions(quantization));
        // Its reply only needs to be there.
        earlier.maxTokens = 16;
        const QList<Reply> afterEarlier = replies(model, {earlier, request});
        const QList<Reply> fresh = replies(model, {request});
        QCOMPARE(fresh[0].failure, StreamFailure(EngineError::truncated()));
        QVERIFY(fresh[0].text.size() > replyTokens);
        QCOMPARE(afterEarlier[1].text, fresh[0].text);
        QCOMPARE(afterEarlier[1].failure, fresh[0].failure);
    }

    void replyDoesNotDependOnTheLoad_data()
    {
        QTest::addColumn<QString>("quantization");
        QTest::addColumn<GenerationRequest>("request");
        const GenerationRequest longFix = actionRequest(QStringLiteral("fix"), selectionOfWords(420));
        QTest::newRow("Q4_K_M, a long text") << QStringLiteral("Q4_K_M") << longFix;
        QTest::newRow("Q4_K_M, a short text")
            << QStringLiteral("Q4_K_M") << actionRequest(QStringLiteral("fix"), shortTypo);
        QTest::newRow("Q8_0, a long text") << QStringLiteral("Q8_0") << longFix;
    }

    // As many spinning processes as this process has processors, each in a session of its own as
    // other programs are.
    void replyDoesNotDependOnTheLoad()
    {
        QFETCH(QString, quantization);
        QFETCH(GenerationRequest, request);
        const QString model = sharedTestModel(modelOptions(quantization));
        const Reply quiet = replies(model, {request})[0];
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        QCOMPARE(sched_getaffinity(0, sizeof allowed, &allowed), 0);
        Reply busy;
        {
            const test::ProcessorHogs hogs(CPU_COUNT(&allowed));
            busy = replies(model, {request})[0];
        }
        QVERIFY(quiet.text.size() > replyTokens);
        QCOMPARE(busy.text, quiet.text);
        QCOMPARE(busy.failure, quiet.failure);
    }
};

int main(int argc, char** argv)
{
    // As the program does: llama.cpp's threads spin only briefly before they sleep.
    limitLlamaThreadSpinning(argv);
    QCoreApplication application(argc, argv);
    TestLlamaSameReply test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "test_llama_same_reply.moc"
