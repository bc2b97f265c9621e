/*
 * Tries the small widgets that panes and dialogs are built from, one at a time: text rows, cards,
 * switches, segments, buttons, a row that splits in two and the confirmation box. Some tests read
 * properties and count signals, mostly to tell what the user did from what code set. Others render
 * a widget to an image and compare single pixels with the current palette, so they depend on the
 * shared theme. The last slot compares nothing itself; it puts the pieces together on one page for
 * pictures.
 */
#include "support/Screenshots.h"
#include "ui/AccentButton.h"
#include "ui/Card.h"
#include "ui/CardRow.h"
#include "ui/CardTextEdit.h"
#include "ui/ConfirmationBox.h"
#include "ui/ConfirmationDialog.h"
#include "ui/NeverOurServersNote.h"
#include "ui/PaneHeader.h"
#include "ui/RadioMark.h"
#include "ui/RowText.h"
#include "ui/SearchField.h"
#include "ui/SectionLabel.h"
#include "ui/SegmentedControl.h"
#include "ui/SemanticColors.h"
#include "ui/SplitRowLayout.h"
#include "ui/Switch.h"
#include "ui/Theme.h"
#include "ui/ThemePalette.h"
#include "ui/Themed.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace scrivlet;

// An optional in the data column keeps an absent detail and an empty one apart as separate rows.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Draws the widget off screen, so it need not be shown, at the size it asks for. The image is in
// device pixels: the positions sampled below match the widget's own coordinates at a scale of 1.
QImage rendered(QWidget& widget)
{
    widget.resize(widget.sizeHint());
    return widget.grab().toImage();
}

} // namespace

// There is no init or cleanup slot here, so whatever a test changes in the shared theme stays for
// the slots after it unless the test puts it back.
class LayoutPiecesTest : public QObject
{
    Q_OBJECT

private slots:
    void rowTextShowsADetailLineOnlyWhenThereIsOne_data()
    {
        QTest::addColumn<std::optional<QString>>("detail");
        QTest::addColumn<bool>("shown");
        QTest::newRow("absent") << std::optional<QString>() << false;
        // An empty detail counts as none: the label hides and detail() holds no value.
        QTest::newRow("empty") << std::optional(QString()) << false;
        QTest::newRow("a detail") << std::optional(QStringLiteral("<b>Not bold</b>")) << true;
    }

    void rowTextShowsADetailLineOnlyWhenThereIsOne()
    {
        QFETCH(std::optional<QString>, detail);
        QFETCH(bool, shown);
        // Gives the height of a title by itself, to compare with the row under test.
        RowText alone(QStringLiteral("Title"));
        RowText text(QStringLiteral("Title"), detail);
        // The row is never shown, so isVisible() would be false in each case; isHidden() tells
        // whether the label itself was put away.
        QCOMPARE(text.detailLabel()->isHidden(), !shown);
        QCOMPARE(text.detail().has_value(), shown);
        QCOMPARE(text.sizeHint().height() > alone.sizeHint().height(), shown);
        // Plain text keeps markup in a detail as typed, so the tags in the last data row are not
        // read as bold.
        QCOMPARE(text.detailLabel()->textFormat(), Qt::PlainText);
    }

    void aCardRowTakesNoRoomForADividerItDoesNotShow()
    {
        CardRow plain(false);
        CardRow divided(true);
        for (CardRow* row : {&plain, &divided})
            row->add(new QLabel(QStringLiteral("Row")));
        // The divider costs exactly one pixel of height, and a row without it reserves none.
        QCOMPARE(divided.sizeHint().height(), plain.sizeHint().height() + 1);

        // The divider is drawn below the content, from 12 points in.
        const ThemePalette palette = ThemePalettes::current();
        Card card;
        card.addRow(&divided);
        const QImage image = rendered(divided);
        // The divider is the bottom pixel row. The middle of it has the line colour, while x = 4
        // lies left of the 12 point inset and must not.
        QCOMPARE(QColor(image.pixel(image.width() / 2, image.height() - 1)), palette.line.resolved());
        QVERIFY(QColor(image.pixel(4, image.height() - 1)) != palette.line.resolved());
        // The row lives on the stack and was made before the card, so the card is destroyed first
        // and would delete a row that was still its child. Taking it out of the layout and
        // clearing its parent prevents that.
        card.rows()->removeWidget(&divided);
        divided.setParent(nullptr);
    }

