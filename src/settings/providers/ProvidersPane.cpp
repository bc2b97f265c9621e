/*
 * Lists the providers in groups and shows the detail of the selected one beside them. m_selectedID
 * drives both halves: refreshRows() marks the row that carries it, and showDetail() makes the
 * detail match it. Changes to the set of custom providers rebuild the list, while changes to
 * configurations, keys, reachable servers or preferences only refresh the rows in place. Old rows
 * are deleted at once, but an old detail is deleted later, because it may still be running the
 * code that asked for its removal. Code that changes m_selectedID has to call refreshRows() and
 * showDetail() afterwards, as select() does.
 */
#include "settings/providers/ProvidersPane.h"

#include "engines/ProviderStore.h"
#include "model/ActionStore.h"
#include "model/Preferences.h"
#include "model/WritingAction.h"
#include "settings/common/KeyboardLanding.h"
#include "settings/common/ModelSourceSwitch.h"
#include "settings/common/PaneLayout.h"
#include "settings/common/RevealSelection.h"
#include "settings/providers/ProviderDetail.h"
#include "settings/providers/ProviderDetailState.h"
#include "settings/providers/ProviderListRow.h"
#include "shell/SettingsNavigation.h"
#include "ui/AccentButton.h"
#include "ui/AccessibleHeading.h"
#include "ui/Card.h"
#include "ui/Fonts.h"
#include "ui/PaletteColors.h"
#include "ui/PaneHeader.h"
#include "ui/ThemedLabel.h"

#include <QCoroTask>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace scrivlet {

using PaletteColors::muted;

namespace {

// Selected after a custom provider is removed; it is the same id that m_selectedID starts with in
// the header.
const QString openAIID = QStringLiteral("openai");

enum class Group { Cloud, SelfHosted, Custom };

Group groupOf(const ProviderDefinition& definition)
{
    // The local flag is tested before the id, so a definition with an id such as "custom-1" that
    // is also marked as a local server is listed under Self-hosted, not Custom.
    if (definition.isLocalServer)
        return Group::SelfHosted;
    if (definition.id.startsWith(QLatin1String("custom-")))
        return Group::Custom;
    return Group::Cloud;
}

QString captionOf(Group group)
{
    switch (group) {
    case Group::Cloud:
        return QStringLiteral("Cloud");
    case Group::SelfHosted:
        return QStringLiteral("Self-hosted");
    case Group::Custom:
        return QStringLiteral("Custom");
    }
    return {};
}

// Probes the local servers; the result lands in the store, whatever became of the pane.
QCoro::Task<> probeLocalServers(QPointer<ProviderStore> store)
{
    // The pointer is checked only here, before the call; nothing after the wait touches the store
    // or the pane.
    if (store)
        co_await store->refreshLocalServers();
}

} // namespace

ProvidersPane::ProvidersPane(ProvidersServices services, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services))
{
    setAccessibleName(QStringLiteral("Providers"));
    QVBoxLayout* layout = makePaneLayout(this);
    layout->addWidget(new PaneHeader(QStringLiteral("Providers"),
        QStringLiteral("Bring your own key. Your text goes straight to the provider you pick."),
        new ModelSourceSwitch(m_services.navigation)));

    auto* columns = new QHBoxLayout;
    columns->setSpacing(14);
    auto* listColumn = new QWidget(this);
    listColumn->setFixedWidth(210);
    auto* list = new QVBoxLayout(listColumn);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(8);
    auto* card = new Card(0, listColumn);
    // The rows and captions live in a widget of their own inside the card, so rebuildList() can
    // clear its whole layout.
    m_groups = new QWidget(card);
    m_groupsLayout = new QVBoxLayout(m_groups);
    m_groupsLayout->setContentsMargins(5, 5, 5, 5);
    m_groupsLayout->setSpacing(2);
    card->addRow(m_groups);
    list->addWidget(card);
    auto* add = new AccentButton(QStringLiteral("Add custom API"), false, listColumn);
    add->setLeadingSymbol(QStringLiteral("plus"), 11, 13);
    add->setAccessibleName(QStringLiteral("Add custom API"));
    add->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(add, &QAbstractButton::clicked, this, &ProvidersPane::addCustomAPI);
    m_add = add;
    list->addWidget(add);
    auto* note = new ThemedLabel(
        QStringLiteral("Any OpenAI-compatible endpoint works, too."), systemFont(11), muted, listColumn);
    note->setAlignment(Qt::AlignHCenter);
    note->setWordWrap(true);
    list->addWidget(note);
    list->addStretch(1);
    columns->addWidget(listColumn, 0, Qt::AlignTop);

    m_detailColumn = new QVBoxLayout;
    m_detailColumn->setContentsMargins(0, 0, 0, 0);
    columns->addLayout(m_detailColumn, 1);
    layout->addLayout(columns);
    layout->addStretch(1);

    // One signal rebuilds and the others only refresh. A rebuild deletes the row widgets, which
    // would be needless, and would lose a focused row, when only a status has changed.
    ProviderStore& providers = m_services.stores.providers;
    connect(&providers, &ProviderStore::customIDsChanged, this, &ProvidersPane::rebuildList);
    connect(&providers, &ProviderStore::configsChanged, this, &ProvidersPane::refreshRows);
    connect(&providers, &ProviderStore::savedKeysChanged, this, &ProvidersPane::refreshRows);
    connect(&providers, &ProviderStore::reachableServersChanged, this, &ProvidersPane::refreshRows);
    connect(&m_services.stores.prefs, &Preferences::changed, this, &ProvidersPane::refreshRows);

    // Rows first, then the selection: selectInitialProvider() refreshes the rows to mark the
    // chosen one. It also needs m_detailColumn, which is set up above.
    rebuildList();
    selectInitialProvider();
}

