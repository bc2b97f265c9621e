/*
 * Checks how hex texts turn into colours and how the semantic colours resolve in the dark and the
 * light look. A table of texts feeds one test that puts the same input through both the number
 * parser and the colour parser, so the two have to agree. The colours resolve here without a
 * desktop accent, and no window is needed.
 */
#include "ui/SemanticColors.h"
#include "ui/ThemeColor.h"

#include <QTest>

using namespace scrivlet;

class TestThemeColors : public QObject
{
    Q_OBJECT

private slots:
    void hexTextsParse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<uint>("rgb");
        QTest::newRow("with #") << "#2F8FDB" << 0x2F8FDBu;
        QTest::newRow("bare") << "2F8FDB" << 0x2F8FDBu;
        QTest::newRow("spaces around") << "  7CC6F2 " << 0x7CC6F2u;
        QTest::newRow("extra # at both ends") << "##7CC6F2#" << 0x7CC6F2u;
        QTest::newRow("# and spaces mixed") << " # 7CC6F2# " << 0x7CC6F2u;
        QTest::newRow("lower case") << "7cc6f2" << 0x7CC6F2u;
        // The digits are read as one plain number, so fff is 0x000FFF and not white as in CSS.
        QTest::newRow("three digits are not expanded") << "fff" << 0x000FFFu;
        QTest::newRow("eight digits: the top byte is no opacity") << "FF7CC6F2" << 0x7CC6F2u;
        QTest::newRow("leading zeros") << "0007CC6F2" << 0x7CC6F2u;
        QTest::newRow("plus sign") << "+7CC6F2" << 0x7CC6F2u;
        QTest::newRow("minus zero is black") << "-000" << 0x000000u;
        // Each of these fails and gives the fallback blue.
        QTest::newRow("space inside") << "7C C6F2" << 0x2F8FDBu;
        QTest::newRow("letters outside a-f") << "zz" << 0x2F8FDBu;
        QTest::newRow("empty") << "" << 0x2F8FDBu;
        QTest::newRow("lone #") << "#" << 0x2F8FDBu;
        QTest::newRow("lone plus") << "+" << 0x2F8FDBu;
        QTest::newRow("minus and a value") << "-7CC6F2" << 0x2F8FDBu;
        // 17CC6F2FF needs 33 bits and overflows, whereas the ten digits with leading zeros above
        // still fit in 32.
        QTest::newRow("nine significant digits") << "17CC6F2FF" << 0x2F8FDBu;
        QTest::newRow("other white space stays") << "\t7CC6F2" << 0x2F8FDBu;
    }

    void hexTextsParse()
    {
        QFETCH(QString, text);
        QFETCH(uint, rgb);
        QCOMPARE(rgbFromHex(text), rgb);
        // QColor(QRgb) ignores the top byte and makes an opaque colour, so a value such as
        // 0x7CC6F2 is not compared as transparent.
        QCOMPARE(colorFromHex(text), QColor(QRgb(rgb)));
    }

    void twoValueColoursFollowTheLook()
    {
        // Dark value first, as the tables write them.
        QCOMPARE(SemanticColors::dangerText.resolved(Appearance::Dark, {}), QColor(0xF0, 0x8A, 0x7E));
        QCOMPARE(SemanticColors::dangerText.resolved(Appearance::Light, {}), QColor(0xC2, 0x54, 0x48));
        // These three carry one value for both looks, so checking a single look below is enough to
        // pin a value.
        for (const ThemeColor& fixed : {SemanticColors::success, SemanticColors::warning, SemanticColors::danger})
            QCOMPARE(fixed.resolved(Appearance::Dark, {}), fixed.resolved(Appearance::Light, {}));
        QCOMPARE(SemanticColors::success.resolved(Appearance::Dark, {}), QColor(0x3F, 0xB3, 0x8A));
        QCOMPARE(SemanticColors::warning.resolved(Appearance::Light, {}), QColor(0xF0, 0xA0, 0x5A));
    }
};

QTEST_GUILESS_MAIN(TestThemeColors)
#include "test_theme_colors.moc"
