/*
 * Shows the stored fixes as a list beside one fix in detail, or a note when there are none. The
 * handlers change the store, remember an id or write to the clipboard; refresh() then reads the
 * store and the search again and redraws from them, so the list is never edited in place. The diff
 * takes a path of its own: it is computed in the background, where m_diffed tells whether a new
 * one is needed and m_diffToken whether a late answer is still wanted.
 */
#include "settings/memory/HistoryView.h"

#include "memory/HistorySearch.h"
#include "memory/HistoryStore.h"
#include "model/Preferences.h"
#include "model/TextDiff.h"
#include "platform/Clipboard.h"
#include "settings/common/SidebarGround.h"
#include "settings/memory/FileFailureText.h"
#include "settings/memory/HistoryList.h"
#include "settings/memory/HistoryTexts.h"
#include "shell/AppState.h"
#include "shell/WindowOpener.h"
#include "ui/AccentButton.h"
#include "ui/Card.h"
#include "ui/ClampedLabel.h"
#include "ui/ConfirmationDialog.h"
#include "ui/DiffText.h"
#include "ui/Divider.h"
#include "ui/EscapeCloses.h"
#include "ui/FlowLayout.h"
#include "ui/Fonts.h"
#include "ui/Logo.h"
#include "ui/PaletteColors.h"
#include "ui/Pill.h"
#include "ui/RelativeDate.h"
#include "ui/SearchField.h"
#include "ui/SectionLabel.h"
#include "ui/SelectableText.h"
#include "ui/SemanticColors.h"
#include "ui/SplitRowLayout.h"
#include "ui/SymbolLabel.h"
#include "ui/Theme.h"
#include "ui/ThemePalette.h"
#include "ui/ThemedLabel.h"

#include <QCoroTask>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace scrivlet {
using PaletteColors::ink;
using PaletteColors::muted;

namespace {

constexpr int listWidth = 280;

// The band under the header that tells of a change the disk refused.
class WarningBanner : public QWidget
{
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), SemanticColors::warningBackground.resolved());
        // Drawn over the fill's last pixel row, at height() - 1, so the line adds nothing to the
        // banner's height.
        painter.fillRect(QRect(0, height() - 1, width(), 1), ThemePalettes::current().line.resolved());
    }
};

// A card holding one selectable text at 13 points, wrapped to the card's width (a long address
// too).
SelectableText* textCard(QVBoxLayout* column, const QString& section, SelectableText::ColorSource color)
{
    // The column is already the page's layout, so adding the label and the card also gives them
    // their parent.
    column->addWidget(new SectionLabel(section));
    auto* card = new Card(14);
    auto* text = new SelectableText(systemFont(13), std::move(color));
    text->setAccessibleName(section);
    // Selectable with the mouse; no stop of Tab.
    text->setFocusPolicy(Qt::ClickFocus);
    card->addRow(text);
    column->addWidget(card);
    return text;
}

// Everything is taken by value because the coroutine outlives the call that starts it: a reference
// to the caller's record could dangle after the first co_await. The QPointer turns null if the
// widget is deleted meanwhile.
QCoro::Task<> computeDiff(QPointer<DiffText> target, QString original, QString result, CancelToken token)
{
    const TextDiff diff = co_await TextDiff::computeInBackground(std::move(original), std::move(result));
    // Two separate checks: the widget may be gone, or it may be there but already meant for
    // another fix.
    if (target && !token.isCancelled())
        target->setDiff(diff);
}

} // namespace