void ProvidersPane::selectInitialProvider()
{
    SettingsNavigation& navigation = m_services.navigation;
    const std::optional<EngineChoice>& choice = m_services.stores.prefs.defaultEngine();
    // A request from the navigation wins over the default provider and is cleared once read, so
    // the next pane does not follow it again. Its id is not checked here; for an unknown one
    // showDetail() leaves the column empty. With neither a request nor a known default provider,
    // the initial "openai" stands.
    if (const std::optional<QString> requested = navigation.providerID()) {
        m_selectedID = *requested;
        navigation.setProviderID(std::nullopt);
    } else if (choice && choice->isProvider() && m_services.stores.providers.definition(choice->providerID())) {
        m_selectedID = choice->providerID();
    }
    refreshRows();
    showDetail();
    // The returned task is dropped on purpose: a QCoro task starts running when called and goes on
    // without its handle. The pane hears of the outcome through the store signals connected in the
    // constructor.
    probeLocalServers(QPointer<ProviderStore>(&m_services.stores.providers));
}

void ProvidersPane::select(const QString& providerID)
{
    // Without the check on m_detail, selecting the same id again could not bring back a detail
    // that was dropped.
    if (m_selectedID == providerID && m_detail)
        return;
    m_selectedID = providerID;
    refreshRows();
    showDetail();
    // Comes last because it needs the new detail's header. Either argument can be null: the first
    // for an unknown provider, the second when the list has no such row.
    revealSelection(m_detail ? m_detail->header() : nullptr, row(m_selectedID));
}

void ProvidersPane::addCustomAPI()
{
    // The store hands back the new provider's id, which is selected like a click on its row. The
    // name field is then looked up on the detail that select() has just made.
    select(m_services.stores.providers.addCustomProvider());
    // Ready to be named: a name typed at once replaces the one it came with.
    if (m_detail && m_detail->nameField())
        landKeyboardOn(m_detail->nameField(), Qt::OtherFocusReason);
}

void ProvidersPane::removeSelectedAPI(const QString& providerID)
{
    const ProviderStores& stores = m_services.stores;
    // The detail's state reports a key that cannot be taken out of the key file under the key.
    const bool removed = m_detail && m_detail->providerID() == providerID
        ? m_detail->state().removeCustomAPI()
        : !stores.providers.removeCustomProvider(providerID);
    // The default engine and the actions are changed only past this point, so a removal that did
    // not go through leaves every binding as it was.
    if (!removed)
        return;
    const std::optional<EngineChoice> current = stores.prefs.defaultEngine();
    if (current && current->isProvider() && current->providerID() == providerID) {
        // Asked for after the removal, so the replacement is chosen from what is available now:
        // the first engine, or no default at all when the list is empty.
        const QList<EngineChoice> available = m_services.availableEngines();
        stores.prefs.setDefaultEngine(available.isEmpty() ? std::nullopt : std::optional(available.first()));
    }
    // A copy of the list, since update() changes the store while the loop is running. Each action
    // is copied as well, so its engine can be cleared before it is written back. An action without
    // an engine of its own follows the default.
    const QList<WritingAction> actions = stores.actions.actions();
    for (WritingAction action : actions) {
        if (ProviderDetailState::usesProvider(action, providerID)) {
            action.engine = std::nullopt;
            stores.actions.update(action);
        }
    }
    select(openAIID);
    // The keyboard goes on from the row selected in the removed one's place.
    if (ProviderListRow* selected = row(openAIID))
        landKeyboardOn(selected);
}

