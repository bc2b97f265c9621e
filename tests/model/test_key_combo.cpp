/*
 * Checks KeyCombo, a key code, a modifier mask and a label, along the whole way a shortcut takes.
 * A key press or Qt event is turned into a combo or refused; the combo is then shown as text,
 * converted to a QKeySequence for menus, compared, hashed, and written to and read from JSON.
 * Table rows give numeric key codes and masks directly, so the expected results do not depend on
 * the keyboard of the machine. controlOptionG is the reference value that several tests share.
 */
#include "model/KeyCombo.h"
#include "platform/KeyPress.h"

#include <QKeyEvent>
#include <QTest>

using namespace scrivlet;

namespace {

// The mask 0x1800 is 0x1000 for Ctrl plus 0x800 for Alt. The other bits used below are 0x200 for
// Shift and 0x100 for Super.
const KeyCombo controlOptionG {5, 0x1800, QStringLiteral("G")};

// keyCode is optional so that a test can describe a key for which no code is known.
KeyPress press(std::optional<int> keyCode, std::uint32_t modifiers, const QString& characters)
{
    // Designated initializers must follow the order in which KeyPress declares its members.
    return KeyPress {.keyCode = keyCode, .modifierMask = modifiers, .characters = characters};
}

} // namespace

class TestKeyCombo : public QObject
{
    Q_OBJECT

private slots:
    void keyLabels_data()
    {
        // Qt Test checks the type of each cell against its column at run time, so codes in a uint
        // column need the u suffix.
        QTest::addColumn<uint>("keyCode");
        QTest::addColumn<QString>("characters");
        QTest::addColumn<QString>("label");
        // The key code is looked at before the characters: 96 gives F5 even though "x" was typed.
        QTest::newRow("function key wins over characters") << 96u << "x"
                                                           << "F5";
        QTest::newRow("F17") << 64u << ""
                             << "F17";
        QTest::newRow("F20") << 90u << ""
                             << "F20";
        QTest::newRow("named Space") << 49u << " "
                                     << "Space";
        QTest::newRow("named Return") << 36u << "\r"
                                      << "↩";
        QTest::newRow("named Up Arrow") << 126u << ""
                                        << "↑";
        QTest::newRow("typed letter is upper-cased") << 5u << "g"
                                                     << "G";
        QTest::newRow("typed text is trimmed") << 5u << " g\n"
                                               << "G";
        // Trimming leaves nothing here, so the label falls back to the key code, just as it does
        // without characters.
        QTest::newRow("white space only") << 71u << " \t"
                                          << "Key 71";
        QTest::newRow("no characters") << 71u << ""
                                       << "Key 71";
    }

    void keyLabels()
    {
        QFETCH(uint, keyCode);
        QFETCH(QString, characters);
        QFETCH(QString, label);
        QCOMPARE(KeyCombo::labelForKey(keyCode, characters), label);
    }

    // A letter needs a modifier other than Shift, whereas a function key is accepted bare or with
    // Shift. Refused rows carry an empty label that is not compared.
    void acceptablePresses_data()
    {
        QTest::addColumn<int>("keyCode");
        QTest::addColumn<uint>("modifiers");
        QTest::addColumn<QString>("characters");
        QTest::addColumn<bool>("acceptable");
        QTest::addColumn<QString>("label");
        QTest::newRow("Ctrl+Alt+G") << 5 << 0x1800u << "g" << true << "G";
        QTest::newRow("Super+G") << 5 << 0x100u << "g" << true << "G";
        QTest::newRow("Shift+G alone") << 5 << 0x200u << "g" << false << "";
        QTest::newRow("G alone") << 5 << 0u << "g" << false << "";
        QTest::newRow("bare F5") << 96 << 0u << "" << true << "F5";
        QTest::newRow("Shift+F5") << 96 << 0x200u << "" << true << "F5";
        QTest::newRow("white space key") << 71 << 0x1000u << " " << true << "Key 71";
        QTest::newRow("Ctrl+Alt+Space") << 49 << 0x1800u << " " << true << "Space";
    }

