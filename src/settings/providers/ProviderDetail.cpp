#include "settings/providers/ProviderDetail.h"

#include "engines/ProviderStore.h"
#include "model/ActionStore.h"
#include "model/Preferences.h"
#include "model/WritingAction.h"
#include "platform/DesktopOpener.h"
#include "settings/common/SettingsContext.h"
#include "settings/providers/ModelBrowserRow.h"
#include "settings/providers/ProviderDetailState.h"
#include "shell/AppState.h"
#include "ui/AccentButton.h"
#include "ui/Card.h"
#include "ui/CardRow.h"
#include "ui/ConfirmationDialog.h"
#include "ui/FlowLayout.h"
#include "ui/Fonts.h"
#include "ui/NeverOurServersNote.h"
#include "ui/Pill.h"
#include "ui/PlainText.h"
#include "ui/RouteView.h"
#include "ui/SectionLabel.h"
#include "ui/SemanticColors.h"
#include "ui/SymbolImage.h"
#include "ui/TextButton.h"
#include "ui/Theme.h"
#include "ui/ThemePalette.h"
#include "ui/ThemedLabel.h"
#include "ui/Tiles.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace scrivlet {

namespace {

using TestKind = ProviderDetailState::TestState::Kind;
using Requirement = ProviderDefinition::KeyRequirement;

QColor muted()
{
    return ThemePalettes::current().muted.resolved();
}

QColor ink()
{
    return ThemePalettes::current().ink.resolved();
}

QColor accent()
{
    return ThemePalettes::current().accent.resolved();
}

QColor warning()
{
    return SemanticColors::warningText.resolved();
}

QColor success()
{
    return SemanticColors::successText.resolved();
}

// A label's colour now; its ThemedLabel source gives the same colour again when the theme changes.
void setTextColor(QLabel* label, const QColor& color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

// A layout of `holder` without margins, its items `spacing` apart.
template <typename Layout> Layout* bareLayout(QWidget* holder, int spacing)
{
    auto* layout = new Layout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QFont monospaced(double points)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(systemFont(points).pointSizeF());
    return font;
}

QWidget* symbolTile(const QString& symbol, double side, ThemedLabel::ColorSource color, QWidget* parent)
{
    return new Tile(
        side,
        [symbol, color](QPainter& painter, const QRectF& rect) { SymbolImage::paint(painter, rect, symbol, color()); },
        parent);
}

// A frameless field in the card's colours, for text the user types into a card row.
QLineEdit* cardField(const QString& accessibleName, const QFont& font, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setFrame(false);
    field->setFont(font);
    field->setAccessibleName(accessibleName);
    field->setAttribute(Qt::WA_MacShowFocusRect, false);
    field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    return field;
}

// Sets the field's text only when it differs, so the cursor stays where the user left it.
void showText(QLineEdit* field, const QString& text)
{
    if (field->text() != text)
        field->setText(text);
}

AccentButton* button(const QString& text, bool prominent, QWidget* parent)
{
    auto* made = new AccentButton(text, prominent, parent);
    made->setAccessibleName(text);
    return made;
}

// An action chip of "Use it for": a pill that is a button.
class ActionChip : public QAbstractButton
{
public:
    ActionChip(const QString& text, bool on, QWidget* parent)
        : QAbstractButton(parent)
        , m_on(on)
    {
        setText(text);
        setCheckable(true);
        setChecked(on);
        setAccessibleName(text);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
    }

    bool isOn() const { return m_on; }

    QSize sizeHint() const override { return Pill::idealSize(text(), false, symbol()).toSize() + QSize(1, 1); }

protected:
    void nextCheckState() override { }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (!isEnabled())
            painter.setOpacity(0.5);
        Pill::paint(painter, QRectF(rect()), text(), m_on ? PillStyle::Accent : PillStyle::Gray, false, symbol());
        if (hasFocus()) {
            QColor focus = ThemePalettes::current().accent.resolved();
            painter.setPen(QPen(focus, 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), height() / 2.0, height() / 2.0);
        }
    }

private:
    std::optional<QString> symbol() const
    {
        return m_on ? std::optional<QString>(QStringLiteral("checkmark")) : std::nullopt;
    }

    bool m_on;
};

} // namespace

