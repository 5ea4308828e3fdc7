// The demo provider's build service and account data as a client meets them: the program is
// started on a free port with an account of the test's own, and every answer is read over HTTP.

#include "demofixture.h"
#include "strictsuite.h"
#include <memory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>
#include <QXmlStreamReader>

using Sorvane::Test::basicAuthorization;

namespace {

// Starts the demo provider as a separate process and checks its build service, publishing, account
// and private data answers over HTTP. The helpers get(), post() and postForm() send a request and
// pass the reply to finish(), which waits for it and turns it into an Answer that is parsed on
// demand. One process serves the whole run, so changes made by one test are seen by the next.
// QTest runs the slots in the order of their declaration, and several expected ids and values
// depend on that order.
const QString user = QStringLiteral("builder");
const QString password = QStringLiteral("pw-2b7e-build-never-printed");

// Keeps the raw body and parses it afresh on each query. A default-made Answer, which is what a
// reply that timed out gives, has status 0 and no body, so checks for a definite status fail on
// it.
struct Answer
{
    // HTTP's own status, separate from the statuscode element in the body; 0 when no HTTP answer
    // arrived.
    int httpStatus = 0;
    QByteArray body;

    /// The texts of every element of that name in the data section, in document order.
    QStringList texts(const QString &element) const
    {
        QStringList found;
        QXmlStreamReader xml(body);
        // atEnd() also turns true after a parse error, so a broken body ends the loop with the
        // texts found up to there.
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement) {
                continue;
            }
            // The envelope's own fields are skipped as a whole, so an element of the same name
            // there is not mistaken for data.
            if (xml.name() == u"meta") {
                xml.skipCurrentElement();
            } else if (xml.name() == element) {
                // This reads up to the matching end tag and includes the text of nested elements;
                // an element of the same name inside is not listed separately.
                found.append(xml.readElementText(QXmlStreamReader::IncludeChildElements));
            }
        }
        return found;
    }
    // Gives an empty string when the element is missing, so a missing element and an empty one
    // look alike. Use texts() where the difference matters.
    QString text(const QString &element) const { return texts(element).value(0); }
    // Takes the first statuscode element in the document; 0 means that there was none or that it
    // was not a number.
    int statusCode() const
    {
        QXmlStreamReader xml(body);
        while (!xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"statuscode") {
                return xml.readElementText().toInt();
            }
        }
        return 0;
    }
};

} // namespace

// QObject has to be the first base class, as moc requires.
class TestDemoBuild : public QObject, public Sorvane::Test::DemoStore
{
    Q_OBJECT

    Answer finish(QNetworkReply *reply)
    {
        // The base class name is needed because this finish() hides the template. The body is read
        // inside the callback, since the reply is deleted once the base function returns.
        return DemoStore::finish(reply, [](QNetworkReply *done) {
            return Answer{done->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                          done->readAll()};
        });
    }
    Answer get(const QString &path, bool authorized = false)
    {
        // An empty authorization makes request() leave the header out, so the call is anonymous
        // unless asked otherwise.
        return finish(manager.get(
            request(api(path), authorized ? basicAuthorization(user, password) : QByteArray())));
    }
    // Unlike get(), this signs the request by default; a test of a refused write has to pass
    // false.
    Answer post(const QString &path, const QByteArray &body,
                const QByteArray &contentType = "application/x-www-form-urlencoded",
                bool authorized = true)
    {
        return finish(manager.post(
            request(api(path), authorized ? basicAuthorization(user, password) : QByteArray(),
                    contentType),
            body));
    }
    Answer postForm(const QString &path, const QUrlQuery &fields)
    {
        // Escapes already in the fields are kept and spaces are encoded: "Ines Dorrow%0AMara
        // Quill" goes out as "Ines%20Dorrow%0AMara%20Quill".
        return post(path, fields.toString(QUrl::FullyEncoded).toUtf8());
    }

private Q_SLOTS:
    void init() { Sorvane::Test::failOnUnexpectedWarnings(); }
    // A failed check inside startProvider() counts against this slot, and QTest then skips the
    // tests.
    void initTestCase() { startProvider(user, password); }
    void cleanupTestCase() { stopProvider(); }