    void acceptablePresses()
    {
        QFETCH(int, keyCode);
        QFETCH(uint, modifiers);
        QFETCH(QString, characters);
        QFETCH(bool, acceptable);
        QFETCH(QString, label);
        const std::optional<KeyCombo> combo = KeyCombo::fromKeyPress(press(keyCode, modifiers, characters));
        // QCOMPARE returns from the test on failure, so the dereference below is reached only when
        // combo holds a value.
        QCOMPARE(combo.has_value(), acceptable);
        if (acceptable)
            QCOMPARE(*combo, (KeyCombo {uint(keyCode), modifiers, label}));
    }

    void unknownKeyIsNotAcceptable()
    {
        // Ctrl+Alt and a printable character do not make up for a missing key code.
        QCOMPARE(KeyCombo::fromKeyPress(press(std::nullopt, 0x1800, QStringLiteral("ü"))), std::nullopt);
    }

    void shownForms()
    {
        QCOMPARE(controlOptionG.displayParts(), (QStringList {"Ctrl", "Alt", "G"}));
        QCOMPARE(controlOptionG.displayText(), QStringLiteral("Ctrl+Alt+G"));
        QCOMPARE(controlOptionG.spokenDescription(), QStringLiteral("Control Alt G"));
        // 0x1b00 is 0x1000 + 0x800 + 0x200 + 0x100, all four modifiers at once. It fixes their
        // order in both forms: Ctrl, Alt, Shift, Super, then the key.
        const KeyCombo everything {5, 0x1b00, QStringLiteral("G")};
        QCOMPARE(everything.displayText(), QStringLiteral("Ctrl+Alt+Shift+Super+G"));
        QCOMPARE(everything.spokenDescription(), QStringLiteral("Control Alt Shift Super G"));
        QCOMPARE(KeyCombo::modifierSymbols(0x1800), QStringLiteral("Ctrl+Alt"));
        QCOMPARE(KeyCombo::modifierSymbols(0), QString());
        // Without modifiers the label stands alone, with no empty part before it. The parentheses
        // around the KeyCombo keep its commas from splitting the macro's arguments.
        QCOMPARE((KeyCombo {96, 0, QStringLiteral("F5")}).displayParts(), QStringList {"F5"});
    }