ProviderDetail::ProviderDetail(
    SettingsContext& context, const QString& providerID, std::function<void()> onRemove, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
    , m_state(new ProviderDetailState(context.state, providerID, this))
    , m_onRemove(std::move(onRemove))
{
    auto* column = bareLayout<QVBoxLayout>(this, 12);
    column->addWidget(makeHeader());
    column->addWidget(makeKeySection());
    column->addWidget(makeAddressSection());
    column->addWidget(makeModelSection());
    column->addWidget(makeTestRow());
    column->addWidget(makeActionsSection());
    column->addWidget(makeRouteCard());
    if (m_state->isCustom())
        column->addWidget(makeRemoveRow());
    column->addStretch(1);

    ProviderStore& providers = context.state.providers();
    for (auto signal : {&ProviderStore::configsChanged, &ProviderStore::savedKeysChanged,
             &ProviderStore::reachableServersChanged, &ProviderStore::customIDsChanged})
        connect(&providers, signal, this, &ProviderDetail::refresh);
    connect(&context.state.prefs(), &Preferences::changed, this, &ProviderDetail::refresh);
    connect(&context.state.actions(), &ActionStore::actionsChanged, this, &ProviderDetail::refreshChips);
    connect(m_state, &ProviderDetailState::changed, this, &ProviderDetail::refresh);
    refreshChips();
    refresh();
}

ProviderDetail::~ProviderDetail() = default;

QString ProviderDetail::providerID() const
{
    return m_state->providerID();
}

QWidget* ProviderDetail::makeHeader()
{
    const ProviderDefinition definition = m_state->definition().value_or(ProviderDefinition {});
    auto* card = new Card(0);
    auto* row = new CardRow(false);
    row->add(new ProviderTile(definition.logo, definition.letter, definition.colorHex, 32, row));
    auto* text = new QWidget(row);
    auto* lines = bareLayout<QVBoxLayout>(text, 2);
    if (m_state->isCustom()) {
        m_nameField = cardField(QStringLiteral("Name"), systemFont(15, QFont::DemiBold), text);
        m_nameField->setPlaceholderText(QStringLiteral("Name"));
        connect(m_nameField, &QLineEdit::textEdited, m_state, &ProviderDetailState::setCustomName);
        lines->addWidget(m_nameField);
    } else {
        m_name = new ThemedLabel(definition.name, systemFont(15, QFont::DemiBold), ink, text);
        lines->addWidget(m_name);
    }
    auto* blurb = new ThemedLabel(definition.blurb, systemFont(11.5), muted, text);
    blurb->setWordWrap(true);
    lines->addWidget(blurb);
    row->add(text, 1);
    m_badgeHolder = new QWidget(row);
    auto* badge = new QHBoxLayout(m_badgeHolder);
    badge->setContentsMargins(0, 0, 0, 0);
    row->add(m_badgeHolder);
    card->addRow(row);
    return card;
}

Pill* ProviderDetail::badge() const
{
    return m_badgeHolder->findChild<Pill*>();
}

QWidget* ProviderDetail::makeKeySection()
{
    const ProviderDefinition definition = m_state->definition().value_or(ProviderDefinition {});
    m_keySection = new QWidget;
    auto* section = bareLayout<QVBoxLayout>(m_keySection, 6);
    m_keyLabel
        = new SectionLabel(definition.keyRequirement == Requirement::Optional ? QStringLiteral("API key (optional)")
                                                                              : QStringLiteral("API key"));
    section->addWidget(m_keyLabel);

    auto* card = new Card(0);
    auto* row = new CardRow(false);
    row->add(symbolTile(QStringLiteral("key.fill"), 14, muted, row));

    m_display = new QWidget(row);
    auto* display = bareLayout<QHBoxLayout>(m_display, 10);
    m_masked = new ThemedLabel(QString(), monospaced(12.5), ink, m_display);
    m_masked->setAccessibleName(QStringLiteral("Saved key"));
    display->addWidget(m_masked, 1);
    auto* encrypted = new QWidget(m_display);
    auto* encryptedLayout = bareLayout<QHBoxLayout>(encrypted, 4);
    encryptedLayout->addWidget(symbolTile(QStringLiteral("lock.fill"), 11, success, encrypted));
    encryptedLayout->addWidget(
        new ThemedLabel(QStringLiteral("Encrypted on this computer"), systemFont(11), success, encrypted));
    display->addWidget(encrypted);
    m_changeKey = button(QStringLiteral("Change"), false, m_display);
    connect(m_changeKey, &QAbstractButton::clicked, m_state, &ProviderDetailState::beginKeyChange);
    display->addWidget(m_changeKey);
    m_removeKey = button(QStringLiteral("Remove"), false, m_display);
    connect(m_removeKey, &QAbstractButton::clicked, m_state, &ProviderDetailState::removeKey);
    display->addWidget(m_removeKey);
    row->add(m_display, 1);

    m_entry = new QWidget(row);
    auto* entry = bareLayout<QHBoxLayout>(m_entry, 10);
    m_keyField = cardField(definition.name + QStringLiteral(" API key"), monospaced(12.5), m_entry);
    m_keyField->setEchoMode(QLineEdit::Password);
    m_keyField->setPlaceholderText(definition.keyPlaceholder.isEmpty()
            ? QStringLiteral("Paste your key")
            : QStringLiteral("Paste your key (") + definition.keyPlaceholder + QStringLiteral(")"));
    connect(m_keyField, &QLineEdit::textEdited, m_state, &ProviderDetailState::setKeyDraft);
    connect(m_keyField, &QLineEdit::returnPressed, m_state, &ProviderDetailState::saveKey);
    entry->addWidget(m_keyField, 1);
    m_cancelKey = button(QStringLiteral("Cancel"), false, m_entry);
    connect(m_cancelKey, &QAbstractButton::clicked, m_state, &ProviderDetailState::cancelKeyChange);
    entry->addWidget(m_cancelKey);
    m_saveKey = button(QStringLiteral("Save"), true, m_entry);
    connect(m_saveKey, &QAbstractButton::clicked, m_state, &ProviderDetailState::saveKey);
    entry->addWidget(m_saveKey);
    row->add(m_entry, 1);
    card->addRow(row);
    section->addWidget(card);

    auto* footnote = new QWidget;
    auto* footnoteRow = bareLayout<QHBoxLayout>(footnote, 10);
    m_footnote = new ThemedLabel(
        QString(), systemFont(11.5), [this] { return m_state->keyError() ? warning() : muted(); }, footnote);
    m_footnote->setWordWrap(true);
    footnoteRow->addWidget(m_footnote, 1);
    if (definition.keyHelpURL) {
        const QUrl url = *definition.keyHelpURL;
        m_keyLink
            = new TextButton(QStringLiteral("Get a key"), QStringLiteral("arrow.up.right.square"), accent, footnote);
        connect(m_keyLink, &QAbstractButton::clicked, this, [this, url] { m_context.desktopOpener().openUrl(url); });
        footnoteRow->addWidget(m_keyLink);
    }
    section->addWidget(footnote);
    m_keySection->setVisible(definition.keyRequirement != Requirement::None);
    return m_keySection;
}

QWidget* ProviderDetail::makeAddressSection()
{
    const ProviderDefinition definition = m_state->definition().value_or(ProviderDefinition {});
    const bool cloud = !definition.isLocalServer && !m_state->isCustom();
    auto* section = new QWidget;
    auto* layout = bareLayout<QVBoxLayout>(section, 6);

    auto* card = new Card(0);
    auto* row = new CardRow(false);
    row->add(symbolTile(QStringLiteral("link"), 14, muted, row));
    m_baseURL = cardField(QStringLiteral("Base URL"), monospaced(12.5), row);
    m_baseURL->setPlaceholderText(definition.defaultBaseURL.isEmpty() ? QStringLiteral("http://192.168.1.20:8080/v1")
                                                                      : definition.defaultBaseURL);
    connect(m_baseURL, &QLineEdit::textEdited, m_state, &ProviderDetailState::setBaseURL);
    row->add(m_baseURL, 1);
    m_reset = button(QStringLiteral("Reset"), false, row);
    connect(m_reset, &QAbstractButton::clicked, m_state, &ProviderDetailState::resetBaseURL);
    row->add(m_reset);
    card->addRow(row);
    m_addressCard = card;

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
        const auto applyColor = [toggle] {
            QPalette palette = toggle->palette();
            palette.setColor(QPalette::ButtonText, muted());
            toggle->setPalette(palette);
        };
        applyColor();
        connect(&Theme::shared(), &Theme::changed, toggle, applyColor);
        connect(toggle, &QToolButton::clicked, this, [this, toggle](bool open) {
            toggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
            m_addressCard->setVisible(open);
        });
        m_advanced = toggle;
        layout->addWidget(toggle, 0, Qt::AlignLeft);
        card->setVisible(false);
    } else {
        m_addressLabel = new SectionLabel(QStringLiteral("Address"));
        layout->addWidget(m_addressLabel);
    }
    layout->addWidget(card);

    m_startHint = new QWidget(section);
    auto* hint = bareLayout<QHBoxLayout>(m_startHint, 6);
    m_startText = new ThemedLabel(
        QStringLiteral("Start ") + definition.name + QStringLiteral(", then click Refresh next to Model."),
        systemFont(11.5), muted, m_startHint);
    hint->addWidget(m_startText);
    if (definition.isLocalServer && definition.keyHelpURL) {
        const QUrl url = *definition.keyHelpURL;
        auto* link = new TextButton(QStringLiteral("Get ") + definition.name, QString(), accent, m_startHint);
        connect(link, &QAbstractButton::clicked, this, [this, url] { m_context.desktopOpener().openUrl(url); });
        hint->addWidget(link);
    }
    hint->addStretch(1);
    m_startHint->setVisible(false);
    layout->addWidget(m_startHint);
    return section;
}

