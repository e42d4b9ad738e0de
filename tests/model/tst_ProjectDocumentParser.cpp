#include "model/ProjectDocumentParser.h"

#include <QJsonDocument>
#include <QTest>

using kvo::model::ProjectDocumentParser;

// The one parse of a project file: the document must be the one QJsonDocument makes of the same
// text, since the reader and its checks were written against that; repeated keys are found in the
// same pass.
class tst_ProjectDocumentParser : public QObject
{
    Q_OBJECT
private slots:
    void sameDocumentAsQt_data();
    void sameDocumentAsQt();
    void refused_data();
    void refused();
    void repeatedKeys();
};

void tst_ProjectDocumentParser::sameDocumentAsQt_data()
{
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("empty object") << QByteArray("{}");
    QTest::newRow("empty array") << QByteArray("[]");
    QTest::newRow("array at the top") << QByteArray("[1, \"a\", null, true, false, {}]");
    QTest::newRow("nested") << QByteArray(R"({"kvo-config": {"b": [1, [2, {"c": "d"}]], "a": {}}})");
    QTest::newRow("keys out of order") << QByteArray(R"({"z": 1, "a": 2, "m": 3, "B": 4, "_": 5})");
    QTest::newRow("numbers") << QByteArray(R"([0, -0, 41, -41, 41.0, 41.5, -1e3, 1E-2, 9007199254740993,
        9223372036854775807, -9223372036854775808, 9223372036854775808, 18446744073709551616, 1e308])");
    QTest::newRow("strings") << QByteArray(R"(["", "80%", "a\nb\r\nc", "\u00e9\u20ac\ud83d\ude00", "t\u0000z",
        "\"\\\/\b\f\t", "\u00a0\u2028\u2029"])");
    QTest::newRow("utf-8 as it is") << QByteArray("{\"k\u00e9y\": \"v\u00e4lue \u20ac\"}");
    QTest::newRow("repeated key keeps the last value")
        << QByteArray(R"({"a": 1, "b": 2, "a": 3, "a": {"x": 1}})");
    QTest::newRow("repeated key in a list") << QByteArray(R"([{"a": 1, "a": 2}, {"a": 3}])");
    QTest::newRow("white space around") << QByteArray(" \n\t{ \"a\" : [ ] }\r\n ");
    QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF{\"a\": 1}");
    QTest::newRow("many keys") << [] {
        QByteArray text("{");
        for (int i = 999; i >= 0; --i)
            text += "\"k" + QByteArray::number(i) + "\": " + QByteArray::number(i) + (i ? "," : "");
        return text + "}";
    }();
}

void tst_ProjectDocumentParser::sameDocumentAsQt()
{
    QFETCH(QByteArray, text);
    const QJsonDocument expected = QJsonDocument::fromJson(text);
    QVERIFY(!expected.isNull());
    const QJsonDocument parsed = ProjectDocumentParser::parse(text, 10).document;
    QCOMPARE(parsed, expected);
    // Equal values may still differ in type (integer or double), which toJson shows.
    QCOMPARE(parsed.toJson(QJsonDocument::Compact), expected.toJson(QJsonDocument::Compact));
}

void tst_ProjectDocumentParser::refused_data()
{
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("nothing") << QByteArray();
    QTest::newRow("a number at the top") << QByteArray("41");
    QTest::newRow("a string at the top") << QByteArray("\"kvo-config\"");
    QTest::newRow("cut short") << QByteArray("{\"a\": [1, 2");
    QTest::newRow("text after the document") << QByteArray("{} {}");
    QTest::newRow("comment") << QByteArray("{/* no */}");
    QTest::newRow("trailing comma") << QByteArray("{\"a\": 1,}");
    QTest::newRow("single quotes") << QByteArray("{'a': 1}");
    QTest::newRow("not utf-8") << QByteArray("{\"a\": \"\xFF\"}");
    QTest::newRow("too deep") << QByteArray(1025, '[') + QByteArray(1025, ']');
}

void tst_ProjectDocumentParser::refused()
{
    QFETCH(QByteArray, text);
    QVERIFY(QJsonDocument::fromJson(text).isNull());
    const ProjectDocumentParser::Result parsed = ProjectDocumentParser::parse(text, 10);
    QVERIFY(parsed.document.isNull());
    QCOMPARE(parsed.repeatedCount, 0);
}

void tst_ProjectDocumentParser::repeatedKeys()
{
    const ProjectDocumentParser::Result parsed = ProjectDocumentParser::parse(
        R"({"kvo-config": {"a": 1, "b": [{"c": 1, "c": 2}], "a": 2, "a": 3}, "d": {"e": 1, "e": 1}})", 2);
    QCOMPARE(parsed.repeated, (QStringList{"/kvo-config/b/0/c", "/kvo-config/a"}));
    QCOMPARE(parsed.repeatedCount, 3);
    // Just under the limit nothing is refused.
    QVERIFY(
        !ProjectDocumentParser::parse(QByteArray(1024, '[') + QByteArray(1024, ']'), 10).document.isNull());
}

QTEST_GUILESS_MAIN(tst_ProjectDocumentParser)
#include "tst_ProjectDocumentParser.moc"
