// The Memory pane over a real memory store on temporary files: the search filter and the draft
// preview (with a scorer as slow as the test wants), adding, the scope menu's apps, the clear
// dialogs, row editing, pinning, copying and forgetting, and memories that look like markup.

#include "core/BuildSettings.h"
#include "memory/HistoryStore.h"
#include "memory/MemorySemantics.h"
#include "memory/MemoryStore.h"
#include "model/Preferences.h"
#include "platform/fake/FakeDesktopOpener.h"
#include "platform/fake/FakeSentenceEmbedder.h"
#include "settings/memory/MemoryAddForm.h"
#include "settings/memory/MemoryPane.h"
#include "settings/memory/MemoryPreviewCard.h"
#include "settings/memory/MemoryRow.h"
#include "settings/window/SettingsPages.h"
#include "settings/window/SettingsWindow.h"
#include "support/Screenshots.h"
#include "ui/AccentButton.h"
#include "ui/ClampedLabel.h"
#include "ui/Keycaps.h"
#include "ui/Pill.h"
#include "ui/SearchField.h"
#include "ui/SegmentedControl.h"
#include "ui/Switch.h"
#include "ui/SymbolButton.h"

#include "settings/SettingsScene.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMutex>
#include <QSet>
#include <QTest>
#include <QWaitCondition>

using namespace scrivlet;
using namespace scrivlet::testing;

namespace {

// A language detector that holds every text starting with "Draft" until the test lets it through:
// the scorer, which asks it first on its worker thread, is then as slow as the test wants. It
// never says English, so ranking goes by words alone once it answers.
class GatedDetector final : public LanguageDetector
{
public:
    // Called on the scorer's thread, so the text is recorded before any waiting: a test that sees
    // it in asked() knows the scorer has reached the gate and, unless the text was released, is
    // held there.
    std::optional<LanguageGuess> dominantLanguage(const QString& text) const override
    {
        QMutexLocker lock(&m_mutex);
        m_asked.append(text);
        m_changed.wakeAll();
        // The condition is checked again after each wake, since release() wakes every waiter
        // whichever text it lets through. Waiting gives up the mutex, so the test thread can still
        // call asked() and release() meanwhile. The prefix is matched with case: "Draft about
        // corvala and more" is held, while "Kubernetes" or "send corvala the slides" passes at
        // once.
        while (text.startsWith(QStringLiteral("Draft")) && !m_openAll && !m_released.contains(text))
            m_changed.wait(&m_mutex);
        return std::nullopt;
    }

    // Returns a copy taken under the lock, as the scorer's thread may be appending. The list is
    // never emptied between tests, so a test that waits for a text to turn up here needs one that
    // no earlier test has used.
    QStringList asked() const
    {
        QMutexLocker lock(&m_mutex);
        return m_asked;
    }

    // The text is remembered, so it may be released before or after the scorer asks about it, and
    // it stays released for the rest of the run.
    void release(const QString& text)
    {
        QMutexLocker lock(&m_mutex);
        m_released.insert(text);
        m_changed.wakeAll();
    }

    // Nothing closes the gate again, so this belongs at the very end of the run; called earlier,
    // it would leave later tests with a scorer they cannot hold back.
    void openAll()
    {
        QMutexLocker lock(&m_mutex);
        m_openAll = true;
        m_changed.wakeAll();
    }

private:
    // These three are mutable because dominantLanguage() is const yet has to lock, wait and
    // record. The mutex guards every member below it as well, since the test thread and the
    // scorer's thread both use them.
    mutable QMutex m_mutex;
    mutable QWaitCondition m_changed;
    mutable QStringList m_asked;
    QSet<QString> m_released;
    bool m_openAll = false;
};

// Keeps the order of the rows, so comparing the result checks the sorting as well as the
// filtering.
QStringList textsOf(const QList<MemoryRow*>& rows)
{
    QStringList texts;
    for (const MemoryRow* row : rows)
        texts.append(row->item().text);
    return texts;
}

// Looks through all descendants, hidden ones included, so an empty result means the widget has no
// pill at all rather than none in sight.
QStringList pillsOf(const QWidget* widget)
{
    QStringList texts;
    for (const Pill* pill : widget->findChildren<Pill*>())
        texts.append(pill->text());
    return texts;
}

} // namespace

// Runs each test, and each data row, on a fresh scene and pane: init() builds them and cleanup()
// takes them down. Only the detector, the semantics built on it and the opener outlive a test;
// init() replaces the opener's state, while the detector's record carries over. Members are
// destroyed in reverse order, so the order of declaration matters: the window goes before the
// scene, and the semantics before the detector it asks.
class TestMemoryPane : public QObject
{
    Q_OBJECT

    GatedDetector m_detector;
    // One scorer serves the whole run. Each scene's store gets only a plain pointer to it, so it
    // has to outlive every scene; cleanupTestCase() destroys it after the last cleanup().
    std::unique_ptr<MemorySemantics> m_semantics;
    FakeDesktopOpener m_opener;
    std::unique_ptr<SettingsScene> m_scene;
    std::unique_ptr<Themed> m_window;
    // Not owned here: the pane goes with m_window. After m_window.reset() this pointer dangles
    // until showPane() sets it again.
    MemoryPane* m_pane = nullptr;

    MemoryStore& memory() { return m_scene->state.memory(); }
    Preferences& prefs() { return m_scene->state.prefs(); }