    void sectionLabelsAreUpperCase()
    {
        SectionLabel label(QStringLiteral("When I press a shortcut"));
        // The label stores the upper-case text rather than only drawing it so, which is why text()
        // returns it.
        QCOMPARE(label.text(), QStringLiteral("WHEN I PRESS A SHORTCUT"));
    }

    void aPaneHeaderCarriesItsAccessory()
    {
        PaneHeader plain(QStringLiteral("General"), QStringLiteral("How Scrivlet behaves."));
        QCOMPARE(plain.accessory(), nullptr);
        auto* button = new QPushButton(QStringLiteral("New action"));
        PaneHeader header(QStringLiteral("Shortcuts"), QStringLiteral("Keys."), button);
        QCOMPARE(header.accessory(), button);
        // The header becomes the button's parent and thereby deletes it; a caller must not delete
        // the button as well.
        QCOMPARE(button->parentWidget(), &header);
        QCOMPARE(header.title(), QStringLiteral("Shortcuts"));
    }

    void aSwitchTellsOnlyOfTheUsersFlip()
    {
        Switch control(QStringLiteral("Play a sound"));
        QSignalSpy clicked(&control, &QAbstractButton::clicked);
        // Setting the state from code emits no clicked, so a listener on that signal can update
        // the switch without hearing its own change as the user's.
        control.setChecked(true);
        QCOMPARE(clicked.count(), 0);
        QTest::mouseClick(&control, Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);
        // The signal carries the state after the flip: the switch was on, so the click reports
        // false.
        QCOMPARE(clicked.at(0).at(0).toBool(), false);
        QVERIFY(!control.isChecked());
        QCOMPARE(
            QAccessible::queryAccessibleInterface(&control)->text(QAccessible::Name), QStringLiteral("Play a sound"));
        const QSize regular = control.sizeHint();
        control.setMini(true);
        QVERIFY(control.sizeHint().width() < regular.width());
    }

    void aSegmentedControlMayLightNothing()
    {
        SegmentedControl control({QStringLiteral("All apps"), QStringLiteral("Only these")}, QStringLiteral("Mode"));
        QSignalSpy activated(&control, &SegmentedControl::activated);
        // Nothing is lit until an index is set; -1 stands for that state.
        QCOMPARE(control.currentIndex(), -1);
        QVERIFY(!control.segment(0)->isChecked() && !control.segment(1)->isChecked());

        // Choosing a segment from code stays silent. Only the click below emits activated, and it
        // also moves the current index by itself.
        control.setCurrentIndex(0);
        QCOMPARE(activated.count(), 0);
        QTest::mouseClick(control.segment(1), Qt::LeftButton);
        QCOMPARE(activated.count(), 1);
        QCOMPARE(activated.at(0).at(0).toInt(), 1);
        QCOMPARE(control.currentIndex(), 1);
        QVERIFY(!control.segment(0)->isChecked());
        QCOMPARE(control.segment(1)->accessibleName(), QStringLiteral("Only these"));

        // With two segments, 5 is out of range. It clears the choice instead of being clamped to
        // the last segment or ignored, which would leave 1.
        control.setCurrentIndex(5);
        QCOMPARE(control.currentIndex(), -1);
    }

