/*
 * Checks how stored key codes translate to X key symbols and back, and how stored modifier masks
 * translate to X modifier bits and back. One table drives both key directions, so each of its rows
 * must be an exact pair. Separate tests cover keys without a counterpart, capital letters and lock
 * bits.
 */
#include "platform/StoredKeyCodes.h"

#include <QTest>

using namespace scrivlet;

class TestStoredKeyCodes : public QObject
{
    Q_OBJECT

private slots:
    void keysTranslateBothWays_data()
    {
        QTest::addColumn<int>("keyCode");
        QTest::addColumn<uint>("symbol");
        // Letters, digits and Space use their character code as the symbol, while the function,
        // keypad, arrow and Return keys use X symbols from 0xff00 up.
        QTest::newRow("G") << 0x05 << uint('g');
        QTest::newRow("K") << 0x28 << uint('k');
        QTest::newRow("5 sits after 6") << 0x17 << uint('5');
        QTest::newRow("Space") << 0x31 << uint(' ');
        QTest::newRow("Return") << 0x24 << 0xff0du;
        QTest::newRow("F1") << 0x7A << 0xffbeu;
        QTest::newRow("F12") << 0x6F << 0xffc9u;
        QTest::newRow("keypad 9") << 0x5C << 0xffb9u;
        QTest::newRow("left arrow") << 0x7B << 0xff51u;
    }

    void keysTranslateBothWays()
    {
        QFETCH(int, keyCode);
        QFETCH(uint, symbol);
        QCOMPARE(StoredKeyCodes::keySymbolForKeyCode(keyCode), std::optional<StoredKeyCodes::KeySymbol>(symbol));
        QCOMPARE(StoredKeyCodes::keyCodeForKeySymbol(symbol), std::optional(keyCode));
    }

    void unknownKeysAndCapitalLetters()
    {
        QCOMPARE(StoredKeyCodes::keySymbolForKeyCode(0x0A), std::nullopt);
        QCOMPARE(StoredKeyCodes::keySymbolForKeyCode(500), std::nullopt);
        QCOMPARE(StoredKeyCodes::keyCodeForKeySymbol(0x20ac), std::nullopt); // €
        // Both 'g' and 'G' lead to 0x05, but 0x05 leads back only to 'g', which is why the capital
        // is not a row of the two-way table.
        QCOMPARE(StoredKeyCodes::keyCodeForKeySymbol('G'), std::optional(0x05));
    }

    void modifiersTranslateAndLocksAreIgnored()
    {
        const std::uint32_t controlOption = StoredKeyCodes::controlMask | StoredKeyCodes::altMask;
        // In X, 0x4 is Control and 0x8 is Mod1, which stands for Alt here.
        QCOMPARE(StoredKeyCodes::xModifiersForMask(controlOption), std::uint16_t(0x4 | 0x8));
        QCOMPARE(
            StoredKeyCodes::xModifiersForMask(StoredKeyCodes::allModifiersMask), std::uint16_t(0x1 | 0x4 | 0x8 | 0x40));
        // Caps Lock (Lock) and Num Lock (Mod2) do not change the shortcut.
        QCOMPARE(StoredKeyCodes::maskForXModifiers(0x4 | 0x8 | 0x2 | 0x10), controlOption);
        // 0x41 is 0x40 (Mod4, here Super) plus 0x1 (Shift).
        QCOMPARE(StoredKeyCodes::maskForXModifiers(0x41), StoredKeyCodes::shiftMask | StoredKeyCodes::superMask);
    }
};

QTEST_GUILESS_MAIN(TestStoredKeyCodes)
#include "test_stored_key_codes.moc"