    // Starts over with a new scene and so a new store. The old window goes first because its pane
    // works on the old scene's services.
    void open()
    {
        m_window.reset();
        m_scene.reset(new SettingsScene {.adjustLocations
            = [this](AppStateLocations& locations) { locations.memorySemantics = m_semantics.get(); }});
        // Has to be set before showPane(), which draws the pane's services from this context.
        m_scene->context.opener = &m_opener;
        showPane();
    }

    // Builds a new pane over the scene as it stands, keeping the stored memories. Tests call it
    // again after changing what a pane reads when it is made, such as the running apps.
    void showPane()
    {
        m_window.reset();
        m_pane = new MemoryPane(MemoryServices::of(m_scene->context));
        m_window = SettingsScene::window(m_pane, QSize(980, 1400));
    }

    // Stores memories of `kind` with these texts, the first the newest (a day apart).
    QList<MemoryItem> store(const QStringList& texts, MemoryKind kind = MemoryKind::About)
    {
        // Starts from what is stored already, because setItems() below replaces the whole list.
        // That is how a test can call this twice to get memories of two kinds.
        QList<MemoryItem> items = memory().items();
        const QDateTime now = m_scene->clock.now();
        // Both the index and the growing size push the date back, so later texts are always older.
        // In an empty store three texts get dates 0, 2 and 4 days back; a single text added to a
        // store of one gets 0 + 1, which is yesterday.
        for (qsizetype index = 0; index < texts.size(); ++index)
            items.append({.id = QUuid::createUuid(),
                .text = texts.at(index),
                .kind = kind,
                .created = now.addDays(-index - items.size())});
        memory().setItems(items);
        // Puts the memory file on disk, which the tests that remove, reveal or look for that file
        // count on.
        memory().save();
        return items;
    }

    // Finds the first memory with exactly this text. When there is none it returns a default item
    // instead of failing, so comparing its id with a known one also shows that the memory is still
    // there under that text.
    MemoryItem stored(const QString& text)
    {
        for (const MemoryItem& item : memory().items()) {
            if (item.text == text)
                return item;
        }
        return {};
    }

    // Replaces the whole search with key events rather than setText(), so the pane sees it the way
    // it sees a user typing, one character after another. The first key overwrites the selected
    // text.
    void type(const QString& text)
    {
        QLineEdit* field = m_pane->searchField()->lineEdit();
        field->setFocus();
        field->selectAll();
        // Typing an empty string would send no key and leave the old search standing, so Backspace
        // deletes the selection instead.
        if (text.isEmpty())
            QTest::keyClick(field, Qt::Key_Backspace);
        else
            QTest::keyClicks(field, text);
    }

    // A separator comes out as "—", which lets a test check where the divider sits along with the
    // names.
    QStringList scopeMenuItems()
    {
        QStringList items;
        for (const QAction* action : m_pane->addForm()->scopeMenu()->actions())
            items.append(action->isSeparator() ? QStringLiteral("—") : action->text());
        return items;
    }

    // Does nothing when no item has this text, so callers check the scope button afterwards to see
    // that the choice was made.
    void chooseScope(const QString& item)
    {
        for (QAction* action : m_pane->addForm()->scopeMenu()->actions()) {
            if (action->text() == item)
                action->trigger();
        }
    }

private slots:
    void initTestCase()
    {
        // Fixes the language and formats of dates and numbers, so that expected texts such as
        // "yesterday" don't depend on the machine's locale.
        QLocale::setDefault(QLocale::c());
        // The detector is still reached through m_detector after this, which is what lets a test
        // hold and release the scorer from outside.
        m_semantics = std::make_unique<MemorySemantics>(std::make_unique<FakeSentenceEmbedder>(false), m_detector);
    }

    // The opener outlives the scenes, so it is replaced first; otherwise the folders and files an
    // earlier test opened would still be in its lists.
    void init()
    {
        m_opener = FakeDesktopOpener();
        open();
    }

    void cleanup()
    {
        m_window.reset();
        m_scene.reset();
    }

    // A failed check returns from its test at once and skips any release() further down, so the
    // scorer may still be waiting at the gate when the run ends.
    void cleanupTestCase()
    {
        // Whatever the scorer still holds runs out before it is destroyed.
        m_detector.openAll();
        m_semantics.reset();
    }

    void theFactoryMakesThePane()
    {
        std::unique_ptr<QWidget> pane(settingsPage(SettingsPane::Memory).makeWidget(m_scene->context));
        QVERIFY(qobject_cast<MemoryPane*>(pane.get()));
    }

