#pragma once

#include <QString>

#include <optional>

namespace scrivlet {

class ApplicationDirectory;
class MemorySemantics;

// Where the application state's stores keep their files, and the services they use besides; none
// everywhere is the program's own (the product's folders, the desktop's applications, the shared
// memory scorer). Tests point every file into a temporary folder.
struct AppStateLocations
{
    // The encrypted provider-key file. None also turns on the move of keys from the legacy keychain.
    std::optional<QString> keyFilePath;
    std::optional<QString> historyFilePath;
    std::optional<QString> modelsDirectory;
    std::optional<QString> memoryFilePath;

    // The installed and running applications the app rules list; null: the desktop's.
    ApplicationDirectory* applications = nullptr;
    // The memory scorer; null: ranking by words alone. AppState::shared() gives the program's.
    MemorySemantics* memorySemantics = nullptr;
};

} // namespace scrivlet
