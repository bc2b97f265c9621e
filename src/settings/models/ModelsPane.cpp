/*
 * Builds the Models pane and keeps it in step with the model store and the preferences. Buttons
 * and pickers write to those two or call a service; their change signals then lead back to
 * refresh, which reads everything again and updates the rows, the storage line and the memory
 * card. Only a change in the list of added models rebuilds the rows, since the other changes leave
 * the set of rows alone. The sections must exist before the first rebuild, because it ends in a
 * refresh that writes to their widgets.
 */
#include "settings/models/ModelsPane.h"

#include "engines/LlamaRuntime.h"
#include "engines/LocalModelStore.h"
#include "model/Preferences.h"
#include "platform/DesktopOpener.h"
#include "platform/SystemResources.h"
#include "settings/common/ModelSourceSwitch.h"
#include "settings/common/PaneLayout.h"
#include "settings/common/SettingsContext.h"
#include "settings/models/DownloadProgressText.h"
#include "settings/models/ModelMemoryNeeds.h"
#include "settings/models/ModelRow.h"
#include "settings/models/StorageBar.h"
#include "shell/AppState.h"
#include "ui/AccentButton.h"
#include "ui/Card.h"
#include "ui/CardRow.h"
#include "ui/ConfirmationDialog.h"
#include "ui/FileChooser.h"
#include "ui/Fonts.h"
#include "ui/PaletteColors.h"
#include "ui/PaneHeader.h"
#include "ui/RowText.h"
#include "ui/SectionLabel.h"
#include "ui/Switch.h"
#include "ui/SymbolImage.h"
#include "ui/ThemePalette.h"
#include "ui/ThemedLabel.h"
#include "ui/Tiles.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace scrivlet {

using PaletteColors::muted;

namespace {

using Kind = LocalModelStore::State::Kind;

// The keep-alive choices and the minutes each stores.
const QList<std::pair<QString, qint64>>& keepLoadedChoices()
{
    // Zero stands for no time limit. The order here is the order in the picker.
    static const QList<std::pair<QString, qint64>> choices {
        {QStringLiteral("For 5 minutes"), 5},
        {QStringLiteral("For 15 minutes"), 15},
        {QStringLiteral("For an hour"), 60},
        {QStringLiteral("Until I quit"), 0},
    };
    return choices;
}

// A symbol of the theme's muted colour in a small square, at the start of a card row.
QWidget* symbolTile(const QString& symbol, QWidget* parent)
{
    auto* tile = new Tile(
        16, [symbol](QPainter& painter, const QRectF& rect) { SymbolImage::paint(painter, rect, symbol, muted()); },
        parent);
    return tile;
}

} // namespace

ModelsServices ModelsServices::of(SettingsContext& context)
{
    AppState& state = context.state;
    // The two functions keep a reference to the app state, so it must outlive the pane that holds
    // these services.
    return ModelsServices {state.models(), state.prefs(), state.systemResources(),
        [&state](const EngineChoice& choice) { return state.isUsable(choice); }, [&state] { state.preloadModel(); },
        context.navigation, context.confirmations, context.desktopOpener()};
}

ModelsPane::ModelsPane(ModelsServices services, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services))
{
    setAccessibleName(QStringLiteral("Models"));
    QVBoxLayout* layout = makePaneLayout(this);
    layout->addWidget(new PaneHeader(QStringLiteral("Models"),
        QStringLiteral("Download a model once. After that it runs offline, on this computer."),
        new ModelSourceSwitch(m_services.navigation)));
    // The on-device model is not offered on this system: its section is left out.
    layout->addWidget(new SectionLabel(QStringLiteral("Open models · run with llama.cpp")));
    layout->addWidget(makeListSection());
    layout->addWidget(makeAddFileRow());
    layout->addWidget(makeStorageLine());
    layout->addWidget(new SectionLabel(QStringLiteral("Memory")));
    layout->addWidget(makeMemoryCard());
    layout->addStretch(1);

    LocalModelStore& models = m_services.models;
    // An added or removed model changes which rows exist, so this signal alone rebuilds them. The
    // other three only change what existing rows show, and updating in place spares the widgets
    // during a download's many progress changes.
    connect(&models, &LocalModelStore::customModelsChanged, this, &ModelsPane::rebuildRows);
    connect(&models, &LocalModelStore::statesChanged, this, &ModelsPane::refresh);
    connect(&models, &LocalModelStore::loadedPathChanged, this, &ModelsPane::refresh);
    connect(&m_services.prefs, &Preferences::changed, this, &ModelsPane::refresh);
    // Needs m_list and the widgets of the storage line and memory card, all created by the calls
    // above.
    rebuildRows();
}

