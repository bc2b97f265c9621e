#include "settings/memory/MemoryTexts.h"

#include <QTest>

Q_DECLARE_METATYPE(scrivlet::MemoryItem)

using namespace scrivlet;

namespace {

const QDateTime now(QDate(2026, 3, 10), QTime(14, 0));

MemoryItem memory(MemoryKind kind, bool pinned, qint64 uses, std::optional<QString> app = std::nullopt)
{
    return {.id = QUuid::createUuid(),
        .text = QStringLiteral("A memory"),
        .kind = kind,
        .appName = std::move(app),
        .isPinned = pinned,
        .created = now.addDays(-3),
        .uses = uses};
}

RunningApplication running(const QString& id, const QString& name)
{
    return {.desktopEntryId = id, .name = name};
}

FixRecord fixIn(const QString& app)
{
    return {.id = QUuid::createUuid(), .appName = app};
}

} // namespace

class TestMemoryTexts : public QObject
{
    Q_OBJECT

private slots:
    void caption_data()
    {
        QTest::addColumn<MemoryItem>("item");
        QTest::addColumn<QString>("expected");
        QTest::newRow("never used") << memory(MemoryKind::About, false, 0) << "Not used yet · 3 days ago";
        QTest::newRow("used once") << memory(MemoryKind::About, false, 1) << "Used once · 3 days ago";
        QTest::newRow("used twice") << memory(MemoryKind::Word, false, 2) << "Used 2× · 3 days ago";
        QTest::newRow("no digit grouping") << memory(MemoryKind::Word, false, 12345) << "Used 12345× · 3 days ago";
        QTest::newRow("pinned, never used")
            << memory(MemoryKind::About, true, 0) << "Pinned: goes with every request · 3 days ago";
        QTest::newRow("pinned, used once")
            << memory(MemoryKind::About, true, 1) << "Pinned: goes with every request · Used once · 3 days ago";
        QTest::newRow("pinned, used three times")
            << memory(MemoryKind::Style, true, 3) << "Pinned: goes with every request · Used 3× · 3 days ago";
        QTest::newRow("learned in an app") << memory(MemoryKind::Learned, false, 0, QStringLiteral("Mail"))
                                           << "Learned in Mail · Not used yet · 3 days ago";
        QTest::newRow("about in an app says nothing of it")
            << memory(MemoryKind::About, false, 0, QStringLiteral("Mail")) << "Not used yet · 3 days ago";
        MemoryItem yesterday = memory(MemoryKind::About, false, 0);
        yesterday.created = now.addDays(-1);
        QTest::newRow("named date") << yesterday << "Not used yet · yesterday";
    }

    void caption()
    {
        QFETCH(MemoryItem, item);
        QFETCH(QString, expected);
        QCOMPARE(MemoryTexts::caption(item, now), expected);
    }

    void countsAndHeadings()
    {
        QCOMPARE(MemoryTexts::countPill(0), QStringLiteral("Empty"));
        QCOMPARE(MemoryTexts::countPill(1), QStringLiteral("1 on this computer"));
        QCOMPARE(MemoryTexts::countPill(1000), QStringLiteral("1000 on this computer"));
        QCOMPARE(MemoryTexts::previewHeading(0), QStringLiteral("Nothing in your memory fits this draft."));
        QCOMPARE(MemoryTexts::previewHeading(1), QStringLiteral("A rewrite of this draft would use 1 memory:"));
        QCOMPARE(MemoryTexts::previewHeading(3), QStringLiteral("A rewrite of this draft would use 3 memories:"));
        QCOMPARE(MemoryTexts::noMatch(QStringLiteral(" <b>x</b> ")), QStringLiteral("No memories match “ <b>x</b> ”."));
    }

    void suggestionChips()
    {
        QCOMPARE(MemoryTexts::suggestionLabel(QStringLiteral("My name is ")), QStringLiteral("My name is…"));
        QCOMPARE(MemoryTexts::suggestionLabel(QStringLiteral("Use British spelling.")),
            QStringLiteral("Use British spelling."));
        QCOMPARE(MemoryTexts::suggestionLabel(QStringLiteral("Sign emails with “Best, ”")),
            QStringLiteral("Sign emails with “Best, ”"));
        QCOMPARE(MemoryTexts::suggestions(MemoryKind::About), MemoryTexts::suggestions(MemoryKind::Word));
        QCOMPARE(MemoryTexts::suggestions(MemoryKind::Style).first(), QStringLiteral("Use British spelling."));
    }

    void scopeAppsComeFromFixesThenMemoriesThenRunningApps()
    {
        const QList<FixRecord> records {fixIn(QStringLiteral("Mail")), fixIn(QStringLiteral("Scrivlet")),
            fixIn(QStringLiteral("Slack")), fixIn(QStringLiteral("Mail"))};
        QList<MemoryItem> memories {memory(MemoryKind::About, false, 0, QStringLiteral("Notes")),
            memory(MemoryKind::About, false, 0), memory(MemoryKind::Learned, false, 0, QStringLiteral("Slack"))};
        const QList<RunningApplication> apps {running(QStringLiteral("org.gnome.gedit"), QStringLiteral("gedit")),
            running(QStringLiteral("com.vellumark.Scrivlet"), QStringLiteral("Scrivlet Helper")),
            running(QStringLiteral("firefox"), QStringLiteral("Firefox")),
            running(QStringLiteral("org.kde.kate"), QStringLiteral("Kate")), running(QStringLiteral("x"), QString()),
            running(QStringLiteral("mail"), QStringLiteral("mail"))};
        // Running apps sorted ignoring case; "mail" differs from "Mail" and stays.
        QCOMPARE(MemoryTexts::scopeAppNames(
                     records, memories, apps, QStringLiteral("Scrivlet"), QStringLiteral("com.vellumark.Scrivlet")),
            QStringList({"Mail", "Slack", "Notes", "Firefox", "gedit", "Kate", "mail"}));
    }

    void scopeAppsStopAtTwenty()
    {
        QList<FixRecord> records;
        for (int index = 0; index < 30; ++index)
            records.append(fixIn(QStringLiteral("App %1").arg(index)));
        const QStringList names
            = MemoryTexts::scopeAppNames(records, {}, {running(QStringLiteral("a"), QStringLiteral("Aardvark"))},
                QStringLiteral("Scrivlet"), QStringLiteral("com.vellumark.Scrivlet"));
        QCOMPARE(names.size(), 20);
        QCOMPARE(names.last(), QStringLiteral("App 19"));
    }
};

QTEST_GUILESS_MAIN(TestMemoryTexts)
#include "test_memory_texts.moc"
