#pragma once

// The stores the kill test saves in a loop. Each store's state is made from one number, its
// generation, so a reader can tell a whole state (of some generation) from a torn one, and which
// generation it holds. store_saver.cpp saves generation after generation; test_killed_stores.cpp
// kills it and reads what is left.

#include "core/UserDefaults.h"
#include "engines/LlamaRuntime.h"
#include "engines/LocalModelStore.h"
#include "engines/ProviderStore.h"
#include "memory/HistoryStore.h"
#include "memory/StatsStore.h"
#include "platform/fake/FakeClock.h"

#include <QDir>
#include <QMap>
#include <QSet>
#include <QStringList>
#include <QUuid>

#include <memory>

namespace scrivlet::killed {

inline const QStringList storeNames {QStringLiteral("stats"), QStringLiteral("keys"), QStringLiteral("providers"),
    QStringLiteral("models"), QStringLiteral("history")};

class SavedStore
{
public:
    explicit SavedStore(const QString& folder)
        : m_folder(folder)
    {
        QDir().mkpath(folder);
    }
    virtual ~SavedStore() = default;

    // Makes the state of `generation` (one more than the last) by one change of the store, and has
    // it on disk when it returns.
    virtual void save(qint64 generation) = 0;
    // Empty when the stored state is exactly that of `generation`; else what it holds instead.
    virtual QString differenceFrom(qint64 generation) = 0;

protected:
    QString file(const QString& name) const { return QDir(m_folder).filePath(name); }

    QString m_folder;
};

// Four counters under four keys; a new day every three fixes.
class SavedStats final : public SavedStore
{
public:
    using SavedStore::SavedStore;

    void save(qint64 generation) override
    {
        if (!m_stats) {
            m_clock.set(dayOf(generation - 1));
            m_stats = std::make_unique<StatsStore>(m_defaults, m_clock);
        }
        m_clock.set(dayOf(generation));
        m_stats->record(2, true);
        m_defaults.flush();
    }

    QString differenceFrom(qint64 generation) override
    {
        const qint64 total = m_defaults.integer(QStringLiteral("stats.totalFixes")).value_or(0);
        const qint64 today = m_defaults.integer(QStringLiteral("stats.fixesToday")).value_or(0);
        const qint64 typos = m_defaults.integer(QStringLiteral("stats.typosToday")).value_or(0);
        const QString day = m_defaults.string(QStringLiteral("stats.day")).value_or(QString());
        const qint64 expectedToday = generation == 0 ? 0 : (generation - 1) % 3 + 1;
        const QDate expectedDate = dayOf(generation).date();
        const QString expectedDay = generation == 0
            ? QString()
            : QStringLiteral("%1-%2-%3").arg(expectedDate.year()).arg(expectedDate.month()).arg(expectedDate.day());
        if (total == generation && today == expectedToday && typos == 2 * expectedToday && day == expectedDay)
            return {};
        return QStringLiteral("total %1, today %2, typos %3 on “%4”").arg(total).arg(today).arg(typos).arg(day);
    }

private:
    static QDateTime dayOf(qint64 generation)
    {
        const QDateTime first(QDate(2026, 3, 1), QTime(12, 0));
        return first.addDays(qMax<qint64>(generation - 1, 0) / 3);
    }

    UserDefaults m_defaults {file(QStringLiteral("defaults.json"))};
    FakeClock m_clock {QDateTime()};
    std::unique_ptr<StatsStore> m_stats;
};

// A key file and the list of saved keys, in a cycle of four changes: save "openai"'s key, save
// "anthropic"'s, remove "openai"'s, remove "anthropic"'s.
class SavedKeys final : public SavedStore
{
public:
    using SavedStore::SavedStore;

    void save(qint64 generation) override
    {
        const QString id = provider(generation);
        if (generation % 4 == 1 || generation % 4 == 2)
            m_store.setKey(QStringLiteral("key-%1").arg(generation), id);
        else
            m_store.removeKey(id);
        m_defaults.flush();
    }

    QString differenceFrom(qint64 generation) override
    {
        QMap<QString, QString> expected;
        for (qint64 step = 1; step <= generation; ++step) {
            if (step % 4 == 1 || step % 4 == 2)
                expected.insert(provider(step), QStringLiteral("key-%1").arg(step));
            else
                expected.remove(provider(step));
        }
        const QStringList listed(m_store.savedKeys().cbegin(), m_store.savedKeys().cend());
        if (m_store.keys().values() == expected
            && m_store.savedKeys() == QSet<QString>(expected.keyBegin(), expected.keyEnd()))
            return {};
        QStringList keys;
        for (auto key = m_store.keys().values().cbegin(); key != m_store.keys().values().cend(); ++key)
            keys.append(key.key() + QLatin1Char('=') + key.value());
        return QStringLiteral("keys %1, listed %2").arg(keys.join(u' '), listed.join(u' '));
    }

private:
    static QString provider(qint64 generation)
    {
        return generation % 2 ? QStringLiteral("openai") : QStringLiteral("anthropic");
    }