QWidget* ProviderDetail::makeModelSection()
{
    const ProviderDefinition definition = m_state->definition().value_or(ProviderDefinition {});
    auto* section = new QWidget;
    auto* layout = bareLayout<QVBoxLayout>(section, 6);
    layout->addWidget(new SectionLabel(QStringLiteral("Model")));

    auto* card = new Card(0);
    m_modelRow = new CardRow(false);
    m_modelRow->add(symbolTile(QStringLiteral("cpu"), 14, muted, m_modelRow));
    m_modelField = cardField(QStringLiteral("Model"), monospaced(12.5), m_modelRow);
    m_modelField->setPlaceholderText(
        definition.defaultModel.isEmpty() ? QStringLiteral("Model name") : definition.defaultModel);
    connect(m_modelField, &QLineEdit::textEdited, m_state, &ProviderDetailState::setModelText);
    m_modelRow->add(m_modelField, 1);
    m_modelName = new ThemedLabel(QString(), systemFont(11), muted, m_modelRow);
    m_modelRow->add(m_modelName);
    auto* browse = button(QStringLiteral("Browse"), false, m_modelRow);
    browse->setLeadingSymbol(QStringLiteral("list.bullet"), 11, 13);
    connect(browse, &QAbstractButton::clicked, m_state, &ProviderDetailState::toggleBrowser);
    m_browse = browse;
    m_modelRow->add(browse);
    auto* refresh = button(QString(), false, m_modelRow);
    refresh->setLeadingSymbol(QStringLiteral("arrow.clockwise"), 11, 13);
    refresh->setToolTip(QStringLiteral("Refresh the list of models"));
    refresh->setAccessibleName(QStringLiteral("Refresh models"));
    connect(refresh, &QAbstractButton::clicked, m_state, [this] { m_state->loadModels(false); });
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
    connect(m_search, &QLineEdit::textEdited, m_state, &ProviderDetailState::setModelSearch);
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
    scroll->setFixedHeight(220);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    m_browserList = new QWidget;
    m_browserList->setAutoFillBackground(false);
    m_browserRows = new QVBoxLayout(m_browserList);
    m_browserRows->setContentsMargins(0, 0, 0, 0);
    m_browserRows->setSpacing(0);
    m_browserEmpty = new ThemedLabel(QString(), systemFont(12), muted, m_browserList);
    m_browserEmpty->setContentsMargins(14, 14, 14, 14);
    m_browserEmpty->setAlignment(Qt::AlignCenter);
    m_browserRows->addWidget(m_browserEmpty);
    m_browserRows->addStretch(1);
    scroll->setWidget(m_browserList);
    browser->addWidget(scroll);
    card->addRow(m_browser);
    layout->addWidget(card);

    m_modelCaption = new ThemedLabel(
        QString(), systemFont(11.5), [this] { return m_state->modelsError() ? warning() : muted(); }, section);
    m_modelCaption->setWordWrap(true);
    layout->addWidget(m_modelCaption);
    return section;
}