void ProvidersPane::rebuildList()
{
    // Deleted at once, so pointers obtained earlier from rows() or row() are invalid after a
    // rebuild, and a rebuild must not be started from inside a row's own click. select() keeps to
    // this: it refreshes the rows without rebuilding them.
    for (ProviderListRow* row : std::as_const(m_rows))
        delete row;
    for (QLabel* caption : std::as_const(m_captions))
        delete caption;
    m_rows.clear();
    m_captions.clear();
    // takeAt() passes ownership of the layout item to the caller, so each item still there is
    // deleted here.
    while (QLayoutItem* item = m_groupsLayout->takeAt(0))
        delete item;

    const QList<ProviderDefinition> all = m_services.stores.providers.allDefinitions();
    // This list sets the order on screen. Within a group the definitions keep the store's order,
    // and a group without members gets no caption.
    for (const Group group : {Group::Cloud, Group::SelfHosted, Group::Custom}) {
        QList<ProviderDefinition> members;
        for (const ProviderDefinition& definition : all) {
            if (groupOf(definition) == group)
                members.append(definition);
        }
        if (members.isEmpty())
            continue;
        auto* caption = new ThemedLabel(captionOf(group).toUpper(), systemFont(10, QFont::DemiBold), muted, m_groups);
        QFont font = caption->font();
        font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
        caption->setFont(font);
        // Cloud comes first and needs less room above it, 4 against the 10 that separates a later
        // group from the rows before it.
        caption->setContentsMargins(8, group == Group::Cloud ? 4 : 10, 8, 2);
        // The visible text is in capitals, as "SELF-HOSTED", so the accessible name gives the
        // normal spelling, "Self-hosted".
        caption->setAccessibleName(captionOf(group));
        markAsHeading(caption);
        m_groupsLayout->addWidget(caption);
        m_captions.append(caption);
        for (const ProviderDefinition& definition : std::as_const(members)) {
            auto* row = new ProviderListRow(definition, m_groups);
            // Copied for the click handler, which outlives both the loop's reference and the list
            // it points into.
            const QString id = definition.id;
            connect(row, &QAbstractButton::clicked, this, [this, id] { select(id); });
            m_groupsLayout->addWidget(row);
            m_rows.append(row);
        }
    }
    refreshRows();
}

void ProvidersPane::refreshRows()
{
    const ProviderStore& providers = m_services.stores.providers;
    const std::optional<EngineChoice>& choice = m_services.stores.prefs.defaultEngine();
    for (ProviderListRow* row : std::as_const(m_rows)) {
        // A row whose provider has gone from the store keeps its last look until rebuildList()
        // removes it.
        const std::optional<ProviderDefinition> definition = providers.definition(row->providerID());
        if (!definition)
            continue;
        // The default can also be an engine that is not a provider; isProvider() is asked before
        // providerID(), and then no row is marked as default.
        const bool isDefault = choice && choice->isProvider() && choice->providerID() == definition->id;
        row->setFacts(
            *definition, definition->id == m_selectedID, isDefault, providers.providerStatusLabel(definition->id));
    }
    // The removed provider's detail goes; the column stays empty until another is selected.
    if (m_detail && !providers.definition(m_detail->providerID()))
        dropDetail();
}

void ProvidersPane::dropDetail()
{
    if (!m_detail)
        return;
    // Later: the detail may be the one asking (its removal dialog's answer).
    m_detail->hide();
    // The pointer is cleared right away although the widget still exists, so the rest of the pane
    // treats the column as empty and showDetail() can put a new detail there.
    m_detail->deleteLater();
    m_detail = nullptr;
}

void ProvidersPane::showDetail()
{
    // The same provider keeps its existing detail, and with it whatever the user has half entered
    // there.
    if (m_detail && m_detail->providerID() == m_selectedID)
        return;
    dropDetail();
    if (!m_services.stores.providers.definition(m_selectedID))
        return;
    // Captured by value, so the removal callback stays tied to this detail's provider even after
    // m_selectedID has moved on.
    const QString id = m_selectedID;
    m_detail = new ProviderDetail(
        m_services, id, [this, id] { removeSelectedAPI(id); }, this);
    m_detailColumn->addWidget(m_detail);
}

QList<ProviderListRow*> ProvidersPane::rows() const
{
    return m_rows;
}

ProviderListRow* ProvidersPane::row(const QString& providerID) const
{
    for (ProviderListRow* row : m_rows) {
        if (row->providerID() == providerID)
            return row;
    }
    return nullptr;
}

QStringList ProvidersPane::captions() const
{
    QStringList texts;
    // These are the texts as displayed, so in capitals: "CLOUD", not "Cloud".
    for (QLabel* caption : m_captions)
        texts.append(caption->text());
    return texts;
}

QStringList ProvidersPage::keywords() const
{
    // Entries are kept in lower case, because the settings search lowers the typed text but
    // compares keywords as they stand.
    return {"api key", "openai", "anthropic", "claude", "gemini", "google", "groq", "mistral", "openrouter", "ollama",
        "lm studio", "custom", "keychain", "encrypted", "xai", "grok", "deepseek", "together", "fireworks", "cerebras",
        "hugging face", "nvidia", "cohere", "qwen", "alibaba", "moonshot", "kimi"};
}

} // namespace scrivlet