    // Each row gives the stored texts, newest first, the search, and the rows expected in their
    // order. No search here reaches four words, so none of them turns into a draft.
    void searchFilters_data()
    {
        QTest::addColumn<QStringList>("memories");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("shown");

        const QStringList tech {QStringLiteral("We deploy on Kubernetes."), QStringLiteral("Our chatbot runs on gpt5."),
            QStringLiteral("I lead design at Corvala."), QStringLiteral("Zoe is my manager.")};
        QTest::newRow("a prefix finds the word") << tech << "kube" << QStringList {tech.at(0)};
        // "kubernets" lacks one letter of "kubernetes". The next row is just as close, "gpt4"
        // against "gpt5", yet has to find nothing, because another digit means another thing.
        QTest::newRow("one slip in a long word") << tech << "kubernets" << QStringList {tech.at(0)};
        QTest::newRow("a number is never a slip") << tech << "gpt4" << QStringList {};
        QTest::newRow("two neighbours swapped") << tech << "desgin" << QStringList {tech.at(2)};
        // Three spaces filter nothing, but the field is not empty, so searchFilters() still
        // expects the clear button to show.
        QTest::newRow("blank keeps every memory") << tech << "   " << tech;
        QTest::newRow("one letter is looked for in the text") << tech << "z" << QStringList {tech.at(3)};
        QTest::newRow("accents and case folded") << tech << "CORVÁLA" << QStringList {tech.at(2)};

        const QStringList whole {
            QStringLiteral("Design reviews happen weekly; I lead them."), QStringLiteral("I lead design at Corvala.")};
        // Both memories hold "lead" and "design", but only the older one has them side by side in
        // this order, so it moves ahead of the newer one.
        QTest::newRow("the whole query first, even when older")
            << whole << "lead design" << QStringList {whole.at(1), whole.at(0)};
        const QStringList equal {QStringLiteral("Tea in the morning."), QStringLiteral("Tea after lunch.")};
        QTest::newRow("equal scores, newer first") << equal << "tea" << equal;
    }

    void searchFilters()
    {
        QFETCH(QStringList, memories);
        QFETCH(QString, search);
        QFETCH(QStringList, shown);
        // Every text is stored as an About memory, so there is one heading at most, and its count
        // has to be that of the rows shown rather than of the memories stored.
        store(memories);
        type(search);
        QCOMPARE(textsOf(m_pane->rows()), shown);
        QCOMPARE(m_pane->sectionHeadings(),
            shown.isEmpty() ? QStringList() : QStringList {QStringLiteral("About me · %1").arg(shown.size())});
        QVERIFY(!m_pane->previewCard()->isVisibleTo(m_pane));
        if (shown.isEmpty()) {
            QVERIFY(m_pane->noMatchLabel()->isVisibleTo(m_pane));
            // The message quotes the search just as it was typed.
            QCOMPARE(m_pane->noMatchLabel()->text(), "No memories match “" + search + "”.");
        } else {
            QVERIFY(!m_pane->noMatchLabel()->isVisibleTo(m_pane));
        }
        // The clear button shows only while there is a search.
        QVERIFY(m_pane->searchField()->clearButton()->isVisibleTo(m_pane));
        m_pane->searchField()->clearButton()->click();
        QCOMPARE(textsOf(m_pane->rows()), memories);
        QVERIFY(!m_pane->searchField()->clearButton()->isVisibleTo(m_pane));
    }

    void theFourthWordMakesADraft()
    {
        store({QStringLiteral("Corvala")}, MemoryKind::Word);
        store({QStringLiteral("I lead design at Corvala."), QStringLiteral("My cat is called Miso.")});
        type(QStringLiteral("send corvala the"));
        QVERIFY(!m_pane->isDraft());
        // Of the three words only "corvala" occurs in these two memories: a search doesn't need
        // every word to match. The memory about the cat shares none and is left out.
        QCOMPARE(textsOf(m_pane->rows()), QStringList({"I lead design at Corvala.", "Corvala"}));
        QVERIFY(!m_pane->previewCard()->isVisibleTo(m_pane));

        // Typed on top of the three words rather than through type(), so it is this one word that
        // turns the standing search into a draft.
        QTest::keyClicks(m_pane->searchField()->lineEdit(), QStringLiteral(" slides"));
        QVERIFY(m_pane->isDraft());
        // Every memory is listed while a draft is previewed, and the card shows at once.
        QCOMPARE(m_pane->rows().size(), 3);
        QVERIFY(m_pane->previewCard()->isVisibleTo(m_pane));
        QCOMPARE(m_pane->previewCard()->heading(), "Nothing in your memory fits this draft.");
        // The checks above run before the scorer's answer can come back, hence the heading that
        // says nothing fits. The answer arrives through the event loop, so this one has to wait.
        // The text doesn't start with "Draft", so the gate lets it pass.
        QTRY_COMPARE(m_pane->previewCard()->lineTexts(), QStringList({"Corvala", "I lead design at Corvala."}));
        QCOMPARE(m_pane->previewCard()->heading(), "A rewrite of this draft would use 2 memories:");
        QCOMPARE(m_pane->previewCard()->reasons(), QStringList({"Mentioned", "Mentioned"}));
        QVERIFY(!m_pane->previewCard()->showsWarning());
        // The rows carry the same answer as the card: a memory named there gets the pill, and one
        // that isn't gets none.
        QCOMPARE(pillsOf(m_pane->row(stored("Corvala").id)), QStringList {"Would use"});
        QVERIFY(pillsOf(m_pane->row(stored("My cat is called Miso.").id)).isEmpty());

        // With memory off the draft still shows what would be used, with a warning.
        m_pane->memorySwitch()->click();
        QVERIFY(!prefs().useMemory());
        QVERIFY(m_pane->previewCard()->showsWarning());
        QCOMPARE(m_pane->previewCard()->lineTexts(), QStringList({"Corvala", "I lead design at Corvala."}));

        // Back to three words: a search again, and nothing would be used.
        type(QStringLiteral("send corvala the"));
        QVERIFY(!m_pane->isDraft());
        QVERIFY(!m_pane->previewCard()->isVisibleTo(m_pane));
        QCOMPARE(m_pane->previewCard()->lineTexts(), QStringList());
        QVERIFY(pillsOf(m_pane->row(stored("Corvala").id)).isEmpty());
    }