// Builds the widgets first and calls refresh() last, since that reads the search field and writes
// to the labels, the list and both stacks. The services are held by reference and must outlive the
// view.
HistoryView::HistoryView(HistoryServices services, QWidget* parent)
    : QWidget(parent)
    , m_services(services)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(makeHeader());
    column->addWidget(new Divider());

    m_failureBanner = new WarningBanner();
    auto* banner = new QVBoxLayout(m_failureBanner);
    banner->setContentsMargins(16, 8, 16, 8);
    m_failureLabel = new ThemedLabel(QString(), systemFont(12), [] { return PaletteColors::warningText(); });
    m_failureLabel->setWordWrap(true);
    banner->addWidget(m_failureLabel);
    // Hidden until setFailure() has something to show; a hidden widget takes no room in the
    // column.
    m_failureBanner->hide();
    column->addWidget(m_failureBanner);

    m_content = new QStackedWidget();
    m_content->addWidget(makeEmptyState());

    m_split = new QWidget();
    auto* row = new QHBoxLayout(m_split);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The list, then the divider drawn along the ground's trailing edge.
    auto* ground = new SidebarGround();
    // 281 pixels in all: the right margin of 1 set below leaves the list its 280 and keeps the
    // last pixel column free for the divider.
    ground->setFixedWidth(listWidth + 1);
    auto* groundLayout = new QVBoxLayout(ground);
    groundLayout->setContentsMargins(0, 0, 1, 0);
    m_list = new HistoryList(m_services.clock);
    // A track with nothing to scroll is only clutter on this desktop.
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_list->setAutoFillBackground(false);
    m_list->viewport()->setAutoFillBackground(false);
    groundLayout->addWidget(m_list);
    row->addWidget(ground);
    row->addWidget(makeDetail(), 1);
    m_content->addWidget(m_split);
    column->addWidget(m_content, 1);

    connect(m_list, &HistoryList::chosen, this, &HistoryView::choose);
    connect(m_list, &HistoryList::copyResultRequested, this, &HistoryView::copyResult);
    connect(m_list, &HistoryList::copyOriginalRequested, this, &HistoryView::copyOriginal);
    connect(m_list, &HistoryList::deleteRequested, this, &HistoryView::remove);
    // The only redraw after a deletion or a clearing: the handlers themselves don't call
    // refresh(), so a change made elsewhere shows up the same way.
    connect(&m_services.state.history(), &HistoryStore::recordsChanged, this, &HistoryView::refresh);
    // The retention is part of the empty state's sentence, so that text would go stale without
    // this; other settings don't concern the view.
    connect(&m_services.state.prefs(), &Preferences::changed, this, [this](Preferences::Setting setting) {
        if (setting == Preferences::Setting::HistoryRetentionDays)
            refresh();
    });
    // Colors are resolved while painting, so a repaint is enough to take on a new theme. The empty
    // qOverload picks update() without arguments from its overloads.
    connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
    // Escape closes the window, as it closes the guide, About and the support form.
    closeOnEscape(this, [this] { m_services.windows.closeWindow(QStringLiteral("history")); });
    refresh();
}

HistoryView::~HistoryView()
{
    // The child widgets live until QWidget's own destructor, so the QPointer alone would still let
    // a diff through here; the token stops it.
    m_diffToken.cancel();
}

// Creates m_search and m_clearAll, which refresh() uses, so it has to run before the first
// refresh.
QWidget* HistoryView::makeHeader()
{
    auto* header = new QWidget();
    header->setFixedHeight(52);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(10);
    auto* title = new ThemedLabel(QStringLiteral("Recent Fixes"), systemFont(15, QFont::Bold), ink);
    title->setAccessibleName(QStringLiteral("Recent Fixes"));
    row->addWidget(title);
    row->addStretch(1);
    m_search = new SearchField(QStringLiteral("Search"), QStringLiteral("Search recent fixes"));
    m_search->setFixedWidth(200);
    connect(m_search, &SearchField::textEdited, this, &HistoryView::refresh);
    row->addWidget(m_search, 0, Qt::AlignVCenter);
    m_clearAll = new AccentButton(QStringLiteral("Clear All…"), false);
    m_clearAll->setAccessibleName(QStringLiteral("Clear All…"));
    connect(m_clearAll, &QAbstractButton::clicked, this, &HistoryView::askToClearAll);
    row->addWidget(m_clearAll);
    return header;
}

