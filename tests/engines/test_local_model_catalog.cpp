/*
 * Checks the built-in list of downloadable models, and the texts, JSON form and equality of a
 * single LocalModelInfo. Catalog rows are found by id or position and compared with fixed texts
 * and addresses. The JSON checks share two helpers that describe the same added model, once as a
 * value and once as the object it is written as. The cases with a missing or mistyped key start
 * from that object and alter one key, so the two helpers have to stay in step.
 */
#include "engines/LocalModelCatalog.h"

#include <QTest>

using namespace scrivlet;

namespace {

// Leaves isRecommended, sha256 and downloadURL at their defaults, which the JSON checks rely on.
// memoryGB is set to 12, so its absence from the detail text is not down to a missing number.
LocalModelInfo addedModel()
{
    return {.id = "file-1a2b3c4d",
        .name = "My Model",
        .strength = "Added from a file",
        .fileName = "my.gguf",
        .sizeBytes = 123'456'789,
        .memoryGB = 12,
        .isCustom = true,
        .colorHex = "9AA6B2"};
}

// isRecommended appears as false: a flag at its default is still written, unlike an unset
// optional. nlohmann reads the outer braces as an object because each inner list is a pair that
// starts with a string.
OrderedJson addedModelJson()
{
    return {{"id", "file-1a2b3c4d"}, {"name", "My Model"}, {"strength", "Added from a file"}, {"fileName", "my.gguf"},
        {"sizeBytes", 123456789}, {"memoryGB", 12}, {"isRecommended", false}, {"isCustom", true},
        {"colorHex", "9AA6B2"}};
}

} // namespace