    // Holds the scorer at the gate while the user moves on in three ways: to another draft, back
    // to a plain search, and away by closing the pane. Each time the answer that comes late must
    // change nothing.
    void aSlowScorerNeverLandsAStalePreview()
    {
        store({QStringLiteral("Corvala"), QStringLiteral("Kubernetes")}, MemoryKind::Word);
        store({QStringLiteral("I write from Lisbon.")});
        // The scorer answers in the order it is asked: once the probe is through, every lookup
        // asked before it has come back to the pane.
        const QString probe = QStringLiteral("Draft probe that goes through at once");
        m_detector.release(probe);
        // waitFor() runs the event loop until the probe's own answer is back. A check that nothing
        // appeared means something only after this; without it the check could pass simply because
        // the late answer was still on its way.
        const auto drain = [this, &probe] { QCoro::waitFor(memory().relevant(probe, std::nullopt, true)); };

        const QString first = QStringLiteral("Draft about corvala and more");
        const QString second = QStringLiteral("Draft about kubernetes and more");
        type(first);
        // Only once the scorer has been asked is there an answer that can come late. Typing the
        // second draft any earlier could mean the first was never looked up.
        QTRY_VERIFY(m_detector.asked().contains(first));
        // The user goes on typing while the first draft is scored; its answer comes late.
        type(second);
        m_detector.release(first);
        drain();
        // The first draft would have named Corvala. The card stays empty because the answer
        // belongs to a text that is no longer in the field.
        QCOMPARE(m_pane->previewCard()->lineTexts(), QStringList());
        QTRY_VERIFY(m_detector.asked().contains(second));
        m_detector.release(second);
        QTRY_COMPARE(m_pane->previewCard()->lineTexts(), QStringList {"Kubernetes"});
        QCOMPARE(pillsOf(m_pane->row(stored("Kubernetes").id)), QStringList {"Would use"});

        // Back to a plain search while a draft is scored: its late answer shows no "Would use".
        const QString third = QStringLiteral("Draft about corvala once again");
        type(third);
        QTRY_VERIFY(m_detector.asked().contains(third));
        type(QStringLiteral("corvala"));
        m_detector.release(third);
        drain();
        // Corvala is what the late answer names, and the search keeps its row on screen, so a pill
        // set by mistake would show up in the next check.
        QCOMPARE(textsOf(m_pane->rows()), QStringList {"Corvala"});
        QVERIFY(pillsOf(m_pane->row(stored("Corvala").id)).isEmpty());
        QVERIFY(m_pane->previewCard()->lineTexts().isEmpty());
        QVERIFY(!m_pane->previewCard()->isVisibleTo(m_pane));

        // The answer for a pane that is gone lands nowhere.
        const QString fourth = QStringLiteral("Draft left behind by a closed pane");
        type(fourth);
        QTRY_VERIFY(m_detector.asked().contains(fourth));
        // Destroys the pane while its lookup is still held. There is nothing left to compare
        // afterwards: the test passes if the answer can be delivered without touching the pane.
        // From here on m_pane must not be used.
        m_window.reset();
        m_detector.release(fourth);
        drain();
    }

    void addingKeepsTheKindAndTheScope()
    {
        // The pane from init() was made with no apps running, so it is built again once Mail is
        // there.
        m_scene->applications.running = {{.desktopEntryId = "org.gnome.Mail", .name = "Mail"}};
        showPane();
        MemoryAddForm* form = m_pane->addForm();
        QCOMPARE(form->kindPicker()->currentIndex(), 0);
        QCOMPARE(form->textField()->placeholderText(), "My name is Tavi and I lead design at Corvala.");
        QVERIFY(!form->addButton()->isEnabled());
        form->kindPicker()->segment(1)->click();
        QCOMPARE(form->kind(), MemoryKind::Style);
        QCOMPARE(form->textField()->placeholderText(), "Use British spelling.");
        QCOMPARE(form->kindCaption()->text(), "How you like your writing. Always followed.");
        QCOMPARE(scopeMenuItems(), QStringList({"Every app", "—", "Only in Mail"}));
        QCOMPARE(form->scopeButton()->text(), "Every app");
        chooseScope("Only in Mail");
        QCOMPARE(form->scopeButton()->text(), "Only in Mail");

        // Spaces alone don't make a memory, so the button stays off, just as it does for an empty
        // field.
        QTest::keyClicks(form->textField(), "   ");
        QVERIFY(!form->addButton()->isEnabled());
        form->textField()->clear();
        QTest::keyClicks(form->textField(), "Use British spelling.");
        QVERIFY(form->addButton()->isEnabled());
        QTest::keyClick(form->textField(), Qt::Key_Return);
        QCOMPARE(memory().items().size(), 1);
        QCOMPARE(memory().items().first().kind, MemoryKind::Style);
        QCOMPARE(memory().items().first().appName, "Mail");
        // Adding empties the text but keeps the kind and the scope, so several rules for the same
        // app can be entered one after another.
        QVERIFY(form->textField()->text().isEmpty());
        QCOMPARE(form->kind(), MemoryKind::Style);
        QCOMPARE(form->scopeButton()->text(), "Only in Mail");
        QCOMPARE(m_pane->countPill()->text(), "1 on this computer");

        // The same rule again, in other words of case and stops, is the one already kept.
        QTest::keyClicks(form->textField(), "use british spelling");
        form->addButton()->click();
        QCOMPARE(memory().items().size(), 1);
        // The field is emptied for a repeated memory too, as the user's rule is in the store
        // either way.
        QVERIFY(form->textField()->text().isEmpty());

        // Words hold in every app: no scope offered, none stored, the choice kept for the others.
        form->kindPicker()->segment(2)->click();
        QVERIFY(!form->scopeButton()->isVisibleTo(m_pane));
        QTest::keyClicks(form->textField(), "Kubernetes");
        form->addButton()->click();
        QCOMPARE(stored("Kubernetes").kind, MemoryKind::Word);
        QCOMPARE(stored("Kubernetes").appName, std::nullopt);
        form->kindPicker()->segment(0)->click();
        QVERIFY(form->scopeButton()->isVisibleTo(m_pane));
        QCOMPARE(form->scopeButton()->text(), "Only in Mail");
        // Only kinds that hold a memory get a heading, so there is none for About me although that
        // kind is now picked in the form.
        QCOMPARE(m_pane->sectionHeadings(), QStringList({"Style · 1", "Words · 1"}));
    }