// The stretches above and below center the block vertically. The detail line starts empty because
// its text depends on the retention setting, which refresh() reads whenever this page is shown.
QWidget* HistoryView::makeEmptyState()
{
    m_emptyState = new QWidget();
    auto* outer = new QVBoxLayout(m_emptyState);
    outer->setContentsMargins(24, 24, 24, 24);
    outer->addStretch(1);
    auto* mascot = new Mascot(110);
    outer->addWidget(mascot, 0, Qt::AlignHCenter);
    outer->addSpacing(10);
    auto* title = new ThemedLabel(QStringLiteral("No recent fixes"), systemFont(16, QFont::DemiBold), ink);
    title->setAlignment(Qt::AlignHCenter);
    outer->addWidget(title);
    outer->addSpacing(10);
    m_emptyDetail = new ThemedLabel(QString(), systemFont(12.5), muted);
    m_emptyDetail->setAlignment(Qt::AlignHCenter);
    m_emptyDetail->setWordWrap(true);
    outer->addWidget(m_emptyDetail);
    outer->addSpacing(10);
    auto* privacy = new AccentButton(QStringLiteral("Privacy Settings…"), false);
    privacy->setAccessibleName(QStringLiteral("Privacy Settings…"));
    connect(
        privacy, &QAbstractButton::clicked, this, [this] { m_services.windows.showSettings(SettingsPane::Privacy); });
    outer->addWidget(privacy, 0, Qt::AlignHCenter);
    outer->addStretch(1);
    return m_emptyState;
}

// Builds a stack of two pages, the scrolling detail and the “no match” text, and refresh() picks
// between them. The labels are created empty; showRecord() fills them, so the widgets are built
// once and used for one fix after another.
QWidget* HistoryView::makeDetail()
{
    m_detailStack = new QStackedWidget();

    m_detail = new QScrollArea();
    // The page follows the viewport's width, which the wrapping texts need: with the horizontal
    // bar off, anything wider could not be reached.
    m_detail->setWidgetResizable(true);
    m_detail->setFrameShape(QFrame::NoFrame);
    m_detail->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_detail->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab goes through the detail's buttons, which scroll into view; the page itself, which
    // could show no focus, is no stop of its own.
    m_detail->setFocusPolicy(Qt::NoFocus);
    m_detail->viewport()->setAutoFillBackground(false);
    auto* page = new QWidget();
    page->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);

    // A long name wraps (onto three lines at the most, then "…"); the pill keeps its whole text.
    auto* heading = new QHBoxLayout();
    heading->setSpacing(8);
    m_action = new ClampedLabel(QString(), 3, systemFont(17, QFont::Bold), ink);
    heading->addWidget(m_action);
    m_replaced = new Pill(QString());
    m_replaced->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    heading->addWidget(m_replaced);
    heading->addStretch(1);
    column->addLayout(heading);

    // The facts wrap onto a second row rather than push the column past the window's edge.
    m_facts = new QWidget();
    auto* facts = new FlowLayout(10, m_facts);
    facts->setContentsMargins(0, 0, 0, 0);
    // Adds one symbol with an empty text to the flow and returns the label, so showRecord() can
    // set the text later.
    const auto fact = [this, facts](const QString& symbol) {
        auto* label = new SymbolLabel(symbol, QString(), systemFont(11.5), muted, m_facts);
        facts->addWidget(label);
        return label;
    };
    m_app = fact(QStringLiteral("macwindow"));
    m_engine = fact(QStringLiteral("cpu"));
    m_duration = fact(QStringLiteral("timer"));
    m_date = fact(QStringLiteral("calendar"));
    // Tells the layout that the height depends on the width: the same four facts need more height
    // once the flow breaks them into two rows.
    QSizePolicy wraps(QSizePolicy::Preferred, QSizePolicy::Preferred);
    wraps.setHeightForWidth(true);
    m_facts->setSizePolicy(wraps);
    column->addWidget(m_facts);

    m_changes = new SectionLabel(QString());
    column->addWidget(m_changes);
    auto* diffCard = new Card(14);
    m_diff = new DiffText(TextDiff(), true, 13.5);
    m_diff->setAccessibleName(QStringLiteral("Changes"));
    // Selectable with the mouse, as the result and the original are; no stop of Tab.
    m_diff->setFocusPolicy(Qt::ClickFocus);
    diffCard->addRow(m_diff);
    column->addWidget(diffCard);

    m_result = textCard(column, QStringLiteral("Result"), ink);
    m_original = textCard(column, QStringLiteral("Original"), muted);

    // In a narrow window Delete goes under the copy buttons, still at the right.
    auto* actions = new SplitRowLayout(8);
    // Makes a button that runs a member function on a fix. The fix is looked up at the click, not
    // here, because the same button serves whichever fix is in detail at that moment.
    const auto button = [this](const QString& title, bool prominent, auto action) {
        auto* made = new AccentButton(title, prominent);
        made->setAccessibleName(title);
        connect(made, &QAbstractButton::clicked, this, [this, action] {
            // The fix in detail, which need not be the one last chosen: when the search hides the
            // chosen fix, the first listed one is shown and acted on. The local copy also keeps
            // the id valid while remove() changes the history.
            if (const std::optional<FixRecord> shown = shownRecord())
                (this->*action)(shown->id);
        });
        return made;
    };
    actions->addLeading(button(QStringLiteral("Copy Result"), true, &HistoryView::copyResult));
    actions->addLeading(button(QStringLiteral("Copy Original"), false, &HistoryView::copyOriginal));
    AccentButton* remove = button(QStringLiteral("Delete"), false, &HistoryView::remove);
    remove->setLabelColor(SemanticColors::danger);
    actions->addTrailing(remove);
    column->addLayout(actions);
    column->addStretch(1);
    m_detail->setWidget(page);
    m_detailStack->addWidget(m_detail);

    m_noMatch = new ThemedLabel(QString(), systemFont(13), muted);
    m_noMatch->setAlignment(Qt::AlignCenter);
    m_noMatch->setWordWrap(true);
    m_noMatch->setContentsMargins(20, 20, 20, 20);
    m_detailStack->addWidget(m_noMatch);
    return m_detailStack;
}

