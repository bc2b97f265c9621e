/*
 * Builds the guide page where the user picks what runs the fixes: a card of local models and a
 * card that takes a provider's key. The rows and cards are built once in the constructor; after
 * that, signals from the preferences, the engines, the model store and the provider store drive
 * three refresh methods that only update what is already there. Both cards end in the same place,
 * the default engine in the preferences, which hasChoice reads to decide between Continue and the
 * button for choosing later. The provider card works on m_providerID, so a change of provider goes
 * through chooseProvider to keep picker, tile and footer in step.
 */
#include "welcome/ModelStep.h"

#include "engines/LocalModelStore.h"
#include "engines/ProviderCatalog.h"
#include "engines/ProviderStore.h"
#include "model/EngineChoice.h"
#include "model/Preferences.h"
#include "platform/DesktopOpener.h"
#include "platform/SystemResources.h"
#include "settings/common/SettingsContext.h"
#include "shell/AppState.h"
#include "shell/SettingsNavigation.h"
#include "shell/WindowOpener.h"
#include "ui/AccentButton.h"
#include "ui/Card.h"
#include "ui/ClampedLabel.h"
#include "ui/Fonts.h"
#include "ui/KeyboardReach.h"
#include "ui/PaletteColors.h"
#include "ui/Pill.h"
#include "ui/SymbolLabel.h"
#include "ui/ThemedLabel.h"
#include "ui/Tiles.h"
#include "welcome/LinkButton.h"
#include "welcome/ModelControls.h"
#include "welcome/ModelRecommendation.h"
#include "welcome/StepLayout.h"
#include "welcome/WrappedText.h"

#include <QComboBox>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

