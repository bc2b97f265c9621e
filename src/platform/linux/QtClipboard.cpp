#include "platform/linux/QtClipboard.h"

#include "platform/linux/X11ClipboardOffer.h"
#include "platform/linux/X11SelectionReader.h"
#include "platform/linux/XcbConnection.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QSet>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace scrivlet {
namespace {

// What Qt lists among a foreign clipboard's formats but is no data of the owner's: the X
// selection protocol's own targets, which every owner answers itself, and Qt's image made up from
// the owner's image formats.
bool isDataFormat(const QString& mimeType)
{
    static const QStringList protocolTargets {
        QStringLiteral("TARGETS"),
        QStringLiteral("MULTIPLE"),
        QStringLiteral("TIMESTAMP"),
        QStringLiteral("SAVE_TARGETS"),
        QStringLiteral("DELETE"),
        QStringLiteral("INSERT_SELECTION"),
        QStringLiteral("INSERT_PROPERTY"),
        QStringLiteral("application/x-qt-image"),
    };
    return !protocolTargets.contains(mimeType);
}

// Our pasted text. Qt asks it for its data each time another program requests the clipboard; a
// request of the text itself once the paste key is marked tells that the paste target has fetched
// it (told apart from an earlier one as Qt hands them to us: this offer has no server order).
class TransientMimeData final : public QMimeData
{
public:
    TransientMimeData(const QString& text, Clipboard* clipboard, std::shared_ptr<const bool> pasteKeyMarked)
        : m_clipboard(clipboard)
        , m_pasteKeyMarked(std::move(pasteKeyMarked))
    {
        setText(text);
        for (const ClipboardFormat& marker : QtClipboard::transientMarkers())
            setData(marker.mimeType, marker.data);
    }

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override
    {
        if (mimeType == u"text/plain" && m_clipboard && *m_pasteKeyMarked) {
            // Queued: the clipboard may be restored in answer, and that must not happen while Qt
            // is still sending this object's data.
            QMetaObject::invokeMethod(
                m_clipboard.data(),
                [clipboard = m_clipboard] {
                    if (clipboard)
                        emit clipboard->transientTextFetched();
                },
                Qt::QueuedConnection);
        }
        return QMimeData::retrieveData(mimeType, type);
    }

private:
    QPointer<Clipboard> m_clipboard;
    std::shared_ptr<const bool> m_pasteKeyMarked;
};

// As long as Qt waits for a clipboard owner's answer.
constexpr std::chrono::milliseconds readLimit {5000};
// The most a snapshot waits for and holds, however many formats the owner offers: the program
// answers nothing while it reads (a 1.9 MB copy in LibreOffice Writer takes up to 10 s), and it
// keeps what it read for as long as it holds the clipboard it put back.
constexpr std::chrono::milliseconds snapshotTimeLimit {15000};
constexpr qsizetype snapshotSizeLimit = qsizetype(128) << 20;
// A list of formats as long as this names a quarter of a million of them.
constexpr qsizetype formatListSizeLimit = qsizetype(1) << 20;

// Why an answer that did not come whole failed.
ClipboardReadFailure failureOf(X11SelectionReader::Reply::Status status)
{
    using Status = X11SelectionReader::Reply::Status;
    switch (status) {
    case Status::TooLarge:
        return ClipboardReadFailure::TooLarge;
    case Status::OwnerGone:
        return ClipboardReadFailure::OwnerGone;
    case Status::OutOfTime:
        return ClipboardReadFailure::TooSlow;
    case Status::Delivered:
    case Status::Refused:
    case Status::Failed:
        break;
    }
    return ClipboardReadFailure::NoAnswer;
}

// The text of an answer in UTF-8; none for an answer in another format.
std::optional<QString> utf8Text(const X11SelectionReader::Reply& reply)
{
    if (reply.status != X11SelectionReader::Reply::Status::Delivered
        || reply.type != XcbConnection::atom("UTF8_STRING"))
        return std::nullopt;
    QByteArray data = reply.data;
    // Some owners end their text with the C string's terminator.
    if (data.endsWith('\0'))
        data.chop(1);
    return QString::fromUtf8(data);
}

QClipboard* systemClipboard()
{
    return QGuiApplication::clipboard();
}

} // namespace

