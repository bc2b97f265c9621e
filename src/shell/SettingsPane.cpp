#include "shell/SettingsPane.h"

namespace scrivlet {
namespace {

struct PaneRow
{
    SettingsPane pane;
    QString raw;
    QString title;
    QString symbol;
    QString colorHex;
    QStringList keywords;
};

QStringList words(std::initializer_list<const char*> list)
{
    QStringList result;
    for (const char* word : list)
        result.append(QString::fromUtf8(word));
    return result;
}

const QList<PaneRow>& rows()
{
    static const QList<PaneRow> table {
        {SettingsPane::General, QStringLiteral("general"), QStringLiteral("General"), QStringLiteral("gearshape.fill"),
            QStringLiteral("8E99A5"),
            words({"login", "startup", "dock", "preview", "replace", "language", "paste", "sound", "updates",
                "accessibility", "permission", "whole field", "support", "help", "contact", "bug", "feedback"})},
        {SettingsPane::Appearance, QStringLiteral("appearance"), QStringLiteral("Appearance"),
            QStringLiteral("paintpalette.fill"), QStringLiteral("E0699A"),
            words({"theme", "dark", "light", "mode", "night", "color", "colour", "accent", "sepia", "look"})},
        {SettingsPane::Shortcuts, QStringLiteral("shortcuts"), QStringLiteral("Shortcuts"),
            QStringLiteral("keyboard.fill"), QStringLiteral("4F8FF0"),
            words({"keys", "hotkey", "record", "palette", "quick actions", "keyboard"})},
        {SettingsPane::Actions, QStringLiteral("actions"), QStringLiteral("Actions"), QStringLiteral("wand.and.stars"),
            QStringLiteral("9A7CF0"),
            words({"instructions", "prompt", "improve prompt", "chatgpt", "translate", "custom", "fix", "grammar",
                "friendlier", "formal", "bullet"})},
        {SettingsPane::Memory, QStringLiteral("memory"), QStringLiteral("Memory"), QStringLiteral("brain.head.profile"),
            QStringLiteral("D4A72C"),
            words({"remember", "about me", "style", "words", "dictionary", "spelling", "names", "learn", "context",
                "personal", "voice", "search"})},
        {SettingsPane::Models, QStringLiteral("models"), QStringLiteral("Models"), QStringLiteral("cpu.fill"),
            QStringLiteral("3FB38A"),
            words({"download", "local", "offline", "qwen", "llama", "gemma", "phi", "mistral", "apple intelligence",
                "gguf", "storage", "memory"})},
        {SettingsPane::Providers, QStringLiteral("providers"), QStringLiteral("Providers"),
            QStringLiteral("cloud.fill"), QStringLiteral("F0A05A"),
            words({"api key", "openai", "anthropic", "claude", "gemini", "google", "groq", "mistral", "openrouter",
                "ollama", "lm studio", "custom", "keychain", "encrypted", "xai", "grok", "deepseek", "together",
                "fireworks", "cerebras", "hugging face", "nvidia", "cohere", "qwen", "alibaba", "moonshot", "kimi"})},
        {SettingsPane::Apps, QStringLiteral("apps"), QStringLiteral("Apps"), QStringLiteral("macwindow"),
            QStringLiteral("6C7CF0"), words({"allow", "block", "terminal", "password", "exclude", "only"})},
        {SettingsPane::Privacy, QStringLiteral("privacy"), QStringLiteral("Privacy"),
            QStringLiteral("hand.raised.fill"), QStringLiteral("47AED8"),
            words({"history", "recent fixes", "analytics", "tracking", "data", "clear", "keys", "memory"})},
    };
    return table;
}

const PaneRow& rowOf(SettingsPane pane)
{
    return rows().at(qsizetype(pane));
}

} // namespace

const QList<SettingsPane>& allSettingsPanes()
{
    static const QList<SettingsPane> panes = [] {
        QList<SettingsPane> list;
        for (const PaneRow& row : rows())
            list.append(row.pane);
        return list;
    }();
    return panes;
}

QString rawValue(SettingsPane pane)
{
    return rowOf(pane).raw;
}

std::optional<SettingsPane> settingsPaneFromRawValue(const QString& raw)
{
    for (const PaneRow& row : rows()) {
        if (row.raw == raw)
            return row.pane;
    }
    return std::nullopt;
}

QString title(SettingsPane pane)
{
    return rowOf(pane).title;
}

QString symbol(SettingsPane pane)
{
    return rowOf(pane).symbol;
}

QString colorHex(SettingsPane pane)
{
    return rowOf(pane).colorHex;
}

const QStringList& keywords(SettingsPane pane)
{
    return rowOf(pane).keywords;
}

} // namespace scrivlet
