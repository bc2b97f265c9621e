#pragma once

#include "engines/LocalModelCatalog.h"
#include "welcome/GuideStep.h"

#include <QPointer>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QHBoxLayout;

namespace scrivlet {

class AccentButton;
class AppState;
class DesktopOpener;
class LinkButton;
class LocalModelStore;
class Preferences;
class ProviderStore;
class SymbolLabel;
class SystemResources;
class WindowOpener;
struct SettingsContext;

// What the model page reads and changes: the preferences, the local models, the providers, the
// computer's memory, the engines (whether the default can run, and the models' controls) and the
// program's windows (the Providers pane for Ollama).
struct ModelStepServices
{
    Preferences& prefs;
    LocalModelStore& models;
    ProviderStore& providers;
    SystemResources& systemResources;
    AppState& engines;
    WindowOpener& windows;

    static ModelStepServices of(SettingsContext& context);
};

// The guide's page for picking where fixes run: the local model that suits this computer's memory
// (and the others on request), or a provider with the user's own key, or the user's Ollama server
// when one is running. Every choice goes straight to the stores; the page keeps only the picker,
// the typed key and its error, and whether the other models are shown. Its button always moves on.
class ModelStep : public GuideStep
{
    Q_OBJECT

public:
    ModelStep(ModelStepServices services, DesktopOpener& opener, std::function<void()> next, QWidget* parent = nullptr);

    QAbstractButton* primaryButton() const override;
    QWidget* initialFocus() const override;

    // The provider in the picker (at first "openai").
    QString providerID() const { return m_providerID; }
    // Picks the provider as the user would.
    void chooseProvider(const QString& providerID);
    // Saves the typed key for the picked provider; nothing while the key is blank.
    void saveKey();
    // Whether the typed key can be saved: not blank, line breaks counted as blank.
    bool canSaveKey() const;
    const std::optional<QString>& keyError() const { return m_keyError; }
    bool showsOthers() const { return m_showOthers; }
    void setShowOthers(bool show);
    // Whether the page has a choice: a usable default or a download under way.
    bool hasChoice() const;

    QLineEdit* keyField() const { return m_key; }
    // "Your … key is saved." while the picked provider has one.
    SymbolLabel* keySavedLabel() const { return m_keySaved; }
    AccentButton* saveButton() const { return m_save; }
    QComboBox* providerPicker() const { return m_picker; }
    QWidget* recommendedRow() const { return m_recommendedRow; }
    // The default local model's row when it is not the recommended one; none otherwise.
    QWidget* inUseRow() const { return m_inUseRow; }
    QWidget* othersList() const { return m_othersList; }
    AccentButton* continueButton() const { return m_continue; }
    AccentButton* laterButton() const { return m_later; }

    // The ids the provider picker offers: the built-in providers that are no local server.
    static QStringList pickerProviderIDs();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The rows of local models: the one recommended for this computer, the default one when it is
    // another (in use), and the rest under "Other models".
    enum class ModelRowKind { Recommended, InUse, Other };
    QWidget* modelRow(const LocalModelInfo& model, ModelRowKind kind);
    // Scrolls the other models' list to show `row` whole.
    void revealOther(QWidget* row);
    QWidget* localCard();
    QWidget* providerCard();
    void refreshProvider();
    void refreshFooter();
    void refreshChoice();

    ModelStepServices m_services;
    DesktopOpener& m_opener;
    QString m_providerID = QStringLiteral("openai");
    std::optional<QString> m_keyError;
    bool m_showOthers = false;

    QWidget* m_recommendedRow = nullptr;
    QWidget* m_inUseRow = nullptr;
    QAbstractButton* m_disclosure = nullptr;
    QWidget* m_othersList = nullptr;
    QHBoxLayout* m_providerHeader = nullptr;
    QPointer<QWidget> m_providerTile;
    QPointer<QWidget> m_readyPill;
    QComboBox* m_picker = nullptr;
    QLineEdit* m_key = nullptr;
    AccentButton* m_save = nullptr;
    QLabel* m_keyErrorLabel = nullptr;
    SymbolLabel* m_keySaved = nullptr;
    LinkButton* m_getKey = nullptr;
    LinkButton* m_ollama = nullptr;
    AccentButton* m_continue = nullptr;
    AccentButton* m_later = nullptr;
};

} // namespace scrivlet