class TestLocalModelCatalog : public QObject
{
    Q_OBJECT

private slots:
    void theCatalogRowsShowTheirSizeAndDetail_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("sizeText");
        QTest::addColumn<QString>("detailText");
        QTest::newRow("qwen") << "qwen3-4b-instruct-2507"
                              << "2.5 GB"
                              << "2.5 GB · needs 6 GB memory · best all-rounder";
        QTest::newRow("llama 3b") << "llama-3.2-3b-instruct"
                                  << "2.0 GB"
                                  << "2.0 GB · needs 4 GB memory · quickest";
        QTest::newRow("gemma") << "gemma-3-4b-it"
                               << "2.5 GB"
                               << "2.5 GB · needs 6 GB memory · great at translating";
        QTest::newRow("phi") << "phi-4-mini-instruct"
                             << "2.5 GB"
                             << "2.5 GB · needs 6 GB memory · careful with grammar";
        QTest::newRow("mistral") << "mistral-7b-instruct-v0.3"
                                 << "4.4 GB"
                                 << "4.4 GB · needs 8 GB memory · best for rewrites";
        QTest::newRow("llama 1b") << "llama-3.2-1b-instruct"
                                  << "808 MB"
                                  << "808 MB · needs 2 GB memory · tiny, for older computers";
    }

    void theCatalogRowsShowTheirSizeAndDetail()
    {
        QFETCH(QString, id);
        QFETCH(QString, sizeText);
        QFETCH(QString, detailText);
        const QList<LocalModelInfo>& catalog = LocalModelInfo::catalog();
        const auto row
            = std::find_if(catalog.cbegin(), catalog.cend(), [&](const auto& model) { return model.id == id; });
        // Has to come before the row is read: QVERIFY leaves the test on failure, so the end
        // iterator is not dereferenced.
        QVERIFY(row != catalog.cend());
        QCOMPARE(row->sizeText(), sizeText);
        QCOMPARE(row->detailText(), detailText);
    }

    void sizeTextSwitchesToGigabytesAtOneBillionBytes_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        // The unit is picked from the exact byte count before rounding, so 999,999,999 bytes stay
        // in megabytes and read 1000 MB, not 1.0 GB.
        QTest::newRow("just under") << qint64(999'999'999) << "1000 MB";
        QTest::newRow("one billion") << qint64(1'000'000'000) << "1.0 GB";
        QTest::newRow("nothing") << qint64(0) << "0 MB";
    }

    void sizeTextSwitchesToGigabytesAtOneBillionBytes()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        LocalModelInfo model;
        model.sizeBytes = bytes;
        QCOMPARE(model.sizeText(), text);
    }

    // 123,456,789 bytes are 123 decimal megabytes, and the first letter of the strength turns to
    // lower case.
    void anAddedModelNeverShowsTheMemoryPart() { QCOMPARE(addedModel().detailText(), "123 MB · added from a file"); }

    void theCatalogIsSixPinnedRowsWithQwenRecommended()
    {
        const QList<LocalModelInfo>& catalog = LocalModelInfo::catalog();
        QCOMPARE(catalog.size(), 6);
        QCOMPARE(LocalModelInfo::recommended().id, "qwen3-4b-instruct-2507");
        for (const LocalModelInfo& model : catalog) {
            QVERIFY(!model.isCustom);
            // Compares addresses, so the flag must be set on the first row and on no other.
            QCOMPARE(model.isRecommended, &model == &catalog.first());
            // A SHA-256 sum in hexadecimal has 256 / 4 = 64 digits. The optional is tested first
            // because reading through an empty one is undefined.
            QVERIFY(model.sha256 && model.sha256->size() == 64);
            QVERIFY(model.downloadURL.has_value());
            QCOMPARE(model.downloadURL->scheme(), "https");
            QVERIFY(model.downloadURL->toString().endsWith("/resolve/main/" + model.fileName + "?download=true"));
        }
        QCOMPARE(catalog.first().downloadURL->toString(),
            "https://huggingface.co/unsloth/Qwen3-4B-Instruct-2507-GGUF/resolve/main/"
            "Qwen3-4B-Instruct-2507-Q4_K_M.gguf?download=true");
        // The two Llama rows, Phi-4 and Mistral share one owner; Qwen3 and Gemma each have another.
        QSet<QString> owners;
        // The path starts with a slash, so section 0 is empty and section 1 is the owner:
        // /unsloth/Qwen3-4B-Instruct-2507-GGUF/... gives unsloth.
        for (const LocalModelInfo& model : catalog)
            owners.insert(model.downloadURL->path().section('/', 1, 1));
        QCOMPARE(owners.size(), 3);
    }

    void anotherHubServesTheSameFiles()
    {
        const QList<LocalModelInfo> local = LocalModelInfo::catalog(QUrl("http://127.0.0.1:8123/"));
        QCOMPARE(local.size(), 6);
        QCOMPARE(local.at(5).downloadURL->toString(),
            "http://127.0.0.1:8123/bartowski/Llama-3.2-1B-Instruct-GGUF/resolve/main/"
            "Llama-3.2-1B-Instruct-Q4_K_M.gguf?download=true");
        // The expected sum stays the same whichever hub the address points to.
        QCOMPARE(local.at(5).sha256, LocalModelInfo::catalog().at(5).sha256);
    }

    void anAddedModelRoundTripsWithoutTheOptionalKeys()
    {
        const OrderedJson written = addedModel().toJson();
        QVERIFY(!written.contains("downloadURL"));
        QVERIFY(!written.contains("sha256"));
        QVERIFY(written == addedModelJson());
        // fromJson gives an optional, and an empty one equals no model, so a failed read fails
        // here too.
        QCOMPARE(LocalModelInfo::fromJson(written), addedModel());
    }

    // This row carries both optional keys, the part the added model cannot cover.
    void aCatalogRowRoundTrips()
    {
        const LocalModelInfo& row = LocalModelInfo::catalog().first();
        const OrderedJson written = row.toJson();
        QCOMPARE(written["downloadURL"].get<std::string>(), row.downloadURL->toString().toStdString());
        QCOMPARE(LocalModelInfo::fromJson(written), row);
    }

    void aMissingOrMistypedKeyFailsTheWholeValue_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value"); // JSON text, or empty to leave the key out
        QTest::newRow("no colorHex") << "colorHex"
                                     << "";
        QTest::newRow("no id") << "id"
                               << "";
        QTest::newRow("size as a string") << "sizeBytes"
                                          << R"("123")";
        // nlohmann parses 123.0 as a floating-point number, so even a whole value is refused
        // unless it is written as an integer.
        QTest::newRow("size with a fraction") << "sizeBytes"
                                              << "123.0";
        QTest::newRow("memory as a Boolean") << "memoryGB"
                                             << "true";
        QTest::newRow("custom flag as a number") << "isCustom"
                                                 << "1";
        QTest::newRow("name as null") << "name"
                                      << "null";
        // The starting object has no downloadURL, which is allowed; one that is present but bad is
        // not ignored and fails the whole value.
        QTest::newRow("download address not text") << "downloadURL"
                                                   << "5";
        QTest::newRow("download address relative") << "downloadURL"
                                                   << R"("models/my.gguf")";
        // 4294967296 is 2 to the power of 32, which would turn into 0 if cut down to 32 bits.
        QTest::newRow("memory beyond an int") << "memoryGB"
                                              << "4294967296";
    }

    void aMissingOrMistypedKeyFailsTheWholeValue()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        // Unchanged, this object reads back as a model, as the round trip shows, so the refusal
        // comes from the one key altered here.
        OrderedJson object = addedModelJson();
        if (value.isEmpty())
            object.erase(key.toStdString());
        else
            object[key.toStdString()] = OrderedJson::parse(value.toStdString());
        QVERIFY(!LocalModelInfo::fromJson(object));
    }

    void valuesDifferingInOneFieldAreNotEqual()
    {
        LocalModelInfo larger = addedModel();
        larger.sizeBytes += 1;
        QVERIFY(larger != addedModel());
        QVERIFY(addedModel() == addedModel());
        // Equal values must hash alike, or a QSet could hold the same model twice.
        QCOMPARE(qHash(addedModel()), qHash(addedModel()));
    }
};

QTEST_GUILESS_MAIN(TestLocalModelCatalog)
#include "test_local_model_catalog.moc"
