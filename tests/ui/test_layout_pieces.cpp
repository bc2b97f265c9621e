#include "support/Screenshots.h"
#include "ui/AccentButton.h"
#include "ui/Card.h"
#include "ui/CardRow.h"
#include "ui/ConfirmationDialog.h"
#include "ui/NeverOurServersNote.h"
#include "ui/PaneHeader.h"
#include "ui/RadioMark.h"
#include "ui/RowText.h"
#include "ui/SearchField.h"
#include "ui/SectionLabel.h"
#include "ui/SegmentedControl.h"
#include "ui/Switch.h"
#include "ui/Theme.h"
#include "ui/ThemePalette.h"
#include "ui/Themed.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace scrivlet;

Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

QImage rendered(QWidget& widget)
{
    widget.resize(widget.sizeHint());
    return widget.grab().toImage();
}

} // namespace

class LayoutPiecesTest : public QObject
{
    Q_OBJECT

private slots:
    void rowTextShowsADetailLineOnlyWhenThereIsOne_data()
    {
        QTest::addColumn<std::optional<QString>>("detail");
        QTest::addColumn<bool>("shown");
        QTest::newRow("absent") << std::optional<QString>() << false;
        QTest::newRow("empty") << std::optional(QString()) << false;
        QTest::newRow("a detail") << std::optional(QStringLiteral("<b>Not bold</b>")) << true;
    }

    void rowTextShowsADetailLineOnlyWhenThereIsOne()
    {
        QFETCH(std::optional<QString>, detail);
        QFETCH(bool, shown);
        RowText alone(QStringLiteral("Title"));
        RowText text(QStringLiteral("Title"), detail);
        QCOMPARE(text.detailLabel()->isHidden(), !shown);
        QCOMPARE(text.detail().has_value(), shown);
        QCOMPARE(text.sizeHint().height() > alone.sizeHint().height(), shown);
        QCOMPARE(text.detailLabel()->textFormat(), Qt::PlainText);
    }

    void aCardRowTakesNoRoomForADividerItDoesNotShow()
    {
        CardRow plain(false);
        CardRow divided(true);
        for (CardRow* row : {&plain, &divided})
            row->add(new QLabel(QStringLiteral("Row")));
        QCOMPARE(divided.sizeHint().height(), plain.sizeHint().height() + 1);

        // The divider is drawn below the content, from 12 points in.
        const ThemePalette palette = ThemePalettes::current();
        Card card;
        card.addRow(&divided);
        const QImage image = rendered(divided);
        QCOMPARE(QColor(image.pixel(image.width() / 2, image.height() - 1)), palette.line.resolved());
        QVERIFY(QColor(image.pixel(4, image.height() - 1)) != palette.line.resolved());
        card.rows()->removeWidget(&divided);
        divided.setParent(nullptr);
    }

    void sectionLabelsAreUpperCase()
    {
        SectionLabel label(QStringLiteral("When I press a shortcut"));
        QCOMPARE(label.text(), QStringLiteral("WHEN I PRESS A SHORTCUT"));
    }

    void aPaneHeaderCarriesItsAccessory()
    {
        PaneHeader plain(QStringLiteral("General"), QStringLiteral("How Scrivlet behaves."));
        QCOMPARE(plain.accessory(), nullptr);
        auto* button = new QPushButton(QStringLiteral("New action"));
        PaneHeader header(QStringLiteral("Shortcuts"), QStringLiteral("Keys."), button);
        QCOMPARE(header.accessory(), button);
        QCOMPARE(button->parentWidget(), &header);
        QCOMPARE(header.title(), QStringLiteral("Shortcuts"));
    }

    void aSwitchTellsOnlyOfTheUsersFlip()
    {
        Switch control(QStringLiteral("Play a sound"));
        QSignalSpy clicked(&control, &QAbstractButton::clicked);
        control.setChecked(true);
        QCOMPARE(clicked.count(), 0);
        QTest::mouseClick(&control, Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);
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
        QCOMPARE(control.currentIndex(), -1);
        QVERIFY(!control.segment(0)->isChecked() && !control.segment(1)->isChecked());

        control.setCurrentIndex(0);
        QCOMPARE(activated.count(), 0);
        QTest::mouseClick(control.segment(1), Qt::LeftButton);
        QCOMPARE(activated.count(), 1);
        QCOMPARE(activated.at(0).at(0).toInt(), 1);
        QCOMPARE(control.currentIndex(), 1);
        QVERIFY(!control.segment(0)->isChecked());
        QCOMPARE(control.segment(1)->accessibleName(), QStringLiteral("Only these"));

        control.setCurrentIndex(5);
        QCOMPARE(control.currentIndex(), -1);
    }

