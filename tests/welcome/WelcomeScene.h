#pragma once

// The welcome guide's surroundings: the settings window's scene (an application state on temporary
// files, recorded windows, a scripted login item) on a computer whose memory the test sets, with
// the local model catalog the test gives (the built-in one unless told), and the guide in a themed
// window of its own size.
#include "platform/fake/FakeAccessibilitySettings.h"
#include "platform/fake/FakeDesktopOpener.h"
#include "platform/fake/FakeSystemResources.h"
#include "settings/SettingsScene.h"
#include "shell/SupportRequest.h"
#include "support/LoopbackFileServer.h"
#include "ui/Themed.h"
#include "welcome/OnboardingView.h"

#include <memory>

namespace scrivlet::testing {

// The support form's details in the tests: fixed, so the request sent can be compared whole.
inline SupportRequest::Diagnostics sampleDiagnostics()
{
    return {.appVersion = QStringLiteral("1.4.0"),
        .build = QStringLiteral("12"),
        .osVersion = QStringLiteral("Debian GNU/Linux 12"),
        .model = QStringLiteral("Framework Laptop 13"),
        .locale = QStringLiteral("en_GB")};
}

// A catalog model whose file `server` serves (`size` bytes, SHA-256 `digest`), small enough for any
// computer.
inline LocalModelInfo servedModel(
    const QString& id, const test::LoopbackFileServer& server, qint64 size, const QString& digest, bool recommended)
{
    return {
        .id = id,
        .name = QStringLiteral("Model ") + id,
        .strength = QStringLiteral("Small"),
        .downloadURL = QUrl(server.url(id + QStringLiteral(".gguf"))),
        .fileName = id + QStringLiteral(".gguf"),
        .sizeBytes = size,
        .sha256 = digest,
        .memoryGB = 1,
        .isRecommended = recommended,
        .isCustom = false,
        .colorHex = QStringLiteral("112233"),
    };
}

struct WelcomeScene
{
    explicit WelcomeScene(qint64 memoryBytes = 16LL << 30, std::optional<QList<LocalModelInfo>> catalog = {},
        std::optional<QList<ProviderDefinition>> providers = {})
        : resources(memoryBytes)
        , scene {.adjustLocations = [this, catalog, providers](AppStateLocations& locations) {
            locations.systemResources = &resources.fake;
            locations.accessibilitySettings = &resources.accessibilitySettings;
            if (catalog)
                locations.modelCatalog = *catalog;
            if (providers)
                locations.providerCatalog = *providers;
        }}
    { }

    struct Resources
    {
        explicit Resources(qint64 memoryBytes) { fake.memoryBytes = memoryBytes; }
        FakeSystemResources fake;
        FakeAccessibilitySettings accessibilitySettings;
    };

    Resources resources;
    SettingsScene scene;
    FakeDesktopOpener opener;

    // The guide at its first page in a shown, themed window of the guide's size (720 × 600).
    std::unique_ptr<Themed> guide(OnboardingView** view, bool animated = false)
    {
        *view = new OnboardingView(scene.context, opener);
        (*view)->setAnimated(animated);
        return window(*view, QSize(720, 600));
    }

    static std::unique_ptr<Themed> window(QWidget* content, QSize size)
    {
        auto themed = std::make_unique<Themed>(content);
        themed->resize(size);
        themed->show();
        return themed;
    }
};

} // namespace scrivlet::testing
