/*
 * Builds the Privacy pane: the picture of a fix, a card of fixed facts, and cards for recent
 * fixes, memory and provider keys. The card builders create the labels and buttons, and refresh()
 * fills them from the stores. User actions go the other way: a button hands its work to the
 * confirmation dialog, the work changes a store, and its outcome is kept in a failure member that
 * refresh() shows under the card. Store signals lead to the same refresh(), so changes made
 * elsewhere show up too.
 */
#include "settings/memory/PrivacyPane.h"

#include "engines/ProviderStore.h"
#include "memory/HistoryStore.h"
#include "memory/MemoryStore.h"
#include "memory/StatsStore.h"
#include "model/Preferences.h"
#include "settings/common/PaneLayout.h"
#include "settings/common/ProviderKeyRemoval.h"
#include "settings/common/SettingsContext.h"
#include "settings/memory/FileFailureText.h"
#include "settings/memory/PrivacyFlow.h"
#include "settings/memory/PrivacyTexts.h"
#include "shell/AppState.h"
#include "shell/WindowOpener.h"
#include "ui/AccentButton.h"
#include "ui/Card.h"
#include "ui/CardRow.h"
#include "ui/ConfirmationDialog.h"
#include "ui/Fonts.h"
#include "ui/PaletteColors.h"
#include "ui/PaneHeader.h"
#include "ui/RowText.h"
#include "ui/SectionLabel.h"
#include "ui/SemanticColors.h"
#include "ui/ThemePalette.h"
#include "ui/ThemedLabel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace scrivlet {
namespace {

// Zero days means fixes are not kept; 1 gets the singular, and 7 gives "For 7 days". Also words a
// period that is not among the picker's choices.
QString retentionChoiceText(qint64 days)
{
    if (days == 0)
        return QStringLiteral("Don’t keep");
    return days == 1 ? QStringLiteral("For 1 day") : QStringLiteral("For %1 days").arg(days);
}

// The line under a card that tells of a clearing the disk refused; hidden while there is none.
ThemedLabel* failureLine()
{
    auto* line = new ThemedLabel(QString(), systemFont(12), [] { return PaletteColors::warningText(); });
    line->setWordWrap(true);
    line->setContentsMargins(4, 0, 4, 0);
    // Hidden explicitly, so that showing the pane does not bring up an empty line with it.
    line->hide();
    return line;
}

void showFailure(ThemedLabel* line, const std::optional<QString>& failure)
{
    line->setText(failure.value_or(QString()));
    line->setVisible(failure.has_value());
}

// No error gives no text, so a clearing that succeeds also wipes the message of an earlier one
// that failed.
std::optional<QString> failureText(const QString& what, const std::optional<FileWriteError>& error)
{
    return error ? std::optional(fileFailureText(what, error)) : std::nullopt;
}

} // namespace

PrivacyServices PrivacyServices::of(SettingsContext& context)
{
    // The values follow the order in which the struct declares its members. The state goes in
    // whole as well, because the picture of a fix and the removal of keys work on all of it.
    AppState& state = context.state;
    return PrivacyServices {state.prefs(), state.history(), state.stats(), state.memory(), state.providers(), state,
        context.windows, context.confirmations};
}

PrivacyPane::PrivacyPane(PrivacyServices services, QWidget* parent)
    : QWidget(parent)
    , m_services(services)
{
    QVBoxLayout* layout = makePaneLayout(this);
    layout->addWidget(
        new PaneHeader(QStringLiteral("Privacy"), QStringLiteral("Where your words go, in plain sight.")));
    auto* flowCard = new Card(16);
    m_flow = new PrivacyFlow(m_services.engines);
    flowCard->addRow(m_flow);
    layout->addWidget(flowCard);
    layout->addWidget(factsCard());
    // Puts a titled card at the end of the layout, so the order of the calls below is the order on
    // screen. Each failure line is added right after its card to appear beneath it.
    const auto section = [layout](const QString& title, QWidget* card) {
        layout->addWidget(new SectionLabel(title));
        layout->addWidget(card);
    };
    section(QStringLiteral("Recent fixes"), historyCard());
    m_historyFailureLine = failureLine();
    layout->addWidget(m_historyFailureLine);
    section(QStringLiteral("Memory"), memoryCard());
    m_memoryFailureLine = failureLine();
    layout->addWidget(m_memoryFailureLine);
    section(QStringLiteral("Keys"), keysCard());
    m_keysFailureLine = failureLine();
    layout->addWidget(m_keysFailureLine);

    // Connected once the cards and failure lines exist, because refresh() uses them without
    // checking for null. The picture is absent from refresh(), as it follows the stores by itself.
    connect(&m_services.prefs, &Preferences::changed, this, &PrivacyPane::refresh);
    connect(&m_services.history, &HistoryStore::recordsChanged, this, &PrivacyPane::refresh);
    connect(&m_services.stats, &StatsStore::totalFixesChanged, this, &PrivacyPane::refresh);
    connect(&m_services.memory, &MemoryStore::itemsChanged, this, &PrivacyPane::refresh);
    connect(&m_services.providers, &ProviderStore::savedKeysChanged, this, &PrivacyPane::refresh);
    refresh();
}