    UserDefaults m_defaults {file(QStringLiteral("defaults.json"))};
    ProviderStore m_store {m_defaults, file(QStringLiteral("provider-keys"))};
};

// User-added APIs: one more each generation, its id and its configuration under two keys.
class SavedProviders final : public SavedStore
{
public:
    using SavedStore::SavedStore;

    void save(qint64) override
    {
        m_store.addCustomProvider();
        m_defaults.flush();
    }

    QString differenceFrom(qint64 generation) override
    {
        qsizetype configured = 0;
        for (const QString& id : m_store.configs().keys())
            configured += id.startsWith(QStringLiteral("custom-")) ? 1 : 0;
        qsizetype withConfiguration = 0;
        for (const QString& id : m_store.customIDs())
            withConfiguration += m_store.configs().contains(id) ? 1 : 0;
        const qsizetype ids = m_store.customIDs().size();
        if (ids == generation && configured == generation && withConfiguration == generation)
            return {};
        return QStringLiteral("%1 APIs, %2 configurations, %3 APIs configured")
            .arg(ids)
            .arg(configured)
            .arg(withConfiguration);
    }

private:
    UserDefaults m_defaults {file(QStringLiteral("defaults.json"))};
    ProviderStore m_store {m_defaults, file(QStringLiteral("provider-keys"))};
};

// Models added from disk: one more each generation, the model and its path under two keys.
class SavedModels final : public SavedStore
{
public:
    using SavedStore::SavedStore;

    void save(qint64 generation) override
    {
        m_store.addCustomModel(file(QStringLiteral("model-%1.gguf").arg(generation)));
        m_defaults.flush();
    }

    QString differenceFrom(qint64 generation) override
    {
        const QList<LocalModelInfo>& models = m_store.customModels();
        const qsizetype paths = m_defaults.stringDictionary(QStringLiteral("models.customPaths.v1"))
                                    .value_or(QMap<QString, QString>())
                                    .size();
        qsizetype withPath = 0;
        for (const LocalModelInfo& model : models)
            withPath += m_store.path(model.id) ? 1 : 0;
        if (models.size() == generation && paths == generation && withPath == generation)
            return {};
        return QStringLiteral("%1 models, %2 paths, %3 models with a path").arg(models.size()).arg(paths).arg(withPath);
    }

private:
    UserDefaults m_defaults {file(QStringLiteral("defaults.json"))};
    LlamaRuntime m_runtime;
    LocalModelStore m_store {m_defaults, file(QStringLiteral("Models")), {}, &m_runtime};
};

// The recent fixes: one more record each generation, its original text the generation's number.
class SavedHistory final : public SavedStore
{
public:
    using SavedStore::SavedStore;

    void save(qint64 generation) override
    {
        const FixRecord record {
            .id = QUuid::createUuid(), .date = m_clock.now(), .original = QString::number(generation)};
        m_store.add(record, 30);
    }

    QString differenceFrom(qint64 generation) override
    {
        const QList<FixRecord>& records = m_store.records();
        QStringList originals;
        for (const FixRecord& record : records)
            originals.append(record.original);
        QStringList expected;
        for (qint64 step = generation; step > 0 && expected.size() < HistoryStore::largestCount; --step)
            expected.append(QString::number(step));
        if (originals == expected)
            return {};
        return QStringLiteral("%1 records, newest “%2”").arg(records.size()).arg(originals.value(0));
    }

private:
    FakeClock m_clock {QDateTime::currentDateTimeUtc()};
    HistoryStore m_store {file(QStringLiteral("recent-fixes.json")), m_clock};
};

inline std::unique_ptr<SavedStore> openSavedStore(const QString& name, const QString& folder)
{
    if (name == QLatin1String("stats"))
        return std::make_unique<SavedStats>(folder);
    if (name == QLatin1String("keys"))
        return std::make_unique<SavedKeys>(folder);
    if (name == QLatin1String("providers"))
        return std::make_unique<SavedProviders>(folder);
    if (name == QLatin1String("models"))
        return std::make_unique<SavedModels>(folder);
    if (name == QLatin1String("history"))
        return std::make_unique<SavedHistory>(folder);
    return nullptr;
}

} // namespace scrivlet::killed