QWidget* ProviderDetail::makeTestRow()
{
    auto* row = new QWidget;
    auto* layout = bareLayout<QHBoxLayout>(row, 10);
    auto* test = button(QStringLiteral("Test connection"), false, row);
    test->setLeadingSymbol(QStringLiteral("bolt.horizontal"), 11, 13);
    connect(test, &QAbstractButton::clicked, m_state, &ProviderDetailState::runTest);
    m_test = test;
    layout->addWidget(test);

    m_defaultMark = new QWidget(row);
    auto* mark = bareLayout<QHBoxLayout>(m_defaultMark, 4);
    mark->addWidget(symbolTile(QStringLiteral("checkmark.circle.fill"), 13, success, m_defaultMark));
    mark->addWidget(
        new ThemedLabel(QStringLiteral("Default model"), systemFont(12, QFont::Medium), success, m_defaultMark));
    m_defaultMark->setAccessibleName(QStringLiteral("Default model"));
    layout->addWidget(m_defaultMark);
    m_useAsDefault = button(QStringLiteral("Use as Default Model"), true, row);
    connect(m_useAsDefault, &QAbstractButton::clicked, m_state, &ProviderDetailState::useAsDefault);
    layout->addWidget(m_useAsDefault);
    layout->addStretch(1);
    const auto resultColor = [this] { return m_state->testState().kind == TestKind::Failure ? warning() : success(); };
    m_testSymbol = new Tile(
        13,
        [this, resultColor](QPainter& painter, const QRectF& rect) {
            SymbolImage::paint(painter, rect,
                m_state->testState().kind == TestKind::Failure ? QStringLiteral("exclamationmark.triangle.fill")
                                                               : QStringLiteral("checkmark.circle.fill"),
                resultColor());
        },
        row);
    layout->addWidget(m_testSymbol, 0, Qt::AlignTop);
    m_testResult = new ThemedLabel(QString(), systemFont(11.5), resultColor, row);
    m_testResult->setWordWrap(true);
    m_testResult->setMaximumWidth(300);
    layout->addWidget(m_testResult);
    return row;
}