QList<qint64> PrivacyPane::retentionChoices()
{
    // The picker lists these in this order, with the number of days as each item's data. A number
    // added here needs no other change to be offered.
    return {0, 1, 7, 30};
}

QWidget* PrivacyPane::factsCard()
{
    const QList<std::pair<QString, QString>> facts {
        {QStringLiteral("Account"), QStringLiteral("None. There’s nothing to sign in to.")},
        {QStringLiteral("Analytics and tracking"), QStringLiteral("None")},
        {QStringLiteral("Reads text"), QStringLiteral("Only when you press a shortcut")},
        {QStringLiteral("Password fields"), QStringLiteral("Always skipped")},
        {QStringLiteral("Memory"), QStringLiteral("On this computer. Only what fits a request goes with it")},
        {QStringLiteral("Goes online"),
            QStringLiteral(
                "Only for model downloads, update checks, messages you send to support, and the provider you pick")},
    };
    auto* card = new Card();
    for (qsizetype index = 0; index < facts.size(); ++index) {
        const auto& [label, value] = facts[index];
        // True for every row but the last, so that no divider is drawn along the card's bottom
        // edge.
        auto* row = new CardRow(index + 1 < facts.size());
        auto* title = new ThemedLabel(label, systemFont(13, QFont::Medium), [] { return PaletteColors::ink(); });
        auto* text = new ThemedLabel(value, systemFont(12.5), [] { return PaletteColors::muted(); });
        text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Long values wrap beside their label instead of widening the pane.
        text->setWordWrap(true);
        row->add(title);
        row->add(text, 1);
        card->addRow(row);
    }
    return card;
}

QWidget* PrivacyPane::historyCard()
{
    auto* card = new Card();
    m_retentionText = new RowText(QStringLiteral("Keep recent fixes"), QString());
    m_retention = new QComboBox();
    m_retention->setAccessibleName(QStringLiteral("Keep recent fixes"));
    m_retention->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    for (const qint64 days : retentionChoices())
        m_retention->addItem(retentionChoiceText(days), days);
    // activated() comes from the user's choice and not from setCurrentIndex(), so refresh() can
    // set the picker without writing the preference back.
    connect(m_retention, &QComboBox::activated, this,
        [this](int index) { m_services.prefs.setHistoryRetentionDays(m_retention->itemData(index).toLongLong()); });
    card->addRow((new CardRow(true))->add(m_retentionText, 1)->add(m_retention));

    m_historyText = new RowText(QString(), QString());
    auto* counts = (new CardRow(false))->add(m_historyText, 1);
    // "Show…" and "Clear Now" appear on the memory card as well, so the accessible names say which
    // data each button is for.
    counts->add(button(
        QStringLiteral("Show…"), QStringLiteral("Show Recent Fixes"), [this] { m_services.windows.showHistory(); }));
    // The click itself clears nothing: it hands clearHistory() to the confirmation dialog as the
    // action to run.
    m_clearHistory = button(QStringLiteral("Clear Now"), QStringLiteral("Clear Recent Fixes Now"), [this] {
        m_services.confirmations.ask(this,
            {QStringLiteral("Clear recent fixes?"), QStringLiteral("Every saved fix is removed from this computer."),
                QStringLiteral("Clear Recent Fixes")},
            [this] { clearHistory(); });
    });
    counts->add(m_clearHistory);
    card->addRow(counts);
    return card;
}

QWidget* PrivacyPane::memoryCard()
{
    auto* card = new Card();
    m_memoryText = new RowText(QString(), QString());
    auto* row = (new CardRow(false))->add(m_memoryText, 1);
    row->add(button(QStringLiteral("Show…"), QStringLiteral("Show Memory"),
        [this] { m_services.windows.showSettings(SettingsPane::Memory); }));
    // Same pattern as for the recent fixes: the forgetting is passed along as a callback and its
    // result ends up in m_memoryFailure.
    m_clearMemory = button(QStringLiteral("Clear Now"), QStringLiteral("Clear Memory Now"), [this] {
        m_services.confirmations.ask(this,
            {QStringLiteral("Forget everything Scrivlet remembers?"),
                QStringLiteral("Every memory is removed from this computer."), QStringLiteral("Forget Everything")},
            [this] { forgetAllMemories(); });
    });
    row->add(m_clearMemory);
    card->addRow(row);
    return card;
}

