// Reading and writing other applications' text over the accessibility bus, in a Qt and a GTK
// application, which count text offsets differently (UTF-16 units and code points).
#include "platform/Desktop.h"
#include "platform/TextTargetApp.h"

#include <QApplication>
#include <QTest>

#include <csignal>

using namespace scrivlet;

namespace {

// The emoji sits inside the part that gets selected and everything before it is one unit per
// character, so the selection starts at 6 in either way of counting and only its length differs.
const QString sample = QStringLiteral("Maße: Größe 😀 passt");
// "Größe 😀" in code points: it starts after "Maße: " and is 7 code points long.
constexpr int sampleStart = 6;
// The end is exclusive: 6 + 7 = 13 code points, which is index 14 in UTF-16.
constexpr int sampleEnd = 13;

} // namespace

// Two target applications stay up for the whole class. Tests that work on a field first put their
// own text, selection and focus into it with set(), so they don't build on the text an earlier
// test left. A test with a _data slot runs once for each toolkit.
class TestAccessibility : public QObject
{
    Q_OBJECT

private:
    TextTargetApp m_qt;
    TextTargetApp m_gtk;

    // Every name but "Qt" selects the GTK application, so the names in toolkits() have to match
    // this comparison.
    TextTargetApp& target(const QString& toolkit) { return toolkit == u"Qt" ? m_qt : m_gtk; }

    // The focused element once the target has reported focus on a field of the given role; none
    // after ten seconds.
    AccessibleElementPointer focusedElement(AccessibleRole role)
    {
        // The toolkit comes from the data row of the running test, so this helper can only be
        // called from a test whose _data slot calls toolkits().
        QFETCH(QString, toolkit);
        QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired()) {
            // Asked afresh each round, since word of the focus travels over the bus separately
            // from the target's answer to set(). Until it arrives the element may be missing,
            // belong to the other application or be a field of another role.
            AccessibleElementPointer element = Desktop::system().accessibility.focusedElement();
            if (element && element->processId() == target(toolkit).processId() && element->role() == role)
                return element;
            // qWait() keeps this process's event loop running between attempts, which a plain
            // sleep would not.
            QTest::qWait(20);
        }
        // Callers check for null themselves, so that a timeout ends the test at its own line.
        return nullptr;
    }

    // Not a slot, so Qt Test doesn't take it for a test; the _data slots below call it to get one
    // row per toolkit.
    void toolkits()
    {
        QTest::addColumn<QString>("toolkit");
        QTest::newRow("Qt") << QStringLiteral("Qt");
        QTest::newRow("GTK") << QStringLiteral("GTK");
    }

