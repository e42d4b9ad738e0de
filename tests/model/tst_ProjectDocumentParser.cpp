/*
 * Tests ProjectDocumentParser::parse against QJsonDocument::fromJson, and its reporting of
 * repeated keys. A text Qt accepts must parse to an equal document with the same compact output,
 * so integer and double types match as well. A text Qt refuses must give a null document with no
 * repeated keys counted. The repeated-key rows check which paths are named, up to the limit passed
 * as parse's second argument, and how many distinct paths repeat in all. Keys are compared after
 * their escapes are decoded, as Qt decodes them.
 */
#include "model/ProjectDocumentParser.h"

#include <QJsonDocument>
#include <QTest>

using kvo::model::ProjectDocumentParser;

namespace {

// A text with NUL bytes in it.
template <size_t N> QByteArray bytes(const char (&text)[N])
{
    // N counts the literal's closing NUL, which is left out. Passing the length explicitly keeps
    // any NULs inside the text, where a plain char pointer would stop at the first one.
    return QByteArray(text, N - 1);
}

} // namespace

// The parse of a project file: every file QJsonDocument read before reads to the same document, and
// every file it refused is refused, since stored files and the reader rely on that; repeated keys
// are found beside it.
class tst_ProjectDocumentParser : public QObject
{
    Q_OBJECT
private slots:
    void sameDocumentAsQt_data();
    void sameDocumentAsQt();
    void refused_data();
    void refused();
    void repeatedKeys_data();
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
    // Integers beyond 2^53 and beyond 64 bits check that each value becomes an integer or a double
    // just as it does in Qt.
    QTest::newRow("numbers") << QByteArray(R"([0, -0, 41, -41, 41.0, 41.5, -1e3, 1E-2, 9007199254740993,
        9223372036854775807, -9223372036854775808, 9223372036854775808, 18446744073709551616, 1e308])");
    QTest::newRow("strings") << QByteArray(R"(["", "80%", "a\nb\r\nc", "\u00e9\u20ac\ud83d\ude00", "t\u0000z",
        "\"\\\/\b\f\t", "\u00a0\u2028\u2029"])");
    QTest::newRow("utf-8 as it is") << QByteArray("{\"k\u00e9y\": \"v\u00e4lue \u20ac\"}");
    QTest::newRow("repeated key keeps the last value")
        << QByteArray(R"({"a": 1, "b": 2, "a": 3, "a": {"x": 1}})");
    QTest::newRow("repeated key in a list") << QByteArray(R"([{"a": 1, "a": 2}, {"a": 3}])");
    QTest::newRow("white space around") << QByteArray(" \n\t{ \"a\" : [ ] }\r\n ");
    // A UTF-8 byte order mark at the very start is accepted. refused_data refuses one after white
    // space, and two in a row.
    QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF{\"a\": 1}");
    QTest::newRow("raw tab, line feed and carriage return in a string")
        << QByteArray("{\"genericCommands\": \"0102\t03\n0405\r\n06\"}");
    // bytes keeps the NUL inside the second string.
    QTest::newRow("raw control characters") << bytes("[\"\x01\x1f\x7f\", \"a\0b\"]");
    QTest::newRow("raw control character in a key") << QByteArray("{\"a\tb\": 1, \"a\nb\": 2}");
    QTest::newRow("lone surrogates") << QByteArray(R"(["\ud800", "x\udfffy", "\udc00\ud800", "\ud83d"])");
    // The last one escapes a tab.
    QTest::newRow("unknown escapes") << QByteArray("[\"\\x\", \"\\a\\U00e9\", \"\\'\", \"\\\t\"]");
    // Each byte of a two-byte UTF-8 character is escaped separately here.
    QTest::newRow("bytes of 0x80 or above escaped") << QByteArray("{\"\\\x80\": \"\\\xC3\\\xA9\"}");
    QTest::newRow("numbers with nothing after the point or before it")
        << QByteArray(R"([1., -1., 1.e5, .5, -.5e1])");
    QTest::newRow("integers beyond 64 bits")
        << QByteArray(R"([123456789012345678901234567890, -9223372036854775809])");
    // 1024 levels are accepted; refused_data refuses 1025 as too deep.
    QTest::newRow("the deepest nesting") << QByteArray(1024, '[') + QByteArray(1024, ']');
    // Keys are written from k999 down to k0, so the text order is the reverse of key order.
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
    // Guards the row itself: a text Qt refuses belongs in refused_data instead.
    QVERIFY(!expected.isNull());
    // 10 is the most repeated paths to name, as in repeatedKeys. Here only the document is
    // checked.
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
    QTest::newRow("NUL and text after the document") << bytes("{\"a\": 1}\0{\"b\": 2}");
    QTest::newRow("NUL after the document") << bytes("{}\0");
    QTest::newRow("NUL before the document") << bytes("\0{}");
    QTest::newRow("text after an array") << QByteArray("[1] ]");
    QTest::newRow("byte order mark after white space") << QByteArray(" \xEF\xBB\xBF{}");
    QTest::newRow("two byte order marks") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF{}");
    // A form feed is not JSON white space, so even a leading one is refused.
    QTest::newRow("form feed as white space") << QByteArray("\f{}");
    QTest::newRow("null at the top") << QByteArray("null");
    // Only the first byte of the character is escaped, unlike the row in sameDocumentAsQt_data
    // where each byte is escaped.
    QTest::newRow("a non-ASCII character escaped") << QByteArray("[\"\\\xC3\xA9\"]");
    QTest::newRow("short unicode escape") << QByteArray(R"(["\u12"])");
    QTest::newRow("surrogate in UTF-8") << QByteArray("[\"\xED\xA0\x80\"]");
    QTest::newRow("overlong UTF-8") << QByteArray("[\"\xC0\xAF\"]");
    QTest::newRow("number too large for a double") << QByteArray("[1e400]");
    QTest::newRow("number too small for a double") << QByteArray("[1e-400]");
    QTest::newRow("leading zero") << QByteArray("[01]");
    QTest::newRow("exponent without digits") << QByteArray("[1e]");
}

