#pragma once

#include "core/AtomicFile.h"
#include "memory/MemoryItem.h"
#include "settings/common/SettingsPage.h"
#include "settings/memory/MemoryRow.h"

#include <QList>
#include <QStringList>
#include <QUuid>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QLabel;

namespace scrivlet {

class AccentButton;
class ApplicationDirectory;
class Clipboard;
class Clock;
class ConfirmationDialog;
class DesktopOpener;
class HistoryStore;
class Keycaps;
class MemoryAddForm;
class MemoryDraftPreview;
class MemoryPreviewCard;
class MemorySection;
class MemoryStore;
class Pill;
class Preferences;
class SearchField;
class Switch;
struct SettingsContext;

// What the Memory pane reads and changes: the memories, the preferences, the recent fixes and the
// running applications (the apps a memory can be kept for), the clock the ages are told by, the
// confirmation of a forgetting, the desktop's opener of the memory file and the clipboard.
struct MemoryServices
{
    MemoryStore& memory;
    Preferences& prefs;
    const HistoryStore& history;
    ApplicationDirectory& applications;
    const Clock& clock;
    ConfirmationDialog& confirmations;
    DesktopOpener& opener;
    Clipboard& clipboard;

    static MemoryServices of(SettingsContext& context);
};

// The Memory pane: how many memories there are, the switches for using memory and learning from
// fixes, the add form, the Find field (a search of one to three words filters the list; four
// words or more are a draft, whose preview shows the memories a rewrite of it would take along),
// the memories by kind with their counts, and the footer's way to the file and to forgetting
// everything. It keeps only view state (the search, the row being edited and its text); every
// change goes through the memory store or the preferences, and the pane redraws on their signals.
class MemoryPane : public QWidget
{
    Q_OBJECT

public:
    explicit MemoryPane(MemoryServices services, QWidget* parent = nullptr);
    ~MemoryPane() override;

    // The memories the kind sections show: the search's matches, best first, or every memory
    // while the Find field holds a draft.
    QList<MemoryItem> visibleItems() const;
    bool isDraft() const;

    // Row editing: one row at a time. Saving gives the stored memory the new text and keeps the
    // rest of it as it is stored by then.
    void startEditing(const QUuid& id);
    void saveEdit(const QUuid& id, const QString& text);
    void cancelEditing();
    std::optional<QUuid> editingID() const { return m_editingID; }

    // Asks before forgetting every memory of a kind (none: every memory).
    void askToClear(std::optional<MemoryKind> kind);
    void showInFileManager();

    // For tests.
    Pill* countPill() const { return m_countPill; }
    Switch* memorySwitch() const { return m_useMemory; }
    Switch* learnSwitch() const { return m_learn; }
    Keycaps* quickAddKeys() const { return m_quickAddKeys; }
    MemoryAddForm* addForm() const { return m_addForm; }
    SearchField* searchField() const { return m_search; }
    MemoryPreviewCard* previewCard() const { return m_preview; }
    QList<MemoryRow*> rows() const;
    MemoryRow* row(const QUuid& id) const;
    // Each shown section's heading as written ("About me · 2").
    QStringList sectionHeadings() const;
    QAbstractButton* sectionClearButton(MemoryKind kind) const;
    QLabel* noMatchLabel() const { return m_noMatch; }
    QWidget* emptyState() const { return m_emptyState; }
    QLabel* failureLabel() const { return m_failure; }
    AccentButton* showInFileManagerButton() const { return m_showFile; }
    AccentButton* clearAllButton() const { return m_clearAll; }
    QStringList appNames() const { return m_appNames; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* makeSwitchesCard();
    QWidget* makeFindField();
    QWidget* makeEmptyState();
    QWidget* makeFooter();
    void searchChanged();
    void showPreferences();
    void showPreview();
    void showMemories();
    MemoryRow::Look look(const MemoryItem& item, const QDateTime& now) const;
    MemoryRow* makeRow(const MemoryItem& item, const MemoryRow::Look& look);
    void showFailure(const QString& what, const std::optional<FileWriteError>& error);
    void addedMemory(const MemoryItem& item);

    MemoryServices m_services;
    MemoryDraftPreview* m_draftPreview;
    QStringList m_appNames;
    std::optional<QUuid> m_editingID;
    QString m_editText;

    Pill* m_countPill = nullptr;
    Switch* m_useMemory = nullptr;
    Switch* m_learn = nullptr;
    Keycaps* m_quickAddKeys = nullptr;
    MemoryAddForm* m_addForm = nullptr;
    SearchField* m_search = nullptr;
    MemoryPreviewCard* m_preview = nullptr;
    QWidget* m_emptyState = nullptr;
    QList<MemorySection*> m_sections;
    QLabel* m_noMatch = nullptr;
    QLabel* m_failure = nullptr;
    AccentButton* m_showFile = nullptr;
    AccentButton* m_clearAll = nullptr;
};

// The Memory pane as the settings window lists it.
class MemoryPage final : public SettingsPage
{
public:
    SettingsPane pane() const override { return SettingsPane::Memory; }
    QString title() const override { return QStringLiteral("Memory"); }
    QString symbol() const override { return QStringLiteral("brain.head.profile"); }
    QString colorHex() const override { return QStringLiteral("D4A72C"); }
    QStringList keywords() const override;
    QWidget* makeWidget(SettingsContext& context) const override { return new MemoryPane(MemoryServices::of(context)); }
};

} // namespace scrivlet