QWidget* ProviderDetail::makeActionsSection()
{
    auto* section = new QWidget;
    auto* layout = bareLayout<QVBoxLayout>(section, 6);
    layout->addWidget(new SectionLabel(QStringLiteral("Use it for")));
    m_chipsHolder = new QWidget(section);
    m_chips = new FlowLayout(6, m_chipsHolder);
    layout->addWidget(m_chipsHolder);
    m_chipsCaption = new ThemedLabel(QString(), systemFont(11.5), muted, section);
    m_chipsCaption->setWordWrap(true);
    layout->addWidget(m_chipsCaption);
    return section;
}

QWidget* ProviderDetail::makeRouteCard()
{
    auto* card = new Card(12);
    m_routeHolder = new QWidget(card);
    auto* route = new QVBoxLayout(m_routeHolder);
    route->setContentsMargins(0, 0, 0, 0);
    card->addRow(m_routeHolder);
    card->addRow(new NeverOurServersNote(card));
    if (m_state->isLocalServer()) {
        auto* local = new ThemedLabel(
            QStringLiteral("Runs on your own hardware. Nothing leaves your network."), systemFont(11.5), muted, card);
        card->addRow(local);
    }
    card->rows()->setSpacing(8);
    return card;
}

QWidget* ProviderDetail::makeRemoveRow()
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch(1);
    auto* remove = button(QStringLiteral("Remove This API…"), false, row);
    remove->setLabelColor(SemanticColors::danger);
    connect(remove, &QAbstractButton::clicked, this, &ProviderDetail::confirmRemoval);
    m_removeAPI = remove;
    layout->addWidget(remove);
    return row;
}

