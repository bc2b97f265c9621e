/*
 * Checks the two steps behind the status menu as tables, with no widget or event loop:
 * statusMenuRows() turns a StatusMenuState into rows, and statusLine() turns its inputs into one
 * line with a dot. The menu cases start from ready(), change a field or two, and compare the rows
 * after written() has made them plain strings. Time and locale are passed in as the constants now
 * and english, so the results don't depend on the machine.
 */
#include "app/StatusLine.h"
#include "app/StatusMenuModel.h"

#include <QTest>

using namespace scrivlet;

Q_DECLARE_METATYPE(StatusMenuState)
Q_DECLARE_METATYPE(StatusLineInputs)
Q_DECLARE_METATYPE(StatusLine)

namespace {

const QLocale english(QLocale::English, QLocale::UnitedStates);
// Two in the afternoon: an hour later reads "3:00 PM" in the locale above, and the next morning
// falls on another date.
const QDateTime now(QDate(2026, 3, 10), QTime(14, 0));

// A row's title as the table writes it: "—" for a separator, "[header]" for the header, and the
// title with "(off)" when the row is disabled and "✓" when checked.
QString written(const MenuRow& row)
{
    switch (row.kind) {
    case MenuRow::Kind::Header:
        return QStringLiteral("[header]");
    case MenuRow::Kind::Separator:
        return QStringLiteral("—");
    default:
        // The marks have a fixed order, so a row both disabled and checked would read "X (off) ✓".
        // Children are left out; a submenu is compared by passing its children to the list
        // overload.
        return row.title + (row.enabled ? QString() : QStringLiteral(" (off)"))
            + (row.checked ? QStringLiteral(" ✓") : QString());
    }
}

QStringList written(const QList<MenuRow>& rows)
{
    QStringList titles;
    for (const MenuRow& row : rows)
        titles.append(written(row));
    return titles;
}

const MenuRow* findRow(const QList<MenuRow>& rows, const QString& title)
{
    for (const MenuRow& row : rows)
        if (row.title == title)
            return &row;
    return nullptr;
}

WritingAction action(const QString& id, const QString& name, std::optional<KeyCombo> shortcut = std::nullopt)
{
    WritingAction made;
    made.id = id;
    made.name = name;
    made.symbol = QStringLiteral("wand.and.stars");
    made.shortcut = shortcut;
    return made;
}

// Trusted, a usable local default, running, two actions, no front app, nothing known of updates.
StatusMenuState ready()
{
    StatusMenuState state;
    state.trusted = true;
    state.defaultUsable = true;
    state.now = now;
    // Put into enabledActions by copy on the next line: changing fixAction afterwards, as the key
    // test does, leaves the list's entry alone.
    state.fixAction = action(QStringLiteral("fix"), QStringLiteral("Fix"));
    state.enabledActions = {state.fixAction, action(QStringLiteral("shorter"), QStringLiteral("Make shorter"))};
    state.defaultEngine = EngineChoice::local(QStringLiteral("qwen"));
    // Ready-made text rather than something worked out from the engine, so a case with no usable
    // model sets it by hand.
    state.modelTitle = QStringLiteral("Model: Qwen3 1.7B");
    state.engines
        = {{EngineChoice::local(QStringLiteral("qwen")), QStringLiteral("Qwen3 1.7B  —  On this computer"), true, {}}};
    return state;
}

const QStringList tail {QStringLiteral("—"), QStringLiteral("Recent Fixes…"), QStringLiteral("Settings…"),
    QStringLiteral("Check for Updates…"), QStringLiteral("Contact Support…"), QStringLiteral("About Scrivlet"),
    QStringLiteral("—"), QStringLiteral("Quit Scrivlet")};

QStringList withTail(QStringList head)
{
    return head + tail;
}

} // namespace

