#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>

namespace scrivlet {

// The program's typed settings store: one JSON file of typed values, written atomically (mode 0600).
// Each getter answers none both when the key is absent and when it holds another type; `type(key)`
// tells the two apart. A file that cannot be read (not JSON, not a regular file, far too large) is
// moved aside under a new name (never overwritten) and the store starts empty.
//
// Changes are written once per turn of the event loop: every change made before control returns to
// the loop lands in the same write, so a store that keeps one idea under several keys is never
// found half saved, and a burst of changes costs one write. What is pending is written when the
// application is about to quit, when the store is destroyed, when `flush()` is called, and before
// another store of this process opens the same file. A crash loses at most the current turn.
class UserDefaults : public QObject
{
    Q_OBJECT

public:
    enum class Type { Bool, Integer, Double, String, Date, Data, StringList, StringDictionary };

    // A store backed by `filePath`; the file is read once, now.
    explicit UserDefaults(const QString& filePath, QObject* parent = nullptr);
    ~UserDefaults() override;

    // The program's store at $XDG_CONFIG_HOME/Scrivlet/defaults.json, created on first use.
    static UserDefaults& standard();

    QString filePath() const { return m_filePath; }
    // Where an unreadable file was moved when this store was opened, or empty.
    QString setAsidePath() const { return m_setAsidePath; }

    bool contains(const QString& key) const;
    std::optional<Type> type(const QString& key) const;

    std::optional<bool> boolValue(const QString& key) const;
    std::optional<qint64> integer(const QString& key) const;
    // An integer also reads as a double, as a stored 5 is a valid 5.0.
    std::optional<double> doubleValue(const QString& key) const;
    std::optional<QString> string(const QString& key) const;
    std::optional<QDateTime> date(const QString& key) const;
    std::optional<QByteArray> data(const QString& key) const;
    std::optional<QStringList> stringList(const QString& key) const;
    std::optional<QMap<QString, QString>> stringDictionary(const QString& key) const;

    void setBool(const QString& key, bool value);
    void setInteger(const QString& key, qint64 value);
    void setDouble(const QString& key, double value);
    void setString(const QString& key, const QString& value);
    void setDate(const QString& key, const QDateTime& value);
    void setData(const QString& key, const QByteArray& value);
    void setStringList(const QString& key, const QStringList& value);
    void setStringDictionary(const QString& key, const QMap<QString, QString>& value);
    void remove(const QString& key);
    // Stores a copy of the entry under `key`, exactly as it is stored, under `newKey`; nothing when
    // `key` is absent. Unlike a typed getter and setter, it keeps a value that does not decode.
    void copyValue(const QString& key, const QString& newKey);

    QStringList keys() const;

    // Writes the pending changes now; nothing when there are none. Callers that must know a change
    // is on disk before they go on (before writing another file that depends on it) call it.
    void flush();

    // Whether the last write of the file failed (the values stay in force for this run).
    bool isSaveFailing() const { return m_saveFailing; }

signals:
    // After a key's stored value changed (set to a different value, or removed).
    void changed(const QString& key);
    // A write of the file failed after the last one succeeded (once until one succeeds again);
    // `message` names the file and why. Every later change tries to write everything again.
    void saveFailed(const QString& message);

private:
    void load();
    void store(const QString& key, Type type, nlohmann::json value);
    void store(const QString& key, nlohmann::json entry);
    void scheduleSave();
    const nlohmann::json* valueOf(const QString& key, Type type) const;

    QString m_filePath;
    QString m_setAsidePath;
    // key → {"type": name, "value": JSON}
    nlohmann::json m_values = nlohmann::json::object();
    bool m_savePending = false;
    bool m_saveScheduled = false;
    bool m_saveFailing = false;
};

} // namespace scrivlet
