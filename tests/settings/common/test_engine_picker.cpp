/*
 * Checks which rows an EnginePicker offers, which one it shows and when it reports a choice. The
 * rows come from the scene's state, meaning installed local models and providers with a key,
 * combined with the current selection and an optional default label. One test is a table of
 * selections with nothing able to run; the others install a model file or set a key and watch the
 * list change. Rebuilding the list must stay silent, and only a user's pick may emit `chosen`.
 */
#include "engines/LocalModelCatalog.h"
#include "engines/LocalModelStore.h"
#include "engines/ProviderStore.h"
#include "model/Preferences.h"
#include "settings/SettingsScene.h"
#include "settings/common/EnginePicker.h"

#include <QSignalSpy>
#include <QTest>

using namespace scrivlet;
using namespace scrivlet::testing;

// Needed for QVariant to carry these types, both in the data table's columns and in the arguments
// a QSignalSpy records. The declarations must be outside any namespace and before the first use.
Q_DECLARE_METATYPE(std::optional<scrivlet::EngineChoice>)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(QList<scrivlet::EnginePicker::Row>)

namespace {

const QString qwenID = QStringLiteral("qwen3-4b-instruct-2507");

using Row = EnginePicker::Row;

// A row without a choice stands for "nothing selected": either the prompt to choose a model or the
// default label.
Row row(const QString& text, std::optional<EngineChoice> choice = std::nullopt, bool divider = false)
{
    return Row {text, std::move(choice), divider};
}

// Puts a catalog model's file in the scene's models folder, as a finished download.
void installCatalogModel(SettingsScene& scene, const QString& id)
{
    const QString folder = QDir(scene.folder.path()).filePath(QStringLiteral("Models"));
    QDir().mkpath(folder);
    for (const LocalModelInfo& model : LocalModelInfo::catalog()) {
        if (model.id == id) {
            QFile file(folder + QLatin1Char('/') + model.fileName);
            // Opening for writing creates an empty file, which is enough for the store to count
            // the model as installed. A failed QVERIFY here leaves only this helper, skipping the
            // refresh, while the calling test runs on. An id that isn't in the catalog creates no
            // file at all.
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
    }
    // The store has to look at the folder again; this is also what makes an existing picker
    // rebuild its rows.
    scene.state.models().refreshStates();
}

} // namespace

class EnginePickerTest : public QObject
{
    Q_OBJECT

private slots:
    void rowsForEachSelection_data()
    {
        QTest::addColumn<std::optional<EngineChoice>>("selection");
        QTest::addColumn<std::optional<QString>>("defaultLabel");
        QTest::addColumn<QList<Row>>("rows");
        QTest::addColumn<QString>("shown");

        QTest::newRow("nothing chosen, nothing to run")
            << std::optional<EngineChoice>() << std::optional<QString>()
            << QList {row(QStringLiteral("Choose a model…"))} << QStringLiteral("Choose a model…");
        // With a default label the prompt to choose a model disappears, and the label's row, still
        // without a choice, takes its place.
        QTest::newRow("a default row") << std::optional<EngineChoice>()
                                       << std::optional(QStringLiteral("Default model"))
                                       << QList {row(QStringLiteral("Default model"), std::nullopt, true)}
                                       << QStringLiteral("Default model");
        // The catalog still knows the name of a model that isn't installed, so the row can say
        // which one is missing. The next case has an id outside the catalog and gets a general
        // text. Both rows keep the stored choice.
        QTest::newRow("a deleted model") << std::optional(EngineChoice::local(qwenID)) << std::optional<QString>()
                                         << QList {row(QStringLiteral("Qwen3 4B (not available)"),
                                                EngineChoice::local(qwenID))}
                                         << QStringLiteral("Qwen3 4B (not available)");
        QTest::newRow("an unknown model")
            << std::optional(EngineChoice::local(QStringLiteral("gone"))) << std::optional<QString>()
            << QList {row(QStringLiteral("A local model (not available)"), EngineChoice::local(QStringLiteral("gone")))}
            << QStringLiteral("A local model (not available)");
    }

    void rowsForEachSelection()
    {
        QFETCH(std::optional<EngineChoice>, selection);
        QFETCH(std::optional<QString>, defaultLabel);
        QFETCH(QList<Row>, rows);
        QFETCH(QString, shown);
        // A new scene has no installed model and no provider key, so the only row is the one that
        // the selection or its absence calls for.
        SettingsScene scene;
        EnginePicker picker(scene.state, QStringLiteral("Default model"), defaultLabel);
        picker.setSelection(selection);
        QCOMPARE(picker.shownRows(), rows);
        QCOMPARE(picker.currentText(), shown);
        QCOMPARE(picker.accessibleName(), QStringLiteral("Default model"));
    }

    void listsWhatCanRunAndKeepsAStoredProviderModel()
    {
        SettingsScene scene;
        installCatalogModel(scene, qwenID);
        scene.state.providers().setKey(QStringLiteral("sk-test"), QStringLiteral("openai"));
        const EngineChoice local = EngineChoice::local(qwenID);
        const EngineChoice openai = EngineChoice::provider(QStringLiteral("openai"), QString());
        const EngineChoice named = EngineChoice::provider(QStringLiteral("openai"), QStringLiteral("gpt-4.1-mini"));
        const QString openaiText = scene.state.describe(openai).shortName + QStringLiteral(" — OpenAI");

        EnginePicker picker(scene.state, QStringLiteral("Model"));
        picker.setSelection(local);
        // Local models come before providers. There is no prompt row, because something is
        // selected.
        QCOMPARE(picker.shownRows(),
            (QList {row(QStringLiteral("Qwen3 4B — On this computer"), local), row(openaiText, openai)}));
        QCOMPARE(picker.currentIndex(), 0);

        // A provider choice that names a model is never listed as available; it runs, so it keeps
        // the usual text.
        picker.setSelection(named);
        // Two rows for what can run plus the stored choice, appended last at index 2. It isn't
        // merged with the other OpenAI row, since a choice that names a model differs from one
        // that doesn't.
        QCOMPARE(picker.shownRows().size(), 3);
        QCOMPARE(
            picker.shownRows().last(), row(scene.state.describe(named).shortName + QStringLiteral(" — OpenAI"), named));
        QCOMPARE(picker.currentIndex(), 2);
    }

    void onlyTheUsersChoiceIsWritten()
    {
        SettingsScene scene;
        EnginePicker picker(scene.state, QStringLiteral("Model"));
        QSignalSpy chosen(&picker, &EnginePicker::chosen);

        // A download finishing rebuilds the list: nothing is chosen by that.
        installCatalogModel(scene, qwenID);
        // The prompt at index 0 and the new model at index 1. The prompt stays, and stays current,
        // because a finished download selects nothing.
        QCOMPARE(picker.count(), 2);
        QCOMPARE(picker.currentText(), QStringLiteral("Choose a model…"));
        QCOMPARE(chosen.count(), 0);

        // The user's pick is written, and the empty row goes.
        emit picker.activated(1);
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.at(0).at(0).value<std::optional<EngineChoice>>(), EngineChoice::local(qwenID));
        QCOMPARE(picker.count(), 1);
        QCOMPARE(picker.currentText(), QStringLiteral("Qwen3 4B — On this computer"));
    }
};

QTEST_MAIN(EnginePickerTest)
#include "test_engine_picker.moc"
