/*
 * Holds the memories in a list, edits them and writes them to the store's file. Most edits take
 * one path: copy m_items, alter the copy, pass it to changeItems, which swaps it in and emits
 * itemsChanged, then call save(). clear turns this round and writes before it touches the list,
 * while setItems leaves writing to its caller. New items go in at the front, so position stands
 * for age and the limits trim from the back. relevant works on a snapshot and passes it to the
 * ranker, with similarities from the scorer when these are wanted.
 */
#include "memory/MemoryStore.h"

#include "core/Observable.h"
#include "core/ProductFolders.h"
#include "core/SaturatingCount.h"
#include "core/UnicodeText.h"
#include "memory/MemoryCharacters.h"
#include "memory/MemorySemantics.h"

#include <QCoroFuture>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace scrivlet {
namespace {

// Counted with stop words and repeats, after links and addresses are blanked out.
constexpr qsizetype fewestLearnedTokens = 6;
// Shared tokens divided by all distinct tokens of both texts. Two sets of 8 that share 7 give 7/9,
// about 0.78, and count as alike; sharing 6 gives 6/10 and both are kept.
constexpr double mostLearnedOverlap = 0.75;

bool isOuterMark(const QString& character)
{
    return UnicodeText::isWhiteSpace(character) || UnicodeText::isPunctuation(character);
}

// The form two texts of one kind are compared in for duplicates: outer white space and punctuation
// gone, case and accents folded, no locale.
QString duplicateForm(const QString& text)
{
    QStringList characters = UnicodeText::characters(text);
    const auto first = std::find_if_not(characters.begin(), characters.end(), isOuterMark);
    // The reverse search's base() is one past the last character to keep. When every character is
    // an outer mark, `first` is the end and `last` the beginning, so the check below yields an
    // empty string instead of an invalid range.
    const auto last = std::find_if_not(characters.rbegin(), characters.rend(), isOuterMark).base();
    const QString trimmed = first < last ? QStringList(first, last).join(QString()) : QString();
    return UnicodeText::foldDiacritics(UnicodeText::foldCase(trimmed));
}

QSet<QString> tokenSet(const QString& text)
{
    const QStringList tokens = MemoryRanker::tokens(text, true);
    return QSet<QString>(tokens.begin(), tokens.end());
}

// Counts characters, not code units, so that learn can set the result against characterCount.
qsizetype letterCount(const QString& text)
{
    qsizetype letters = 0;
    MemoryText::forEachCharacter(text, [&](QStringView, char32_t codePoint) {
        if (UnicodeText::isAlphabetic(codePoint))
            ++letters;
    });
    return letters;
}

bool isUnpinnedLearned(const MemoryItem& item)
{
    return item.kind == MemoryKind::Learned && !item.isPinned;
}

// Removes unpinned learned items from the end towards the front, at most `count` of them.
void removeOldestUnpinnedLearned(QList<MemoryItem>& items, qsizetype count)
{
    // Going backwards, a removal shifts only items already visited, so the index stays right. With
    // the list A (learned), B (about), C (learned), D (learned, pinned) and a count of 1, D and B
    // are passed over and C goes.
    for (qsizetype index = items.size() - 1; index >= 0 && count > 0; --index) {
        if (isUnpinnedLearned(items[index])) {
            items.removeAt(index);
            --count;
        }
    }
}

} // namespace

QString MemoryStore::defaultFilePath()
{
    return ProductFolders::dataFolder() + QStringLiteral("/memory.json");
}

MemoryStore::MemoryStore(const QString& filePath, MemorySemantics* semantics, const Clock& clock, QObject* parent)
    : QObject(parent)
    , m_file(filePath, clock)
    , m_semantics(semantics)
    , m_clock(clock)
{
    // Comes after the member initialisers because load needs both m_file and m_clock.
    load();
}

void MemoryStore::load()
{
    // One unreadable item makes the whole file unreadable; it is kept for the user.
    const QDateTime now = m_clock.now();
    // A failed read leaves the list empty. The list is set directly, without itemsChanged.
    if (auto items
        = m_file.readList<MemoryItem>([&](const nlohmann::json& element) { return readMemoryItem(element, now); }))
        m_items = std::move(*items);
}

std::optional<FileWriteError> MemoryStore::save()
{
    return m_file.writeList(m_items, writeMemoryItem);
}

void MemoryStore::setItems(const QList<MemoryItem>& items)
{
    if (assignIfChanged(m_items, items))
        emit itemsChanged();
}

// Emits without comparing, so callers return early when nothing has changed. Directly connected
// listeners run before the caller's save().
void MemoryStore::changeItems(QList<MemoryItem> items)
{
    m_items = std::move(items);
    emit itemsChanged();
}

