#pragma once

#include "core/AtomicFile.h"
#include "core/CancelToken.h"
#include "memory/FixRecord.h"

#include <QUuid>
#include <QWidget>

#include <optional>

class QScrollArea;
class QStackedWidget;

namespace scrivlet {

class AccentButton;
class AppState;
class ClampedLabel;
class Clipboard;
class Clock;
class ConfirmationDialog;
class DiffText;
class HistoryList;
class Pill;
class SearchField;
class SectionLabel;
class SelectableText;
class SymbolLabel;
class ThemedLabel;
class WindowOpener;

// What the Recent Fixes window reaches: the state's history and preferences, the windows (for the
// privacy settings), the clipboard the copy buttons write to, the confirmation before clearing
// and the clock the rows' "how long ago" is read from.
struct HistoryServices
{
    AppState& state;
    WindowOpener& windows;
    Clipboard& clipboard;
    ConfirmationDialog& confirmations;
    const Clock& clock;
};

// The Recent Fixes window's content: the search and "Clear All…" along the top; the fixes the
// history holds (those the search finds), newest first, beside the one chosen in detail (what
// changed, the result, the original, where and how it ran, whether it was put back) with its copy
// and delete buttons. With no fix at all, a note on how long fixes are kept. It keeps only the
// search and the chosen fix's id: every change goes to the history store, and the view redraws
// from its signal. A change the disk refused is shown under the header. Escape closes the window.
class HistoryView : public QWidget
{
    Q_OBJECT

public:
    explicit HistoryView(HistoryServices services, QWidget* parent = nullptr);
    ~HistoryView() override;

    // The search as typed, and the fix the user last chose (kept even while it is not shown).
    QString search() const;
    const std::optional<QUuid>& selectedID() const { return m_selectedID; }
    // The fixes listed now and the one shown in detail: the chosen one when listed, else the first.
    QList<FixRecord> shownRecords() const;
    std::optional<FixRecord> shownRecord() const;
    // Why the last clearing or deletion did not reach the disk; none after one that did.
    const std::optional<QString>& failure() const { return m_failure; }

    // The user's actions, as the buttons and the rows' menu run them.
    void choose(const QUuid& id);
    void copyResult(const QUuid& id);
    void copyOriginal(const QUuid& id);
    void remove(const QUuid& id);
    // Asks "Clear every recent fix?" and clears when the user agrees.
    void askToClearAll();

    SearchField* searchField() const { return m_search; }
    AccentButton* clearAllButton() const { return m_clearAll; }
    HistoryList* list() const { return m_list; }
    DiffText* diffText() const { return m_diff; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* makeHeader();
    QWidget* makeEmptyState();
    QWidget* makeDetail();
    void refresh();
    void showRecord(const FixRecord& record);
    void showDiff(const FixRecord& record);
    void setFailure(const QString& what, const std::optional<FileWriteError>& error);
    std::optional<FixRecord> record(const QUuid& id) const;

    HistoryServices m_services;
    std::optional<QUuid> m_selectedID;
    std::optional<QString> m_failure;
    // The fix whose diff is shown or being computed, and the token of that computation.
    std::optional<FixRecord> m_diffed;
    CancelToken m_diffToken;

    SearchField* m_search = nullptr;
    AccentButton* m_clearAll = nullptr;
    QWidget* m_failureBanner = nullptr;
    ThemedLabel* m_failureLabel = nullptr;
    QStackedWidget* m_content = nullptr;
    QWidget* m_emptyState = nullptr;
    ThemedLabel* m_emptyDetail = nullptr;
    QWidget* m_split = nullptr;
    HistoryList* m_list = nullptr;
    QStackedWidget* m_detailStack = nullptr;
    QScrollArea* m_detail = nullptr;
    ThemedLabel* m_noMatch = nullptr;
    ClampedLabel* m_action = nullptr;
    Pill* m_replaced = nullptr;
    QWidget* m_facts = nullptr;
    SymbolLabel* m_app = nullptr;
    SymbolLabel* m_engine = nullptr;
    SymbolLabel* m_duration = nullptr;
    SymbolLabel* m_date = nullptr;
    SectionLabel* m_changes = nullptr;
    DiffText* m_diff = nullptr;
    SelectableText* m_result = nullptr;
    SelectableText* m_original = nullptr;
};

} // namespace scrivlet
