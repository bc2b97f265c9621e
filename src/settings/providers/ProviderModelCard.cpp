/*
 * Edits a provider's address and model, and lets the user pick a model from a searchable list. The
 * constructor builds an address section and a model section once; typing and clicks go straight to
 * ProviderDetailState, and refresh() copies the state back into the widgets. refresh() ends its
 * work on the list through refreshBrowser(), which rebuilds the rows only when their content
 * changed. The state and the opener are held by reference and must outlive the card. Nothing is
 * filled in until the owner first calls refresh().
 */
#include "settings/providers/ProviderModelCard.h"

#include "engines/ProviderStore.h"
#include "platform/DesktopOpener.h"
#include "settings/providers/ModelBrowserRow.h"
#include "settings/providers/ProviderDetailState.h"
#include "settings/providers/ProviderDetailWidgets.h"
#include "ui/AccentButton.h"
#include "ui/Card.h"
#include "ui/CardRow.h"
#include "ui/ClampedLabel.h"
#include "ui/Fonts.h"
#include "ui/PaletteColors.h"
#include "ui/SectionLabel.h"
#include "ui/TextButton.h"
#include "ui/Theme.h"
#include "ui/ThemedLabel.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace scrivlet {

using namespace ProviderDetailWidgets;
using namespace PaletteColors;