    void projects()
    {
        const Answer list = get(QStringLiteral("buildservice/project/list"));
        QCOMPARE(list.statusCode(), 100);
        // Holds because projectWrites(), which adds project 3 for a while, comes later. The
        // parentheses keep the comma in the list from splitting the macro's arguments.
        QCOMPARE(list.texts(QStringLiteral("projectid")),
                 (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
        const Answer one = get(QStringLiteral("buildservice/project/get/1"));
        QCOMPARE(one.text(QStringLiteral("name")), QStringLiteral("quillpad"));
        // Several developers come as one text, separated by line breaks.
        QCOMPARE(one.text(QStringLiteral("developers")), QStringLiteral("Mara Quill\nOren Vasko"));
        // An unknown id is reported in the body as status 101.
        QCOMPARE(get(QStringLiteral("buildservice/project/get/99")).statusCode(), 101);
    }

    void buildServices()
    {
        const Answer list = get(QStringLiteral("buildservice/buildservices/list"));
        QCOMPARE(list.texts(QStringLiteral("registrationurl")).size(), 2);
        const Answer one = get(QStringLiteral("buildservice/buildservices/get/1"));
        QCOMPARE(one.texts(QStringLiteral("target")).size(), 3);
    }

    // A running job is done the second time it is asked for.
    void runningJobFinishes()
    {
        // Asking is what moves the job on: the first answer says 1 for running, the next 2 for
        // done. No earlier test may ask for job 2, or this check would find it finished.
        const Answer first = get(QStringLiteral("buildservice/jobs/get/2"));
        QCOMPARE(first.text(QStringLiteral("status")), QStringLiteral("1"));
        // Checks that the element is absent, which text() could not tell from an empty one.
        QVERIFY(first.texts(QStringLiteral("output")).isEmpty());
        const Answer second = get(QStringLiteral("buildservice/jobs/get/2"));
        QCOMPARE(second.text(QStringLiteral("status")), QStringLiteral("2"));
        QCOMPARE(second.text(QStringLiteral("progress")), QStringLiteral("1"));
        // Asked for only now, when the job is done and its log has its closing line.
        const Answer output = get(QStringLiteral("buildservice/jobs/getoutput/2"));
        QVERIFY(output.text(QStringLiteral("output")).endsWith(QLatin1String("Build finished")));
        const Answer list = get(QStringLiteral("buildservice/jobs/list/1"));
        QCOMPARE(list.texts(QStringLiteral("id")),
                 (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    }

    void writesNeedTheAccount_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("create project") << QStringLiteral("buildservice/project/create");
        QTest::newRow("create job") << QStringLiteral("buildservice/jobs/create/1/1/deb-12");
        QTest::newRow("cancel job") << QStringLiteral("buildservice/jobs/cancel/2");
        QTest::newRow("publish") << QStringLiteral(
            "buildservice/publishing/publishtargetresult/1/1");
        QTest::newRow("private data") << QStringLiteral("privatedata/setattribute/quillpad/theme");
    }
    void writesNeedTheAccount()
    {
        QFETCH(QString, path);
        // The last argument turns the default signing off; path and body are otherwise sent like
        // those of a signed write.
        const Answer answer =
            post(path, "dummyparameter=dummyvalue", "application/x-www-form-urlencoded", false);
        // The refusal shows twice, as HTTP status 401 and as 997 in the body. The refused calls
        // must also leave no trace: later tests still expect the next job to be 4, the next
        // project to be 3 and the theme to be "dark".
        QCOMPARE(answer.httpStatus, 401);
        QCOMPARE(answer.statusCode(), 997);
    }

    void buildAndCancel()
    {
        const Answer created =
            post(QStringLiteral("buildservice/jobs/create/2/2/image"), "dummyparameter=dummyvalue");
        QCOMPARE(created.statusCode(), 100);
        const QString id = created.text(QStringLiteral("buildjobid"));
        // Follows jobs 1 to 3, which the provider has from the start, so another test that creates
        // a job earlier would shift this number.
        QCOMPARE(id, QStringLiteral("4"));
        // Ask only once before cancelling: as runningJobFinishes() shows, a second look can find a
        // job done, with status 2 instead of 1.
        QCOMPARE(get(QStringLiteral("buildservice/jobs/get/4")).text(QStringLiteral("status")),
                 QStringLiteral("1"));
        QCOMPARE(post(QStringLiteral("buildservice/jobs/cancel/4"), "dummyparameter=dummyvalue")
                     .statusCode(),
                 100);
        // Status 3 stands for cancelled; asking again after the cancel does not turn the job into
        // a finished one.
        QCOMPARE(get(QStringLiteral("buildservice/jobs/get/4")).text(QStringLiteral("status")),
                 QStringLiteral("3"));
        // The service builds for its own targets only.
        QCOMPARE(
            post(QStringLiteral("buildservice/jobs/create/2/2/deb-12"), "dummyparameter=dummyvalue")
                .statusCode(),
            103);
        // The target is fine for service 1 here, but there is no project 9, so the answer is 101
        // rather than 103.
        QCOMPARE(
            post(QStringLiteral("buildservice/jobs/create/9/1/deb-12"), "dummyparameter=dummyvalue")
                .statusCode(),
            101);
    }

    void projectWrites()
    {
        QUrlQuery form;
        form.addQueryItem(QStringLiteral("name"), QStringLiteral("fernlight"));
        // The line break between the two names is written as %0A, and the provider has to give it
        // back as a real one.
        form.addQueryItem(QStringLiteral("developers"), QStringLiteral("Ines Dorrow%0AMara Quill"));
        const Answer created = postForm(QStringLiteral("buildservice/project/create"), form);
        QCOMPARE(created.statusCode(), 100);
        const QString id = created.text(QStringLiteral("projectid"));
        // Projects 1 and 2 exist already, so the new one gets 3; the paths below rely on that
        // number.
        QCOMPARE(id, QStringLiteral("3"));
        QCOMPARE(
            get(QStringLiteral("buildservice/project/get/3")).text(QStringLiteral("developers")),
            QStringLiteral("Ines Dorrow\nMara Quill"));

        // The edit names just the field to change, here the version.
        QUrlQuery edit;
        edit.addQueryItem(QStringLiteral("version"), QStringLiteral("0.1"));
        QCOMPARE(postForm(QStringLiteral("buildservice/project/edit/3"), edit).statusCode(), 100);
        QCOMPARE(get(QStringLiteral("buildservice/project/get/3")).text(QStringLiteral("version")),
                 QStringLiteral("0.1"));

        // A multipart body written by hand: the boundary of the content type stands behind two
        // hyphens before the part and is followed by two more at the end. Both places must use the
        // same XyZ.
        const QByteArray upload = "--XyZ\r\nContent-Disposition: form-data; name=\"source\"; "
                                  "filename=\"fernlight.tar\"\r\nContent-Type: "
                                  "application/octet-stream\r\n\r\ntar bytes\r\n--XyZ--";
        QCOMPARE(post(QStringLiteral("buildservice/project/uploadsource/3"), upload,
                      "multipart/form-data; boundary=XyZ")
                     .statusCode(),
                 100);
        // Only the closing boundary is sent, so there is no file part and the upload is refused
        // with 102.
        QCOMPARE(post(QStringLiteral("buildservice/project/uploadsource/3"), "--XyZ--",
                      "multipart/form-data; boundary=XyZ")
                     .statusCode(),
                 102);

        // Also tidies up: project 3 is gone afterwards, and the lookup below confirms it with 101.
        QCOMPARE(
            postForm(QStringLiteral("buildservice/project/delete/3"), QUrlQuery()).statusCode(),
            100);
        QCOMPARE(get(QStringLiteral("buildservice/project/get/3")).statusCode(), 101);
        // A project without a name is refused with 102, the same code as the upload without a
        // file.
        QCOMPARE(postForm(QStringLiteral("buildservice/project/create"), QUrlQuery()).statusCode(),
                 102);
    }

    void publishing()
    {
        const Answer list =
            get(QStringLiteral("buildservice/publishing/getpublishingcapabilities"));
        QCOMPARE(list.texts(QStringLiteral("publisher")).size(), 2);
        const Answer one = get(QStringLiteral("buildservice/publishing/getpublisher/1"));
        QCOMPARE(one.texts(QStringLiteral("option")).size(), 3);

        QUrlQuery fields;
        // The names are percent-encoded brackets: this one reads fields[0][name]. The three items
        // share index 0 and so describe one field with its name, type and data.
        fields.addQueryItem(QStringLiteral("fields%5B0%5D%5Bname%5D"), QStringLiteral("Title"));
        fields.addQueryItem(QStringLiteral("fields%5B0%5D%5Bfieldtype%5D"),
                            QStringLiteral("string"));
        fields.addQueryItem(QStringLiteral("fields%5B0%5D%5Bdata%5D"), QStringLiteral("Quill Pad"));
        QCOMPARE(
            postForm(QStringLiteral("buildservice/publishing/savefields/1"), fields).statusCode(),
            100);
        // The first number is the job: finished job 1 can be published, failed job 3 below cannot.
        QCOMPARE(post(QStringLiteral("buildservice/publishing/publishtargetresult/1/1"),
                      "dummyparameter=dummyvalue")
                     .statusCode(),
                 100);
        // A failed job has nothing to publish.
        QCOMPARE(post(QStringLiteral("buildservice/publishing/publishtargetresult/3/2"),
                      "dummyparameter=dummyvalue")
                     .statusCode(),
                 103);
    }

    void remoteAccounts()
    {
        // Reading this list needs the account too, unlike the project and job lists above.
        QCOMPARE(get(QStringLiteral("buildservice/remoteaccounts/list/")).httpStatus, 401);
        const Answer list = get(QStringLiteral("buildservice/remoteaccounts/list/"), true);
        QCOMPARE(list.texts(QStringLiteral("login")), QStringList{QStringLiteral("demo-builds")});

        QUrlQuery form;
        form.addQueryItem(QStringLiteral("typeid"), QStringLiteral("kilnhouse"));
        form.addQueryItem(QStringLiteral("login"), QStringLiteral("mara"));
        form.addQueryItem(QStringLiteral("password"), QStringLiteral("kiln-pass"));
        QCOMPARE(postForm(QStringLiteral("buildservice/remoteaccounts/add"), form).statusCode(),
                 100);
        // The provider starts with one remote account, so the added one has id 2.
        QCOMPARE(get(QStringLiteral("buildservice/remoteaccounts/get/2"), true)
                     .text(QStringLiteral("login")),
                 QStringLiteral("mara"));
        // The body is empty, as the path alone names the account; the lookup that follows must
        // then give 101.
        QCOMPARE(
            post(QStringLiteral("buildservice/remoteaccounts/remove/2"), QByteArray()).statusCode(),
            100);
        QCOMPARE(get(QStringLiteral("buildservice/remoteaccounts/get/2"), true).statusCode(), 101);
    }

    void config()
    {
        const Answer config = get(QStringLiteral("config"));
        QCOMPARE(config.statusCode(), 100);
        QCOMPARE(config.text(QStringLiteral("version")), QStringLiteral("1.7"));
        // The port is chosen when the provider starts, so the expected host and port are taken
        // from the address it reported.
        QCOMPARE(config.text(QStringLiteral("host")), baseUrl.authority());
        QCOMPARE(config.text(QStringLiteral("ssl")), QStringLiteral("false"));
    }

    void balance()
    {
        QCOMPARE(get(QStringLiteral("person/balance")).httpStatus, 401);
        const Answer balance = get(QStringLiteral("person/balance"), true);
        // Compared as text, so the two decimals count: 12.5 would not match.
        QCOMPARE(balance.text(QStringLiteral("balance")), QStringLiteral("12.50"));
        QCOMPARE(balance.text(QStringLiteral("currency")), QStringLiteral("EUR"));
    }

    void privateData()
    {
        QCOMPARE(get(QStringLiteral("privatedata/getattribute/quillpad/theme")).httpStatus, 401);
        const Answer theme = get(QStringLiteral("privatedata/getattribute/quillpad/theme"), true);
        // The starting value, which has to be read before the write further down replaces it.
        QCOMPARE(theme.text(QStringLiteral("value")), QStringLiteral("dark"));
        QCOMPARE(theme.text(QStringLiteral("timestamp")),
                 QStringLiteral("2024-03-01T09:30:00+01:00"));
        // Without a key in the path the answer lists the application's entries, here two.
        QCOMPARE(get(QStringLiteral("privatedata/getattribute/quillpad"), true)
                     .texts(QStringLiteral("key"))
                     .size(),
                 2);
        QCOMPARE(get(QStringLiteral("privatedata/getattribute/quillpad/none"), true).statusCode(),
                 101);

        // The new value travels as a multipart part named "value", not as a plain form field.
        const QByteArray body = "--XyZ\r\nContent-Disposition: form-data; name=\"value\"\r\n\r\n"
                                "light\r\n--XyZ--";
        QCOMPARE(post(QStringLiteral("privatedata/setattribute/quillpad/theme"), body,
                      "multipart/form-data; boundary=XyZ")
                     .statusCode(),
                 100);
        // Read back with a fresh request, which shows that the write replaced "dark" in the
        // provider. It stays "light" for the rest of the run.
        QCOMPARE(get(QStringLiteral("privatedata/getattribute/quillpad/theme"), true)
                     .text(QStringLiteral("value")),
                 QStringLiteral("light"));
    }
};

// The child process and the network replies need an event loop, so this main function creates a
// QCoreApplication.
QTEST_GUILESS_MAIN(TestDemoBuild)
#include "tst_demobuild.moc"