QWidget* ModelsPane::makeListSection()
{
    m_list = new Card(0);
    m_list->setAccessibleName(QStringLiteral("Local models"));
    return m_list;
}

void ModelsPane::rebuildRows()
{
    // Deleting the card row deletes the model row inside it, as Qt parents own their children. The
    // pointers left in m_rows are dangling until the clear below, so nothing may use them in
    // between.
    for (ModelRow* row : std::as_const(m_rows))
        delete row->parentWidget();
    m_rows.clear();
    const LocalModelStore& models = m_services.models;
    // Catalog models come first, then the ones the user added.
    const QList<LocalModelInfo> all = models.catalog() + models.customModels();
    for (qsizetype index = 0; index < all.size(); ++index) {
        const LocalModelInfo& model = all.at(index);
        auto* cardRow = new CardRow(index + 1 < all.size());
        cardRow->content()->setContentsMargins(0, 0, 0, 0);
        // The row starts with its model only; the refresh at the end of this method fills in the
        // download state and the flags. The model has to be there already, because refresh finds
        // each row's data by its id.
        auto* row = new ModelRow(ModelRowState {.model = model}, cardRow);
        cardRow->add(row, 1);
        m_list->addRow(cardRow);
        m_rows.append(row);
        // The handlers below hold copies, since the list that model refers to is gone when this
        // method returns.
        const QString id = model.id;
        connect(row, &ModelRow::makeDefault, this, [this, id] {
            // The default is stored before the preload, because preloadModel is not told which
            // model was picked.
            m_services.prefs.setDefaultEngine(EngineChoice::local(id));
            m_services.preloadModel();
        });
        connect(row, &ModelRow::download, this, [this, id] { m_services.models.download(id); });
        connect(row, &ModelRow::pause, this, [this, id] { m_services.models.pause(id); });
        connect(row, &ModelRow::cancel, this, [this, id] { m_services.models.cancelDownload(id); });
        connect(row, &ModelRow::deleteRequested, this, [this, model] { askToDelete(model); });
    }
    refresh();
}

void ModelsPane::refresh()
{
    const LocalModelStore& models = m_services.models;
    const std::optional<EngineChoice>& choice = m_services.prefs.defaultEngine();
    const qint64 memory = m_services.systemResources.physicalMemoryBytes();
    for (ModelRow* row : std::as_const(m_rows)) {
        const std::optional<LocalModelInfo> model = models.model(row->modelID());
        // A row whose model the store no longer knows keeps its last state until the list is
        // rebuilt.
        if (!model)
            continue;
        const std::optional<QString> path = models.path(model->id);
        // The state is always built whole and handed over; the row itself drops it when nothing
        // changed. A model counts as loaded when its file path equals the loaded one, and both
        // must exist, so a model without a file never matches when nothing is loaded.
        row->setState({
            .model = *model,
            .state = models.state(model->id),
            .isDefault = choice && *choice == EngineChoice::local(model->id),
            .isLoaded = models.loadedPath() && path && *models.loadedPath() == *path,
            .needsMoreMemory = needsMoreMemory(*model, memory),
        });
    }
    refreshStorage();
    refreshMemoryCard();
}

QList<ModelRow*> ModelsPane::rows() const
{
    return m_rows;
}

ModelRow* ModelsPane::row(const QString& modelID) const
{
    // A plain search over a short list. The pointer it returns is valid only until the next
    // rebuildRows, and is null for an unknown id.
    for (ModelRow* row : m_rows) {
        if (row->modelID() == modelID)
            return row;
    }
    return nullptr;
}

void ModelsPane::askToDelete(const LocalModelInfo& model)
{
    const ConfirmationRequest request {
        .title = QStringLiteral("Delete ") + model.name + QStringLiteral("?"),
        .detail = model.isCustom ? QStringLiteral("The file stays where it is on your computer.")
                                 : QStringLiteral("This frees up ") + model.sizeText()
                + QStringLiteral(". You can download it again any time."),
        .destructiveLabel = model.isCustom ? QStringLiteral("Remove from List") : QStringLiteral("Delete Model"),
    };
    const QString id = model.id;
    // The answer can come after the pane or the store is gone. The handler therefore holds a
    // guarded pointer, which turns null with the store, and a copied id, and does not touch the
    // pane.
    QPointer<LocalModelStore> store(&m_services.models);
    m_services.confirmations.ask(this, request, [store, id] {
        // The store unloads the model first when it is in memory; the row follows its state.
        if (store)
            store->deleteModel(id);
    });
}

