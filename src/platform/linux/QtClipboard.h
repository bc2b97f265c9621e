#pragma once

#include "platform/Clipboard.h"

#include <QAbstractNativeEventFilter>

#include <memory>

class QMimeData;

namespace scrivlet {

class X11SelectionReader;
class X11ClipboardOffer;

// The desktop clipboard (the CLIPBOARD selection). Reads go through QClipboard, except other
// programs' text, which is asked for straight in UTF-8. Writes go through QClipboard too, except
// the text we paste (and the emptying of the clipboard), which an offer on a connection of its own
// serves. Qt reports every change of owner, its own writes synchronously and other programs'
// (our offer's among them) through XFixes; each change is counted once.
class QtClipboard final : public Clipboard, private QAbstractNativeEventFilter
{
    Q_OBJECT

public:
    explicit QtClipboard(QObject* parent = nullptr);
    ~QtClipboard() override;

    Expected<ClipboardSnapshot, ClipboardReadFailure> snapshot() override;
    void restore(const ClipboardSnapshot& snapshot) override;
    std::optional<QString> text() override;
    void setText(const QString& text) override;
    void setTransientText(const QString& text) override;
    void markPasteKey() override;
    void clear() override;
    Expected<std::optional<QString>, ClipboardReadFailure> selectionOffered(
        const RunningApplication& application, std::chrono::milliseconds limit) override;
    std::uint64_t changeCount() const override { return m_changeCount; }
    std::uint64_t serverChangeCount() override;
    bool isHeldElsewhere() override;
    bool isHeldBy(const RunningApplication& application) override;

    // The types that mark our own pasted text, each with its data.
    static QList<ClipboardFormat> transientMarkers();

private:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    X11SelectionReader& selectionReader();
    // Every format of another program's clipboard, listed and read straight from it, one after
    // another; none when one of them cannot be read.
    Expected<ClipboardSnapshot, ClipboardReadFailure> snapshotFromOwner();
    // Our offer of clipboard contents, made on first use; none without a display.
    X11ClipboardOffer* offer();
    void write(QMimeData* contents, const QList<ClipboardFormat>& formats);
    // A change we made ourselves is counted when it is made, not when Qt hears of it.
    void countOwnChange();

    std::uint64_t m_changeCount = 0;
    X11ClipboardOffer* m_offer = nullptr;
    // Set by `markPasteKey` for the transient text Qt offers when our own offer cannot.
    std::shared_ptr<bool> m_pasteKeyMarked = std::make_shared<bool>(false);
    // Other programs' text is read on a connection of its own (made on first use).
    std::unique_ptr<X11SelectionReader> m_reader;
    std::uint8_t m_xfixesEventType = 0;
    // Set while Qt handles the display server's word of a change we counted already.
    bool m_offerAnnounced = false;
    int m_expectedEmptyingNotices = 0;
    // Our offer changed the clipboard and Qt has not handled the display server's notice of it.
    bool m_ownChangeUnnoticed = false;
};

} // namespace scrivlet