ProviderModelCard::ProviderModelCard(ProviderDetailState& state, DesktopOpener& opener, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
{
    auto* layout = bareLayout<QVBoxLayout>(this, 12);
    layout->addWidget(makeAddressSection(opener));
    layout->addWidget(makeModelSection());
}

// Builds the address card and the start hint under it. The definition is read once, so the choice
// between toggle and label, the placeholder and the hint's text stay as they were when the card
// was made.
QWidget* ProviderModelCard::makeAddressSection(DesktopOpener& opener)
{
    const ProviderDefinition definition = m_state.definition().value_or(ProviderDefinition {});
    // Neither a local server nor a custom provider: its address seldom needs changing, so it is
    // folded away behind the toggle.
    const bool cloud = !definition.isLocalServer && !m_state.isCustom();
    auto* section = new QWidget;
    auto* layout = bareLayout<QVBoxLayout>(section, 6);

    auto* card = new Card(0);
    auto* row = new CardRow(false);
    row->add(symbolTile(QStringLiteral("link"), 14, muted, row));
    m_baseURL = cardField(QStringLiteral("Base URL"), monospaced(12.5), row);
    // An empty field shows the provider's default address as its placeholder, or a sample address
    // when there is no default.
    m_baseURL->setPlaceholderText(definition.defaultBaseURL.isEmpty() ? QStringLiteral("http://192.168.1.20:8080/v1")
                                                                      : definition.defaultBaseURL);
    connect(m_baseURL, &QLineEdit::textEdited, &m_state, &ProviderDetailState::setBaseURL);
    row->add(m_baseURL, 1);
    m_reset = button(QStringLiteral("Reset"), false, row);
    connect(m_reset, &QAbstractButton::clicked, &m_state, &ProviderDetailState::resetBaseURL);
    row->add(m_reset);
    card->addRow(row);
    m_addressCard = card;

    // Exactly one of m_advanced and m_addressLabel is set, so either advancedToggle() or
    // addressLabel() returns null.
    if (cloud) {
        auto* toggle = new QToolButton(section);
        toggle->setText(QStringLiteral("Advanced"));
        toggle->setAccessibleName(QStringLiteral("Advanced"));
        toggle->setCheckable(true);
        toggle->setAutoRaise(true);
        toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        toggle->setArrowType(Qt::RightArrow);
        toggle->setFont(systemFont(12, QFont::Medium));
        toggle->setCursor(Qt::PointingHandCursor);
        // A colour set in a palette does not follow the theme by itself, so it is set once now and
        // again at each change. The toggle is the connection's context, which ends the connection
        // when the toggle is destroyed.
        const auto applyColor = [toggle] {
            QPalette palette = toggle->palette();
            palette.setColor(QPalette::ButtonText, muted());
            toggle->setPalette(palette);
        };
        applyColor();
        connect(&Theme::shared(), &Theme::changed, toggle, applyColor);
        // clicked carries the new checked state: true opens the card and turns the arrow down.
        connect(toggle, &QToolButton::clicked, this, [this, toggle](bool open) {
            toggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
            m_addressCard->setVisible(open);
        });
        m_advanced = toggle;
        layout->addWidget(toggle, 0, Qt::AlignLeft);
        // Matches the unchecked toggle and its right arrow. refresh() leaves the card's visibility
        // alone, so it stays open or closed as the user left it.
        card->setVisible(false);
    } else {
        m_addressLabel = new SectionLabel(QStringLiteral("Address"));
        layout->addWidget(m_addressLabel);
    }
    layout->addWidget(card);

    m_startHint = new QWidget(section);
    auto* hint = bareLayout<QHBoxLayout>(m_startHint, 6);
    auto* startText = new ThemedLabel(
        QStringLiteral("Start ") + definition.name + QStringLiteral(", then click Refresh next to Model."),
        systemFont(11.5), muted, m_startHint);
    startText->setWordWrap(true);
    hint->addWidget(startText, 1);
    // The link is offered only for a local server that has a help address; the address is copied
    // because the local definition ends with this method.
    if (definition.isLocalServer && definition.keyHelpURL) {
        const QUrl url = *definition.keyHelpURL;
        auto* link = new TextButton(QStringLiteral("Get ") + definition.name, QString(), accent, m_startHint);
        connect(link, &QAbstractButton::clicked, this, [&opener, url] { opener.openUrl(url); });
        hint->addWidget(link, 0, Qt::AlignTop);
    }
    // Hidden until refresh() has checked whether the server was found.
    m_startHint->setVisible(false);
    layout->addWidget(m_startHint);
    return section;
}

// Builds one card with two rows, the model field with its buttons and the browser below it, and
// then the caption under the card. The rows of models themselves come later, from
// refreshBrowser().
QWidget* ProviderModelCard::makeModelSection()
{
    const ProviderDefinition definition = m_state.definition().value_or(ProviderDefinition {});
    auto* section = new QWidget;
    auto* layout = bareLayout<QVBoxLayout>(section, 6);
    layout->addWidget(new SectionLabel(QStringLiteral("Model")));

    auto* card = new Card(0);
    m_modelRow = new CardRow(false);
    m_modelRow->add(symbolTile(QStringLiteral("cpu"), 14, muted, m_modelRow));
    m_modelField = cardField(QStringLiteral("Model"), monospaced(12.5), m_modelRow);
    m_modelField->setPlaceholderText(
        definition.defaultModel.isEmpty() ? QStringLiteral("Model name") : definition.defaultModel);
    // Only typing is reported here; the setText() calls made by refresh() do not emit textEdited,
    // so they cause no new edit.
    connect(m_modelField, &QLineEdit::textEdited, &m_state, &ProviderDetailState::setModelText);
    m_modelRow->add(m_modelField, 1);
    // The server's name for the model, cut with "…" when long: the field keeps its room.
    m_modelName = new ClampedLabel(QString(), 1, systemFont(11), muted, m_modelRow);
    m_modelName->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_modelRow->add(m_modelName);
    auto* browse = button(QStringLiteral("Browse"), false, m_modelRow);
    browse->setLeadingSymbol(QStringLiteral("list.bullet"), 11, 13);
    connect(browse, &QAbstractButton::clicked, &m_state, &ProviderDetailState::toggleBrowser);
    m_browse = browse;
    m_modelRow->add(browse);
    auto* refresh = button(QString(), false, m_modelRow);
    refresh->setLeadingSymbol(QStringLiteral("arrow.clockwise"), 11, 13);
    refresh->setToolTip(QStringLiteral("Refresh the list of models"));
    refresh->setAccessibleName(QStringLiteral("Refresh models"));
    connect(refresh, &QAbstractButton::clicked, &m_state, [this] { m_state.loadModels(false); });
    // Kept as a QAbstractButton, but refresh() casts it back to AccentButton to call setBusy(), so
    // it must stay a button of that type.
    m_refresh = refresh;
    m_modelRow->add(refresh);
    card->addRow(m_modelRow);

    m_browser = new QWidget;
    auto* browser = bareLayout<QVBoxLayout>(m_browser, 0);
    auto* search = new QWidget(m_browser);
    auto* searchRow = new QHBoxLayout(search);
    searchRow->setContentsMargins(12, 7, 12, 7);
    searchRow->setSpacing(6);
    searchRow->addWidget(symbolTile(QStringLiteral("magnifyingglass"), 12, muted, search));
    m_search = cardField(QStringLiteral("Search models"), systemFont(12), search);
    connect(m_search, &QLineEdit::textEdited, &m_state, &ProviderDetailState::setModelSearch);
    searchRow->addWidget(m_search, 1);
    m_suggested = new ThemedLabel(QStringLiteral("Suggested"), systemFont(11), muted, search);
    searchRow->addWidget(m_suggested);
    browser->addWidget(search);
    auto* divider = new QFrame(m_browser);
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: palette(mid); border: none;"));
    browser->addWidget(divider);
    auto* scroll = new QScrollArea(m_browser);
    // The list scrolls inside a fixed height, so the card does not grow with the number of models.
    scroll->setFixedHeight(220);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // With the bar always there, the rows keep their width whether the list is long or short.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    // No stop of its own: Tab goes through its rows, and it scrolls to the one reached.
    scroll->setFocusPolicy(Qt::NoFocus);
    m_browserList = new QWidget;
    m_browserList->setAutoFillBackground(false);
    m_browserRows = new QVBoxLayout(m_browserList);
    m_browserRows->setContentsMargins(0, 0, 0, 0);
    m_browserRows->setSpacing(0);
    m_browserEmpty = new ThemedLabel(QString(), systemFont(12), muted, m_browserList);
    m_browserEmpty->setContentsMargins(14, 14, 14, 14);
    m_browserEmpty->setAlignment(Qt::AlignCenter);
    m_browserRows->addWidget(m_browserEmpty);
    // The layout ends with the empty label and this stretch, which keeps a short list at the top.
    // refreshBrowser() inserts its rows before both.
    m_browserRows->addStretch(1);
    scroll->setWidget(m_browserList);
    browser->addWidget(scroll);
    card->addRow(m_browser);
    layout->addWidget(card);

    // The colour source makes the same test on modelsError() as refresh(), so a theme change keeps
    // the colour that fits the text.
    m_modelCaption = new ThemedLabel(
        QString(), systemFont(11.5), [this] { return m_state.modelsError() ? warningText() : muted(); }, section);
    m_modelCaption->setWordWrap(true);
    layout->addWidget(m_modelCaption);
    return section;
}

// Copies the state into both sections. Without a definition it returns at once and leaves on
// screen what was there before.
void ProviderModelCard::refresh()
{
    const std::optional<ProviderDefinition> known = m_state.definition();
    if (!known)
        return;
    const ProviderDefinition& definition = *known;

    // Address
    showText(m_baseURL, m_state.configuredBaseURL());
    m_reset->setVisible(m_state.showsReset());
    // Shown only for a local server whose id is not among the reachable ones, so it goes at the
    // first refresh after the server is found.
    m_startHint->setVisible(
        definition.isLocalServer && !m_state.stores().providers.reachableServers().contains(definition.id));

    // Model
    showText(m_modelField, m_state.configuredModel());
    const std::optional<QString> modelName = m_state.configuredModelName();
    // A missing name and an empty one are treated alike: the label is hidden and gives its room to
    // the field.
    m_modelName->setVisible(modelName && !modelName->isEmpty());
    m_modelName->setFullText(modelName.value_or(QString()));
    m_browse->setText(m_state.showsBrowser() ? QStringLiteral("Hide list") : QStringLiteral("Browse"));
    m_browse->setAccessibleName(m_browse->text());
    m_browse->updateGeometry();
    // While a listing runs the refresh button turns; it can still be pressed.
    static_cast<AccentButton*>(m_refresh)->setBusy(m_state.isLoadingModels());
    // The line under the model row is drawn only while the browser is open below it.
    m_modelRow->setShowDivider(m_state.showsBrowser());
    m_browser->setVisible(m_state.showsBrowser());
    refreshBrowser();
    // An error comes first, then the default model, and otherwise there is no caption. With no
    // model set and a default of "m1" it reads "Uses m1 unless you pick another."; with a model
    // set it is hidden.
    if (m_state.modelsError()) {
        m_modelCaption->setText(*m_state.modelsError());
        setTextColor(m_modelCaption, warningText());
        m_modelCaption->setVisible(true);
    } else if (m_state.configuredModel().isEmpty() && !definition.defaultModel.isEmpty()) {
        m_modelCaption->setText(
            QStringLiteral("Uses ") + definition.defaultModel + QStringLiteral(" unless you pick another."));
        setTextColor(m_modelCaption, muted());
        m_modelCaption->setVisible(true);
    } else {
        m_modelCaption->setVisible(false);
    }
}

// Brings the open browser up to date: the search field, the labels, and then the rows if their
// content differs from what was last built.
void ProviderModelCard::refreshBrowser()
{
    // A closed browser is left as it is; the comparison with m_browserShownFor below catches up at
    // the next refresh with it open.
    if (!m_state.showsBrowser())
        return;
    const std::optional<ProviderDefinition> definition = m_state.definition();
    // The count is of the whole listing, not of the models left by the search: 300 listed models
    // give "Search 300 models" whatever is typed.
    m_search->setPlaceholderText(definition && definition->id == QLatin1String("openrouter")
            ? QStringLiteral("Search %1 models").arg(m_state.remoteModels().size())
            : QStringLiteral("Search models"));
    showText(m_search, m_state.modelSearch());
    // Shown when there is no listing and none is on its way, so it does not flash up while models
    // load.
    m_suggested->setVisible(m_state.remoteModels().isEmpty() && !m_state.isLoadingModels());

    const QList<RemoteModel> models = m_state.filteredModels();
    const QString selected = m_state.selectedModel();
    // Rebuilt only when what they show changed: a listing, a search, a pick.
    QStringList key {selected};
    // One text stands for all the rows show: the selected id, then each model's id and name in
    // order. The two control characters keep the parts apart, so id "ab" with name "c" differs
    // from id "a" with name "bc".
    for (const RemoteModel& model : models)
        key.append(model.id + QLatin1Char('\x1f') + model.name.value_or(QString()));
    const QString shown = key.join(QLatin1Char('\x1e'));
    // Set before the early return below, because loading can start or end while the rows stay the
    // same.
    m_browserEmpty->setText(
        m_state.isLoadingModels() ? QStringLiteral("Loading models…") : QStringLiteral("No models match."));
    m_browserEmpty->setVisible(models.isEmpty());
    // At first both texts are empty, so with no selection and no models there is nothing to build
    // and it returns here.
    if (shown == m_browserShownFor)
        return;
    m_browserShownFor = shown;
    // The row the user picked may be asking (its click is still being delivered): the old rows go
    // on a later turn.
    for (ModelBrowserRow* row : m_browserList->findChildren<ModelBrowserRow*>()) {
        m_browserRows->removeWidget(row);
        row->hide();
        // Taken out of the list at once, so that browserRows() and the next rebuild, which search
        // its children, don't find rows that are only waiting to be deleted.
        row->setParent(nullptr);
        row->deleteLater();
    }
    // The old rows have left the layout, so index 0 is its top and the new rows follow in the
    // order of the models.
    int index = 0;
    for (const RemoteModel& model : models) {
        auto* row = new ModelBrowserRow(model, model.id == selected, m_browserList);
        // The model is captured by value: the row outlives this method's list.
        connect(row, &QAbstractButton::clicked, &m_state, [this, model] { m_state.pickModel(model); });
        m_browserRows->insertWidget(index++, row);
    }
}

// Returns the rows from top to bottom. findChildren() gives no promise about places on screen, so
// they are sorted by y, which is meaningful once the layout has placed them.
QList<QAbstractButton*> ProviderModelCard::browserRows() const
{
    QList<QAbstractButton*> rows;
    for (ModelBrowserRow* row : m_browserList->findChildren<ModelBrowserRow*>())
        rows.append(row);
    std::sort(rows.begin(), rows.end(), [](QAbstractButton* a, QAbstractButton* b) { return a->y() < b->y(); });
    return rows;
}

} // namespace scrivlet