private slots:
    // Qt Test runs this once before the other slots, and a failure here skips them all.
    void initTestCase()
    {
        // Focus is followed from here on.
        Desktop::system();
        QVERIFY(m_qt.start(QStringLiteral(SCRIVLET_QT_TEXT_TARGET)));
        QVERIFY(m_gtk.start(QStringLiteral(SCRIVLET_SYSTEM_PYTHON), {QStringLiteral(SCRIVLET_GTK_TEXT_TARGET)}));
    }

    void busCanBeSwitchedOn()
    {
        Accessibility& accessibility = Desktop::system().accessibility;
        accessibility.enable();
        // Polled, since the switch need not have taken effect by the time enable() returns.
        QTRY_VERIFY(accessibility.isEnabled());
    }

    void selectionRangeAndValueAreRead_data() { toolkits(); }
    void selectionRangeAndValueAreRead()
    {
        QFETCH(QString, toolkit);
        // set() takes code points for both toolkits; the Qt target turns them into UTF-16 indices
        // itself. Only what comes back over the bus differs in units.
        QVERIFY(target(toolkit).set(QStringLiteral("line"), sample, sampleStart, sampleEnd));
        AccessibleElementPointer element = focusedElement(AccessibleRole::TextField);
        QVERIFY(element);

        QCOMPARE(element->processId(), target(toolkit).processId());
        QCOMPARE(element->textUnits(), toolkit == u"Qt" ? TextUnits::Utf16 : TextUnits::CodePoints);
        QCOMPARE(element->selectedText(), std::optional(QStringLiteral("Größe 😀")));
        // The emoji is two UTF-16 units but one code point.
        const TextRange expected = toolkit == u"Qt" ? TextRange {6, 8} : TextRange {6, 7};
        // A range is a start and a length, not an end: five letters, a space and the emoji make 8
        // units in Qt and 7 in GTK.
        QCOMPARE(element->selectedRange(), std::optional(expected));
        QCOMPARE(element->textLength(QStringLiteral("Größe 😀")), expected.length);
        QCOMPARE(element->value(), std::optional(sample));
        QVERIFY(element->isValueSettable());
        QCOMPARE(element->isFocused(), std::optional(true));
    }

    void multiLineEditorIsATextArea_data() { toolkits(); }
    void multiLineEditorIsATextArea()
    {
        QFETCH(QString, toolkit);
        const QString text = QStringLiteral("first line\nsecond line");
        // "first line" fills 0 to 9 and the line break is 10, so "second" runs from 11 up to 17.
        QVERIFY(target(toolkit).set(QStringLiteral("editor"), text, 11, 17));
        AccessibleElementPointer element = focusedElement(AccessibleRole::TextArea);
        QVERIFY(element);
        QCOMPARE(element->selectedText(), std::optional(QStringLiteral("second")));
        QCOMPARE(element->value(), std::optional(text));
    }

    void caretWithoutSelectionIsAnEmptyRange_data() { toolkits(); }
    void caretWithoutSelectionIsAnEmptyRange()
    {
        QFETCH(QString, toolkit);
        QVERIFY(target(toolkit).set(QStringLiteral("line"), QStringLiteral("nothing selected"), 4, 4));
        AccessibleElementPointer element = focusedElement(AccessibleRole::TextField);
        QVERIFY(element);
        // An empty string, not an absent value: the field can be read and nothing is selected in
        // it. The password test expects the absent value instead.
        QCOMPARE(element->selectedText(), std::optional(QString()));
        QCOMPARE(element->selectedRange(), std::optional(TextRange {4, 0}));
    }

    void passwordFieldGivesNoText_data() { toolkits(); }
    void passwordFieldGivesNoText()
    {
        QFETCH(QString, toolkit);
        // All seven characters are selected, so an empty selection can't be the reason that no
        // text comes back.
        QVERIFY(target(toolkit).set(QStringLiteral("password"), QStringLiteral("hunter2"), 0, 7));
        AccessibleElementPointer element = focusedElement(AccessibleRole::PasswordField);
        QVERIFY(element);
        QCOMPARE(element->selectedText(), std::nullopt);
        QCOMPARE(element->value(), std::nullopt);
    }

    void replacementLandsExactly_data() { toolkits(); }
    void replacementLandsExactly()
    {
        QFETCH(QString, toolkit);
        QVERIFY(target(toolkit).set(QStringLiteral("line"), QStringLiteral("Fix teh text"), 4, 7));
        AccessibleElementPointer element = focusedElement(AccessibleRole::TextField);
        QVERIFY(element);
        QCOMPARE(element->selectedText(), std::optional(QStringLiteral("teh")));

        QVERIFY(element->setSelectedText(QStringLiteral("Größe 😀")));
        const QString expected = QStringLiteral("Fix Größe 😀 text");
        QVERIFY(target(toolkit).waitForText(QStringLiteral("line"), expected));
        QCOMPARE(target(toolkit).text(QStringLiteral("line")), std::optional(expected));
        // The element fetched before the replacement must still be usable and show the new text.
        QCOMPARE(element->value(), std::optional(expected));
    }

    void replacementInAMultiLineEditor_data() { toolkits(); }
    void replacementInAMultiLineEditor()
    {
        QFETCH(QString, toolkit);
        // In code points "two" starts at 6, after four characters, the emoji and a line break; in
        // UTF-16 it starts at 7. A mix-up of units would therefore select the wrong text.
        QVERIFY(target(toolkit).set(QStringLiteral("editor"), QStringLiteral("one 😀\ntwo\nthree"), 6, 9));
        AccessibleElementPointer element = focusedElement(AccessibleRole::TextArea);
        QVERIFY(element);
        QCOMPARE(element->selectedText(), std::optional(QStringLiteral("two")));
        // The new text holds a line break of its own, so the editor goes from three lines to four.
        QVERIFY(element->setSelectedText(QStringLiteral("zwei\nund drei")));
        QVERIFY(target(toolkit).waitForText(QStringLiteral("editor"), QStringLiteral("one 😀\nzwei\nund drei\nthree")));
    }

    void selectionCanBeSetAndWrittenOver_data() { toolkits(); }
    void selectionCanBeSetAndWrittenOver()
    {
        QFETCH(QString, toolkit);
        QVERIFY(target(toolkit).set(QStringLiteral("line"), QStringLiteral("😀 alpha beta"), 0, 0));
        AccessibleElementPointer element = focusedElement(AccessibleRole::TextField);
        QVERIFY(element);
        // "beta", measured in the element's own units.
        const std::int64_t start = element->textLength(QStringLiteral("😀 alpha "));
        // The start is 9 in Qt and 8 in GTK, as the emoji comes before it; "beta" is 4 long in
        // both.
        QVERIFY(element->setSelectedRange({start, 4}));
        QCOMPARE(element->selectedText(), std::optional(QStringLiteral("beta")));
        QVERIFY(element->setSelectedText(QStringLiteral("gamma")));
        QVERIFY(target(toolkit).waitForText(QStringLiteral("line"), QStringLiteral("😀 alpha gamma")));
    }

    void applicationWindowAndGeometry_data() { toolkits(); }
    void applicationWindowAndGeometry()
    {
        QFETCH(QString, toolkit);
        QVERIFY(target(toolkit).set(QStringLiteral("line"), QStringLiteral("where am I"), 0, 5));
        AccessibleElementPointer focused = focusedElement(AccessibleRole::TextField);
        QVERIFY(focused);

        RunningApplication application;
        // The process id is the only part of the application filled in, so the lookup has to
        // manage with that.
        application.processId = target(toolkit).processId();
        AccessibleElementPointer app = Desktop::system().accessibility.applicationElement(application);
        QVERIFY(app);
        QCOMPARE(app->role(), AccessibleRole::Application);
        QVERIFY(app->focusedElement());
        QCOMPARE(app->focusedElement()->selectedText(), std::optional(QStringLiteral("where")));
        AccessibleElementPointer window = app->focusedWindow();
        QVERIFY(window);
        QCOMPARE(window->title(), std::optional(QStringLiteral("Scrivlet %1 target").arg(toolkit)));
        QVERIFY(app->mainWindow());
        QVERIFY(!window->children().isEmpty());

        const std::optional<QRect> frame = focused->frame();
        QVERIFY(frame && frame->width() > 0 && frame->height() > 0);
        const std::optional<QRect> bounds = focused->boundsForRange(*focused->selectedRange());
        QVERIFY(bounds && bounds->width() > 0);
        // Both rectangles must share one coordinate system for this to hold. Two pixels of slack
        // are allowed on each side, and only the top left corner of the selected text is checked.
        QVERIFY(frame->adjusted(-2, -2, 2, 2).contains(bounds->topLeft()));
    }

    // Without a focus event, the focused field is found by walking the active window's elements.
    void focusedFieldIsFoundByAWalkOfTheWindow_data() { toolkits(); }
    void focusedFieldIsFoundByAWalkOfTheWindow()
    {
        QFETCH(QString, toolkit);
        QVERIFY(target(toolkit).set(QStringLiteral("editor"), QStringLiteral("walk to me"), 0, 4));
        // Waits until the focus has reached the editor; the element itself is dropped, since the
        // walk below has to find it again.
        QVERIFY(focusedElement(AccessibleRole::TextArea));

        RunningApplication application;
        application.processId = target(toolkit).processId();
        AccessibleElementPointer app = Desktop::system().accessibility.applicationElement(application);
        QVERIFY(app);
        QList<AccessibleElementPointer> queue {app->focusedWindow()};
        QVERIFY(queue.constFirst());
        AccessibleElementPointer found;
        // Breadth first: children join the end of the queue while it is being read, so its size is
        // checked anew each round. At most 200 elements are visited, which bounds the number of
        // calls in a large window.
        for (qsizetype index = 0; index < queue.size() && index < 200 && !found; ++index) {
            const AccessibleRole role = queue[index]->role();
            // isFocused() is optional, and an element that gives no answer counts as not focused.
            if ((role == AccessibleRole::TextField || role == AccessibleRole::TextArea)
                && queue[index]->isFocused() == true)
                found = queue[index];
            else
                queue.append(queue[index]->children());
        }
        QVERIFY(found);
        QCOMPARE(found->selectedText(), std::optional(QStringLiteral("walk")));
    }

    // A frozen application costs at most the messaging timeout per call, and answers nothing.
    void hungApplicationIsBoundedByTheTimeout()
    {
        QVERIFY(m_gtk.set(QStringLiteral("line"), QStringLiteral("frozen"), 0, 6));
        AccessibleElementPointer element;
        // focusedElement() above can't be used here, as this test has no toolkit row for it to
        // fetch. The element must be in hand before the application is stopped.
        QTRY_VERIFY(
            (element = Desktop::system().accessibility.focusedElement()) && element->processId() == m_gtk.processId());
        ::kill(pid_t(m_gtk.processId()), SIGSTOP);
        // Unbounded, the call would wait for the stopped app for good and the test would end at
        // its time limit; bounded, it gives up and answers nothing.
        const std::optional<QString> value = element->value();
        ::kill(pid_t(m_gtk.processId()), SIGCONT);
        // Compared only after SIGCONT, because a failing QCOMPARE returns at once and would
        // otherwise leave the application stopped.
        QCOMPARE(value, std::nullopt);
    }

    void ownWindowsAreNeverHandedOut()
    {
        RunningApplication self;
        // The test's own process stands in for the program that must not read itself.
        self.processId = QCoreApplication::applicationPid();
        QCOMPARE(Desktop::system().accessibility.applicationElement(self), nullptr);
    }
};

// The test object is declared after the application and so destroyed before it, which means both
// targets are torn down while the QApplication still exists. The exit code is that of qExec(),
// zero when nothing failed.
int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    TestAccessibility test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_accessibility_desktop.moc"
