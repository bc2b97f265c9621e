#pragma once

#include "core/CancelToken.h"
#include "engines/ModelListing.h"
#include "engines/ProviderDefinition.h"
#include "settings/providers/ProviderBadge.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace scrivlet {

class AppState;
struct WritingAction;

// Everything one provider's detail column knows for as long as it is shown: the key being typed,
// the listed models, the browser, the last connection test. Its operations change the provider
// store, the preferences and the actions; `changed` tells the view to redraw its own state (the
// stores' signals tell it the rest). A listing or a test that ends after this object is gone still
// stores what it found for its provider, as long as that provider exists. Main thread only.
class ProviderDetailState : public QObject
{
    Q_OBJECT

public:
    struct TestState
    {
        enum class Kind { Idle, Running, Success, Failure };
        Kind kind = Kind::Idle;
        QString text; // success and failure

        bool operator==(const TestState&) const = default;
    };

    ProviderDetailState(AppState& state, QString providerID, QObject* parent = nullptr);
    ~ProviderDetailState() override;

    QString providerID() const { return m_id; }
    // The provider as the store has it now (a user-added API's name follows its setting); none once
    // it has been removed.
    std::optional<ProviderDefinition> definition() const;
    bool isCustom() const;
    bool isLocalServer() const;

    // --- Derived from the stores
    bool isDefault() const;
    // A key when one is needed, an address and a model: what the test, the default button and the
    // action chips need.
    bool isConfigured() const;
    bool hasSavedKey() const;
    std::optional<ProviderBadge> badge() const;
    QString hostLabel() const;
    // The saved key masked; eight bullets when it is saved but cannot be read.
    QString maskedSavedKey() const;

    // --- Key
    const QString& keyDraft() const { return m_keyDraft; }
    bool isEditingKey() const { return m_editingKey; }
    const std::optional<QString>& keyError() const { return m_keyError; }
    // The key field shows: no key saved yet, or one being replaced.
    bool showsKeyEntry() const { return m_editingKey || !hasSavedKey(); }
    bool canSaveKey() const;
    void setKeyDraft(const QString& text);
    void beginKeyChange();
    void cancelKeyChange();
    void saveKey();
    void removeKey();

    // --- Name of a user-added API
    QString customName() const;
    void setCustomName(const QString& name);

    // --- Address
    QString configuredBaseURL() const;
    bool showsReset() const;
    void setBaseURL(const QString& text);
    void resetBaseURL();

    // --- Model
    QString configuredModel() const;
    std::optional<QString> configuredModelName() const;
    QString selectedModel() const;
    void setModelText(const QString& text);
    void pickModel(const RemoteModel& model);

    const QList<RemoteModel>& remoteModels() const { return m_remoteModels; }
    bool isLoadingModels() const { return m_loadingModels > 0; }
    const std::optional<QString>& modelsError() const { return m_modelsError; }
    bool showsBrowser() const { return m_showBrowser; }
    const QString& modelSearch() const { return m_modelSearch; }
    void toggleBrowser();
    void setModelSearch(const QString& text);
    // The listed models, or the suggested ones while none are listed, that match the search.
    QList<RemoteModel> filteredModels() const;
    // Asks the provider for its models; a newer listing replaces one still running.
    void loadModels(bool quiet);
    // Each time the detail is shown: a quiet listing when it can work without asking for a key.
    void appear();

    // --- Test and defaults
    const TestState& testState() const { return m_testState; }
    void runTest();
    void useAsDefault();
    // Binds the action to this provider, or back to the default engine when it was bound.
    void setAction(const WritingAction& action, bool wasOn);
    static bool usesProvider(const WritingAction& action, const QString& providerID);

signals:
    void changed();

private:
    friend struct ProviderDetailTasks;

    void setTestState(TestState state);

    AppState& m_state;
    QString m_id;
    ProviderDefinition m_initial; // as it was when the detail opened

    QString m_keyDraft;
    bool m_editingKey = false;
    std::optional<QString> m_keyError;
    QList<RemoteModel> m_remoteModels;
    int m_loadingModels = 0;
    std::optional<QString> m_modelsError;
    bool m_showBrowser = false;
    QString m_modelSearch;
    TestState m_testState;
    CancelToken m_listing;
};

} // namespace scrivlet