QList<MemoryItem> MemoryStore::items(MemoryKind kind) const
{
    QList<MemoryItem> ofKind;
    std::copy_if(m_items.begin(), m_items.end(), std::back_inserter(ofKind),
        [&](const MemoryItem& item) { return item.kind == kind; });
    return ofKind;
}

QCoro::Task<QList<MemoryRanker::Match>> MemoryStore::relevant(QString text, std::optional<QString> app, bool semantic)
{
    // The list may change while the coroutine is suspended; the snapshot keeps the scored items
    // and the ranked items the same set.
    const QList<MemoryItem> snapshot = m_items;
    if (snapshot.isEmpty() || UnicodeText::trimmedWhiteSpace(text).isEmpty())
        co_return {};
    QList<MemoryItem> scored;
    if (semantic) {
        for (const MemoryItem& item : snapshot) {
            // Pinned items are left out of scoring but still reach the ranker through the
            // snapshot.
            if (item.isPinned)
                continue;
            if (item.kind == MemoryKind::Learned || (item.kind == MemoryKind::About && isInAppScope(item.appName, app)))
                scored.append(item);
        }
    }
    QHash<QUuid, double> similarities;
    if (!scored.isEmpty() && m_semantics)
        similarities = co_await m_semantics->similarities(text, scored);
    co_return MemoryRanker::rank(snapshot, text, app, semantic, similarities);
}

void MemoryStore::prepareSemantics()
{
    for (const MemoryItem& item : m_items) {
        if (item.kind == MemoryKind::About || item.kind == MemoryKind::Learned)
            warmUp(item.text);
    }
}

void MemoryStore::warmUp(const QString& text)
{
    // Only fills the scorer's cache; the result is not needed here.
    if (m_semantics)
        m_semantics->vector(text);
}

void MemoryStore::markUsed(const QList<QUuid>& ids)
{
    if (ids.isEmpty())
        return;
    const QSet<QUuid> used(ids.begin(), ids.end());
    const QDateTime now = m_clock.now();
    QList<MemoryItem> items = m_items;
    bool changed = false;
    for (MemoryItem& item : items) {
        if (used.contains(item.id)) {
            item.uses = saturatingAdd(item.uses, 1);
            item.lastUsed = now;
            changed = true;
        }
    }
    // Unknown ids alone cause neither a signal nor a write.
    if (!changed)
        return;
    changeItems(std::move(items));
    save();
}

bool MemoryStore::learn(const QString& text, const std::optional<QString>& app)
{
    static const QRegularExpression linksAndAddresses(
        QStringLiteral("\\S+://\\S+|\\S+@\\S+\\.\\S+"), QRegularExpression::UseUnicodePropertiesOption);
    const QString clipped = clip(text, longestLearnedText);
    // The checks below judge this blanked copy, so a link cannot make up the words; the stored
    // text is `clipped`, links included.
    QString blanked = clipped;
    blanked.replace(linksAndAddresses, QStringLiteral(" "));
    const QStringList tokens = MemoryRanker::tokens(blanked, true);
    if (tokens.size() < fewestLearnedTokens)
        return false;
    // Letters must make up more than half of the characters: of 40 characters, 20 letters are
    // refused and 21 pass.
    if (MemoryText::characterCount(blanked) >= 2 * letterCount(blanked))
        return false;
    const QSet<QString> tokenSetOfText(tokens.begin(), tokens.end());
    for (const MemoryItem& item : m_items) {
        if (item.kind != MemoryKind::Learned)
            continue;
        const QSet<QString> learned = tokenSet(item.text);
        // intersect and unite change the set they are called on, hence a fresh copy for each.
        const qsizetype shared = QSet<QString>(tokenSetOfText).intersect(learned).size();
        const qsizetype all = QSet<QString>(tokenSetOfText).unite(learned).size();
        if (double(shared) / double(std::max<qsizetype>(all, 1)) > mostLearnedOverlap)
            return false;
    }

    const MemoryItem learned {
        .id = QUuid::createUuid(),
        .text = clipped,
        .kind = MemoryKind::Learned,
        .appName = normalizedApp(app),
        .created = m_clock.now(),
    };
    QList<MemoryItem> items = m_items;
    items.prepend(learned);
    const qsizetype learnedCount = std::count_if(
        items.begin(), items.end(), [](const MemoryItem& item) { return item.kind == MemoryKind::Learned; });
    // Pinned examples count towards the limit but are not removed for it.
    if (learnedCount > largestLearnedCount)
        removeOldestUnpinnedLearned(items, learnedCount - largestLearnedCount);
    changeItems(std::move(items));
    save();
    return true;
}