    void menuForms_data()
    {
        QTest::addColumn<uint>("keyCode");
        QTest::addColumn<uint>("modifiers");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QKeySequence>("sequence");
        QTest::newRow("letter") << 5u << 0x1800u << "G" << QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_G);
        QTest::newRow("space") << 49u << 0x1800u << "Space" << QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Space);
        // The symbols shown for Return and Tab must become Qt's own keys rather than the
        // characters ↩ and ⇥. The Super bit 0x100 maps to Qt::META.
        QTest::newRow("return") << 36u << 0x100u << "↩" << QKeySequence(Qt::META | Qt::Key_Return);
        QTest::newRow("tab with shift") << 48u << 0x1200u << "⇥" << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab);
        QTest::newRow("function key") << 96u << 0u << "F5" << QKeySequence(Qt::Key_F5);
        QTest::newRow("F20") << 90u << 0x800u << "F20" << QKeySequence(Qt::ALT | Qt::Key_F20);
    }

    void menuForms()
    {
        QFETCH(uint, keyCode);
        QFETCH(uint, modifiers);
        QFETCH(QString, label);
        QFETCH(QKeySequence, sequence);
        QCOMPARE((KeyCombo {keyCode, modifiers, label}).menuKeyEquivalent(), std::optional(sequence));
    }

    // A label of several characters that names no special key, such as the fallback "Key 71",
    // gives nullopt and not a sequence made from part of it.
    void longLabelHasNoMenuForm()
    {
        QCOMPARE((KeyCombo {33, 0x1800, QStringLiteral("´E")}).menuKeyEquivalent(), std::nullopt);
        QCOMPARE((KeyCombo {71, 0x1800, QStringLiteral("Key 71")}).menuKeyEquivalent(), std::nullopt);
    }

    // Code and mask are the same in both combos, so only "G" against "g" can tell them apart.
    // Equality and hash must use the same fields, or equal combos could land in different hash
    // buckets.
    void equalityAndHashUseTheLabel()
    {
        const KeyCombo relabelled {5, 0x1800, QStringLiteral("g")};
        QVERIFY(controlOptionG != relabelled);
        QVERIFY(controlOptionG == (KeyCombo {5, 0x1800, QStringLiteral("G")}));
        QCOMPARE(qHash(controlOptionG), qHash(KeyCombo {5, 0x1800, QStringLiteral("G")}));
        QVERIFY(qHash(controlOptionG) != qHash(relabelled));
    }

    void jsonRoundTripKeepsFieldOrder()
    {
        // The exact text is compared, so the order of the members is part of the stored format.
        // The mask is written in decimal: 0x1800 is 6144.
        const OrderedJson json = controlOptionG.toJson();
        QCOMPARE(QString::fromStdString(json.dump()),
            QStringLiteral(R"({"keyCode":5,"carbonModifiers":6144,"keyLabel":"G"})"));
        // Reading does not depend on the order: keyLabel comes first here and the result is the
        // same.
        const auto read
            = KeyCombo::fromJson(OrderedJson::parse(R"({"keyLabel":"G","keyCode":5,"carbonModifiers":6144})"));
        QVERIFY(read);
        QCOMPARE(*read, controlOptionG);
    }

    // Every text is valid JSON, so the refusal has to come from fromJson(). Numbers are not
    // converted: "5" and 5.0 are refused although both could be read as 5.
    void strictJson_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("no keyLabel") << R"({"keyCode":5,"carbonModifiers":6144})";
        QTest::newRow("keyCode as text") << R"({"keyCode":"5","carbonModifiers":6144,"keyLabel":"G"})";
        QTest::newRow("keyCode 5.0") << R"({"keyCode":5.0,"carbonModifiers":6144,"keyLabel":"G"})";
        QTest::newRow("negative mask") << R"({"keyCode":5,"carbonModifiers":-1,"keyLabel":"G"})";
        // 4294967296 is 2^32, one more than an unsigned 32-bit number can hold. It must be refused
        // and not wrap round to 0.
        QTest::newRow("too large") << R"({"keyCode":4294967296,"carbonModifiers":0,"keyLabel":"G"})";
        QTest::newRow("label null") << R"({"keyCode":5,"carbonModifiers":6144,"keyLabel":null})";
        QTest::newRow("not an object") << R"([5,6144,"G"])";
    }

    void strictJson()
    {
        QFETCH(QString, text);
        QVERIFY(!KeyCombo::fromJson(OrderedJson::parse(text.toStdString())));
    }

    void extraMembersAreIgnored()
    {
        const auto read = KeyCombo::fromJson(
            OrderedJson::parse(R"({"keyCode":5,"carbonModifiers":6144,"keyLabel":"G","note":[1]})"));
        // Comparing the whole Expected makes a failed read fail the test without a dereference.
        QCOMPARE(read, (Expected<KeyCombo, StoredJsonError>(controlOptionG)));
    }

    // Events made by QTest carry no native codes; Qt's key stands in for the keysym.
    void syntheticKeyEvents()
    {
        // The event has no text either, yet the code 5 and the label G must come out.
        const QKeyEvent controlAltG(QEvent::KeyPress, Qt::Key_G, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(KeyCombo::fromEvent(controlAltG), std::optional(controlOptionG));
        const QKeyEvent shiftF5(QEvent::KeyPress, Qt::Key_F5, Qt::ShiftModifier);
        QCOMPARE(KeyCombo::fromEvent(shiftF5), std::optional(KeyCombo {96, 0x200, QStringLiteral("F5")}));
        // A modifier pressed by itself is not yet a combo, even though its own flag is set.
        const QKeyEvent controlAlone(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
        QCOMPARE(KeyCombo::fromEvent(controlAlone), std::nullopt);
        // Unlike the events above, this one has a native virtual key, 0xffab, which must lead to
        // key code 0x45. The keypad flag adds nothing to the mask, which stays at 0x100 for Super.
        const QKeyEvent superKeypadPlus(
            QEvent::KeyPress, Qt::Key_Plus, Qt::MetaModifier | Qt::KeypadModifier, 0, 0xffab, 0);
        QCOMPARE(KeyCombo::fromEvent(superKeypadPlus), std::optional(KeyCombo {0x45, 0x100, QStringLiteral("+")}));
    }
};

// Unlike a guiless main, this one creates a GUI application when Qt GUI is part of the build, so a
// run needs a usable platform plugin.
QTEST_MAIN(TestKeyCombo)
#include "test_key_combo.moc"