QString HistoryView::search() const
{
    return m_search->text();
}

// Filtered anew from the store at each call, so the result can't lag behind the history or the
// search, at the price of a pass over the records.
QList<FixRecord> HistoryView::shownRecords() const
{
    return filteredRecords(m_services.state.history().records(), search());
}

// Empty when nothing is listed, be it an empty history or a search without a match.
std::optional<FixRecord> HistoryView::shownRecord() const
{
    return selectedRecord(shownRecords(), m_selectedID);
}

// Searches the whole history rather than the filtered list, so an id is found whatever the search
// says. Returns a copy, which stays valid when the history changes; an id no longer stored gives
// nullopt, and the copy actions then leave the clipboard alone.
std::optional<FixRecord> HistoryView::record(const QUuid& id) const
{
    for (const FixRecord& candidate : m_services.state.history().records()) {
        if (candidate.id == id)
            return candidate;
    }
    return std::nullopt;
}

// Only the id is remembered. Say fix B is chosen and a search hides it: the detail moves to the
// first match, but m_selectedID is still B, so clearing the search brings B back.
void HistoryView::choose(const QUuid& id)
{
    m_selectedID = id;
    refresh();
}

void HistoryView::copyResult(const QUuid& id)
{
    if (const std::optional<FixRecord> found = record(id))
        m_services.clipboard.setText(found->result);
}

void HistoryView::copyOriginal(const QUuid& id)
{
    if (const std::optional<FixRecord> found = record(id))
        m_services.clipboard.setText(found->original);
}

void HistoryView::remove(const QUuid& id)
{
    // The store's removal runs first, as an argument, and its error or lack of one then sets or
    // clears the banner.
    setFailure(QStringLiteral("Couldn’t delete this fix."), m_services.state.history().remove(id));
}

void HistoryView::askToClearAll()
{
    // Nothing is cleared here: the store is touched only when the dialog calls the function handed
    // to it.
    m_services.confirmations.ask(this,
        ConfirmationRequest {.title = QStringLiteral("Clear every recent fix?"),
            .detail = QString(),
            .destructiveLabel = QStringLiteral("Clear All")},
        [this] {
            setFailure(QStringLiteral("Couldn’t clear the recent fixes."), m_services.state.history().clearAll());
        });
}