void tst_ProjectDocumentParser::refused()
{
    QFETCH(QByteArray, text);
    QVERIFY(QJsonDocument::fromJson(text).isNull());
    const ProjectDocumentParser::Result parsed = ProjectDocumentParser::parse(text, 10);
    QVERIFY(parsed.document.isNull());
    // Nothing is reported as repeated for a text that is refused.
    QCOMPARE(parsed.repeatedCount, 0);
}

void tst_ProjectDocumentParser::repeatedKeys_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("named"); // how many paths to name at most
    QTest::addColumn<QStringList>("repeated");
    QTest::addColumn<int>("count");

    const QString pairCharacter = QStringLiteral("\U0001F600");
    // Trace: c repeats at /kvo-config/b/0/c, then a repeats at /kvo-config/a (its third value adds
    // no new path), then e repeats at /d/e. That makes three paths, of which the limit of 2 names
    // only the first two.
    QTest::newRow("the first named, all counted")
        << QByteArray(
               R"({"kvo-config": {"a": 1, "b": [{"c": 1, "c": 2}], "a": 2, "a": 3}, "d": {"e": 1, "e": 1}})")
        << 2 << QStringList{"/kvo-config/b/0/c", "/kvo-config/a"} << 3;
    // The same key in different objects is not a repeat, because the paths differ.
    QTest::newRow("one key in different objects")
        << QByteArray(R"({"a": {"b": 1}, "b": {"a": 1}, "c": [{"a": 1}, {"a": 2}]})") << 10 << QStringList()
        << 0;
    QTest::newRow("in a list at the top")
        << QByteArray(R"([1, "k", {"k": 1, "k": 2}])") << 10 << QStringList{"/2/k"} << 1;
    QTest::newRow("after a list") << QByteArray(R"({"a": [1, {"a": 1}, []], "a": 2})") << 10
                                  << QStringList{"/a"} << 1;
    // k7 repeats after forty other keys, far from its first appearance.
    QTest::newRow("among many keys") << [] {
        QByteArray text("{");
        for (int i = 0; i < 40; ++i)
            text += "\"k" + QByteArray::number(i) + "\": 0, ";
        return text + "\"k7\": 1}";
    }() << 10 << QStringList{"/k7"} << 1;
    QTest::newRow("after a byte order mark")
        << QByteArray("\xEF\xBB\xBF{\"a\": 1, \"a\": 2}") << 10 << QStringList{"/a"} << 1;
    // Quotes, colons and braces inside string values must not be read as keys.
    QTest::newRow("keys and values in string values are text")
        << QByteArray(R"({"a": "\"b\": 1, \"a\": {", "b": ["a", "a"], "c": {"d": "a", "e": "d"}})") << 10
        << QStringList() << 0;
    QTest::newRow("a string ending in a backslash")
        << QByteArray(R"({"k\\": "v\\", "k": "\\\"", "k\"": 1})") << 10 << QStringList() << 0;
    QTest::newRow("escaped and plain forms of one key")
        << QByteArray(R"({"a": 1, "\u0061": 2, "\/": 3, "/": 4})") << 10 << QStringList{"/a", "//"} << 2;
    QTest::newRow("an unknown escape is the character")
        << QByteArray(R"({"\x": 1, "x": 2})") << 10 << QStringList{"/x"} << 1;
    QTest::newRow("non-ASCII, escaped and in UTF-8")
        << QByteArray("{\"\xC3\xA9\": 1, \"\\u00E9\": 2, \"\\ud83d\\ude00\": 3, \"\xF0\x9F\x98\x80\": 4}")
        << 10 << QStringList{QStringLiteral("/\u00e9"), "/" + pairCharacter} << 2;
    // Qt takes the byte after a backslash as the character of that value, also one of 0x80 or above.
    QTest::newRow("a byte of 0x80 or above escaped")
        << QByteArray("{\"\\\x80\": 1, \"\xC2\x80\": 2, \"x\\\xFF\": 3, \"x\\u00ff\": 4}") << 10
        << QStringList{QStringLiteral("/\u0080"), QStringLiteral("/x\u00ff")} << 2;
    // Escaped separately, the bytes C3 and A9 give U+00C3 and U+00A9. That pair equals the third
    // key's UTF-8 for those two characters, not é in the second key.
    QTest::newRow("escaped bytes are no UTF-8")
        << QByteArray("{\"\\\xC3\\\xA9\": 1, \"\xC3\xA9\": 2, \"\xC3\x83\xC2\xA9\": 3}") << 10
        << QStringList{QStringLiteral("/\u00c3\u00a9")} << 1;
    QTest::newRow("lone surrogates") << QByteArray(
                                            R"({"\ud800": 1, "\ud800\udc00": 2, "\udc00": 3, "\uD800": 4})")
                                     << 10 << QStringList{"/" + QString(QChar(0xd800))} << 1;
    QTest::newRow("raw control characters")
        << QByteArray("{\"a\tb\": 1, \"a\\u0009b\": 2, \"c\": \"\n\"}") << 10 << QStringList{"/a\tb"} << 1;
}

// The paths of repeated keys, compared as the parsed document compares keys: by their text.
void tst_ProjectDocumentParser::repeatedKeys()
{
    QFETCH(QByteArray, text);
    QFETCH(int, named);
    QFETCH(QStringList, repeated);
    QFETCH(int, count);
    // named sets how many repeated paths the result lists; repeatedCount still counts all of them.
    const ProjectDocumentParser::Result parsed = ProjectDocumentParser::parse(text, named);
    QVERIFY(!parsed.document.isNull());
    QCOMPARE(parsed.repeated, repeated);
    QCOMPARE(parsed.repeatedCount, count);
}

QTEST_GUILESS_MAIN(tst_ProjectDocumentParser)
#include "tst_ProjectDocumentParser.moc"