QWidget* ModelsPane::makeAddFileRow()
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto* add = new AccentButton(QStringLiteral("Add a model file…"), false, row);
    add->setLeadingSymbol(QStringLiteral("plus"), 11, 13);
    add->setToolTip(QStringLiteral("Use any GGUF model you already have"));
    add->setAccessibleName(QStringLiteral("Add a model file…"));
    connect(add, &QAbstractButton::clicked, this, &ModelsPane::addModelFile);
    m_addFile = add;
    layout->addWidget(add);
    // Read once when the row is built, unlike the per-model warning, which reads the memory again
    // at each refresh.
    const int gigabytes = physicalMemoryGB(m_services.systemResources.physicalMemoryBytes());
    m_memoryNote = new ThemedLabel(
        QStringLiteral("This computer has %1 GB of memory.").arg(gigabytes), systemFont(11.5), muted, row);
    layout->addWidget(m_memoryNote);
    layout->addStretch(1);
    return row;
}

void ModelsPane::addModelFile()
{
    const std::optional<QString> file = FileChooser::chooseFile(
        this, {.title = QStringLiteral("Choose a GGUF model"), .nameFilter = QStringLiteral("GGUF model (*.gguf)")});
    // A cancelled chooser gives no file and leaves everything as it was.
    if (!file)
        return;
    const std::optional<LocalModelInfo> added = m_services.models.addCustomModel(*file);
    // A file the store refuses changes nothing, and says nothing.
    if (added && !m_services.prefs.defaultEngine())
        m_services.prefs.setDefaultEngine(EngineChoice::local(added->id));
}

QWidget* ModelsPane::makeStorageLine()
{
    auto* card = new Card(0);
    auto* row = new CardRow(false);
    row->add(symbolTile(QStringLiteral("internaldrive"), row));
    m_used = new ThemedLabel(
        QString(), systemFont(12.5, QFont::Medium), [] { return PaletteColors::ink(); }, row);
    row->add(m_used);
    m_storageBar = new StorageBar(row);
    row->add(m_storageBar, 1);
    m_free = new ThemedLabel(QString(), systemFont(11.5), muted, row);
    row->add(m_free);
    auto* show = new AccentButton(QStringLiteral("Show in file manager"), false, row);
    show->setAccessibleName(QStringLiteral("Show in file manager"));
    connect(show, &QAbstractButton::clicked, this,
        [this] { m_services.opener.revealFiles({m_services.models.directory()}); });
    m_showFolder = show;
    row->add(show);
    card->addRow(row);
    return card;
}

void ModelsPane::refreshStorage()
{
    const LocalModelStore& models = m_services.models;
    QList<StorageBar::Entry> entries;
    qint64 used = 0;
    // The entries and the sum come from the same pass, so the bar's parts add up to the figure in
    // the text.
    for (const auto& [model, bytes] : models.downloadedFileSizes()) {
        entries.append({model.name, model.colorHex, bytes});
        used += bytes;
    }
    // Free space that cannot be read counts as zero here.
    const qint64 free = models.freeSpace().value_or(0);
    m_used->setText(used < 1 ? QStringLiteral("No models downloaded")
                             : DownloadProgressText::byteCount(used) + QStringLiteral(" used"));
    m_free->setText(DownloadProgressText::byteCount(free) + QStringLiteral(" free"));
    // The bar's whole is the models plus the free space, not the size of the disk: 6 GB of models
    // with 94 GB free gives a whole of 100 GB, whatever else the disk holds. The sum is done in
    // double, as the bar takes it.
    m_storageBar->setEntries(entries, double(used) + double(free));
}