    void suggestionsFillTheFieldUntilTheKindHoldsAMemory()
    {
        MemoryAddForm* form = m_pane->addForm();
        QVERIFY(form->suggestionRow()->isVisibleTo(m_pane));
        QStringList labels;
        for (const QAbstractButton* chip : form->suggestionChips())
            labels.append(chip->text());
        QCOMPARE(labels, QStringList({"My name is…", "I work at…", "My role is…", "I mostly write to…"}));
        QTest::keyClicks(form->textField(), "typed before");
        form->suggestionChips().first()->click();
        // A suggestion replaces what was typed instead of adding to it, and its "…" becomes a
        // space, so the user can go straight on with the name.
        QCOMPARE(form->textField()->text(), "My name is ");
        QTest::keyClicks(form->textField(), "Tavi");
        QTest::keyClick(form->textField(), Qt::Key_Return);
        QCOMPARE(stored("My name is Tavi").kind, MemoryKind::About);
        QVERIFY(!form->suggestionRow()->isVisibleTo(m_pane));

        // Suggestions are judged kind by kind: the About memory just added hides those for About
        // but leaves those for Style.
        form->kindPicker()->segment(1)->click();
        QVERIFY(form->suggestionRow()->isVisibleTo(m_pane));
        QCOMPARE(form->suggestionChips().last()->text(), "Sign emails with “Best, ”");
        // A style memory added elsewhere takes the suggestions away at once.
        memory().add("Never use em dashes.", MemoryKind::Style, std::nullopt, false);
        QVERIFY(!form->suggestionRow()->isVisibleTo(m_pane));
        // The store holds no word yet, and still the row stays hidden: this kind offers no
        // suggestions.
        form->kindPicker()->segment(2)->click();
        QVERIFY(!form->suggestionRow()->isVisibleTo(m_pane));
    }

    void addingBringsTheNewMemoryIntoSight()
    {
        store({QStringLiteral("We deploy on Kubernetes.")});
        MemoryAddForm* form = m_pane->addForm();
        type("kube");
        QTest::keyClicks(form->textField(), "Our kube clusters live in Frankfurt.");
        form->addButton()->click();
        QCOMPARE(m_pane->searchField()->text(), "kube");
        QCOMPARE(m_pane->rows().size(), 2);

        QTest::keyClicks(form->textField(), "I drink tea.");
        form->addButton()->click();
        QCOMPARE(m_pane->searchField()->text(), "");
        QCOMPARE(m_pane->rows().size(), 3);
    }

    void theScopeMenuOffersFixesThenMemoriesThenRunningApps()
    {
        HistoryStore& history = m_scene->state.history();
        history.add({.id = QUuid::createUuid(), .date = m_scene->clock.now(), .appName = "Scrivlet"}, 7);
        history.add({.id = QUuid::createUuid(), .date = m_scene->clock.now(), .appName = "Mail"}, 7);
        memory().add("We ship on Fridays.", MemoryKind::About, QStringLiteral("Slack"), false);
        // Deliberately unsorted, with three entries that must not add a name: Mail is already
        // known from the history, one has Scrivlet's own desktop entry, and one has no name.
        m_scene->applications.running = {
            {.desktopEntryId = "org.zed.Zed", .name = "zed"},
            {.desktopEntryId = "org.gnome.Mail", .name = "Mail"},
            {.desktopEntryId = QString::fromUtf8(build::desktopEntryId), .name = "Scrivlet"},
            {.desktopEntryId = "io.atom.Atom", .name = "Atom"},
            {.desktopEntryId = "org.other.Nameless"},
        };
        showPane();
        // Mail comes from the history, Slack from a stored memory, and the running apps follow in
        // alphabetical order without regard to case, so "Atom" stands before "zed". Scrivlet is
        // left out of the history's names as well.
        QCOMPARE(m_pane->appNames(), QStringList({"Mail", "Slack", "Atom", "zed"}));
        QCOMPARE(scopeMenuItems(),
            QStringList({"Every app", "—", "Only in Mail", "Only in Slack", "Only in Atom", "Only in zed"}));
        // Apps started while the pane is up appear the next time it is shown.
        m_scene->applications.running.append(
            RunningApplication {.desktopEntryId = "org.gnome.Builder", .name = "Builder"});
        // The list is not followed live: it still has four names until hide() and show() make the
        // pane read the running apps again.
        QCOMPARE(m_pane->appNames().size(), 4);
        m_pane->hide();
        m_pane->show();
        QCOMPARE(m_pane->appNames(), QStringList({"Mail", "Slack", "Atom", "Builder", "zed"}));
    }