std::optional<MemoryItem> MemoryStore::add(
    const QString& text, MemoryKind kind, const std::optional<QString>& app, bool pinned)
{
    const QString clipped = clip(text, longestText);
    if (clipped.isEmpty())
        return std::nullopt;
    const QString form = duplicateForm(clipped);
    // A duplicate returns the stored item untouched: its pin and app stay as they were, whatever
    // this call asked for. The same text under another kind is a separate memory.
    for (const MemoryItem& item : m_items) {
        if (item.kind == kind && duplicateForm(item.text) == form)
            return item;
    }
    const MemoryItem added {
        .id = QUuid::createUuid(),
        .text = clipped,
        .kind = kind,
        .appName = app ? normalizedApp(app) : std::nullopt,
        .isPinned = pinned,
        .created = m_clock.now(),
    };
    QList<MemoryItem> items = m_items;
    items.prepend(added);
    enforceLimit(items);
    changeItems(std::move(items));
    save();
    // relevant sends only about and learned texts to the scorer, so style and word texts need no
    // vector.
    if (kind == MemoryKind::About)
        warmUp(added.text);
    return added;
}

void MemoryStore::enforceLimit(QList<MemoryItem>& items) const
{
    if (items.size() <= largestCount)
        return;
    // Unpinned learned examples give way first, oldest first. If too few exist, the cut below
    // drops items from the end whatever their kind or pin.
    removeOldestUnpinnedLearned(items, items.size() - largestCount);
    if (items.size() > largestCount)
        items.resize(largestCount);
}

void MemoryStore::update(const MemoryItem& item)
{
    const auto stored = std::find_if(
        m_items.cbegin(), m_items.cend(), [&](const MemoryItem& candidate) { return candidate.id == item.id; });
    if (stored == m_items.cend())
        return;
    // An index, because the iterator belongs to m_items and the edit is made in a copy.
    const qsizetype index = stored - m_items.cbegin();
    MemoryItem edited = item;
    edited.text = clip(item.text, item.kind == MemoryKind::Learned ? longestLearnedText : longestText);
    edited.appName = normalizedApp(item.appName);
    // Editing a text down to nothing deletes the memory.
    if (edited.text.isEmpty()) {
        remove(item.id);
        return;
    }
    // Compared after clipping and normalizing, so an edit that differs only in what those strip
    // causes no write.
    if (m_items[index] == edited)
        return;
    QList<MemoryItem> items = m_items;
    items[index] = edited;
    changeItems(std::move(items));
    save();
}

void MemoryStore::editText(const QUuid& id, const QString& text)
{
    const auto stored = std::find_if(
        m_items.cbegin(), m_items.cend(), [&](const MemoryItem& candidate) { return candidate.id == id; });
    if (stored == m_items.cend())
        return;
    // Starts from the item as stored now, so only the text differs when update compares and clips
    // it.
    MemoryItem edited = *stored;
    edited.text = text;
    update(edited);
}

std::optional<FileWriteError> MemoryStore::remove(const QUuid& id)
{
    QList<MemoryItem> items = m_items;
    const qsizetype removed = items.removeIf([&](const MemoryItem& item) { return item.id == id; });
    if (removed > 0)
        changeItems(std::move(items));
    // Saves even when no item matched, so calling again after a failed write tries the file once
    // more.
    return save();
}

void MemoryStore::togglePin(const QUuid& id)
{
    QList<MemoryItem> items = m_items;
    const auto found = std::find_if(items.begin(), items.end(), [&](const MemoryItem& item) { return item.id == id; });
    if (found == items.end())
        return;
    found->isPinned = !found->isPinned;
    changeItems(std::move(items));
    save();
}

std::optional<FileWriteError> MemoryStore::clear(std::optional<MemoryKind> kind)
{
    QList<MemoryItem> items = m_items;
    if (kind)
        items.removeIf([&](const MemoryItem& item) { return item.kind == *kind; });
    else
        items.clear();
    // Written before m_items changes, so on failure the list and its listeners still see every
    // memory.
    if (auto failure = m_file.writeList(items, writeMemoryItem))
        return failure;
    setItems(items);
    // The set-aside copies go only when everything is forgotten, and only after the list itself
    // was written.
    return kind ? std::nullopt : m_file.removeSetAsideCopies();
}

std::optional<QString> MemoryStore::normalizedApp(const std::optional<QString>& app)
{
    if (!app)
        return std::nullopt;
    const QString trimmed = UnicodeText::trimmedWhiteSpace(*app);
    // A blank name and no name are stored alike, so update does not take one for a change from the
    // other.
    return trimmed.isEmpty() ? std::nullopt : std::optional(trimmed);
}

} // namespace scrivlet