QWidget* ModelsPane::makeMemoryCard()
{
    auto* card = new Card(0);
    const ThemedLabel::ColorSource detailColor = muted;

    auto* keep = new CardRow(true);
    keep->add(new RowText(QStringLiteral("Keep the model loaded"),
                  QStringLiteral("Loaded models answer instantly but use memory."), detailColor),
        1);
    m_keepLoaded = new QComboBox(keep);
    m_keepLoaded->setAccessibleName(QStringLiteral("Keep the model loaded"));
    m_keepLoaded->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    for (const auto& [label, minutes] : keepLoadedChoices())
        m_keepLoaded->addItem(label, QVariant::fromValue(minutes));
    // activated fires only when the user picks an entry. refreshMemoryCard sets the index from
    // code, and with currentIndexChanged that would write the value back to the preferences.
    connect(m_keepLoaded, &QComboBox::activated, this,
        [this](int index) { m_services.prefs.setKeepModelLoadedMinutes(m_keepLoaded->itemData(index).toLongLong()); });
    keep->add(m_keepLoaded);
    card->addRow(keep);

    auto* launch = new CardRow(true);
    launch->add(new RowText(QStringLiteral("Load the default model at launch"),
                    QStringLiteral("So the first fix of the day is quick."), detailColor),
        1);
    m_loadAtLaunch = new Switch(QStringLiteral("Load the default model at launch"), launch);
    // clicked is likewise not sent by setChecked, so showing the stored value does not store it
    // again.
    connect(m_loadAtLaunch, &QAbstractButton::clicked, this,
        [this](bool on) { m_services.prefs.setLoadModelAtLaunch(on); });
    launch->add(m_loadAtLaunch);
    card->addRow(launch);

    auto* loaded = new CardRow(false);
    m_loadedText = new RowText(QString(), QString(), detailColor, loaded);
    loaded->add(m_loadedText, 1);
    m_unload = new AccentButton(QStringLiteral("Unload Now"), false, loaded);
    m_unload->setAccessibleName(QStringLiteral("Unload Now"));
    // Goes straight to the shared runtime and leaves the labels alone; they follow when the store
    // reports a changed loaded path.
    connect(m_unload, &QAbstractButton::clicked, this, [] { LlamaRuntime::shared().unloadNow(); });
    loaded->add(m_unload);
    m_load = new AccentButton(QStringLiteral("Load Now"), false, loaded);
    m_load->setAccessibleName(QStringLiteral("Load Now"));
    connect(m_load, &QAbstractButton::clicked, this, [this] { m_services.preloadModel(); });
    loaded->add(m_load);
    card->addRow(loaded);
    return card;
}

void ModelsPane::refreshMemoryCard()
{
    const Preferences& prefs = m_services.prefs;
    const qint64 minutes = prefs.keepModelLoadedMinutes();
    // The lookup compares the stored minutes, not the label, so it needs the same 64-bit type that
    // the items were added with.
    const int index = m_keepLoaded->findData(QVariant::fromValue(minutes));
    if (index >= 0) {
        m_keepLoaded->setCurrentIndex(index);
    } else {
        // A stored value the list does not offer is shown as it is.
        m_keepLoaded->addItem(QStringLiteral("For %1 minutes").arg(minutes), QVariant::fromValue(minutes));
        // The new entry is the last one. It stays in the list, so the next refresh finds it: a
        // stored 30 adds "For 30 minutes" once, not at every refresh.
        m_keepLoaded->setCurrentIndex(m_keepLoaded->count() - 1);
    }
    m_loadAtLaunch->setChecked(prefs.loadModelAtLaunch());

    const LocalModelStore& models = m_services.models;
    std::optional<LocalModelInfo> loaded;
    // Without this check, a model that has no path would equal an empty loaded path below and be
    // reported as loaded.
    if (models.loadedPath()) {
        for (const LocalModelInfo& model : models.catalog() + models.customModels()) {
            if (models.path(model.id) == models.loadedPath()) {
                loaded = model;
                break;
            }
        }
    }
    // A loaded file that belongs to no listed model leaves this empty and reads as no model
    // loaded.
    if (loaded) {
        m_loadedText->setTitle(loaded->name + QStringLiteral(" is loaded"));
        m_loadedText->setDetail(QStringLiteral("Ready to answer right away."));
    } else {
        m_loadedText->setTitle(QStringLiteral("No model is loaded"));
        m_loadedText->setDetail(QStringLiteral("The next fix loads one, which takes a moment."));
    }
    const std::optional<EngineChoice>& choice = prefs.defaultEngine();
    m_unload->setVisible(loaded.has_value());
    // Load Now loads the default, so it shows only when that is a local model able to run and no
    // listed model is loaded. With a cloud default and nothing loaded, neither button shows.
    m_load->setVisible(!loaded && choice && choice->isLocal() && m_services.isUsable(*choice));
}

void ModelsPane::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Files added or removed outside the program show their true state, and the free space is
    // read again.
    m_services.models.refreshStates();
    // Called directly because free space can change while every model's state stays the same, and
    // then no state signal could be relied on to update the storage line.
    refresh();
}

QStringList ModelsPage::keywords() const
{
    return {"download", "local", "offline", "qwen", "llama", "gemma", "phi", "mistral", "apple intelligence", "gguf",
        "storage", "memory"};
}

} // namespace scrivlet