// Qt Test pairs a slot with its table by name: rowsFollowTheState_data() fills the rows that
// rowsFollowTheState() fetches. Renaming one means renaming the other, and each QFETCH name and
// type has to match its column.
class StatusMenuModelTest : public QObject
{
    Q_OBJECT

private slots:
    void rowsFollowTheState_data()
    {
        QTest::addColumn<StatusMenuState>("state");
        QTest::addColumn<QStringList>("expected");

        // The closing separator belongs to this block, and the model row sits at index 3, which
        // the unusable case relies on.
        const QStringList fixItems {QStringLiteral("Fix Selection"), QStringLiteral("Quick Actions…"),
            QStringLiteral("Actions"), QStringLiteral("Model: Qwen3 1.7B"), QStringLiteral("—")};
        const QStringList running {QStringLiteral("Pause for an Hour"), QStringLiteral("Pause Until Tomorrow")};

        QTest::newRow("trusted, usable") << ready() << withTail(QStringList {"[header]", "—"} + fixItems + running);

        StatusMenuState untrusted = ready();
        untrusted.trusted = false;
        QTest::newRow("untrusted, usable")
            << untrusted
            << withTail(QStringList {"[header]", "—", "Allow Accessibility Access…", "—"} + fixItems + running);

        StatusMenuState unusable = ready();
        unusable.defaultUsable = false;
        unusable.modelTitle = QStringLiteral("Model");
        QStringList unusableItems = fixItems;
        unusableItems[3] = QStringLiteral("Model");
        QTest::newRow("trusted, unusable")
            << unusable
            << withTail(QStringList {"[header]", "—", "Pick a Model to Get Started…", "—"} + unusableItems + running);

        // Copied from unusable, so the model title is already "Model". Both set-up rows share one
        // separator, with access ahead of the model.
        StatusMenuState neither = unusable;
        neither.trusted = false;
        QTest::newRow("untrusted, unusable") << neither
                                             << withTail(QStringList {"[header]", "—", "Allow Accessibility Access…",
                                                             "Pick a Model to Get Started…", "—"}
                                                    + unusableItems + running);

        // A pause disables the two rows that start a fix, yet "Actions" stays on, as its submenu
        // still offers editing. 14:00 plus 3600 seconds is the same day, so the end is given as a
        // time alone.
        StatusMenuState paused = ready();
        paused.pausedUntil = now.addSecs(3600);
        QTest::newRow("paused until later today")
            << paused
            << withTail(QStringList {"[header]", "—", "Fix Selection (off)", "Quick Actions… (off)", "Actions",
                   "Model: Qwen3 1.7B", "—", "Resume", "Paused until 3:00 PM (off)"});

        // An end on another day gets the date as well; the time alone would read as 8:00 AM today,
        // already past at 14:00.
        StatusMenuState pausedTillTomorrow = ready();
        pausedTillTomorrow.pausedUntil = QDateTime(now.date().addDays(1), QTime(8, 0));
        QTest::newRow("paused until tomorrow")
            << pausedTillTomorrow
            << withTail(QStringList {"[header]", "—", "Fix Selection (off)", "Quick Actions… (off)", "Actions",
                   "Model: Qwen3 1.7B", "—", "Resume", "Paused until 3/11/26 8:00 AM (off)"});

        // The end lies 60 seconds before now. pausedUntil is still set, so the rows have to depend
        // on comparing it with now, not on its presence.
        StatusMenuState pauseOver = ready();
        pauseOver.pausedUntil = now.addSecs(-60);
        QTest::newRow("a pause whose end has passed")
            << pauseOver << withTail(QStringList {"[header]", "—"} + fixItems + running);

        StatusMenuState allowed = ready();
        allowed.frontApp
            = StatusMenuState::FrontApp {QStringLiteral("org.gnome.TextEditor"), QStringLiteral("Text Editor"), true};
        QTest::newRow("front app allowed")
            << allowed
            << withTail(QStringList {"[header]", "—"} + fixItems + running + QStringList {"Turn Off in Text Editor"});

        StatusMenuState blocked = allowed;
        blocked.frontApp->allowed = false;
        QTest::newRow("front app blocked")
            << blocked
            << withTail(QStringList {"[header]", "—"} + fixItems + running + QStringList {"Turn On in Text Editor"});

        StatusMenuState update = ready();
        update.updateVersion = QStringLiteral("2.1.0");
        QStringList updateRows = withTail(QStringList {"[header]", "—"} + fixItems + running);
        // The update takes the place of the check row instead of adding one. The text must match
        // the one in tail: indexOf() would otherwise give -1, which replace() can't take.
        updateRows.replace(
            updateRows.indexOf(QStringLiteral("Check for Updates…")), QStringLiteral("Update Available: 2.1.0…"));
        QTest::newRow("update known") << update << updateRows;
    }
    void rowsFollowTheState()
    {
        QFETCH(StatusMenuState, state);
        QFETCH(QStringList, expected);
        QCOMPARE(written(statusMenuRows(state, english)), expected);
    }

    // The command carries the app's id and the answer on show, not the new one: "Turn On" goes
    // with wasAllowed false.
    void frontAppRowStoresTheOppositeOfTheAnswerShown()
    {
        StatusMenuState state = ready();
        state.frontApp
            = StatusMenuState::FrontApp {QStringLiteral("org.gnome.TextEditor"), QStringLiteral("Text Editor"), false};
        const MenuRow* row = findRow(statusMenuRows(state, english), QStringLiteral("Turn On in Text Editor"));
        QVERIFY(row);
        QCOMPARE(row->command.kind, MenuCommand::Kind::ToggleApp);
        QCOMPARE(row->command.id, QStringLiteral("org.gnome.TextEditor"));
        QCOMPARE(row->command.wasAllowed, false);
        QCOMPARE(row->symbol, QStringLiteral("hand.raised.slash"));
    }

