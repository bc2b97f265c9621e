#pragma once

#include "platform/Clipboard.h"

namespace scrivlet {

// The desktop clipboard through QClipboard (the CLIPBOARD selection). Qt reports every change of
// owner, ours synchronously and other programs' through XFixes, and each one is counted.
class QtClipboard final : public Clipboard
{
    Q_OBJECT

public:
    explicit QtClipboard(QObject* parent = nullptr);

    ClipboardSnapshot snapshot() override;
    void restore(const ClipboardSnapshot& snapshot) override;
    std::optional<QString> text() override;
    void setText(const QString& text) override;
    void setTransientText(const QString& text) override;
    void clear() override;
    std::uint64_t changeCount() const override { return m_changeCount; }

    // The types that mark our own pasted text, each with its data.
    static QList<ClipboardFormat> transientMarkers();

private:
    std::uint64_t m_changeCount = 0;
};

} // namespace scrivlet