    // The scene from init() has no history, memories or running apps, so "Every app" stands alone
    // with no separator after it.
    void noAppNamesMeanNoDivider() { QCOMPARE(scopeMenuItems(), QStringList {"Every app"}); }

    void clearingAsksFirst_data()
    {
        QTest::addColumn<bool>("confirms");
        QTest::newRow("forget") << true;
        QTest::newRow("cancel") << false;
    }

    void clearingAsksFirst()
    {
        QFETCH(bool, confirms);
        store({QStringLiteral("Corvala")}, MemoryKind::Word);
        store({QStringLiteral("My name is Tavi."), QStringLiteral("I lead design at Corvala.")});
        // Sets how the scene answers every dialog of this run. The requests are recorded as well,
        // so the wording can be checked whichever way the answer goes.
        m_scene->confirmations.confirms = confirms;

        // A search narrows the section; "Clear…" forgets the kind's hidden memories too.
        type("tavi");
        QCOMPARE(m_pane->sectionHeadings(), QStringList {"About me · 1"});
        QAbstractButton* clear = m_pane->sectionClearButton(MemoryKind::About);
        // Guards the uses below: the button is looked up by kind and may be null.
        QVERIFY(clear);
        QCOMPARE(clear->accessibleName(), "Clear About me memories");
        clear->click();
        QCOMPARE(m_scene->confirmations.asked.last(),
            (ConfirmationRequest {"Forget every About me memory?",
                "They’re deleted from this computer. This can’t be undone.", "Forget About me"}));
        // Of one word and two About memories, confirming leaves the word alone, although the
        // search showed only one of the two. Cancelling leaves all three.
        QCOMPARE(memory().items().size(), confirms ? 1 : 3);

        type("");
        m_pane->clearAllButton()->click();
        QCOMPARE(m_scene->confirmations.asked.last(),
            (ConfirmationRequest {"Forget everything Scrivlet remembers?",
                "They’re deleted from this computer. This can’t be undone.", "Forget Everything"}));
        QCOMPARE(memory().items().isEmpty(), confirms);
        // Forgetting everything removes the file itself and doesn't leave an empty one behind.
        QCOMPARE(QFile::exists(memory().filePath()), !confirms);
        QCOMPARE(m_pane->countPill()->text(), confirms ? "Empty" : "3 on this computer");
        QCOMPARE(m_pane->emptyState()->isVisibleTo(m_pane), confirms);
        QCOMPARE(m_pane->clearAllButton()->isEnabled(), !confirms);
        // Neither a confirmed clearing nor a cancelled one counts as a failure.
        QVERIFY(!m_pane->failureLabel()->isVisibleTo(m_pane));
    }

    void aForgettingThatCannotReachTheDiskSaysSo()
    {
        store({QStringLiteral("My name is Tavi."), QStringLiteral("I lead design at Corvala.")});
        // A folder where the memory file should be: it can be neither rewritten nor removed.
        QVERIFY(QFile::remove(memory().filePath()));
        // The folder inside keeps the outer one from being empty, so it can't be removed as an
        // empty folder either.
        QVERIFY(QDir().mkpath(memory().filePath() + "/inside"));

        m_pane->row(stored("My name is Tavi.").id)->forgetButton()->click();
        QVERIFY(m_pane->failureLabel()->isVisibleTo(m_pane));
        // Only the start is compared; what follows "Could not " is left unchecked.
        QVERIFY(m_pane->failureLabel()->text().startsWith("This memory could not be forgotten. Could not "));
        m_pane->clearAllButton()->click();
        QVERIFY(m_pane->failureLabel()->isVisibleTo(m_pane));
        // The second failure replaces the first message, so the label speaks of the last action
        // tried.
        QVERIFY(m_pane->failureLabel()->text().startsWith("Your memories could not be forgotten. Could not "));
        QCOMPARE(m_pane->failureLabel()->textFormat(), Qt::PlainText);
    }

    void theEmptyStateFollowsTheStoreNotTheSearch()
    {
        QCOMPARE(m_pane->countPill()->text(), "Empty");
        QVERIFY(m_pane->emptyState()->isVisibleTo(m_pane));
        QVERIFY(!m_pane->clearAllButton()->isEnabled());
        type("anything");
        // With nothing stored, a search that finds nothing is no news: the empty state stays and
        // the message about no matches is held back.
        QVERIFY(m_pane->emptyState()->isVisibleTo(m_pane));
        QVERIFY(!m_pane->noMatchLabel()->isVisibleTo(m_pane));
    }