    void actionsSubmenuListsEnabledActionsThenEdit_data()
    {
        QTest::addColumn<bool>("paused");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("running") << false << QStringList {"Fix", "Make shorter", "—", "Edit Actions…"};
        // A pause disables the actions themselves but not "Edit Actions…", since editing runs no
        // fix.
        QTest::newRow("paused") << true << QStringList {"Fix (off)", "Make shorter (off)", "—", "Edit Actions…"};
    }
    void actionsSubmenuListsEnabledActionsThenEdit()
    {
        QFETCH(bool, paused);
        QFETCH(QStringList, expected);
        StatusMenuState state = ready();
        if (paused)
            state.pausedUntil = now.addSecs(60);
        const MenuRow* actions = findRow(statusMenuRows(state, english), QStringLiteral("Actions"));
        QVERIFY(actions);
        QCOMPARE(written(actions->children), expected);
    }

    void modelSubmenuGroupsByPlaceAndChecksTheDefault_data()
    {
        QTest::addColumn<StatusMenuState>("state");
        QTest::addColumn<QStringList>("expected");
        const QStringList footer {"—", "Models on This Computer…", "Providers…"};

        StatusMenuState none = ready();
        // defaultEngine still names an engine that is no longer listed. The submenu shows a
        // disabled placeholder with no tick, and the footer stays.
        none.engines.clear();
        QTest::newRow("no engines") << none << QStringList {"No models yet (off)"} + footer;

        StatusMenuState four = ready();
        // Local engines come before providers, with a separator between the groups. The last field
        // is the provider's id, empty for the local ones. The tick falls on Qwen, the default that
        // ready() set.
        four.engines = {{EngineChoice::local(QStringLiteral("qwen")), "Qwen  —  On this computer", true, {}},
            {EngineChoice::local(QStringLiteral("gemma")), "Gemma  —  On this computer", true, {}},
            {EngineChoice::provider(QStringLiteral("openai"), {}), "GPT  —  OpenAI", false, "openai"},
            {EngineChoice::provider(QStringLiteral("groq"), {}), "Llama  —  Groq", false, "groq"}};
        QTest::newRow("two local, two providers")
            << four
            << QStringList {"Qwen  —  On this computer ✓", "Gemma  —  On this computer", "—", "GPT  —  OpenAI",
                   "Llama  —  Groq"}
                + footer;

        // The tick needs the whole choice to match, model included: the default names "gpt-4.1"
        // while the OpenAI entry has no model, so no row is ticked.
        StatusMenuState providerWithModel = four;
        providerWithModel.defaultEngine = EngineChoice::provider(QStringLiteral("openai"), QStringLiteral("gpt-4.1"));
        QTest::newRow("provider default with a model")
            << providerWithModel
            << QStringList {"Qwen  —  On this computer", "Gemma  —  On this computer", "—", "GPT  —  OpenAI",
                   "Llama  —  Groq"}
                + footer;

        // Here neither the default nor the Groq entry names a model, so the two are equal and the
        // row is ticked.
        StatusMenuState providerDefault = four;
        providerDefault.defaultEngine = EngineChoice::provider(QStringLiteral("groq"), {});
        QTest::newRow("provider default") << providerDefault
                                          << QStringList {"Qwen  —  On this computer", "Gemma  —  On this computer",
                                                 "—", "GPT  —  OpenAI", "Llama  —  Groq ✓"}
                + footer;
    }
    void modelSubmenuGroupsByPlaceAndChecksTheDefault()
    {
        QFETCH(StatusMenuState, state);
        QFETCH(QStringList, expected);
        const QList<MenuRow> rows = statusMenuRows(state, english);
        const MenuRow* model = findRow(rows, state.modelTitle);
        QVERIFY(model);
        QCOMPARE(written(model->children), expected);
    }

    void itemsShowTheirKeys()
    {
        StatusMenuState state = ready();
        state.fixAction.shortcut = KeyCombo {5, 0x100 | 0x800, QStringLiteral("G")}; // Super+Alt+G
        state.paletteShortcut = std::nullopt;
        const QList<MenuRow> rows = statusMenuRows(state, english);
        // The expected keys come from the combo's own conversion, so this checks that the row
        // passes them on, not how they are converted. value() needs the combo to have a menu
        // equivalent.
        QCOMPARE(findRow(rows, QStringLiteral("Fix Selection"))->keys,
            state.fixAction.shortcut->menuKeyEquivalent().value());
        QVERIFY(findRow(rows, QStringLiteral("Quick Actions…"))->keys.isEmpty());
        QCOMPARE(findRow(rows, QStringLiteral("Settings…"))->keys, QKeySequence(Qt::CTRL | Qt::Key_Comma));
        QCOMPARE(findRow(rows, QStringLiteral("Quit Scrivlet"))->keys, QKeySequence(Qt::CTRL | Qt::Key_Q));
    }