QWidget* PrivacyPane::keysCard()
{
    auto* card = new Card();
    m_keysText = new RowText(QStringLiteral("Provider keys"), QString());
    auto* row = (new CardRow(false))->add(m_keysText, 1);
    m_removeKeys = button(QStringLiteral("Remove All Keys…"), QStringLiteral("Remove All Keys…"), [this] {
        m_services.confirmations.ask(this,
            {QStringLiteral("Remove every provider key?"),
                QStringLiteral("They’re deleted from this computer. Providers stop working until you add a key again."),
                QStringLiteral("Remove All Keys")},
            [this] { removeAllKeys(); });
    });
    row->add(m_removeKeys);
    card->addRow(row);
    return card;
}

// Makes a button without a parent; the card row it is added to takes it in. The action is tied to
// the pane as receiver, so it cannot run after the pane that its captured `this` points to is
// gone.
QAbstractButton* PrivacyPane::button(const QString& title, const QString& name, std::function<void()> action)
{
    auto* made = new AccentButton(title, false);
    made->setAccessibleName(name);
    connect(made, &QAbstractButton::clicked, this, std::move(action));
    return made;
}

void PrivacyPane::clearHistory()
{
    // A store signal sent during clearAll() would run refresh() while the previous failure is
    // still in place. The call below comes after the assignment, so the new outcome is shown even
    // if the store sends no signal.
    m_historyFailure = failureText(QStringLiteral("Couldn’t clear the recent fixes."), m_services.history.clearAll());
    refresh();
}

void PrivacyPane::forgetAllMemories()
{
    m_memoryFailure
        = failureText(QStringLiteral("Couldn’t forget your memories."), m_services.memory.clear(std::nullopt));
    refresh();
}

void PrivacyPane::removeAllKeys()
{
    const std::optional<SecretStoreError> error = removeAllProviderKeys(m_services.engines);
    // Unlike the two clearings above, this shows the error's own message without a sentence in
    // front.
    m_keysFailure = error ? std::optional(error->message) : std::nullopt;
    refresh();
}

// Reads everything anew from the stores and the failure members, so it can run at any time and
// repeatedly once the constructor has built the cards. A failure message survives refreshes caused
// by other changes, until the next attempt at the same action replaces or clears it.
void PrivacyPane::refresh()
{
    const Preferences& prefs = m_services.prefs;
    const qint64 days = prefs.historyRetentionDays();
    m_retentionText->setDetail(PrivacyTexts::retentionDetail(days));
    // A period the picker does not offer (set elsewhere) selects nothing and stays as it is.
    const int choice = m_retention->findData(days);
    // With 7 days the choice is index 2 and the placeholder is empty. With 14, findData() gives
    // -1, and the picker shows "For 14 days" as its placeholder with no item selected.
    m_retention->setPlaceholderText(choice < 0 ? retentionChoiceText(days) : QString());
    m_retention->setCurrentIndex(choice);

    const qsizetype records = m_services.history.records().size();
    m_historyText->setTitle(PrivacyTexts::recentFixesTitle(records));
    m_historyText->setDetail(PrivacyTexts::totalFixesDetail(m_services.stats.totalFixes()));
    showFailure(m_historyFailureLine, m_historyFailure);
    // With nothing saved there is nothing to clear, so the button is disabled; the memory and key
    // buttons below follow the same rule.
    m_clearHistory->setEnabled(records > 0);

    const qsizetype memories = m_services.memory.items().size();
    m_memoryText->setTitle(PrivacyTexts::memoryTitle(memories));
    m_memoryText->setDetail(PrivacyTexts::memoryDetail(prefs.learnFromFixes()));
    showFailure(m_memoryFailureLine, m_memoryFailure);
    m_clearMemory->setEnabled(memories > 0);

    // Counts the saved keys for both the detail text and the button, so the two agree.
    const qsizetype keys = m_services.providers.savedKeys().size();
    m_keysText->setDetail(PrivacyTexts::keysDetail(keys));
    showFailure(m_keysFailureLine, m_keysFailure);
    m_removeKeys->setEnabled(keys > 0);
}

QStringList PrivacyPage::keywords() const
{
    return {"history", "recent fixes", "analytics", "tracking", "data", "clear", "keys", "memory"};
}

} // namespace scrivlet
