#pragma once

#include "model/EngineChoice.h"
#include "settings/common/SettingsPage.h"

#include <QWidget>

#include <functional>

class QAbstractButton;
class QComboBox;
class QLabel;
class QVBoxLayout;

namespace scrivlet {

class Card;
class ConfirmationDialog;
class DesktopOpener;
class LocalModelStore;
class ModelRow;
class Preferences;
class RowText;
class SettingsNavigation;
class StorageBar;
class Switch;
class SystemResources;
struct LocalModelInfo;
struct SettingsContext;

// What the Models pane reads and changes: the local models, the preferences, the computer's memory
// and disk, whether the default can run and its preload, the window's navigation (the
// source switch), the confirmation of a removal, and the desktop's opener of the models folder.
struct ModelsServices
{
    LocalModelStore& models;
    Preferences& prefs;
    SystemResources& systemResources;
    // Whether a choice can run now, and the background load of the default local model.
    std::function<bool(const EngineChoice&)> isUsable;
    std::function<void()> preloadModel;
    SettingsNavigation& navigation;
    ConfirmationDialog& confirmations;
    DesktopOpener& opener;

    static ModelsServices of(SettingsContext& context);
};

// The Models pane: every local model (the catalog's downloads, then the files the user added) with
// its download controls and the default-model radio, a way to add a GGUF file, the disk space the
// downloads take, and how long a model stays in memory. It keeps no data: it reads the local model
// store and the preferences whenever they change, and writes only on a user's action.
class ModelsPane : public QWidget
{
    Q_OBJECT

public:
    explicit ModelsPane(ModelsServices services, QWidget* parent = nullptr);

    // For tests.
    QList<ModelRow*> rows() const;
    ModelRow* row(const QString& modelID) const;
    QAbstractButton* addFileButton() const { return m_addFile; }
    QLabel* memoryNote() const { return m_memoryNote; }
    QLabel* usedLabel() const { return m_used; }
    QLabel* freeLabel() const { return m_free; }
    StorageBar* storageBar() const { return m_storageBar; }
    QAbstractButton* showFolderButton() const { return m_showFolder; }
    QComboBox* keepLoadedPicker() const { return m_keepLoaded; }
    Switch* loadAtLaunchSwitch() const { return m_loadAtLaunch; }
    RowText* loadedModelText() const { return m_loadedText; }
    QAbstractButton* unloadButton() const { return m_unload; }
    QAbstractButton* loadButton() const { return m_load; }

    void addModelFile();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* makeListSection();
    QWidget* makeAddFileRow();
    QWidget* makeStorageLine();
    QWidget* makeMemoryCard();
    void rebuildRows();
    void refresh();
    void refreshStorage();
    void refreshMemoryCard();
    void askToDelete(const LocalModelInfo& model);

    ModelsServices m_services;
    Card* m_list = nullptr;
    QList<ModelRow*> m_rows;
    QAbstractButton* m_addFile = nullptr;
    QLabel* m_memoryNote = nullptr;
    QLabel* m_used = nullptr;
    StorageBar* m_storageBar = nullptr;
    QLabel* m_free = nullptr;
    QAbstractButton* m_showFolder = nullptr;
    QComboBox* m_keepLoaded = nullptr;
    Switch* m_loadAtLaunch = nullptr;
    RowText* m_loadedText = nullptr;
    QAbstractButton* m_unload = nullptr;
    QAbstractButton* m_load = nullptr;
};

// The Models pane as the settings window lists it.
class ModelsPage final : public SettingsPage
{
public:
    SettingsPane pane() const override { return SettingsPane::Models; }
    QString title() const override { return QStringLiteral("Models"); }
    QString symbol() const override { return QStringLiteral("cpu.fill"); }
    QString colorHex() const override { return QStringLiteral("3FB38A"); }
    QStringList keywords() const override;
    QWidget* makeWidget(SettingsContext& context) const override { return new ModelsPane(ModelsServices::of(context)); }
};

} // namespace scrivlet