    void anEditKeepsAUseCountedMeanwhile()
    {
        store({QStringLiteral("I lead design at Corvala."), QStringLiteral("My cat is called Miso.")});
        const QUuid id = stored("I lead design at Corvala.").id;
        m_pane->row(id)->editButton()->click();
        QCOMPARE(m_pane->editingID(), id);
        QLineEdit* field = m_pane->row(id)->editField();
        QVERIFY(field);
        QCOMPARE(field->text(), "I lead design at Corvala.");
        QTest::keyClicks(field, " Since 2021.");
        // A request uses the memory while the row is edited; the edit carries on.
        memory().markUsed({id});
        // The field is fetched anew because a change in the store may have rebuilt the rows, which
        // would leave the old pointer dangling. The unsaved text has to survive that.
        field = m_pane->row(id)->editField();
        QVERIFY(field);
        QCOMPARE(field->text(), "I lead design at Corvala. Since 2021.");
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(m_pane->editingID(), std::nullopt);
        // Saving changes the text of the memory as it is now, not of a copy taken when the edit
        // began; such a copy would put the count back to 0.
        QCOMPARE(stored("I lead design at Corvala. Since 2021.").uses, 1);
        QVERIFY(!m_pane->row(id)->editField());
        QCOMPARE(memory().items().size(), 2);
    }

    void oneRowEditsAtATime()
    {
        store({QStringLiteral("First memory."), QStringLiteral("Second memory.")});
        const QUuid first = stored("First memory.").id;
        const QUuid second = stored("Second memory.").id;
        // A double click on the text starts editing.
        QWidget* text = m_pane->row(first)->findChild<QWidget*>("memoryText");
        QTest::mouseDClick(text, Qt::LeftButton);
        QVERIFY(m_pane->row(first)->editField());
        QTest::keyClicks(m_pane->row(first)->editField(), " Changed.");
        // Another row's edit drops the first unsaved.
        m_pane->row(second)->editButton()->click();
        QVERIFY(!m_pane->row(first)->editField());
        QVERIFY(m_pane->row(second)->editField());
        QCOMPARE(m_pane->row(second)->editField()->text(), "Second memory.");
        // Still found under its old text and with the same id, so the dropped edit never reached
        // the store.
        QCOMPARE(stored("First memory.").id, first);
        // Escape ends the edit without saving.
        QTest::keyClicks(m_pane->row(second)->editField(), " Changed.");
        QTest::keyClick(m_pane->row(second)->editField(), Qt::Key_Escape);
        QCOMPARE(m_pane->editingID(), std::nullopt);
        QCOMPARE(stored("Second memory.").id, second);
        // "Save" with the field emptied forgets the memory.
        m_pane->row(second)->editButton()->click();
        m_pane->row(second)->editField()->clear();
        // Clicks the row's accent button, which is its "Save".
        m_pane->row(second)->findChild<AccentButton*>()->click();
        QCOMPARE(textsOf(m_pane->rows()), QStringList {"First memory."});
    }

    // The rows' relative dates move on while the pane is open ("now" does not stay "now").
    void relativeDatesStayTrueWhileOpen()
    {
        store({QStringLiteral("My name is Tavi.")});
        MemoryItem item = stored("My name is Tavi.");
        item.created = m_scene->clock.now();
        memory().setItems({item});
        QVERIFY(m_pane->row(item.id)->captionText().endsWith(QStringLiteral("now")));
        // Only the scene's clock jumps by 8 seconds, and nothing in the store changes. The pane
        // has to notice by itself, so the next check waits in real time, for 3 seconds at most.
        m_scene->clock.advance(8);
        QTRY_VERIFY_WITH_TIMEOUT(m_pane->row(item.id)->captionText().endsWith(QStringLiteral("8 seconds ago")), 3000);
    }

    void rowButtonsPinCopyAndForget()
    {
        store({QStringLiteral("Use British spelling.")}, MemoryKind::Style);
        // Stored second on purpose: with one memory there already, store() dates this one a day
        // back, which gives the "yesterday" in the caption below.
        store({QStringLiteral("My name is Tavi.")});
        const QUuid about = stored("My name is Tavi.").id;
        const QUuid style = stored("Use British spelling.").id;
        // Style memories are always followed, so pinning one would change nothing and their rows
        // have no pin button.
        QVERIFY(!m_pane->row(style)->pinButton());
        m_pane->row(about)->pinButton()->click();
        QVERIFY(stored("My name is Tavi.").isPinned);
        QCOMPARE(m_pane->row(about)->pinButton()->toolTip(),
            "Pinned: goes with every request. Click to use it only when it fits.");
        QCOMPARE(m_pane->row(about)->captionText(), "Pinned: goes with every request · yesterday");

        // Emits the row's signal directly, so this covers what the pane does with a copy request
        // and not the control that starts it.
        emit m_pane->row(about)->copyRequested();
        QCOMPARE(m_scene->fake.clipboard.text(), "My name is Tavi.");

        m_pane->row(about)->forgetButton()->click();
        QCOMPARE(textsOf(m_pane->rows()), QStringList {"Use British spelling."});
        // Forgetting a single memory happens at once; only the clear buttons ask first.
        QVERIFY(m_scene->confirmations.asked.isEmpty());
    }