QtClipboard::QtClipboard(QObject* parent)
    : Clipboard(parent)
{
    connect(systemClipboard(), &QClipboard::changed, this, [this](QClipboard::Mode mode) {
        if (mode != QClipboard::Clipboard)
            return;
        // Our own offer was counted when it was made; Qt hears of it later, as of any program's.
        if (m_offerAnnounced) {
            m_offerAnnounced = false;
            return;
        }
        ++m_changeCount;
        emit changed();
    });
    if (XcbConnection::connection()) {
        m_xfixesEventType = XcbConnection::firstEventOf("XFIXES");
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
}

QtClipboard::~QtClipboard()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool QtClipboard::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    // Qt announces a change of owner while it handles the XFixes event that tells of it, so a
    // mark set here holds for that event alone.
    m_offerAnnounced = false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if (!m_offer || !m_xfixesEventType || (event->response_type & 0x7f) != m_xfixesEventType)
        return false;
    // An XFixes selection notification: the new owner at byte 8, the selection at byte 12.
    const auto* bytes = reinterpret_cast<const char*>(event);
    xcb_window_t owner = 0;
    xcb_atom_t selection = 0;
    std::memcpy(&owner, bytes + 8, sizeof owner);
    std::memcpy(&selection, bytes + 12, sizeof selection);
    if (selection != XcbConnection::atom("CLIPBOARD"))
        return false;
    // Qt sets its clock by these notices, and this one comes after our last change.
    m_ownChangeUnnoticed = false;
    if (owner == m_offer->window()) {
        m_offerAnnounced = true;
    } else if (owner == XCB_WINDOW_NONE && m_expectedEmptyingNotices > 0) {
        --m_expectedEmptyingNotices;
        m_offerAnnounced = true;
    }
    return false;
}