void ProviderDetail::confirmRemoval()
{
    const std::optional<ProviderDefinition> definition = m_state->definition();
    if (!definition)
        return;
    const ConfirmationRequest request {
        .title = QStringLiteral("Remove ") + definition->name + QStringLiteral("?"),
        .detail = QStringLiteral("Its address, model, and key are removed from this computer."),
        .destructiveLabel = QStringLiteral("Remove"),
    };
    m_context.confirmations.ask(this, request, [this] {
        if (m_onRemove)
            m_onRemove();
    });
}

void ProviderDetail::refresh()
{
    const std::optional<ProviderDefinition> known = m_state->definition();
    if (!known)
        return; // removed meanwhile: the pane replaces this detail
    const ProviderDefinition& definition = *known;

    // Header
    if (m_nameField)
        showText(m_nameField, m_state->customName());
    if (m_name)
        m_name->setText(definition.name);
    for (Pill* old : m_badgeHolder->findChildren<Pill*>())
        delete old;
    if (const std::optional<ProviderBadge> badge = m_state->badge()) {
        auto* pill = new Pill(badge->text, badge->style, badge->dot, std::nullopt, m_badgeHolder);
        pill->setAccessibleName(badge->text);
        m_badgeHolder->layout()->addWidget(pill);
    }

    // Key
    const bool entry = m_state->showsKeyEntry();
    m_display->setVisible(!entry);
    m_entry->setVisible(entry);
    if (!entry)
        m_masked->setText(m_state->maskedSavedKey());
    showText(m_keyField, m_state->keyDraft());
    m_cancelKey->setVisible(m_state->isEditingKey());
    m_saveKey->setEnabled(m_state->canSaveKey());
    if (m_state->keyError()) {
        m_footnote->setText(*m_state->keyError());
        setTextColor(m_footnote, warning());
    } else {
        m_footnote->setText(QStringLiteral("Stored encrypted on this computer. Sent only to ") + m_state->hostLabel()
            + QStringLiteral("."));
        setTextColor(m_footnote, muted());
    }

    // Address
    showText(m_baseURL, m_state->configuredBaseURL());
    m_reset->setVisible(m_state->showsReset());
    m_startHint->setVisible(
        definition.isLocalServer && !m_context.state.providers().reachableServers().contains(definition.id));

    // Model
    showText(m_modelField, m_state->configuredModel());
    const std::optional<QString> modelName = m_state->configuredModelName();
    m_modelName->setVisible(modelName && !modelName->isEmpty());
    m_modelName->setText(modelName.value_or(QString()));
    m_browse->setText(m_state->showsBrowser() ? QStringLiteral("Hide list") : QStringLiteral("Browse"));
    m_browse->setAccessibleName(m_browse->text());
    m_browse->updateGeometry();
    // While a listing runs the refresh button turns; it can still be pressed.
    static_cast<AccentButton*>(m_refresh)->setBusy(m_state->isLoadingModels());
    m_modelRow->setShowDivider(m_state->showsBrowser());
    m_browser->setVisible(m_state->showsBrowser());
    refreshBrowser();
    if (m_state->modelsError()) {
        m_modelCaption->setText(*m_state->modelsError());
        setTextColor(m_modelCaption, warning());
        m_modelCaption->setVisible(true);
    } else if (m_state->configuredModel().isEmpty() && !definition.defaultModel.isEmpty()) {
        m_modelCaption->setText(
            QStringLiteral("Uses ") + definition.defaultModel + QStringLiteral(" unless you pick another."));
        setTextColor(m_modelCaption, muted());
        m_modelCaption->setVisible(true);
    } else {
        m_modelCaption->setVisible(false);
    }

    // Test and default
    const bool configured = m_state->isConfigured();
    const ProviderDetailState::TestState& test = m_state->testState();
    const bool running = test.kind == TestKind::Running;
    m_test->setText(running ? QStringLiteral("Testing…") : QStringLiteral("Test connection"));
    m_test->setAccessibleName(m_test->text());
    static_cast<AccentButton*>(m_test)->setBusy(running);
    m_test->setEnabled(configured && !running);
    m_test->updateGeometry();
    const bool isDefault = m_state->isDefault();
    m_defaultMark->setVisible(isDefault);
    m_useAsDefault->setVisible(!isDefault);
    m_useAsDefault->setEnabled(configured);
    if (test.kind == TestKind::Success || test.kind == TestKind::Failure) {
        const bool passed = test.kind == TestKind::Success;
        m_testResult->setText(test.text);
        setTextColor(m_testResult, passed ? success() : warning());
        m_testResult->setVisible(true);
        m_testSymbol->setVisible(true);
        m_testSymbol->update();
    } else {
        m_testResult->setVisible(false);
        m_testSymbol->setVisible(false);
    }
    m_chipsCaption->setText(isDefault
            ? QStringLiteral("Every action uses ") + definition.name + QStringLiteral(" unless it has its own model.")
            : QStringLiteral("Pick actions that should always use ") + definition.name
                + QStringLiteral(", whatever the default is."));
    for (QAbstractButton* chip : actionChips())
        chip->setEnabled(configured);

    // Route
    const QString host = m_state->hostLabel();
    RouteView* route = m_routeHolder->findChild<RouteView*>();
    if (!route || route->destination() != host) {
        delete route;
        m_routeHolder->layout()->addWidget(new RouteView(host, false, false, m_routeHolder));
    }
}