    void switchesAndQuickAddFollowThePreferences()
    {
        prefs().setLearnFromFixes(true);
        QVERIFY(m_pane->learnSwitch()->isChecked());
        QVERIFY(m_pane->learnSwitch()->isEnabled());
        m_pane->memorySwitch()->click();
        QVERIFY(!prefs().useMemory());
        // Learning depends on memory being on, so its switch is disabled, but the switch and the
        // preference both keep their value and the user's choice is back when memory is turned on
        // again.
        QVERIFY(!m_pane->learnSwitch()->isEnabled());
        QVERIFY(m_pane->learnSwitch()->isChecked());
        QVERIFY(prefs().learnFromFixes());
        m_pane->memorySwitch()->click();
        QVERIFY(m_pane->learnSwitch()->isEnabled());

        QVERIFY(m_pane->quickAddKeys()->isVisibleTo(m_pane));
        QCOMPARE(m_pane->quickAddKeys()->keys(), Preferences::defaultPaletteShortcut().displayParts());
        prefs().setPaletteShortcut(std::nullopt);
        // Without a shortcut there are no keys to show, so they are hidden as soon as the
        // preference changes, with no need to build the pane again.
        QVERIFY(!m_pane->quickAddKeys()->isVisibleTo(m_pane));
    }

    // A new scene has no memory file yet, so the button opens the folder it would be in. After
    // store() has saved one, the same button reveals the file itself.
    void showInFileManagerShowsTheFileOrItsFolder()
    {
        m_pane->showInFileManagerButton()->click();
        QCOMPARE(m_opener.openedFolders, QStringList {QFileInfo(memory().filePath()).absolutePath()});
        store({QStringLiteral("My name is Tavi.")});
        m_pane->showInFileManagerButton()->click();
        QCOMPARE(m_opener.revealedFiles, QList<QStringList> {{memory().filePath()}});
    }

    void memoriesThatLookLikeMarkupAreShownAsWritten()
    {
        memory().add("<b>x</b>", MemoryKind::About, QStringLiteral("<i>Mail</i>"), false);
        type("<b>y</b>");
        QCOMPARE(m_pane->noMatchLabel()->text(), "No memories match “<b>y</b>”.");
        type("");
        MemoryRow* row = m_pane->rows().first();
        QCOMPARE(row->findChild<ClampedLabel*>("memoryText")->fullText(), "<b>x</b>");
        QVERIFY(pillsOf(row).contains("Only in <i>Mail</i>"));
        // Covers every label in the pane, hidden ones included. Qt's default is to guess the
        // format from the text, so a label added later without Qt::PlainText fails here.
        for (const QLabel* label : m_pane->findChildren<QLabel*>())
            QCOMPARE(label->textFormat(), Qt::PlainText);
    }

    void screenshots()
    {
        // The rest only writes pictures and is skipped in an ordinary run.
        SCRIVLET_PICTURES_ONLY();
        const auto shoot = [this](const QString& state) {
            // The window as tall as the pane needs at its width, once the last change is laid out.
            QCoreApplication::processEvents();
            // Wrapped text makes the height depend on the width, so it is asked for at the 980
            // pixels used here. When the layout doesn't offer that, 0 lets the size hint decide.
            const int needed = m_window->hasHeightForWidth() ? m_window->heightForWidth(980) : 0;
            m_window->resize(980, std::max(needed, m_window->sizeHint().height()));
            writeLightAndDarkScreenshots(*m_window, "memory-pane-" + state);
        };
        shoot("empty");

        const QDateTime now = m_scene->clock.now();
        QList<MemoryItem> items {
            {.id = QUuid::createUuid(),
                .text = "My name is Tavi and I lead design at Corvala.",
                .kind = MemoryKind::About,
                .isPinned = true,
                .created = now.addDays(-40),
                .uses = 12},
            {.id = QUuid::createUuid(),
                .text = "I write to the board in formal English.",
                .kind = MemoryKind::About,
                .appName = "Mail",
                .created = now.addDays(-3),
                .uses = 1},
            {.id = QUuid::createUuid(),
                .text = "Use British spelling.",
                .kind = MemoryKind::Style,
                .created = now.addDays(-1)},
            {.id = QUuid::createUuid(),
                .text = "Corvala",
                .kind = MemoryKind::Word,
                .created = now.addDays(-8),
                .uses = 4},
            {.id = QUuid::createUuid(), .text = "Kubernetes", .kind = MemoryKind::Word, .created = now.addSecs(-600)},
            {.id = QUuid::createUuid(),
                .text = "Thanks for the quick turnaround on the slides; the new layout reads much better and the "
                        "numbers finally line up with what finance sent last week.",
                .kind = MemoryKind::Learned,
                .appName = "Slack",
                .created = now.addDays(-2),
                .uses = 2},
        };
        memory().setItems(items);
        memory().save();
        shoot("list");

        // The swapped letters still find "design", so the picture shows a search that forgives a
        // slip.
        type("desgin");
        shoot("searching");

        type("please send the corvala deck to kubernetes folks");
        // The preview comes from the scorer's thread, so a picture taken at once would show the
        // card without its lines.
        QTRY_VERIFY(!m_pane->previewCard()->lineTexts().isEmpty());
        shoot("draft");

        m_pane->memorySwitch()->click();
        shoot("memory-off");
        // Turned on again so that the editing picture doesn't show memory switched off.
        m_pane->memorySwitch()->click();

        type("");
        m_pane->startEditing(items.at(1).id);
        shoot("editing");

        // In the settings window the pane scrolls with the detail area.
        m_window.reset();
        // The pane is chosen before the window is made, so the window opens on Memory. Its own
        // pane is separate from m_pane, which went with the old window.
        m_scene->navigation.setPane(SettingsPane::Memory);
        m_window = SettingsScene::window(new SettingsWindow(m_scene->context));
        writeLightAndDarkScreenshots(*m_window, "settings-window-memory");
    }
};

QTEST_MAIN(TestMemoryPane)
#include "test_memory_pane.moc"
