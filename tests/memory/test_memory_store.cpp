/*
 * Runs MemoryStore against a real file in a temporary folder: adding, learning, counting uses,
 * editing, clearing, loading again and choosing what is relevant to a text. The tests share one
 * path, and init() deletes the file there before each of them. To learn whether a call saved, a
 * test removes the file after the setup and looks whether it has come back. What reached the disk
 * is checked by opening a second store on the same path. A fixed clock makes times and the names
 * of set-aside files predictable.
 */
#include "memory/MemorySemantics.h"
#include "memory/MemoryStore.h"
#include "platform/fake/FakeClock.h"
#include "platform/fake/FakeLanguageDetector.h"
#include "platform/fake/FakeSentenceEmbedder.h"
#include "support/SetAsideCopies.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

using namespace scrivlet;

namespace {

// Runs an event loop until the coroutine is done, so work that is finished through events can
// complete. The task is moved in because it cannot be copied.
template <typename Value> Value await(QCoro::Task<Value> task)
{
    return QCoro::waitFor(std::move(task));
}

// Every item has the same creation time, so a test that looks at order relies on the place in the
// list and not on dates.
MemoryItem item(const QString& text, MemoryKind kind, bool pinned = false)
{
    return {.id = QUuid::createUuid(),
        .text = text,
        .kind = kind,
        .isPinned = pinned,
        .created = QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC)};
}

} // namespace

class TestMemoryStore : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_folder;
    // Stands still, so a stored time can be compared exactly and a set-aside file carries the date
    // 20260307.
    FakeClock m_clock {QDateTime(QDate(2026, 3, 7), QTime(10, 0), Qt::UTC)};

    QString path() const { return m_folder.filePath(QStringLiteral("memory.json")); }

    // Opening for writing only empties an existing file first. The contents are flushed when the
    // QFile goes out of scope, so a store made after this call reads them whole.
    void writeFile(const QByteArray& contents)
    {
        QFile file(path());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }

    // A store holding `items`, saved to the file.
    std::unique_ptr<MemoryStore> storeWith(const QList<MemoryItem>& items, MemorySemantics* semantics = nullptr)
    {
        auto store = std::make_unique<MemoryStore>(path(), semantics, m_clock);
        store->setItems(items);
        store->save();
        return store;
    }