    void statusLineTakesTheFirstCaseThatApplies_data()
    {
        QTest::addColumn<StatusLineInputs>("inputs");
        QTest::addColumn<StatusLine>("expected");
        using Dot = StatusLine::Dot;

        // Everything applies at once here. The main cases below are copies that each take away the
        // present winner, so the next in rank shows: access, pause, download, work, ready engine,
        // no model.
        StatusLineInputs everything;
        everything.trusted = false;
        everything.now = now;
        everything.pausedUntil = now.addDays(2);
        everything.download = StatusLineInputs::Download {QStringLiteral("Qwen3 1.7B Instruct"), 50, 100};
        everything.working = true;
        everything.readyEngine = QStringLiteral("Qwen3 1.7B · On this computer");
        QTest::newRow("untrusted wins") << everything << StatusLine {"Needs Accessibility access", Dot::Warning};

        // The pause ends two days on, yet the line gives only the time, unlike the menu row for a
        // pause until tomorrow, which has the date.
        StatusLineInputs paused = everything;
        paused.trusted = true;
        QTest::newRow("paused on another day shows the time alone")
            << paused << StatusLine {"Paused until 2:00 PM", Dot::Muted};

        // One second past its end the pause no longer counts. working is still true, so the
        // download outranks it; 50 of 100 gives 50%, and "Instruct" is cut from the name.
        StatusLineInputs downloading = paused;
        downloading.pausedUntil = now.addSecs(-1);
        QTest::newRow("a past pause; download over working")
            << downloading << StatusLine {"Downloading Qwen3 1.7B · 50%", Dot::Accent};

        StatusLineInputs gemma = downloading;
        // 999 of 1000 is 99.9 percent; rounding down keeps 100% from showing before the download
        // is done.
        gemma.download = StatusLineInputs::Download {QStringLiteral("Gemma 3 1B it Instruct"), 999, 1000};
        QTest::newRow("names cut, percent rounded down")
            << gemma << StatusLine {"Downloading Gemma 3 1B · 99%", Dot::Accent};

        StatusLineInputs noTotal = downloading;
        // A total of 0 can't be divided by; the line shows 0% although the other number is still
        // 50.
        noTotal.download->total = 0;
        QTest::newRow("total unknown") << noTotal << StatusLine {"Downloading Qwen3 1.7B · 0%", Dot::Accent};

        StatusLineInputs working = downloading;
        working.download.reset();
        QTest::newRow("working") << working << StatusLine {"Working…", Dot::Accent};

        StatusLineInputs readyLine = working;
        readyLine.working = false;
        QTest::newRow("ready") << readyLine << StatusLine {"Ready · Qwen3 1.7B · On this computer", Dot::Success};

        StatusLineInputs noModel = readyLine;
        noModel.readyEngine.reset();
        QTest::newRow("no usable model") << noModel << StatusLine {"Pick a model to get started", Dot::Warning};
    }
    void statusLineTakesTheFirstCaseThatApplies()
    {
        QFETCH(StatusLineInputs, inputs);
        QFETCH(StatusLine, expected);
        QCOMPARE(statusLine(inputs, english), expected);
    }

    void countersSayOneInTheSingular_data()
    {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("fixes");
        QTest::addColumn<QString>("typos");
        // The casts are needed: Qt Test checks a cell's type against its column's, and a bare 0 is
        // an int. Zero takes the plural, as 2 does.
        QTest::newRow("0") << qint64(0) << "fixes today"
                           << "typos caught";
        QTest::newRow("1") << qint64(1) << "fix today"
                           << "typo caught";
        QTest::newRow("2") << qint64(2) << "fixes today"
                           << "typos caught";
    }
    void countersSayOneInTheSingular()
    {
        QFETCH(qint64, count);
        QFETCH(QString, fixes);
        QFETCH(QString, typos);
        QCOMPARE(fixesTodayLabel(count), fixes);
        QCOMPARE(typosCaughtLabel(count), typos);
    }
};

// No widget is made and key sequences are only compared, so a QCoreApplication will do.
QTEST_GUILESS_MAIN(StatusMenuModelTest)
#include "test_status_menu_model.moc"