    void aRadioMarkIsLitByItsViewNotByTheClick()
    {
        RadioMark mark(QStringLiteral("Replace right away"));
        QSignalSpy clicked(&mark, &QAbstractButton::clicked);
        QTest::mouseClick(&mark, Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);
        QVERIFY(!mark.isChecked());
        mark.setChecked(true);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&mark);
        QCOMPARE(accessible->role(), QAccessible::RadioButton);
        QVERIFY(accessible->state().checked);
    }

    void theSearchFieldsClearButtonShowsWhileThereIsText()
    {
        SearchField field(QStringLiteral("Search"), QStringLiteral("Search settings"));
        QSignalSpy edited(&field, &SearchField::textEdited);
        QVERIFY(field.clearButton()->isHidden());
        QTest::keyClicks(field.lineEdit(), QStringLiteral(" "));
        QVERIFY(!field.clearButton()->isHidden());
        QTest::mouseClick(field.clearButton(), Qt::LeftButton);
        QCOMPARE(field.text(), QString());
        QVERIFY(field.clearButton()->isHidden());
        QCOMPARE(edited.count(), 2);
        QCOMPARE(edited.last().at(0).toString(), QString());
        field.setText(QStringLiteral("set by code"));
        QCOMPARE(edited.count(), 2);
    }

    void accentButtonsDimOnlyTheirFillWhenPressed()
    {
        const ThemePalette palette = ThemePalettes::current();
        AccentButton plain(QStringLiteral("Reset to Defaults"), false);
        AccentButton prominent(QStringLiteral("Allow…"), true);
        QCOMPARE(plain.focusPolicy(), Qt::TabFocus);
        QCOMPARE(plain.accessibleName(), QStringLiteral("Reset to Defaults"));

        // The plain button's border is the line colour; the prominent one has none.
        const QImage plainImage = rendered(plain);
        const int middle = plainImage.height() / 2;
        QCOMPARE(QColor(plainImage.pixel(0, middle)), palette.line.resolved());
        const QImage prominentImage = rendered(prominent);
        QCOMPARE(QColor(prominentImage.pixel(0, middle)), palette.accent.resolved());

        // Pressed: the fill changes, the border does not.
        plain.setDown(true);
        const QImage pressed = rendered(plain);
        QCOMPARE(QColor(pressed.pixel(0, middle)), QColor(plainImage.pixel(0, middle)));
        QVERIFY(pressed.pixel(4, 3) != plainImage.pixel(4, 3));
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
        ConfirmationDialog::standard().ask(&parent,
            {QStringLiteral("Delete “<b>x</b>”?"), QStringLiteral("It can’t be undone."), QStringLiteral("Delete")},
            [&confirmed] { ++confirmed; });
        auto* box = parent.findChild<QMessageBox*>();
        QVERIFY(box);
        QTRY_VERIFY(box->isVisible());
        QCOMPARE(box->textFormat(), Qt::PlainText);
        QTest::keyClick(box, Qt::Key_Escape);
        QCOMPARE(confirmed, 0);

        ConfirmationDialog::standard().ask(
            &parent, {QStringLiteral("Delete?"), QString(), QStringLiteral("Delete")}, [&confirmed] { ++confirmed; });
        QMessageBox* second = nullptr;
        QTRY_VERIFY((second = parent.findChild<QMessageBox*>()) && second->isVisible());
        for (QAbstractButton* button : second->buttons()) {
            if (second->buttonRole(button) == QMessageBox::DestructiveRole)
                button->click();
        }
        QCOMPARE(confirmed, 1);
    }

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
        auto* first = new CardRow(true);
        auto* mark = new RadioMark(QStringLiteral("Preview"));
        mark->setChecked(true);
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
        window.resize(560, 420);
        window.show();
        testing::writeLightAndDarkScreenshots(window, QStringLiteral("layout-pieces"));
    }
};

QTEST_MAIN(LayoutPiecesTest)
#include "test_layout_pieces.moc"