private slots:
    // Qt Test calls this before each test function and each data row. It removes memory.json only:
    // set-aside copies and other folders stay until a test deletes them.
    void init() { QFile::remove(path()); }

    void addFindsTheSameTextWithoutSaving()
    {
        auto store = storeWith({});
        const auto stored = store->add(QStringLiteral("likes tea"), MemoryKind::About, std::nullopt, false);
        QVERIFY(stored);
        QVERIFY(QFile::remove(path()));
        // Case, accent, outer spaces and the final mark differ, yet this is the same memory. The
        // stored item comes back unchanged, even though the last argument is now true.
        const auto again = store->add(QStringLiteral("  Likés TEA!  "), MemoryKind::About, std::nullopt, true);
        QCOMPARE(again, stored);
        QVERIFY(!QFileInfo::exists(path()));
        QCOMPARE(store->items().size(), 1);
        // The same text under another kind is a memory of its own, and new items go to the front.
        const auto style = store->add(QStringLiteral("Likes tea!"), MemoryKind::Style, std::nullopt, false);
        QVERIFY(style->id != stored->id);
        QCOMPARE(store->items().size(), 2);
        QCOMPARE(store->items().first().id, style->id);
    }

    void addRefusesEmptyTextAndTidiesTheApp()
    {
        auto store = storeWith({});
        QCOMPARE(store->add(QStringLiteral(" \n "), MemoryKind::Word, std::nullopt, false), std::nullopt);
        // The setup has already called save() on an empty list, so this also shows that an empty
        // store leaves no file.
        QVERIFY(!QFileInfo::exists(path()));
        const auto scoped
            = store->add(QStringLiteral("Be brief"), MemoryKind::Style, QStringLiteral("  Slack\n"), false);
        QCOMPARE(scoped->appName, QStringLiteral("Slack"));
        const auto blank = store->add(QStringLiteral("Be kind"), MemoryKind::Style, QStringLiteral("  "), false);
        QCOMPARE(blank->appName, std::nullopt);
    }

    void addKeepsAThousand()
    {
        QList<MemoryItem> items;
        // 998 facts, the last of them pinned, and the two learned items below make exactly 1000,
        // so the next add must push something out.
        for (int index = 0; index < 998; ++index)
            items.append(item(QStringLiteral("fact %1").arg(index), MemoryKind::About, index == 997));
        items.insert(500, item(QStringLiteral("old learned"), MemoryKind::Learned));
        items.append(item(QStringLiteral("pinned learned"), MemoryKind::Learned, true));
        auto store = storeWith(items);
        QCOMPARE(store->items().size(), 1000);

        store->add(QStringLiteral("new fact"), MemoryKind::About, std::nullopt, false);
        QCOMPARE(store->items().size(), 1000);
        // The old learned item stood in the middle of the list, with hundreds of older facts
        // behind it. It goes first because it is learned and not pinned.
        QVERIFY(std::none_of(store->items().begin(), store->items().end(),
            [](const MemoryItem& kept) { return kept.text == QStringLiteral("old learned"); }));
        QCOMPARE(store->items().last().text, QStringLiteral("pinned learned"));

        // No unpinned learned item left: the end of the list goes, pinned or not.
        store->add(QStringLiteral("another fact"), MemoryKind::About, std::nullopt, false);
        QCOMPARE(store->items().size(), 1000);
        // The pinned learned item has left the end, which makes the pinned fact 997 the last one.
        QCOMPARE(store->items().last().text, QStringLiteral("fact 997"));

        // An unpinned learned item added now is itself the one to go, but it is still returned.
        const auto added = store->add(QStringLiteral("fresh learned"), MemoryKind::Learned, std::nullopt, false);
        QVERIFY(added);
        QCOMPARE(store->items().size(), 1000);
        // The learned item would stand first had it stayed, so the fact added before it being in
        // front shows that it went.
        QCOMPARE(store->items().first().text, QStringLiteral("another fact"));
    }

    void learnRefusesWithoutWriting_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("short") << "Thanks!";
        QTest::newRow("mostly a link")
            << "see https://example.com/a/very/long/path/to/some/page?with=query&and=more 1 2 3 4 5 6";
        // Differs from the stored example only by the missing full stop.
        QTest::newRow("like a learned one") << "Thanks for the update on the budget, see you Monday";
    }

    void learnRefusesWithoutWriting()
    {
        QFETCH(QString, text);
        auto store = storeWith(
            {item(QStringLiteral("Thanks for the update on the budget, see you Monday."), MemoryKind::Learned)});
        // Read before the file is deleted. That it is not empty, checked at the end, shows the
        // setup did write a file, so its absence after learn() means something.
        const QByteArray before = [&] {
            QFile file(path());
            file.open(QIODevice::ReadOnly);
            return file.readAll();
        }();
        QVERIFY(QFile::remove(path()));
        QVERIFY(!store->learn(text, QStringLiteral("Mail")));
        QVERIFY(!QFileInfo::exists(path()));
        QCOMPARE(store->items().size(), 1);
        QVERIFY(!before.isEmpty());
    }

    void learnKeepsLinksAndAHundred()
    {
        QList<MemoryItem> items;
        for (int index = 0; index < 100; ++index)
            items.append(item(
                QStringLiteral("pinned example number %1 alpha beta gamma").arg(index), MemoryKind::Learned, true));
        auto store = storeWith(items);
        const QString text
            = QStringLiteral("Here is the agenda for tomorrow: https://example.com/agenda see you there");
        // The text holds a link, but most of it is words, unlike the refused row above. learn()
        // reports success even though the item does not stay.
        QVERIFY(store->learn(text, QStringLiteral(" Mail ")));
        // All hundred are pinned: the new one is removed again at once.
        QCOMPARE(store->items().size(), 100);

        // With the list emptied there is room, so the same call now keeps the item: text and link
        // as given, the app name trimmed.
        store->setItems({});
        QVERIFY(store->learn(text, QStringLiteral(" Mail ")));
        QCOMPARE(store->items().first().text, text);
        QCOMPARE(store->items().first().appName, QStringLiteral("Mail"));
        QCOMPARE(store->items().first().kind, MemoryKind::Learned);
    }

    void markUsedCountsOnceAndSavesOnlyOnChange()
    {
        const MemoryItem used = item(QStringLiteral("fact"), MemoryKind::About);
        auto store = storeWith({used});
        QVERIFY(QFile::remove(path()));
        store->markUsed({});
        // An id the store does not hold changes nothing, so like the empty list it must not cause
        // a write.
        store->markUsed({QUuid::createUuid()});
        QVERIFY(!QFileInfo::exists(path()));
        // The same id twice in one call is one use, not two.
        store->markUsed({used.id, used.id});
        QCOMPARE(store->items().first().uses, 1);
        QCOMPARE(store->items().first().lastUsed, m_clock.now());
        QVERIFY(QFileInfo::exists(path()));
    }

    // Adding one to the largest qint64 would overflow, which is undefined for signed numbers, so
    // the count has to stop there.
    void aUseCountAtTheLimitStaysThere()
    {
        MemoryItem used = item(QStringLiteral("fact"), MemoryKind::About);
        used.uses = std::numeric_limits<qint64>::max();
        auto store = storeWith({used});
        store->markUsed({used.id});
        QCOMPARE(store->items().first().uses, std::numeric_limits<qint64>::max());
    }

    void updateDeleteTogglePinClear()
    {
        const MemoryItem first = item(QStringLiteral("fact"), MemoryKind::About);
        const MemoryItem second = item(QStringLiteral("rule"), MemoryKind::Style);
        auto store = storeWith({first, second});
        QVERIFY(QFile::remove(path()));
        // An update equal to what is stored is no change and brings no file back.
        store->update(first);
        QVERIFY(!QFileInfo::exists(path()));
        MemoryItem edited = first;
        edited.text = QStringLiteral("  new fact  ");
        store->update(edited);
        QCOMPARE(store->items().first().text, QStringLiteral("new fact"));
        // A text that is blank after trimming deletes the memory, which leaves only the rule, now
        // first in the list.
        edited.text = QStringLiteral("   ");
        store->update(edited);
        QCOMPARE(store->items().size(), 1);
        store->togglePin(second.id);
        QVERIFY(store->items().first().isPinned);
        // Clearing a kind takes pinned items too. The rule was the last memory, so the file goes
        // with it.
        store->clear(MemoryKind::Style);
        QVERIFY(store->items().isEmpty());
        QVERIFY(!QFileInfo::exists(path()));
    }

    void anEditKeepsWhatChangedMeanwhile()
    {
        const MemoryItem drawn = item(QStringLiteral("I lead design"), MemoryKind::About);
        auto store = storeWith({drawn});
        // While the row edits the text it was drawn with, a request uses the memory and the user
        // pins it from elsewhere.
        store->markUsed({drawn.id});
        store->togglePin(drawn.id);
        // Changes the text by id alone. Handing back the whole item as it was drawn would reset
        // the use count to 0 and drop the pin.
        store->editText(drawn.id, QStringLiteral("  I lead design at Corvala "));
        const MemoryItem saved = store->items().first();
        QCOMPARE(saved.text, QStringLiteral("I lead design at Corvala"));
        QCOMPARE(saved.uses, 1);
        QVERIFY(saved.isPinned);
        QCOMPARE(MemoryStore(path(), nullptr, m_clock).items().first(), saved);

        // Emptied, it is forgotten; an id that is gone changes nothing.
        store->editText(QUuid::createUuid(), QStringLiteral("other"));
        QCOMPARE(store->items().size(), 1);
        store->editText(drawn.id, QStringLiteral(" \n "));
        QVERIFY(store->items().isEmpty());
    }

    void savedItemsLoadAgainAndTheFileIsPrivate()
    {
        auto store = storeWith({item(QStringLiteral("fact"), MemoryKind::About)});
        // Masks out the read bits of group and others, which must both be unset; the owner's bits
        // are not checked.
        QCOMPARE(QFileInfo(path()).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFileDevice::Permissions());
        const MemoryStore reloaded(path(), nullptr, m_clock);
        QCOMPARE(reloaded.items(), store->items());
    }

    // An editor may write the file back with a UTF-8 byte-order mark in front: the memories are
    // still there, and nothing is set aside.
    void aFileStartingWithAByteOrderMarkReads()
    {
        // Copied into a list of its own, because the store made here is destroyed at the end of
        // the statement.
        const QList<MemoryItem> items = storeWith({item(QStringLiteral("Ünïcode fact"), MemoryKind::About),
                                                      item(QStringLiteral("Scrivlet"), MemoryKind::Word, true)})
                                            ->items();
        QFile file(path());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray saved = file.readAll();
        file.close();
        writeFile("\xEF\xBB\xBF" + saved);

        MemoryStore store(path(), nullptr, m_clock);
        QCOMPARE(store.items(), items);
        // A save is what would move an unreadable file aside, so only after this add does the
        // empty path prove that the file was read. The two loaded items and this one make three.
        store.add(QStringLiteral("new"), MemoryKind::Word, std::nullopt, false);
        QVERIFY(store.setAsidePath().isEmpty());
        QCOMPARE(MemoryStore(path(), nullptr, m_clock).items().size(), 3);
    }

    void unreadableFileIsKeptAsideByTheNextSave()
    {
        // One bad entry condemns the whole file: a use count of 1.5 is no whole number, and the
        // sound entry before it is not loaded either.
        const QByteArray unreadable = R"([{"text":"kept"},{"text":"bad","uses":1.5}])";
        writeFile(unreadable);
        MemoryStore store(path(), nullptr, m_clock);
        QVERIFY(store.items().isEmpty());
        QCOMPARE(QFileInfo(path()).size(), unreadable.size()); // untouched until a save
        // The first save after a failed read moves the old file aside byte for byte, then writes a
        // new one holding just this item.
        store.add(QStringLiteral("new"), MemoryKind::Word, std::nullopt, false);
        QVERIFY(!store.setAsidePath().isEmpty());
        QVERIFY(store.setAsidePath().startsWith(path() + QStringLiteral(".unreadable-20260307")));
        QFile aside(store.setAsidePath());
        QVERIFY(aside.open(QIODevice::ReadOnly));
        QCOMPARE(aside.readAll(), unreadable);
        const MemoryStore reloaded(path(), nullptr, m_clock);
        QCOMPARE(reloaded.items().size(), 1);
    }

    // Forgetting one kind keeps the copies of an unreadable file; forgetting everything removes the
    // file and every copy, and nothing comes back at the next start.
    void clearingEverythingLeavesNothingBehind()
    {
        // Copies left by earlier tests in the shared folder would upset the counts below.
        for (const QString& copy : test::setAsideCopies(path()))
            QVERIFY(QFile::remove(m_folder.filePath(copy)));
        writeFile(R"([{"text":"an old memory","uses":1.5}])");
        QVERIFY(test::plantEarlierCopies(path()));
        MemoryStore store(path(), nullptr, m_clock);
        store.add(QStringLiteral("fact"), MemoryKind::About, std::nullopt, false);
        store.add(QStringLiteral("rule"), MemoryKind::Style, std::nullopt, false);
        // The planted copies, and the one the first add() made of the unreadable file.
        QCOMPARE(test::setAsideCopies(path()).size(), 4);

        QCOMPARE(store.clear(MemoryKind::Style), std::nullopt);
        QCOMPARE(test::setAsideCopies(path()).size(), 4);
        QCOMPARE(MemoryStore(path(), nullptr, m_clock).items().size(), 1);

        // As the argument, nullopt means every kind; as the result, it means that nothing failed.
        QCOMPARE(store.clear(std::nullopt), std::nullopt);
        QVERIFY(store.items().isEmpty());
        QVERIFY(!QFileInfo::exists(path()));
        QVERIFY(test::setAsideCopies(path()).isEmpty());
        QVERIFY(store.setAsidePath().isEmpty());
        QVERIFY(MemoryStore(path(), nullptr, m_clock).items().isEmpty());
    }

    // A clearing the disk refused keeps the memories the file still holds, and says why.
    void aClearThatCannotWriteTheFileKeepsTheMemories_data()
    {
        QTest::addColumn<bool>("oneKind");
        QTest::newRow("everything (the file is removed)") << false;
        QTest::newRow("one kind (the file is rewritten)") << true;
    }

    void aClearThatCannotWriteTheFileKeepsTheMemories()
    {
        QFETCH(bool, oneKind);
        const std::optional<MemoryKind> kind = oneKind ? std::optional(MemoryKind::Style) : std::nullopt;
        // A folder of its own, so that blocking it leaves the shared one usable.
        const QString inFolder = m_folder.filePath(QStringLiteral("data/memory.json"));
        QVERIFY(QDir().mkpath(QFileInfo(inFolder).absolutePath()));
        MemoryStore store(inFolder, nullptr, m_clock);
        store.add(QStringLiteral("fact"), MemoryKind::About, std::nullopt, false);
        store.add(QStringLiteral("rule"), MemoryKind::Style, std::nullopt, false);
        QVERIFY(test::blockFolder(inFolder));
        // Attached after the two adds, so it counts only signals from the refused clear.
        QSignalSpy changed(&store, &MemoryStore::itemsChanged);
        const std::optional<FileWriteError> failure = store.clear(kind);
        // Comes before the checks because a failing QVERIFY returns at once and would leave the
        // folder blocked.
        QVERIFY(test::restoreFolder(inFolder));
        QVERIFY(failure);
        QVERIFY(failure->message.contains(QStringLiteral("memory.json")));
        QCOMPARE(store.items().size(), 2);
        QCOMPARE(changed.size(), 0);
        // Memory and disk must still agree: a clear that emptied the list first would show fewer
        // items than the next start brings back.
        QCOMPARE(MemoryStore(inFolder, nullptr, m_clock).items(), store.items());
        // init() does not reach this folder, so without the removal the second row would load the
        // first row's memories.
        QVERIFY(QDir(QFileInfo(inFolder).absolutePath()).removeRecursively());
    }

    // The detector's list of questions shows whether scoring ran. The style rule and the pinned
    // fact are returned without it; only an unpinned fact whose app fits needs a score. Detector,
    // semantics and store are declared in this order so that each is destroyed before what it
    // uses.
    void relevantAsksTheScorerOnlyForCandidates()
    {
        FakeLanguageDetector detector;
        detector.answer = LanguageGuess {QStringLiteral("en"), 0.9};
        auto embedder = std::make_unique<FakeSentenceEmbedder>();
        embedder->setFallback({1.0, 0.0});
        MemorySemantics semantics(std::move(embedder), detector);
        auto store = storeWith({item(QStringLiteral("Be brief"), MemoryKind::Style),
                                   item(QStringLiteral("Pinned fact"), MemoryKind::About, true)},
            &semantics);
        MemoryItem scoped = item(QStringLiteral("Signs as Kim"), MemoryKind::About);
        scoped.appName = QStringLiteral("Notes");

        QVERIFY(await(store->relevant(QStringLiteral(" \n "), std::nullopt, true)).isEmpty());
        QCOMPARE(await(store->relevant(QStringLiteral("Hello there"), std::nullopt, true)).size(), 2);
        store->setItems(store->items() + QList<MemoryItem>({scoped}));
        // The fact belongs to Notes, so a request from Mail leaves nothing to score. The next call
        // names the right app but passes false, which also keeps the detector out.
        await(store->relevant(QStringLiteral("Hello there"), QStringLiteral("Mail"), true));
        await(store->relevant(QStringLiteral("Hello there"), QStringLiteral("notes"), false));
        QVERIFY(detector.askedAbout().isEmpty());

        // The app now fits, though written "notes" and not "Notes", and the last argument is true,
        // so the detector is asked for the first time, and just once.
        await(store->relevant(QStringLiteral("Hello there"), QStringLiteral("notes"), true));
        QCOMPARE(detector.askedAbout().size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestMemoryStore)
#include "test_memory_store.moc"
