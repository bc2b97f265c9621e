#pragma once

#include "engines/LocalModelCatalog.h"
#include "engines/LocalModelStore.h"

#include <QWidget>

class QLabel;

namespace scrivlet {

class ClampedLabel;

class LinearProgress;
class AccentButton;
class Pill;
class Spinner;
class SymbolButton;

// What one row of the Models pane's list shows, worked out by the pane from the stores.
struct ModelRowState
{
    LocalModelInfo model;
    LocalModelStore::State state;
    bool isDefault = false;
    bool isLoaded = false;
    bool needsMoreMemory = false;

    bool operator==(const ModelRowState&) const = default;
};

// One local model: the default-model radio, its name with its badges, its detail line, and the
// controls of its state (download, pause, resume, cancel, try again, checking, delete). It keeps
// no data: the pane gives it its state again whenever a store changes, and hears its buttons'
// signals.
class ModelRow : public QWidget
{
    Q_OBJECT

public:
    explicit ModelRow(const ModelRowState& state, QWidget* parent = nullptr);

    void setState(const ModelRowState& state);
    const ModelRowState& state() const { return m_state; }
    QString modelID() const { return m_state.model.id; }

    // For tests and the pane's own look-ups.
    SymbolButton* radio() const { return m_radio; }
    QLabel* progressLabel() const { return m_progressText; }
    LinearProgress* progressBar() const { return m_progress; }
    QLabel* failureLabel() const { return m_failure; }
    AccentButton* getButton() const { return m_get; }
    AccentButton* tryAgainButton() const { return m_tryAgain; }
    SymbolButton* pauseButton() const { return m_pause; }
    SymbolButton* resumeButton() const { return m_resume; }
    SymbolButton* cancelButton() const { return m_cancel; }
    SymbolButton* deleteButton() const { return m_delete; }
    QWidget* checkingIndicator() const { return m_checking; }
    // "In use" or "Downloaded", whichever shows.
    Pill* statePill() const;
    // The badges after the name that are showing, in order.
    QStringList badges() const;

signals:
    void makeDefault();
    void download(); // "Get", "Resume" and "Try Again"
    void pause();
    void cancel();
    void deleteRequested();

private:
    void apply();
    bool radioAvailable() const;

    ModelRowState m_state;
    SymbolButton* m_radio = nullptr;
    ClampedLabel* m_name = nullptr;
    Pill* m_recommended = nullptr;
    Pill* m_needsMemory = nullptr;
    Pill* m_loaded = nullptr;
    ClampedLabel* m_detail = nullptr;
    QLabel* m_failure = nullptr;
    QWidget* m_progressColumn = nullptr;
    LinearProgress* m_progress = nullptr;
    QLabel* m_progressText = nullptr;
    SymbolButton* m_pause = nullptr;
    SymbolButton* m_resume = nullptr;
    SymbolButton* m_cancel = nullptr;
    AccentButton* m_tryAgain = nullptr;
    AccentButton* m_get = nullptr;
    QWidget* m_checking = nullptr;
    Pill* m_inUse = nullptr;
    Pill* m_downloaded = nullptr;
    SymbolButton* m_delete = nullptr;
};

} // namespace scrivlet