QList<ClipboardFormat> QtClipboard::transientMarkers()
{
    // Klipper's and other managers' "do not keep" hint, and the nspasteboard.org markers for
    // transient and generated content.
    return {
        {QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret")},
        {QStringLiteral("org.nspasteboard.TransientType"), QByteArray()},
        {QStringLiteral("org.nspasteboard.AutoGeneratedType"), QByteArray()},
    };
}

Expected<ClipboardSnapshot, ClipboardReadFailure> QtClipboard::snapshot()
{
    // Another program's contents are read straight from it, one format after another, each
    // answer with its own time limit, as the toolkits read a clipboard (an owner asked for
    // several formats at once may answer only one of them); Qt's own reader would stop at the
    // first format that does not come and keep the rest, so that putting the snapshot back would
    // lose formats.
    if (XcbConnection::connection() && !systemClipboard()->ownsClipboard())
        return snapshotFromOwner();
    ClipboardSnapshot snapshot;
    const QMimeData* contents = systemClipboard()->mimeData(QClipboard::Clipboard);
    if (!contents)
        return snapshot;
    for (const QString& mimeType : contents->formats()) {
        if (isDataFormat(mimeType))
            snapshot.formats.append({mimeType, contents->data(mimeType)});
    }
    return snapshot;
}

Expected<ClipboardSnapshot, ClipboardReadFailure> QtClipboard::snapshotFromOwner()
{
    using Status = X11SelectionReader::Reply::Status;
    X11SelectionReader& reader = selectionReader();
    const xcb_window_t owner = reader.owner("CLIPBOARD");
    if (owner == XCB_WINDOW_NONE)
        return ClipboardSnapshot();
    const auto deadline = std::chrono::steady_clock::now() + snapshotTimeLimit;
    const X11SelectionReader::Reply listed
        = reader.read("CLIPBOARD", "TARGETS", readLimit, formatListSizeLimit, deadline);
    QList<xcb_atom_t> targets;
    if (listed.status == Status::Delivered) {
        // A list of atoms, as the toolkits take it; anything else leaves the contents unknown.
        const bool isAtomList = (listed.type == XCB_ATOM_ATOM || listed.type == XcbConnection::atom("TARGETS"))
            && listed.unitBits == 32 && listed.data.size() % qsizetype(sizeof(xcb_atom_t)) == 0;
        if (!isAtomList)
            return ClipboardReadFailure::Malformed;
        targets.resize(listed.data.size() / qsizetype(sizeof(xcb_atom_t)));
        std::memcpy(targets.data(), listed.data.constData(), std::size_t(targets.size()) * sizeof(xcb_atom_t));
    } else if (listed.status == Status::Refused) {
        // An owner that keeps its list to itself is asked for its text, the one format every
        // owner has.
        targets.append(XcbConnection::atom("UTF8_STRING"));
    } else {
        return failureOf(listed.status);
    }
    // The text types are one format to Qt, "text/plain", read as UTF-8 as Qt reads it.
    static const QStringList textTargets {QStringLiteral("UTF8_STRING"), QStringLiteral("STRING"),
        QStringLiteral("TEXT"), QStringLiteral("COMPOUND_TEXT"), QStringLiteral("text/plain"),
        QStringLiteral("text/plain;charset=utf-8")};
    QStringList mimeTypes;
    QSet<QString> named;
    QList<QByteArray> formats;
    QList<QByteArray> offeredText;
    for (const QByteArray& name : reader.atomNames(targets)) {
        const QString mimeType = QString::fromUtf8(name);
        if (mimeType.isEmpty() || !isDataFormat(mimeType))
            continue;
        if (textTargets.contains(mimeType)) {
            offeredText.append(name);
        } else if (!named.contains(mimeType)) {
            named.insert(mimeType);
            mimeTypes.append(mimeType);
            formats.append(name);
        }
    }
    // UTF-8 where the owner has it, else Latin-1 (STRING), made UTF-8 once read.
    const QByteArray latin1 = QByteArrayLiteral("STRING");
    QByteArray textFormat;
    for (const QByteArray& preferred :
        {QByteArrayLiteral("UTF8_STRING"), QByteArrayLiteral("text/plain;charset=utf-8"), latin1}) {
        if (textFormat.isEmpty() && offeredText.contains(preferred))
            textFormat = preferred;
    }
    if (!offeredText.isEmpty()) {
        mimeTypes.prepend(QStringLiteral("text/plain"));
        formats.prepend(textFormat.isEmpty() ? QByteArrayLiteral("UTF8_STRING") : textFormat);
    }
    ClipboardSnapshot snapshot;
    qsizetype size = 0;
    for (qsizetype index = 0; index < formats.size(); ++index) {
        // An owner that has handed over a format is working, not stuck: it may take longer than
        // one answer's limit for the next (a large document converted to each format in turn),
        // as long as the whole read stays within its own.
        const auto answerLimit = snapshot.isEmpty()
            ? readLimit
            : std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        const X11SelectionReader::Reply reply = reader.read("CLIPBOARD", formats[index].constData(), answerLimit,
            std::min(X11SelectionReader::largestAnswer, snapshotSizeLimit - size), deadline);
        // A format the owner lists but gives nobody (GTK's own formats for its own windows) is
        // nothing another program could have pasted.
        if (reply.status == Status::Refused)
            continue;
        if (reply.status != Status::Delivered)
            return failureOf(reply.status);
        const QByteArray data = formats[index] == latin1 ? QString::fromLatin1(reply.data).toUtf8() : reply.data;
        size += data.size();
        snapshot.formats.append({mimeTypes[index], data});
    }
    // Formats of two owners are no one clipboard.
    if (reader.owner("CLIPBOARD") != owner)
        return ClipboardReadFailure::OwnerGone;
    return snapshot;
}

void QtClipboard::restore(const ClipboardSnapshot& snapshot)
{
    if (snapshot.isEmpty()) {
        clear();
        return;
    }
    auto* contents = new QMimeData;
    for (const ClipboardFormat& format : snapshot.formats)
        contents->setData(format.mimeType, format.data);
    write(contents, snapshot.formats);
}

void QtClipboard::write(QMimeData* contents, const QList<ClipboardFormat>& formats)
{
    m_offerAnnounced = false;
    // Qt reads the owner back after setting it, a round trip: when this returns the server has
    // handled it, so that whatever we do next (a synthetic Ctrl+V, a word to another program)
    // finds the new contents. Qt's own clipboard keeps what the user copied in our windows, and
    // hands it to a clipboard manager when we quit.
    systemClipboard()->setMimeData(contents, QClipboard::Clipboard);
    // The server refuses Qt's write when the clipboard changed hands later than Qt's clock says
    // it is: Qt sets that clock by the events it has handled, and may not have handled the notice
    // of that change yet (our offer's, or another program's copy we have just read). The offer,
    // which takes the clipboard at the server's current time, carries the contents then.
    if (!XcbConnection::connection())
        return;
    const bool refused = (m_offer && m_ownChangeUnnoticed && m_offer->ownsOrNobodyDoes()) || isHeldElsewhere();
    if (refused && offer() && m_offer->offerFormats(formats)) {
        m_ownChangeUnnoticed = true;
        countOwnChange();
    }
}

void QtClipboard::countOwnChange()
{
    ++m_changeCount;
    emit changed();
}

X11ClipboardOffer* QtClipboard::offer()
{
    if (!XcbConnection::connection())
        return nullptr;
    if (!m_offer) {
        m_offer = new X11ClipboardOffer(this);
        connect(m_offer, &X11ClipboardOffer::textFetched, this, &Clipboard::transientTextFetched);
        // Our own reads of the clipboard are no paste.
        m_offer->ignoreRequestsFrom(XcbConnection::connection());
        if (m_reader)
            m_offer->ignoreRequestsFrom(m_reader->connection());
    }
    return m_offer;
}

std::optional<QString> QtClipboard::text()
{
    // Another program's text straight in UTF-8, the format every toolkit offers; Qt's own reader
    // asks the owner for its list of formats first, and the text of a copy is waited for.
    if (XcbConnection::connection() && !systemClipboard()->ownsClipboard()) {
        X11SelectionReader& reader = selectionReader();
        const X11SelectionReader::Reply reply = reader.read("CLIPBOARD", "UTF8_STRING", readLimit);
        if (reply.status == X11SelectionReader::Reply::Status::TooLarge) {
            qWarning("Scrivlet: the clipboard's text is larger than %lld MiB and was not read",
                static_cast<long long>(X11SelectionReader::largestAnswer >> 20));
            return std::nullopt;
        }
        if (reply.status == X11SelectionReader::Reply::Status::Failed
            || reply.status == X11SelectionReader::Reply::Status::OwnerGone)
            return std::nullopt;
        if (std::optional<QString> text = utf8Text(reply))
            return text;
    }
    const QMimeData* contents = systemClipboard()->mimeData(QClipboard::Clipboard);
    if (!contents || !contents->hasText())
        return std::nullopt;
    return contents->text();
}

std::uint64_t QtClipboard::serverChangeCount()
{
    // Qt hears of a change as its event loop gets to the server's word of it; our reader's own
    // connection is told of it too, and is asked up to now.
    if (!XcbConnection::connection())
        return m_changeCount;
    return selectionReader().clipboardOwnerChanges();
}

bool QtClipboard::isHeldElsewhere()
{
    if (!XcbConnection::connection())
        return !systemClipboard()->ownsClipboard();
    const xcb_window_t owner = selectionReader().owner("CLIPBOARD");
    return owner != XCB_WINDOW_NONE && !XcbConnection::isOwnWindow(owner)
        && !(m_offer && XcbConnection::sameClient(owner, m_offer->window()));
}

Expected<std::optional<QString>, ClipboardReadFailure> QtClipboard::selectionOffered(
    const RunningApplication& application, std::chrono::milliseconds limit)
{
    if (!XcbConnection::connection() || application.window == 0)
        return std::optional<QString>();
    X11SelectionReader& reader = selectionReader();
    if (!XcbConnection::sameClient(reader.owner("PRIMARY"), xcb_window_t(application.window)))
        return std::optional<QString>();
    const X11SelectionReader::Reply reply = reader.read("PRIMARY", "UTF8_STRING", limit);
    if (reply.status == X11SelectionReader::Reply::Status::Delivered
        || reply.status == X11SelectionReader::Reply::Status::Refused)
        return utf8Text(reply);
    return failureOf(reply.status);
}

bool QtClipboard::isHeldBy(const RunningApplication& application)
{
    if (!XcbConnection::connection() || application.window == 0)
        return false;
    return XcbConnection::sameClient(selectionReader().owner("CLIPBOARD"), xcb_window_t(application.window));
}

X11SelectionReader& QtClipboard::selectionReader()
{
    if (!m_reader) {
        m_reader = std::make_unique<X11SelectionReader>();
        if (m_offer)
            m_offer->ignoreRequestsFrom(m_reader->connection());
    }
    return *m_reader;
}

void QtClipboard::setText(const QString& text)
{
    auto* contents = new QMimeData;
    contents->setText(text);
    write(contents, {{QStringLiteral("text/plain"), text.toUtf8()}});
}

void QtClipboard::setTransientText(const QString& text)
{
    m_offerAnnounced = false;
    m_pasteKeyMarked = std::make_shared<bool>(false);
    if (X11ClipboardOffer* textOffer = offer(); textOffer && textOffer->offerText(text, transientMarkers())) {
        m_ownChangeUnnoticed = true;
        countOwnChange();
        return;
    }
    systemClipboard()->setMimeData(new TransientMimeData(text, this, m_pasteKeyMarked), QClipboard::Clipboard);
}

void QtClipboard::markPasteKey()
{
    if (m_offer)
        m_offer->markPasteKey();
    *m_pasteKeyMarked = true;
}

void QtClipboard::clear()
{
    m_offerAnnounced = false;
    // Qt gives up what it owns itself, and counts that through its signal at once; the display
    // server's word of it comes later, and Qt would count it again. (Asked to clear what another
    // program holds, Qt would first ask that program for its formats, and its later word of the
    // change would pass for another program's: it is not asked.)
    if (systemClipboard()->ownsClipboard()) {
        systemClipboard()->clear(QClipboard::Clipboard);
        if (XcbConnection::connection() && selectionReader().owner("CLIPBOARD") == XCB_WINDOW_NONE)
            ++m_expectedEmptyingNotices;
    }
    // The clipboard may be held by our own offer, or by anyone, and must be empty all the same.
    if (X11ClipboardOffer* emptier = offer(); emptier && emptier->empty()) {
        m_ownChangeUnnoticed = true;
        ++m_expectedEmptyingNotices;
        countOwnChange();
    }
}

} // namespace scrivlet
