#pragma once

#include <QWidget>

class QAbstractButton;
class QComboBox;
class QLabel;
class QVBoxLayout;

namespace scrivlet {

class Card;
class ModelRow;
class RowText;
class StorageBar;
class Switch;
struct LocalModelInfo;
struct SettingsContext;

// The Models pane: every local model (the catalog's downloads, then the files the user added) with
// its download controls and the default-model radio, a way to add a GGUF file, the disk space the
// downloads take, and how long a model stays in memory. It keeps no data: it reads the local model
// store and the preferences whenever they change, and writes only on a user's action.
class ModelsPane : public QWidget
{
    Q_OBJECT

public:
    explicit ModelsPane(SettingsContext& context, QWidget* parent = nullptr);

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

    SettingsContext& m_context;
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

} // namespace scrivlet
