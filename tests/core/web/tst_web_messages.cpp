// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

// What the web remote reads itself: route and scene bodies, the PIN body, socket
// messages and the session cookie. Any bytes give a value or an error.

#include "web/web_messages.h"

#include <QTest>

using web::RouteAsk;
using Target = RouteAsk::Target;

// Without this declaration QTest could not hold an optional RouteAsk in a column, and QFETCH could
// not read it back.
Q_DECLARE_METATYPE(std::optional<RouteAsk>)

class TestWebMessages : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void routeBodies_data()
    {
        // The body goes to web::readRoute exactly as given, so raw bytes can be tested, not only
        // well-formed JSON.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<std::optional<RouteAsk>>("ask");
        QTest::addColumn<QString>("error");
        // A good row expects an empty error. The braces give target, number, source, so
        // {"source":2,"display":3} must read as {Display, 3, 2}. "all" carries no number, so it
        // expects 0.
        const auto ok = [](const char *name, const char *body, RouteAsk ask) {
            QTest::newRow(name) << QByteArray(body) << std::optional<RouteAsk>(ask) << QString();
        };
        // A bad row expects no value and an error that contains this fragment; the full wording is
        // not pinned down.
        const auto bad = [](const char *name, const QByteArray &body, const char *error) {
            QTest::newRow(name) << body << std::optional<RouteAsk>() << QString::fromUtf8(error);
        };
        ok("display", R"({"source":2,"display":3})", {Target::Display, 3, 2});
        ok("zone", R"({"zone":1,"source":4})", {Target::Zone, 1, 4});
        ok("all", R"({"all":true,"source":1})", {Target::AllDisplays, 0, 1});
        // 999999999 is accepted and 1000000000 below is refused, so the upper bound on a number
        // lies between them.
        ok("largest number", R"({"source":999999999,"display":1})", {Target::Display, 1, 999999999});
        bad("not JSON", "source=2&display=3", "not a JSON object");
        bad("array", "[1,2]", "not a JSON object");
        bad("empty", "", "not a JSON object");
        bad("cut off", R"({"source":2,"display":)", "not a JSON object");
        bad("no target", R"({"source":2})", "give one of");
        bad("two targets", R"({"source":2,"display":3,"zone":1})", "give one of");
        bad("no source", R"({"display":3})", "\"source\" is missing");
        bad("source as text", R"({"source":"2","display":3})", "\"source\" must be a whole number");
        bad("fraction", R"({"source":2.5,"display":3})", "\"source\" must be a whole number");
        // 1.0 is expected to be refused even though its value is whole, so the check must look at
        // how the number is written.
        bad("float one", R"({"source":1.0,"display":3})", "\"source\" must be a whole number");
        bad("zero", R"({"source":2,"display":0})", "\"display\" must be a whole number from 1");
        bad("negative", R"({"source":-2,"display":1})", "\"source\" must be a whole number");
        bad("too large", R"({"source":1000000000,"display":1})", "\"source\" must be a whole number");
        // 1e400 does not fit in a double, and the row expects a parse error rather than the
        // whole-number message.
        bad("huge", R"({"source":1e400,"display":1})", "not a JSON object");
        bad("boolean", R"({"source":true,"display":1})", "\"source\" must be a whole number");
        bad("all false", R"({"all":false,"source":1})", "\"all\" must be true");
        bad("all as number", R"({"all":1,"source":1})", "\"all\" must be true");
        bad("misspelt member", R"({"source":1,"zone":2,"dislay":3})", "unknown member \"dislay\"");
        bad("bad UTF-8", "{\"source\":1,\"display\":1,\"x\xff\":1}", "not a JSON object");
        // The padding alone is 16384 bytes, so the whole body is larger than the limit the
        // expected error names.
        bad("over 16 KiB", "{\"source\":1,\"display\":1,\"pad\":\"" + QByteArray(16 * 1024, 'a') + "\"}",
            "larger than 16384 bytes");
        // 8000 unclosed arrays, then 8000 closes; the row expects only an ordinary parse error
        // back.
        bad("deeply nested", QByteArray(8000, '[') + QByteArray(8000, ']'), "not a JSON object");
    }
    void routeBodies()
    {
        QFETCH(QByteArray, body);
        QFETCH(std::optional<RouteAsk>, ask);
        QFETCH(QString, error);
        // Each reader returns a Read that holds either value or error.
        const web::Read<RouteAsk> read = web::readRoute(body);
        QCOMPARE(read.value, ask);
        // An empty fragment matches any error text, so good rows get no real check here; the next
        // line makes up for it.
        QVERIFY2(read.error.contains(error), qPrintable(read.error));
        // An error is present exactly when no value is, which fails a good row that also sets an
        // error.
        QCOMPARE(read.error.isEmpty(), ask.has_value());
    }

    void pinAndSocketMessages()
    {
        // The PIN stays text, so a leading zero survives: "0123" is not turned into 123.
        QCOMPARE(web::readPin(R"({"pin":"0123"})").value, QStringLiteral("0123"));
        QVERIFY(web::readPin(R"({"pin":123})").error.contains("\"pin\" must be text"));
        QVERIFY(web::readPin(R"({"pin":"1","user":"x"})").error.contains("unknown member"));
        QVERIFY(web::readPin("1234").error.contains("not a JSON object"));

        // A scene recall names the scene and nothing else.
        QCOMPARE(web::readScene(R"({"scene":3})").value, 3);
        QVERIFY(web::readScene(R"({"scene":"Lunch"})").error.contains("\"scene\" must be a whole number"));
        // Scene numbers start at 1, so 0 gets the same message as text does.
        QVERIFY(web::readScene(R"({"scene":0})").error.contains("\"scene\" must be a whole number"));
        QVERIFY(web::readScene(R"({})").error.contains("\"scene\" is missing"));
        QVERIFY(web::readScene(R"({"scene":1,"source":2})").error.contains("unknown member \"source\""));

        QCOMPARE(web::readSocketMessage(R"({"type":"ping"})").value, web::SocketMessage::Ping);
        // Over a socket only a ping is understood; a route has to go through the HTTP body readers
        // above.
        QVERIFY(web::readSocketMessage(R"({"type":"route"})").error.contains("unknown message"));
        QVERIFY(web::readSocketMessage("ping").error.contains("not a JSON object"));
    }

    void cookieAmongOthers_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("alone") << QByteArray("lumeno_session=abc") << QByteArray("abc");
        QTest::newRow("among others") << QByteArray("a=1; lumeno_session=abc; b=2") << QByteArray("abc");
        QTest::newRow("no blanks") << QByteArray("a=1;lumeno_session=abc") << QByteArray("abc");
        // Surrounding quotes are removed from the value.
        QTest::newRow("quoted") << QByteArray("lumeno_session=\"abc\"") << QByteArray("abc");
        // The name must match the whole cookie name and sit at the start of a pair, so the suffix
        // and value rows must find nothing.
        QTest::newRow("name as a suffix") << QByteArray("xlumeno_session=abc") << QByteArray();
        QTest::newRow("name as a value") << QByteArray("a=lumeno_session=abc") << QByteArray();
        QTest::newRow("missing") << QByteArray("a=1; b=2") << QByteArray();
        QTest::newRow("no value") << QByteArray("lumeno_session") << QByteArray();
        // A header with no matching cookie gives an empty QByteArray, which is what these rows
        // compare against.
        QTest::newRow("empty") << QByteArray() << QByteArray();
    }
    void cookieAmongOthers()
    {
        QFETCH(QByteArray, header);
        QFETCH(QByteArray, value);
        QCOMPARE(web::cookieValue(header, web::kSessionCookie), value);
    }
};

QTEST_GUILESS_MAIN(TestWebMessages)
#include "tst_web_messages.moc"
