#pragma once

// The Recent Fixes window over a settings scene, with fixes to show.
#include "memory/HistoryStore.h"
#include "settings/SettingsScene.h"
#include "settings/memory/HistoryView.h"
#include "ui/AccentButton.h"
#include "ui/DiffText.h"
#include "ui/SearchField.h"
#include "ui/SelectableText.h"
#include "ui/SymbolLabel.h"

#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace scrivlet::testing {

struct Fix
{
    QString action;
    QString app;
    QString engine;
    QString original;
    QString result;
    double seconds = 1.4;
    bool replaced = true;
    int changes = 2;
};

// The Recent Fixes window over a settings scene whose history file sits in a folder of its own
// ("history/recent-fixes.json"), so a test can take that folder away.
struct HistoryScene
{
    HistoryScene()
        : scene {.adjustLocations = [this](AppStateLocations& locations) {
            QDir(folder.path()).mkpath(QStringLiteral("history"));
            locations.historyFilePath = historyPath();
        }}
    { }

    QString historyPath() const { return folder.filePath(QStringLiteral("history/recent-fixes.json")); }

    // Adds the fixes oldest first, a minute apart, so the last one is the newest.
    QList<FixRecord> add(const QList<Fix>& fixes)
    {
        QList<FixRecord> added;
        for (qsizetype index = 0; index < fixes.size(); ++index) {
            const Fix& fix = fixes[index];
            const FixRecord record {
                .id = QUuid::createUuid(),
                .date = scene.clock.now().addSecs(60 * (index - fixes.size())),
                .actionID = QStringLiteral("fix"),
                .actionName = fix.action,
                .appName = fix.app,
                .engineName = fix.engine,
                .original = fix.original,
                .result = fix.result,
                .changes = fix.changes,
                .seconds = fix.seconds,
                .replaced = fix.replaced,
            };
            scene.state.history().add(record, 7);
            added.prepend(record);
        }
        return added;
    }

    // Opens the window's content at its usual size.
    HistoryView& open()
    {
        view = new HistoryView(HistoryServices {
            .state = scene.state,
            .windows = scene.windows,
            .clipboard = scene.fake.clipboard,
            .confirmations = scene.confirmations,
            .clock = scene.clock,
        });
        window = std::make_unique<Themed>(view);
        window->resize(760, 560);
        window->show();
        return *view;
    }

    AccentButton* button(const QString& name) const
    {
        for (AccentButton* candidate : view->findChildren<AccentButton*>()) {
            if (candidate->accessibleName() == name && candidate->isVisibleTo(view))
                return candidate;
        }
        return nullptr;
    }

    // The visible texts of the view's plain labels and selectable texts (the diff aside).
    QStringList labels() const
    {
        QStringList texts;
        for (QLabel* label : view->findChildren<QLabel*>()) {
            if (label->isVisibleTo(view) && !label->text().isEmpty())
                texts.append(label->text());
        }
        for (SelectableText* text : view->findChildren<SelectableText*>()) {
            if (!qobject_cast<DiffText*>(text) && text->isVisibleTo(view) && !text->toPlainText().isEmpty())
                texts.append(text->toPlainText());
        }
        return texts;
    }

    QStringList facts() const
    {
        QStringList texts;
        for (SymbolLabel* label : view->findChildren<SymbolLabel*>())
            texts.append(label->text());
        return texts;
    }

    void type(const QString& search)
    {
        // Typed as the user would; a tab goes in as a character (as pasted), not as a focus move.
        QLineEdit* edit = view->searchField()->lineEdit();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        edit->insert(search);
    }

    QTemporaryDir folder;
    SettingsScene scene;
    HistoryView* view = nullptr;
    std::unique_ptr<Themed> window;
};

inline const QList<Fix> threeFixes {
    {QStringLiteral("Fix"), QStringLiteral("Mail"), QStringLiteral("Gemma 3 1B"), QStringLiteral("teh cat sat"),
        QStringLiteral("The cat sat.")},
    {QStringLiteral("Summarize"), QStringLiteral("Firefox"), QStringLiteral("OpenAI"),
        QStringLiteral("A long page about kubernetes clusters."), QStringLiteral("Kubernetes\nruns containers.")},
    {QStringLiteral("Translate to German"), QStringLiteral("Notes"), QStringLiteral("Claude"),
        QStringLiteral("Hello world"), QStringLiteral("Hallo Welt")},
};

} // namespace scrivlet::testing
