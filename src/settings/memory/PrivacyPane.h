#pragma once

#include "core/AtomicFile.h"
#include "settings/common/SettingsPage.h"

#include <QWidget>

#include <optional>

class QAbstractButton;
class QComboBox;

namespace scrivlet {

class AppState;
class ConfirmationDialog;
class HistoryStore;
class MemoryStore;
class Preferences;
class PrivacyFlow;
class ProviderStore;
class RowText;
class StatsStore;
class ThemedLabel;
class WindowOpener;
struct SettingsContext;

// What the Privacy pane reads and changes: the preferences, the recent fixes and their count, the
// memories, the providers' saved keys, the engines (the picture of where a fix goes, and the
// default's fallback when the keys go), the program's windows (Recent Fixes, the Memory pane) and
// the confirmation of each clearing.
struct PrivacyServices
{
    Preferences& prefs;
    HistoryStore& history;
    StatsStore& stats;
    MemoryStore& memory;
    ProviderStore& providers;
    AppState& engines;
    WindowOpener& windows;
    ConfirmationDialog& confirmations;

    static PrivacyServices of(SettingsContext& context);
};

// The Privacy pane: where the text of a fix goes (the app of the last fix, the default engine),
// the program's fixed privacy facts, how long recent fixes stay, and clearing the recent fixes,
// every memory and every provider key, each after a confirmation. It keeps nothing: every text
// and enabled state follows the stores, and every change goes through them. A clearing the disk
// refused is told under its card until the next one there succeeds.
class PrivacyPane : public QWidget
{
    Q_OBJECT

public:
    explicit PrivacyPane(PrivacyServices services, QWidget* parent = nullptr);

    // The retention picker's days, in order.
    static QList<qint64> retentionChoices();

    // The user's actions, after their confirmation.
    void clearHistory();
    void forgetAllMemories();
    void removeAllKeys();

    PrivacyFlow* flow() const { return m_flow; }
    QComboBox* retentionPicker() const { return m_retention; }
    // Why the last clearing of the recent fixes or of the memories did not reach the disk.
    const std::optional<QString>& historyFailure() const { return m_historyFailure; }
    const std::optional<QString>& memoryFailure() const { return m_memoryFailure; }
    const std::optional<QString>& keysFailure() const { return m_keysFailure; }

private:
    QWidget* factsCard();
    QWidget* historyCard();
    QWidget* memoryCard();
    QWidget* keysCard();
    QAbstractButton* button(const QString& title, const QString& name, std::function<void()> action);
    void refresh();

    PrivacyServices m_services;
    std::optional<QString> m_historyFailure;
    std::optional<QString> m_memoryFailure;
    std::optional<QString> m_keysFailure;

    PrivacyFlow* m_flow = nullptr;
    RowText* m_retentionText = nullptr;
    QComboBox* m_retention = nullptr;
    RowText* m_historyText = nullptr;
    ThemedLabel* m_historyFailureLine = nullptr;
    ThemedLabel* m_memoryFailureLine = nullptr;
    ThemedLabel* m_keysFailureLine = nullptr;
    QAbstractButton* m_clearHistory = nullptr;
    RowText* m_memoryText = nullptr;
    QAbstractButton* m_clearMemory = nullptr;
    RowText* m_keysText = nullptr;
    QAbstractButton* m_removeKeys = nullptr;
};

// The Privacy pane as the settings window lists it.
class PrivacyPage final : public SettingsPage
{
public:
    SettingsPane pane() const override { return SettingsPane::Privacy; }
    QString title() const override { return QStringLiteral("Privacy"); }
    QString symbol() const override { return QStringLiteral("hand.raised.fill"); }
    QString colorHex() const override { return QStringLiteral("47AED8"); }
    QStringList keywords() const override;
    QWidget* makeWidget(SettingsContext& context) const override
    {
        return new PrivacyPane(PrivacyServices::of(context));
    }
};

} // namespace scrivlet