void ProviderDetail::refreshBrowser()
{
    if (!m_state->showsBrowser())
        return;
    const std::optional<ProviderDefinition> definition = m_state->definition();
    m_search->setPlaceholderText(definition && definition->id == QLatin1String("openrouter")
            ? QStringLiteral("Search %1 models").arg(m_state->remoteModels().size())
            : QStringLiteral("Search models"));
    showText(m_search, m_state->modelSearch());
    m_suggested->setVisible(m_state->remoteModels().isEmpty() && !m_state->isLoadingModels());

    const QList<RemoteModel> models = m_state->filteredModels();
    const QString selected = m_state->selectedModel();
    // Rebuilt only when what they show changed: a listing, a search, a pick.
    QStringList key {selected};
    for (const RemoteModel& model : models)
        key.append(model.id + QLatin1Char('\x1f') + model.name.value_or(QString()));
    const QString shown = key.join(QLatin1Char('\x1e'));
    m_browserEmpty->setText(
        m_state->isLoadingModels() ? QStringLiteral("Loading models…") : QStringLiteral("No models match."));
    m_browserEmpty->setVisible(models.isEmpty());
    if (shown == m_browserShownFor)
        return;
    m_browserShownFor = shown;
    for (ModelBrowserRow* row : m_browserList->findChildren<ModelBrowserRow*>())
        delete row;
    int index = 0;
    for (const RemoteModel& model : models) {
        auto* row = new ModelBrowserRow(model, model.id == selected, m_browserList);
        connect(row, &QAbstractButton::clicked, m_state, [this, model] { m_state->pickModel(model); });
        m_browserRows->insertWidget(index++, row);
    }
}

QList<QAbstractButton*> ProviderDetail::browserRows() const
{
    QList<QAbstractButton*> rows;
    for (ModelBrowserRow* row : m_browserList->findChildren<ModelBrowserRow*>())
        rows.append(row);
    std::sort(rows.begin(), rows.end(), [](QAbstractButton* a, QAbstractButton* b) { return a->y() < b->y(); });
    return rows;
}

void ProviderDetail::refreshChips()
{
    for (QAbstractButton* chip : actionChips())
        delete chip;
    const QString id = m_state->providerID();
    for (const WritingAction& action : m_context.state.actions().enabledActions()) {
        const bool on = ProviderDetailState::usesProvider(action, id);
        auto* chip = new ActionChip(action.displayName(), on, m_chipsHolder);
        const QString actionID = action.id;
        connect(chip, &QAbstractButton::clicked, this, [this, actionID, on] {
            if (const std::optional<WritingAction> current = m_context.state.actions().action(actionID))
                m_state->setAction(*current, on);
        });
        m_chips->addWidget(chip);
    }
    const bool configured = m_state->isConfigured();
    for (QAbstractButton* chip : actionChips())
        chip->setEnabled(configured);
}

QList<QAbstractButton*> ProviderDetail::actionChips() const
{
    QList<QAbstractButton*> chips;
    for (int index = 0; index < m_chips->count(); ++index) {
        if (auto* chip = qobject_cast<QAbstractButton*>(m_chips->itemAt(index)->widget()))
            chips.append(chip);
    }
    return chips;
}

void ProviderDetail::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_state->appear();
}

} // namespace scrivlet