namespace scrivlet {

namespace {

// The same id is looked for among the reachable servers and handed to the Settings navigation.
const QString ollamaID = QStringLiteral("ollama");

constexpr int contentWidth = 620;
constexpr int cardPadding = 12;
// 620 less 12 on each side leaves 596 for a row; modelRow divides that between tile, texts and
// controls.
constexpr int cardInnerWidth = contentWidth - 2 * cardPadding;
constexpr int rowSpacing = 10;
constexpr int tileSide = 32;
// A failure's reason takes at most three lines; the whole of it is Try Again's tooltip.
constexpr int failureLines = 3;

// "Other models" with a chevron that points down while the list is shown.
class DisclosureButton : public QAbstractButton
{
public:
    explicit DisclosureButton(const QString& text)
    {
        setText(text);
        setAccessibleName(text);
        // Being checkable, the button flips its own state on a click before clicked is sent, so
        // the handler receives the new state and the chevron follows it.
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(systemFont(12));
        // The width has to cover what paintEvent uses: the text starts at the font height plus 2,
        // which leaves 4 spare after it.
        return QSize(qCeil(metrics.height() + 4 + metrics.horizontalAdvance(text())) + 2, qCeil(metrics.height()) + 4);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor color = PaletteColors::muted();
        const QFontMetricsF metrics(systemFont(12));
        const double side = metrics.height() - 4;
        // A chevron: pointing right while closed, down while open.
        const QPointF centre(side / 2, height() / 2.0);
        // With a side of 12 the arm is 3: the closed chevron runs from 1.5 left and 3 up, to 1.5
        // right, to 1.5 left and 3 down, and the open one is the same shape turned.
        const double arm = side / 4;
        QPolygonF chevron;
        if (isChecked())
            chevron << centre + QPointF(-arm, -arm / 2) << centre + QPointF(0, arm / 2)
                    << centre + QPointF(arm, -arm / 2);
        else
            chevron << centre + QPointF(-arm / 2, -arm) << centre + QPointF(arm / 2, 0)
                    << centre + QPointF(-arm / 2, arm);
        painter.setPen(QPen(color, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPolyline(chevron);
        painter.setFont(systemFont(12));
        painter.setPen(color);
        painter.drawText(QRectF(side + 6, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    }
};

// The column has no parent yet; the caller must add it to another layout, and only then do widgets
// put in it get a parent.
QVBoxLayout* textColumn(int spacing)
{
    auto* column = new QVBoxLayout();
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}

// Hands back both halves of a row: the widget to place in a card and, through layoutOut, the
// layout to fill. The widget has no parent until the caller places it.
QWidget* hbox(int spacing, QHBoxLayout** layoutOut)
{
    auto* widget = new QWidget();
    auto* layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    *layoutOut = layout;
    return widget;
}

// Looks only in the fixed catalog and returns a copy, or nothing for an id the catalog lacks.
std::optional<ProviderDefinition> builtInProvider(const QString& id)
{
    for (const ProviderDefinition& definition : providerCatalog()) {
        if (definition.id == id)
            return definition;
    }
    return std::nullopt;
}

} // namespace

ModelStepServices ModelStepServices::of(SettingsContext& context)
{
    AppState& state = context.state;
    // The values are matched to the struct's members by position, so the order here must follow
    // the declaration.
    return ModelStepServices {
        state.prefs(), state.models(), state.providers(), state.systemResources(), state, context.windows};
}

// Builds both cards first, then the footer buttons, and refreshes last, because the refresh
// methods use widgets from all of these without checking them. `next` is called without a check
// too, so it must hold a function.
ModelStep::ModelStep(ModelStepServices services, DesktopOpener& opener, std::function<void()> next, QWidget* parent)
    : GuideStep(parent)
    , m_services(services)
    , m_opener(opener)
{
    auto* content = new QWidget();
    // Wider than the guide's other cards: "On this computer: " and a model's name with its badge,
    // beside a download's progress, need the room.
    content->setFixedWidth(contentWidth);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(localCard());
    column->addWidget(providerCard());

    auto* layout = new StepLayout(std::nullopt, QStringLiteral("Pick a brain"),
        QStringLiteral("Run a model right on this computer, or use your favorite provider with your own key. You can "
                       "change this any time."),
        content);
    m_continue = new AccentButton(QStringLiteral("Continue"), true);
    m_later = new AccentButton(QStringLiteral("I’ll choose later"), false);
    for (AccentButton* button : {m_continue, m_later}) {
        button->setAccessibleName(button->text());
        // Both buttons move the guide on in the same way; they differ only in their text, their
        // look and when each is shown.
        connect(button, &QAbstractButton::clicked, this, [next] { next(); });
        layout->actions()->addWidget(button);
    }
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(layout);

    // The signals below report only later changes, so the state at opening has to be read once
    // here.
    refreshProvider();
    refreshFooter();
    refreshChoice();

    connect(&m_services.prefs, &Preferences::changed, this, [this](Preferences::Setting setting) {
        // The default engine decides the "ready" badge and which footer button shows. The card's
        // own footer depends on saved keys and servers instead, so it has its own signals below.
        if (setting == Preferences::Setting::DefaultEngine) {
            refreshProvider();
            refreshChoice();
        }
    });
    // hasChoice depends on whether the engine is usable and on running downloads as well as on the
    // preference, so these two signals lead to the same refresh.
    connect(&m_services.engines, &AppState::enginesChanged, this, &ModelStep::refreshChoice);
    connect(&m_services.models, &LocalModelStore::statesChanged, this, &ModelStep::refreshChoice);
    connect(&m_services.providers, &ProviderStore::reachableServersChanged, this, &ModelStep::refreshFooter);
    connect(&m_services.providers, &ProviderStore::savedKeysChanged, this, &ModelStep::refreshFooter);
}

// Makes one row for a model: texts on the left, its ModelControls on the right. The recommended
// model and the one in use get a tile, a larger title and a wrapped description; the others get
// two short lines.
QWidget* ModelStep::modelRow(const LocalModelInfo& model, ModelRowKind kind)
{
    const bool framed = kind != ModelRowKind::Other;
    // The texts take what the tile and the controls leave; a row of the other models also leaves
    // room for the list's scroll bar.
    const int scrollRoom = framed ? 0 : style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4;
    // With controls 120 wide, a framed row leaves 596 - 120 - 10 - 42 = 424 for its texts. Names,
    // details and the failure's reason are all cut or wrapped to this one width.
    const int textWidth = cardInnerWidth - ModelControls::columnWidth() - rowSpacing - scrollRoom
        - (framed ? tileSide + rowSpacing : 0);

    QHBoxLayout* row = nullptr;
    QWidget* rowWidget = hbox(rowSpacing, &row);
    rowWidget->setAccessibleName(model.name);
    if (framed)
        row->addWidget(new IconTile(QStringLiteral("cpu"), QStringLiteral("3FB38A"), tileSide), 0, Qt::AlignTop);
    QVBoxLayout* texts = textColumn(framed ? 2 : 1);
    row->addLayout(texts, 1);

    if (kind == ModelRowKind::Other) {
        texts->addWidget(new ThemedLabel(model.name, systemFont(12.5, QFont::Medium), PaletteColors::ink));
        // Created empty so that the label's own font can measure how much of the detail fits; the
        // cut is made once, as the width never changes.
        auto* detail = new ThemedLabel(QString(), systemFont(11), PaletteColors::muted);
        detail->setText(detail->fontMetrics().elidedText(model.detailText(), Qt::ElideRight, textWidth));
        texts->addWidget(detail);
    } else {
        QHBoxLayout* title = nullptr;
        QWidget* titleRow = hbox(6, &title);
        int nameWidth = textWidth;
        Pill* pill = nullptr;
        if (kind == ModelRowKind::Recommended) {
            pill = new Pill(QStringLiteral("Recommended"), PillStyle::Accent);
            // A widget that has not been laid out yet has no meaningful width, so the size is
            // fixed before pill->width() is read below.
            pill->setFixedSize(pill->sizeHint());
            // The 6 is the title row's spacing between name and badge.
            nameWidth -= pill->width() + 6;
        }
        const QString name
            = kind == ModelRowKind::Recommended ? QStringLiteral("On this computer: ") + model.name : model.name;
        auto* nameLabel = new ThemedLabel(QString(), systemFont(13.5, QFont::DemiBold), PaletteColors::ink);
        // The start of a long name stays in sight; the rest gives way to "…".
        nameLabel->setText(nameLabel->fontMetrics().elidedText(name, Qt::ElideRight, nameWidth));
        title->addWidget(nameLabel);
        if (pill)
            title->addWidget(pill);
        title->addStretch(1);
        texts->addWidget(titleRow);
        const QString detailText = kind == ModelRowKind::Recommended
            ? model.detailText() + QStringLiteral(". Free, offline, private.")
            : model.detailText();
        texts->addWidget(wrapWithin(new ThemedLabel(detailText, systemFont(11.5), PaletteColors::muted), textWidth));
    }
    // A failed download's reason, under the description it belongs to, as the Models pane shows it.
    auto* reason = new ClampedLabel(QString(), failureLines, systemFont(10.5), PaletteColors::warningText);
    reason->setTextInteractionFlags(Qt::NoTextInteraction);
    // ModelControls works out the reason's height from its maximum width, which this sets, so it
    // must come before the controls are made.
    reason->setFixedWidth(textWidth);
    reason->hide();
    texts->addWidget(reason);
    // The controls refresh while being constructed and may show the reason at once, for a download
    // that has already failed. It must therefore already be in the row: a widget without a parent
    // would open as a window of its own. Hiding it after this line would lose that failure.
    auto* controls = new ModelControls(m_services.engines, model, kind == ModelRowKind::Recommended, reason);
    row->addWidget(controls, 0, Qt::AlignVCenter);
    if (kind == ModelRowKind::Other) {
        // A row that grows (a failure's reason) comes into sight in the list.
        connect(controls, &ModelControls::shownChanged, this, [this, rowWidget, reason] {
            // isVisibleTo asks whether the reason would show if its row did, so a closed list does
            // not matter here. The scrolling is queued to let the layout take in the new height
            // first, and the QPointer turns null if the row is deleted before then.
            if (reason->isVisibleTo(rowWidget))
                QMetaObject::invokeMethod(
                    this, [this, rowWidget = QPointer(rowWidget)] { revealOther(rowWidget); }, Qt::QueuedConnection);
        });
    }
    return rowWidget;
}

void ModelStep::revealOther(QWidget* row)
{
    // The row may be gone by the time the queued call runs, and the list may have been closed.
    if (!row || !m_showOthers)
        return;
    if (auto* scroll = findChild<QScrollArea*>(QStringLiteral("otherModels")))
        scroll->ensureWidgetVisible(row, 0, 0);
}

// Chooses the rows once, from the memory and the default engine at the time the page is built. A
// later change of default alters the controls inside the rows, not which rows there are or their
// order.
QWidget* ModelStep::localCard()
{
    const QList<LocalModelInfo>& catalog = m_services.models.catalog();
    const std::optional<LocalModelInfo> recommended
        = recommendedModel(catalog, m_services.systemResources.physicalMemoryBytes());

    auto* card = new Card(cardPadding);
    // What is set up already comes first: the default local model, when it is not the one offered
    // (a model file the user added, or another of the catalog's).
    const std::optional<EngineChoice>& choice = m_services.prefs.defaultEngine();
    QString inUseID;
    // When the default model is also the recommended one, its single row below is enough, and its
    // controls say that it is ready.
    if (choice && choice->isLocal() && (!recommended || choice->modelID() != recommended->id)) {
        // A default model the store no longer knows gets no row.
        if (const std::optional<LocalModelInfo> inUse = m_services.models.model(choice->modelID())) {
            inUseID = inUse->id;
            m_inUseRow = modelRow(*inUse, ModelRowKind::InUse);
            card->addRow(m_inUseRow);
            card->rows()->addSpacing(10);
        }
    }
    if (recommended) {
        m_recommendedRow = modelRow(*recommended, ModelRowKind::Recommended);
        card->addRow(m_recommendedRow);
    }

    card->rows()->addSpacing(6);
    auto* disclosure = new DisclosureButton(QStringLiteral("Other models"));
    m_disclosure = disclosure;
    // Tab reaches it with the window's focus ring round it; Space or Return opens it.
    makeKeyboardReachable(disclosure);
    // clicked comes from the user's press and not from setChecked, so setShowOthers can set the
    // button's state without being called again.
    connect(disclosure, &QAbstractButton::clicked, this, [this](bool checked) { setShowOthers(checked); });
    card->addRow(disclosure);

    m_othersList = new QWidget();
    auto* list = new QVBoxLayout(m_othersList);
    list->setContentsMargins(0, 6, 0, 0);
    list->setSpacing(6);
    for (const LocalModelInfo& model : catalog) {
        // Models with a row of their own above are left out, so none is offered twice.
        if ((recommended && model.id == recommended->id) || model.id == inUseID)
            continue;
        list->addWidget(modelRow(model, ModelRowKind::Other));
    }
    // Takes up spare height, so that a short list keeps its rows together at the top.
    list->addStretch(1);
    // The list scrolls rather than pushing the page's button out of the fixed window.
    auto* scroll = new QScrollArea();
    // setShowOthers and revealOther find the scroll area by this name, so all three places must
    // agree.
    scroll->setObjectName(QStringLiteral("otherModels"));
    scroll->setWidget(m_othersList);
    // Keeps the list as wide as the viewport; with the horizontal bar off, anything wider could
    // not be reached.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setMaximumHeight(150);
    scroll->viewport()->setAutoFillBackground(false);
    // Must come after setWidget, which turns the list's background filling on; with both off, the
    // card shows through.
    m_othersList->setAutoFillBackground(false);
    // Matches the unchecked disclosure button: the list starts closed.
    scroll->setHidden(true);
    // A row that grows (a failure's reason beside its button) makes the list taller, up to its limit.
    connect(&m_services.models, &LocalModelStore::statesChanged, scroll, [scroll] { scroll->updateGeometry(); });
    card->addRow(scroll);
    return card;
}

QWidget* ModelStep::providerCard()
{
    auto* card = new Card(12);

    QWidget* header = hbox(10, &m_providerHeader);
    QVBoxLayout* texts = textColumn(2);
    texts->addWidget(
        new ThemedLabel(QStringLiteral("Use a provider"), systemFont(13.5, QFont::DemiBold), PaletteColors::ink));
    auto* detail = new ThemedLabel(
        QStringLiteral("Your key stays encrypted on this computer. Text goes straight to them, never through us."),
        systemFont(11.5), PaletteColors::muted);
    // Room for the "ready" badge beside it.
    texts->addWidget(wrapWithin(detail, 400));
    m_providerHeader->addLayout(texts);
    m_providerHeader->addStretch(1);
    card->addRow(header);

    card->rows()->addSpacing(8);
    QHBoxLayout* input = nullptr;
    QWidget* inputRow = hbox(8, &input);
    m_picker = new QComboBox();
    m_picker->setAccessibleName(QStringLiteral("Provider"));
    m_picker->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // The ids come from the same catalog that builtInProvider searches, so each lookup finds its
    // entry and can be used unchecked.
    for (const QString& id : pickerProviderIDs())
        m_picker->addItem(builtInProvider(id)->name, id);
    // An id the picker does not hold gives -1, which leaves nothing selected.
    m_picker->setCurrentIndex(m_picker->findData(m_providerID));
    // activated is sent for the user's picks only, so chooseProvider can set the index itself
    // without looping back here.
    connect(m_picker, &QComboBox::activated, this,
        [this](int index) { chooseProvider(m_picker->itemData(index).toString()); });
    input->addWidget(m_picker);
    m_key = new QLineEdit();
    m_key->setEchoMode(QLineEdit::Password);
    // Lets eventFilter claim Return for this field.
    m_key->installEventFilter(this);
    // m_save is made a few lines further down; the lambda reads it only when the text changes, so
    // nothing may fill the field before then.
    connect(m_key, &QLineEdit::textChanged, this, [this] { m_save->setEnabled(canSaveKey()); });
    connect(m_key, &QLineEdit::returnPressed, this, &ModelStep::saveKey);
    input->addWidget(m_key, 1);
    m_save = new AccentButton(QStringLiteral("Save"), true);
    m_save->setAccessibleName(QStringLiteral("Save key"));
    m_save->setEnabled(false);
    connect(m_save, &QAbstractButton::clicked, this, &ModelStep::saveKey);
    input->addWidget(m_save);
    card->addRow(inputRow);

    card->rows()->addSpacing(4);
    QHBoxLayout* footer = nullptr;
    QWidget* footerRow = hbox(8, &footer);
    m_keyErrorLabel = new ThemedLabel(QString(), systemFont(11), PaletteColors::warningText);
    footer->addWidget(m_keyErrorLabel, 1);
    // A key saved before (here or in Settings) is said to be there; the key itself never shows.
    m_keySaved = new SymbolLabel(
        QStringLiteral("checkmark.circle.fill"), QString(), systemFont(11.5), PaletteColors::successText);
    footer->addWidget(m_keySaved);
    m_getKey = new LinkButton(QStringLiteral("Get a key"), 11.5);
    connect(m_getKey, &QAbstractButton::clicked, this, [this] {
        // Looked up at the click rather than when the card is built, so the link follows the
        // provider picked now.
        const std::optional<ProviderDefinition> definition = builtInProvider(m_providerID);
        if (definition && definition->keyHelpURL)
            m_opener.openUrl(*definition->keyHelpURL);
    });
    footer->addWidget(m_getKey);
    footer->addStretch(1);
    m_ollama = new LinkButton(QStringLiteral("Use my Ollama server"), 11.5);
    connect(m_ollama, &QAbstractButton::clicked, this, [this] {
        // The provider is set first, so the selection is in place when the pane appears.
        m_services.windows.navigation().setProviderID(ollamaID);
        m_services.windows.showSettings(SettingsPane::Providers);
    });
    footer->addWidget(m_ollama);
    card->addRow(footerRow);
    return card;
}

QStringList ModelStep::pickerProviderIDs()
{
    QStringList ids;
    for (const ProviderDefinition& definition : providerCatalog()) {
        // Local servers are left out, as this row is for pasting a key; Ollama has a link of its
        // own in the footer.
        if (!definition.isLocalServer)
            ids.append(definition.id);
    }
    return ids;
}

QAbstractButton* ModelStep::primaryButton() const
{
    // Asks hasChoice afresh at every call, by the same rule refreshChoice uses to show one of the
    // two buttons.
    return hasChoice() ? m_continue : m_later;
}

QWidget* ModelStep::initialFocus() const
{
    // Nothing chosen yet: the recommended model's button (Download, Resume, Try Again or Use), ringed,
    // so a Return pressed on arrival acts on the page rather than passing it by.
    if (!hasChoice() && m_recommendedRow) {
        if (auto* controls = m_recommendedRow->findChild<ModelControls*>()) {
            QWidget* control = controls->control();
            // While the model is downloading, being checked or ready, its control takes no Tab
            // focus, and the page's primary button is used instead.
            if (control && (control->focusPolicy() & Qt::TabFocus))
                return control;
        }
    }
    return primaryButton();
}

void ModelStep::chooseProvider(const QString& providerID)
{
    m_providerID = providerID;
    const int index = m_picker->findData(providerID);
    // After a pick by the user the index already matches; this moves the picker when the provider
    // was set from code.
    if (index != m_picker->currentIndex())
        m_picker->setCurrentIndex(index);
    refreshProvider();
    refreshFooter();
}

bool ModelStep::canSaveKey() const
{
    // A key of line breaks alone would be trimmed to nothing by the store, which would then delete
    // the key already saved: it counts as blank.
    return !m_key->text().trimmed().isEmpty();
}

// Stores the key first and only then makes its provider the default, so a failed save leaves the
// default engine and the typed text as they were and the user can try again.
void ModelStep::saveKey()
{
    // Return reaches this method even while the Save button is disabled, so the test is repeated
    // here.
    if (!canSaveKey())
        return;
    if (const std::optional<SecretStoreError> failure = m_services.providers.setKey(m_key->text(), m_providerID)) {
        m_keyError = failure->message;
        refreshFooter();
        return;
    }
    // The model id is left empty, since this page asks only for a provider. The preference's
    // change signal then updates the badge and the footer buttons.
    m_services.prefs.setDefaultEngine(EngineChoice::provider(m_providerID, QString()));
    // Clearing the field also disables Save, through textChanged.
    m_key->clear();
    m_keyError.reset();
    // Dropping the error sends no signal of its own, so the footer is refreshed by hand.
    refreshFooter();
}

void ModelStep::setShowOthers(bool show)
{
    m_showOthers = show;
    // Keeps the chevron right when the list is opened from code; after a click it is already set.
    m_disclosure->setChecked(show);
    if (QWidget* scroll = findChild<QScrollArea*>(QStringLiteral("otherModels")))
        scroll->setVisible(show);
}

bool ModelStep::hasChoice() const
{
    const std::optional<EngineChoice>& choice = m_services.prefs.defaultEngine();
    // A download under way counts as a choice even before any engine is usable, so the user can go
    // on while it runs.
    return (choice && m_services.engines.isUsable(*choice)) || !m_services.models.downloadingModels().isEmpty();
}

bool ModelStep::eventFilter(QObject* watched, QEvent* event)
{
    // Return in the key field saves the key; the guide's Return shortcut must not take it.
    if (watched == m_key && event->type() == QEvent::ShortcutOverride) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Accepting the override tells Qt to deliver the key to the field as an ordinary press
            // instead of running a shortcut; that press is what sends returnPressed and saves the
            // key.
            event->accept();
            return true;
        }
    }
    return GuideStep::eventFilter(watched, event);
}

// Replaces the tile of the picked provider and the badge of the default one. The two can differ:
// with one provider as default and another in the picker, the tile shows the picked one beside the
// other's "ready".
void ModelStep::refreshProvider()
{
    const std::optional<ProviderDefinition> picked = builtInProvider(m_providerID);
    if (m_providerTile)
        delete m_providerTile;
    if (picked)
        m_providerTile = new ProviderTile(picked->logo, picked->letter, picked->colorHex, 32);
    else
        m_providerTile = new IconTile(QStringLiteral("cloud.fill"), QStringLiteral("F0A05A"), 32);
    // Deleting the old tile took it out of the layout, so index 0 is again the place before the
    // texts.
    m_providerHeader->insertWidget(0, m_providerTile);
    // Shown at once rather than when the layout next gets round to it, since the page may already
    // be on screen.
    m_providerTile->show();

    // The provider of the default model, which need not be the one in the picker.
    if (m_readyPill)
        delete m_readyPill;
    const std::optional<EngineChoice>& choice = m_services.prefs.defaultEngine();
    if (choice && choice->isProvider()) {
        // Looked up in the provider store, not the catalog that the picker uses; an id the store
        // cannot resolve gets no badge.
        if (const std::optional<ProviderDefinition> definition
            = m_services.providers.definition(choice->providerID())) {
            m_readyPill = new Pill(definition->name + QStringLiteral(" ready"), PillStyle::Green, true);
            m_providerHeader->addWidget(m_readyPill, 0, Qt::AlignVCenter);
            m_readyPill->show();
        }
    }

    const QString name = picked ? picked->name : m_providerID;
    m_key->setPlaceholderText(QStringLiteral("Paste your ") + name + QStringLiteral(" key"));
    m_key->setAccessibleName(QStringLiteral("Paste your ") + name + QStringLiteral(" key"));
}

// Shows at most one of three things: the error, else the note that a key is saved, else the link
// for getting one if the provider has an address for it. The Ollama link is separate and depends
// only on its server being reachable.
void ModelStep::refreshFooter()
{
    const std::optional<ProviderDefinition> picked = builtInProvider(m_providerID);
    m_keyErrorLabel->setText(m_keyError.value_or(QString()));
    wrapWithin(m_keyErrorLabel, 400);
    m_keyErrorLabel->setHidden(!m_keyError);
    const bool saved = m_services.providers.savedKeys().contains(m_providerID);
    m_keySaved->setText(
        QStringLiteral("Your ") + (picked ? picked->name : m_providerID) + QStringLiteral(" key is saved."));
    // An error hides the note even when an older key is still stored, so the line never reports
    // failure and success together.
    m_keySaved->setHidden(m_keyError || !saved);
    m_getKey->setHidden(m_keyError || saved || !picked || !picked->keyHelpURL);
    m_ollama->setHidden(!m_services.providers.reachableServers().contains(ollamaID));
}

void ModelStep::refreshChoice()
{
    const bool choice = hasChoice();
    // Both are set from one answer, so exactly one of the two buttons is offered at a time.
    m_continue->setHidden(!choice);
    m_later->setHidden(choice);
}

} // namespace scrivlet
