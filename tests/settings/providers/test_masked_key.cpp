// A saved key is shown so that too little of it shows to matter.

#include "settings/providers/MaskedKey.h"

#include <QTest>

using namespace scrivlet;

namespace {

QString keyOf(const QString& prefix, int length)
{
    QString key = prefix;
    for (int index = 0; key.size() < length; ++index)
        key += QChar(u'a' + index % 26);
    return key;
}

} // namespace

class TestMaskedKey : public QObject
{
    Q_OBJECT

private slots:
    void masks_data()
    {
        const QString eight(8, QChar(0x2022));
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("shown");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("8 characters: a bullet each") << "12345678" << QString(8, QChar(0x2022));
        QTest::newRow("9 characters") << "123456789" << eight;
        QTest::newRow("11 characters") << "12345678901" << eight;
        QTest::newRow("31 characters") << keyOf("", 31) << eight;
        QTest::newRow("32 characters: head and tail")
            << keyOf("", 32) << keyOf("", 32).left(4) + eight + keyOf("", 32).right(4);
        QTest::newRow("a long OpenAI key") << "sk-proj-abcdefghijklmnopqrstuvwxyz0123456789WXYZ"
                                           << "sk-p" + eight + "WXYZ";
        QTest::newRow("Anthropic prefix, 43 characters") << keyOf("sk-ant-", 43) << eight;
        QTest::newRow("Anthropic prefix, 44 characters")
            << keyOf("sk-ant-", 44) << "sk-ant-" + eight + keyOf("sk-ant-", 44).right(4);
        QTest::newRow("Anthropic prefix, short") << "sk-ant-123" << eight;
        QTest::newRow("OpenRouter prefix, 39 characters") << keyOf("sk-or-", 39) << eight;
        QTest::newRow("OpenRouter prefix, 40 characters")
            << keyOf("sk-or-", 40) << "sk-or-" + eight + keyOf("sk-or-", 40).right(4);
    }

    void masks()
    {
        QFETCH(QString, key);
        QFETCH(QString, shown);
        QCOMPARE(maskedKey(key), shown);
    }
};

QTEST_GUILESS_MAIN(TestMaskedKey)
#include "test_masked_key.moc"