    void aRadioMarkIsLitByItsViewNotByTheClick()
    {
        RadioMark mark(QStringLiteral("Replace right away"));
        QSignalSpy clicked(&mark, &QAbstractButton::clicked);
        QTest::mouseClick(&mark, Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);
        // The click only reports the wish. The mark stays unlit until its owner calls setChecked,
        // unlike a segment, which lights itself.
        QVERIFY(!mark.isChecked());
        mark.setChecked(true);
        // Assistive tools must see a radio button whose checked state follows setChecked.
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&mark);
        QCOMPARE(accessible->role(), QAccessible::RadioButton);
        QVERIFY(accessible->state().checked);
    }

    void theSearchFieldsClearButtonShowsWhileThereIsText()
    {
        SearchField field(QStringLiteral("Search"), QStringLiteral("Search settings"));
        QSignalSpy edited(&field, &SearchField::textEdited);
        QVERIFY(field.clearButton()->isHidden());
        // A single space is enough: the field does not trim before it decides whether there is
        // text to clear.
        QTest::keyClicks(field.lineEdit(), QStringLiteral(" "));
        QVERIFY(!field.clearButton()->isHidden());
        QTest::mouseClick(field.clearButton(), Qt::LeftButton);
        QCOMPARE(field.text(), QString());
        QVERIFY(field.clearButton()->isHidden());
        // One edit for the space typed and one for the clear button, which counts as the user's
        // edit and reports the empty text.
        QCOMPARE(edited.count(), 2);
        QCOMPARE(edited.last().at(0).toString(), QString());
        // Text set by code is no edit, so the count stays at 2.
        field.setText(QStringLiteral("set by code"));
        QCOMPARE(edited.count(), 2);
    }

    void accentButtonsDimOnlyTheirFillWhenPressed()
    {
        const ThemePalette palette = ThemePalettes::current();
        AccentButton plain(QStringLiteral("Reset to Defaults"), false);
        AccentButton prominent(QStringLiteral("Allow…"), true);
        // The Tab key can reach the button, but a mouse click does not give it the focus.
        QCOMPARE(plain.focusPolicy(), Qt::TabFocus);
        QCOMPARE(plain.accessibleName(), QStringLiteral("Reset to Defaults"));

        // The plain button's border is the line colour; the prominent one has none.
        const QImage plainImage = rendered(plain);
        // Halfway down the left edge, away from the corners, x = 0 shows the border alone.
        const int middle = plainImage.height() / 2;
        QCOMPARE(QColor(plainImage.pixel(0, middle)), palette.line.resolved());
        const QImage prominentImage = rendered(prominent);
        // The accent fill reaches the very edge, with no line colour round it.
        QCOMPARE(QColor(prominentImage.pixel(0, middle)), palette.accent.resolved());

        // Pressed: the fill changes, the border does not.
        plain.setDown(true);
        const QImage pressed = rendered(plain);
        QCOMPARE(QColor(pressed.pixel(0, middle)), QColor(plainImage.pixel(0, middle)));
        // The point (4, 3) lies inside the border near the top left corner, so it samples the
        // fill.
        QVERIFY(pressed.pixel(4, 3) != plainImage.pixel(4, 3));
    }

    // The keyboard's focus shows on both kinds: an accent ring round a plain button, a white one
    // inside a prominent button's accent fill (where an accent ring would not show).
    void accentButtonsShowTheFocusOnEitherFill_data()
    {
        QTest::addColumn<bool>("prominent");
        QTest::newRow("plain") << false;
        QTest::newRow("prominent") << true;
    }
    void accentButtonsShowTheFocusOnEitherFill()
    {
        QFETCH(bool, prominent);
        QWidget window;
        auto* button = new AccentButton(QStringLiteral("Continue"), prominent, &window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // A widget has the focus only while its window is active, so this has to come before the
        // checks on hasFocus().
        window.activateWindow();
        // Activating the window may already have given its only button the focus; the picture to
        // compare with needs it without.
        button->clearFocus();
        QTRY_VERIFY(!button->hasFocus());
        const QImage before = rendered(*button);
        // The reason matters: focus that comes by Tab draws the ring, while Qt::OtherFocusReason
        // further down does not.
        button->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(button->hasFocus());
        const QImage focused = rendered(*button);
        // Along the plate's left edge, a few points in, where no label is drawn.
        const int middle = focused.height() / 2;
        const QColor ring = prominent ? QColor(Qt::white) : ThemePalettes::current().accent.resolved();
        bool found = false;
        // Looks for the ring in the leftmost five pixels, since it lies at a different depth on
        // each kind of button. Each channel may be off by up to 39, which leaves room for smoothed
        // edges. The pixel must also have changed since the first picture, so that a colour
        // already there is not taken for the ring.
        for (int x = 0; x < 5; ++x) {
            const QColor pixel(focused.pixel(x, middle));
            found = found
                || (std::abs(pixel.red() - ring.red()) < 40 && std::abs(pixel.green() - ring.green()) < 40
                    && std::abs(pixel.blue() - ring.blue()) < 40
                    && focused.pixel(x, middle) != before.pixel(x, middle));
        }
        QVERIFY(found);

        // Return presses the button the keyboard moved to; a focus the window handed it shows no
        // ring and leaves Return alone.
        QSignalSpy clicks(button, &QAbstractButton::clicked);
        QTest::keyClick(button, Qt::Key_Return);
        QCOMPARE(clicks.count(), 1);
        button->clearFocus();
        button->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(button->hasFocus());
        QVERIFY(!button->hasKeyboardFocus());
        // Focused but without the ring, the button must look exactly as it did unfocused.
        QCOMPARE(rendered(*button), before);
        QTest::keyClick(button, Qt::Key_Return);
        // Still 1 from the first Return: the second did not press the button, although it has the
        // focus.
        QCOMPARE(clicks.count(), 1);
    }

    // A card's text field grows with its text up to its greatest height, and until then shows
    // every line without a scroll bar of its own (the page around it scrolls instead).
    void aCardTextFieldShowsAllOfItsText()
    {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* field = new CardTextEdit(QStringLiteral("Instructions"), 13, 40, 2000);
        layout->addWidget(field);
        // The stretch takes the spare height of the window, so the field's height comes from its
        // text and not from the room around it.
        layout->addStretch(1);
        QStringList paragraphs;
        // 14 paragraphs with an empty line between neighbours make 14 + 13 = 27 lines before any
        // wrapping, and a window 320 wide gives wrapping on top.
        for (int index = 0; index < 14; ++index)
            paragraphs.append(QStringLiteral("Rewrite the text so that it reads clearly and keeps its meaning."));
        field->setPlainText(paragraphs.join(QStringLiteral("\n\n")));
        window.resize(320, 1400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // A scroll range of 0 means the whole text fits. The check is repeated because the field
        // reaches its height only after layout events have run.
        QTRY_COMPARE(field->verticalScrollBar()->maximum(), 0);
        QVERIFY(!field->verticalScrollBar()->isVisible());
        // Guards against a field that has no scroll range for another reason: it must really be
        // taller than the 27 unwrapped lines.
        QVERIFY(field->height() > 27 * field->fontMetrics().lineSpacing());
    }

    // The end's buttons stay at the right edge: beside the others while the row has room for
    // both, on a row of their own below once it has not; never past the edge.
    void aSplitRowPutsTheEndsButtonsBelowWhenNarrow_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("below");
        QTest::newRow("room for both") << 400 << false;
        // 100 + 8 + 120 + 8 + 70 = 306 is the narrowest single row; at 305 the trailing button
        // drops below.
        QTest::newRow("exactly room for both") << 100 + 8 + 120 + 8 + 70 << false;
        QTest::newRow("one pixel short") << 100 + 8 + 120 + 8 + 70 - 1 << true;
        QTest::newRow("the wider group alone") << 100 + 8 + 120 << true;
    }

    void aSplitRowPutsTheEndsButtonsBelowWhenNarrow()
    {
        QFETCH(int, width);
        QFETCH(bool, below);
        QWidget row;
        auto* layout = new SplitRowLayout(8, &row);
        QList<QWidget*> buttons;
        // The buttons are made without a parent; adding them to the layout hands them to the row,
        // which deletes them.
        for (const int buttonWidth : {100, 120, 70}) {
            auto* button = new QWidget;
            button->setFixedSize(buttonWidth, 30);
            buttons.append(button);
        }
        layout->addLeading(buttons[0]);
        layout->addLeading(buttons[1]);
        layout->addTrailing(buttons[2]);
        // The narrowest width is that of the wider group, here the leading one with 228 against
        // 70, because the groups can stand on separate rows. The preferred width is both side by
        // side, 306.
        QCOMPARE(layout->minimumSize().width(), 100 + 8 + 120);
        QCOMPARE(layout->sizeHint().width(), 100 + 8 + 120 + 8 + 70);
        const int height = layout->heightForWidth(width);
        QCOMPARE(height, below ? 30 + 8 + 30 : 30);
        layout->setGeometry(QRect(0, 0, width, height));
        QCOMPARE(buttons[0]->geometry(), QRect(0, 0, 100, 30));
        QCOMPARE(buttons[1]->geometry(), QRect(108, 0, 120, 30));
        // The trailing button is placed from the right edge: x is 330 at a width of 400, and 158
        // at 228. Below, it starts at 30 + 8 = 38. The leading buttons keep their places in both
        // forms.
        QCOMPARE(buttons[2]->geometry(), QRect(width - 70, below ? 38 : 0, 70, 30));
    }

    void confirmationsQuoteTheName()
    {
        QCOMPARE(quotedName(QStringLiteral("Reply politely")), QStringLiteral("“Reply politely”"));
    }

    void theStandardConfirmationAnswersOnlyItsDestructiveButton()
    {
        QWidget parent;
        parent.show();
        int confirmed = 0;
        // ask() returns while the question is still open. The answer comes through the callback,
        // and the box is found as a child of the given parent.
        ConfirmationDialog::standard().ask(&parent,
            {QStringLiteral("Delete “<b>x</b>”?"), QStringLiteral("It can’t be undone."), QStringLiteral("Delete")},
            [&confirmed] { ++confirmed; });
        auto* box = parent.findChild<ConfirmationBox*>();
        QVERIFY(box);
        QTRY_VERIFY(box->isVisible());
        // A title quotes names that may contain markup, which has to show as typed.
        QCOMPARE(box->titleLabel()->textFormat(), Qt::PlainText);
        QCOMPARE(box->detailLabel()->textFormat(), Qt::PlainText);
        QTest::keyClick(box, Qt::Key_Escape);
        QCOMPARE(confirmed, 0);

        // Return lands on Cancel, the safe answer.
        ConfirmationDialog::standard().ask(
            &parent, {QStringLiteral("Delete?"), QString(), QStringLiteral("Delete")}, [&confirmed] { ++confirmed; });
        // A closed box may remain a child of the parent for a while. The search therefore sits
        // inside the condition, so that each retry looks again until it finds a box that is
        // visible.
        ConfirmationBox* second = nullptr;
        QTRY_VERIFY((second = parent.findChild<ConfirmationBox*>()) && second->isVisible());
        QTest::keyClick(second, Qt::Key_Return);
        QTRY_VERIFY(!second->isVisible());
        QCOMPARE(confirmed, 0);

        ConfirmationDialog::standard().ask(
            &parent, {QStringLiteral("Delete?"), QString(), QStringLiteral("Delete")}, [&confirmed] { ++confirmed; });
        ConfirmationBox* third = nullptr;
        // Comparing with the second box makes sure the click below goes to the newly opened one.
        QTRY_VERIFY((third = parent.findChild<ConfirmationBox*>()) && third->isVisible() && third != second);
        third->destructiveButton()->click();
        // All three questions share one counter, so 1 also shows that Escape and Return added
        // nothing.
        QCOMPARE(confirmed, 1);
    }

    // A long title wraps in full rather than eliding, the box takes the theme's colours, and its
    // destructive button is filled in the danger red.
    void theConfirmationShowsItsWholeTitleInTheTheme()
    {
        // Set before the box is made and put back to System at the end, since the theme is shared
        // with the slots that follow.
        Theme::shared().setAppearanceMode(AppearanceMode::Dark);
        QWidget parent;
        parent.show();
        const QString title = QStringLiteral("Delete “Reply politely but firmly, and keep a friendly copy”?");
        ConfirmationBox box({title, QStringLiteral("This can’t be undone."), QStringLiteral("Delete")}, &parent);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QCOMPARE(box.titleLabel()->text(), title);
        QVERIFY(box.titleLabel()->wordWrap());
        // The height the wrapped title needs at its present width must not exceed the height the
        // label got, or a line would be cut off.
        QVERIFY(box.titleLabel()->heightForWidth(box.titleLabel()->width()) <= box.titleLabel()->height());
        QCOMPARE(box.palette().color(QPalette::Window), ThemePalettes::current().paper.resolved());
        // A prominent button is otherwise filled with the accent; this one carries a fill of its
        // own.
        QCOMPARE(box.destructiveButton()->prominentFill(), std::optional(SemanticColors::danger));
        // The focus on Cancel is what makes Return the harmless answer.
        QVERIFY(box.cancelButton()->hasFocus());
        for (const QString& path : scrivlet::testing::writeLightAndDarkScreenshots(box, QStringLiteral("confirmation")))
            QVERIFY(!path.isEmpty());
        Theme::shared().setAppearanceMode(AppearanceMode::System);
    }

    // Shows the pieces in contrasting states on one page: switches on and off, regular and mini,
    // marks lit and unlit, buttons plain, prominent and disabled.
    void screenshots()
    {
        SCRIVLET_PICTURES_ONLY();
        auto* content = new QWidget();
        auto* layout = new QVBoxLayout(content);
        layout->setContentsMargins(20, 20, 20, 20);
        layout->setSpacing(14);
        auto* sw = new Switch(QStringLiteral("On"));
        sw->setChecked(true);
        layout->addWidget(new PaneHeader(
            QStringLiteral("General"), QStringLiteral("How Scrivlet behaves when you press a shortcut."), sw));
        layout->addWidget(new SectionLabel(QStringLiteral("When I press a shortcut")));
        auto* card = new Card();
        // The flag asks for a divider below the row. The first two rows have one and the last has
        // none, so lines fall only between rows.
        auto* first = new CardRow(true);
        auto* mark = new RadioMark(QStringLiteral("Preview"));
        mark->setChecked(true);
        // add and addStretch can be chained; the stretch pushes what follows it to the right end
        // of the row.
        first
            ->add(new RowText(QStringLiteral("Show me a preview first"),
                QStringLiteral("See every change, then press Return to replace.")))
            ->addStretch()
            ->add(mark);
        auto* second = new CardRow(true);
        second->add(new RowText(QStringLiteral("Replace right away")))
            ->addStretch()
            ->add(new RadioMark(QStringLiteral("Instant")));
        auto* third = new CardRow(false);
        auto* mini = new Switch(QStringLiteral("Mini"));
        mini->setMini(true);
        auto* segments = new SegmentedControl({QStringLiteral("All apps"), QStringLiteral("Only these")});
        // Needed for the picture, since a segmented control starts with nothing lit.
        segments->setCurrentIndex(1);
        third->add(new RowText(QStringLiteral("Switches")))
            ->addStretch()
            ->add(segments)
            ->add(mini)
            ->add(new Switch(QStringLiteral("Off")));
        card->addRow(first);
        card->addRow(second);
        card->addRow(third);
        layout->addWidget(card);
        auto* search = new SearchField(QStringLiteral("Search"), QStringLiteral("Search"));
        // With text in it the field also shows its clear button.
        search->setText(QStringLiteral("dark"));
        layout->addWidget(search);
        layout->addWidget(new NeverOurServersNote());
        auto* buttons = new QHBoxLayout();
        buttons->addWidget(new AccentButton(QStringLiteral("Reset to Defaults"), false));
        buttons->addWidget(new AccentButton(QStringLiteral("Allow…"), true));
        auto* disabled = new AccentButton(QStringLiteral("Checking…"), false);
        disabled->setEnabled(false);
        buttons->addWidget(disabled);
        buttons->addStretch(1);
        layout->addLayout(buttons);
        Themed window(content);
        // A set size instead of the size hint keeps the pictures the same size when a piece
        // changes its own.
        window.resize(560, 420);
        window.show();
        testing::writeLightAndDarkScreenshots(window, QStringLiteral("layout-pieces"));
    }
};

QTEST_MAIN(LayoutPiecesTest)
#include "test_layout_pieces.moc"