// Every deletion and clearing reports here, successful ones too: no error means nullopt, which
// empties the label and hides the banner a previous failure left.
void HistoryView::setFailure(const QString& what, const std::optional<FileWriteError>& error)
{
    m_failure = error ? std::optional(fileFailureText(what, error)) : std::nullopt;
    m_failureLabel->setText(m_failure.value_or(QString()));
    m_failureBanner->setVisible(m_failure.has_value());
}

// Brings the whole view in line with the store, the search and the chosen id. There are three
// outcomes: no fixes at all, fixes but none that match, or one fix in detail. It is safe to
// repeat: showRecord() leaves unchanged texts and an unchanged diff alone.
void HistoryView::refresh()
{
    const QList<FixRecord>& records = m_services.state.history().records();
    // Judged on the whole history, not on the matches, because clearing removes the fixes the
    // search hides as well.
    m_clearAll->setEnabled(!records.isEmpty());
    if (records.isEmpty()) {
        m_emptyDetail->setText(HistoryTexts::emptyStateDetail(m_services.state.prefs().historyRetentionDays()));
        m_content->setCurrentWidget(m_emptyState);
        m_list->setRecords({}, std::nullopt);
        // Cancelling and forgetting go together: if m_diffed stayed, the same fix coming back
        // would be taken as already compared, though its pending diff had been dropped.
        m_diffToken.cancel();
        m_diffed.reset();
        return;
    }
    m_content->setCurrentWidget(m_split);
    const QList<FixRecord> shown = shownRecords();
    const std::optional<FixRecord> selected = selectedRecord(shown, m_selectedID);
    // The list marks the fix really shown, which may be the first match rather than m_selectedID.
    m_list->setRecords(shown, selected ? std::optional(selected->id) : std::nullopt);
    if (!selected) {
        m_noMatch->setText(HistoryTexts::noMatch(search()));
        m_detailStack->setCurrentWidget(m_noMatch);
        // The diff is left as it is, so a fix that matches again after the next keystroke needs no
        // new comparison.
        return;
    }
    m_detailStack->setCurrentWidget(m_detail);
    showRecord(*selected);
}

// Fills the one set of detail widgets from the record. Plain labels are simply overwritten; the
// selectable texts and the diff are touched only on a change.
void HistoryView::showRecord(const FixRecord& record)
{
    m_action->setFullText(record.actionName);
    m_replaced->setText(record.replaced ? QStringLiteral("Replaced") : QStringLiteral("Not replaced"));
    m_replaced->setStyle(record.replaced ? PillStyle::Green : PillStyle::Gray);
    m_replaced->setDot(record.replaced);
    m_app->setText(record.appName);
    m_engine->setText(record.engineName);
    m_duration->setText(HistoryTexts::duration(record.seconds));
    m_date->setText(abbreviatedDateTimeText(record.date));
    // Capitals are for the eye only: with 3 changes the label reads “CHANGES (3)”, while the
    // accessible name stays “Changes (3)”.
    m_changes->setText(HistoryTexts::changesLabel(record).toUpper());
    m_changes->setAccessibleName(HistoryTexts::changesLabel(record));
    // Set again only when it changed, so a redraw keeps what the user selected.
    for (auto [text, shown] : {std::pair {m_result, record.result}, std::pair {m_original, record.original}}) {
        if (text->toPlainText() != shown)
            text->setPlainText(shown);
    }
    // An empty m_diffed differs from every record, so the first fix shown gets its diff. While the
    // record stays equal, refreshes neither restart a running comparison nor blank a finished one.
    if (m_diffed != record)
        showDiff(record);
}

void HistoryView::showDiff(const FixRecord& record)
{
    // A long text is compared off the main thread; the card stays empty meanwhile, and a diff
    // that arrives after another fix was chosen is dropped.
    m_diffToken.cancel();
    // A fresh token for the new run: the old one stays cancelled for the run that holds a copy of
    // it.
    m_diffToken = CancelToken();
    // Noted before the answer is there, so a refresh in the meantime finds the record equal and
    // doesn't start a second run.
    m_diffed = record;
    m_diff->setDiff(TextDiff());
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle.
    computeDiff(QPointer<DiffText>(m_diff), record.original, record.result, m_diffToken);
}

void HistoryView::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), ThemePalettes::current().paper.resolved());
}

} // namespace scrivlet
