// Progress of a job's request and answer, and uploads read from the caller's device: the bytes
// that reach the server, the device left to its owner, and devices that cannot be streamed.

#include "jobfixture.h"
#include "multipartdevice_p.h"
#include "servicesuite.h"
#include "strictsuite.h"
#include "wirefixture.h"
#include <Sorvane/postjob.h>
#include <Sorvane/provider.h>

#include <QBuffer>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QTest>

using namespace Sorvane;
using namespace Sorvane::Test;
using namespace Qt::StringLiterals;

namespace {

using DeviceOperation = std::function<PostJob *(Provider &, QIODevice *)>;

/// A device that claims a size but fails to read past a point, as a failing disk does.
class FailingDevice : public QIODevice
{
public:
    // Opens itself, so the device passes for a readable one. Only size() promises the full length;
    // readData() gives out as soon as the position reaches the readable part.
    FailingDevice(qint64 size, qint64 readable) : m_size(size), m_readable(readable)
    {
        open(QIODevice::ReadOnly);
    }
    qint64 size() const override { return m_size; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        // The read is clipped to what is still readable before the failing point. With 1048576
        // readable bytes and the position at 1048000, a request for 16384 gets 576 bytes; the next
        // one finds nothing left and fails with -1, which QIODevice takes as an error, where 0
        // would mean no data for now.
        const qint64 n = std::min(maxSize, m_readable - pos());
        if (n <= 0) {
            setErrorString(u"Input/output error"_s);
            return -1;
        }
        std::memset(data, 'f', size_t(n));
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    qint64 m_size;
    qint64 m_readable;
};

/// A device read once from start to end, like a pipe.
class SequentialDevice : public QBuffer
{
public:
    // Open from the start, so that an upload is refused for the missing seek and not for a closed
    // device.
    SequentialDevice() { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }
};

// Test content in which a misplaced or repeated block shows. Within a block of 1024 bytes the
// values repeat every 256 bytes, and i / 1024 shifts each block by one against the one before:
// byte 0 is 0, byte 1 is 13, byte 1024 is 13312 + 1, which is 1 in its low eight bits. The whole
// sequence repeats after 256 KiB.
QByteArray pattern(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i) {
        bytes[i] = char(i * 13 + i / 1024);
    }
    return bytes;
}

} // namespace

// Lets a test data column hold the operation. The macro specialises a template of Qt's, so it has
// to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(DeviceOperation)

class DeviceUploadTest : public ServiceSuite
{
    Q_OBJECT

private Q_SLOTS:
    void readsInAnyPieces_data();
    void readsInAnyPieces();
    void deviceBodies_data();
    void deviceBodies();
    void startsAtDevicePosition();
    void unusableDevices_data();
    void unusableDevices();
    void readFailure();
    void shortenedFileFails_data();
    void shortenedFileFails();
    void grownFileSendsTheAnnouncedLength();
    void uploadProgress();
    void downloadProgress();
    void answersChallengeWithWholeBody();
};

void DeviceUploadTest::readsInAnyPieces_data()
{
    // The body under test is 13 + 10000 + 7 = 10020 bytes. Pieces of 7 cross from head to content
    // in the second read, 6 bytes of one and 1 of the other; pieces of 4096 end with a read of
    // 1828, of which 1821 are content and 7 tail; the last row asks for more than the whole body
    // at once.
    QTest::addColumn<int>("piece");
    QTest::newRow("1") << 1;
    QTest::newRow("7") << 7;
    QTest::newRow("4096") << 4096;
    QTest::newRow("all") << (1 << 20);
}

// Reads of any size cross the head, content and tail alike; seeking back gives it all again.
void DeviceUploadTest::readsInAnyPieces()
{
    QFETCH(int, piece);
    QBuffer content;
    // QBuffer ignores setData() once it is open, so the content is set first.
    content.setData(pattern(10000));
    QVERIFY(content.open(QIODevice::ReadOnly));
    const QByteArray head = "--b\r\nhead\r\n\r\n", tail = "\r\n--b--";
    MultipartDevice body(head, &content, tail);
    const QByteArray expected = head + content.data() + tail;
    QCOMPARE(body.size(), expected.size());
    // The second round reads after seek(0) and must give the same bytes, which shows that seeking
    // also puts the content device back and not just the position of the body.
    for (int round = 0; round < 2; ++round) {
        QByteArray read;
        while (!body.atEnd()) {
            const QByteArray got = body.read(piece);
            // An empty read before the end would keep the loop running for ever, so it fails the
            // test at once.
            QVERIFY(!got.isEmpty());
            read += got;
        }
        QVERIFY(read == expected);
        QVERIFY(body.seek(0));
    }
    // Seeks straight into the middle part: position 13 + 9999 is the last content byte, so the
    // rest is that one byte and the 7 of the tail.
    QVERIFY(body.seek(head.size() + 9999));
    QCOMPARE(body.readAll(), content.data().right(1) + tail);
}

void DeviceUploadTest::deviceBodies_data()
{
    // Each row pairs an operation with the path, the plain fields and the name of the file part
    // that its request must carry. The operation takes provider and device as arguments because
    // neither exists yet when the rows are made.
    QTest::addColumn<DeviceOperation>("operation");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QList<Part>>("fields");
    QTest::addColumn<QByteArray>("fieldName");
    QTest::addColumn<QByteArray>("content");

    // Every byte value once, including zero, CR and LF, so that any handling of the content as
    // text would alter the body.
    const QByteArray every = [] {
        QByteArray bytes(256, Qt::Uninitialized);
        for (int i = 0; i < 256; ++i) {
            bytes[i] = char(i);
        }
        return bytes;
    }();
    QTest::newRow("download file") << DeviceOperation([](Provider &p, QIODevice *d) {
        return p.setDownloadFile(u"1001"_s, u"dusk-lantern.tar.gz"_s, d);
    }) << QByteArray("/ocs/v1/content/uploaddownload/1001")
                                   << QList<Part>{{"contentid", "1001"}} << QByteArray("localfile")
                                   << every;
    // The length is given explicitly, and the content has a CR LF of its own, the same pair that
    // separates the lines of the multipart body around it.
    QTest::newRow("preview image") << DeviceOperation([](Provider &p, QIODevice *d) {
        return p.setPreviewImage(u"1001"_s, u"2"_s, u"dusk-lantern.tar.gz"_s, d);
    }) << QByteArray("/ocs/v1/content/uploadpreview/1001/2")
                                   << QList<Part>{{"contentid", "1001"}, {"previewid", "2"}}
                                   << QByteArray("localfile") << QByteArray("\x89PNG\r\n\x1a\n", 8);
    // 3145735 bytes, an odd length that no block size of a power of two divides, so the last read
    // of the file is a partial one. This operation sends no field besides the file.
    QTest::newRow("source archive") << DeviceOperation([](Provider &p, QIODevice *d) {
        return p.uploadTarballToBuildService(u"41"_s, u"dusk-lantern.tar.gz"_s, d);
    }) << QByteArray("/ocs/v1/buildservice/project/uploadsource/41")
                                    << QList<Part>{} << QByteArray("source")
                                    << pattern(3 * 1024 * 1024 + 7);
    // With no content the file part must still be there, its headers followed directly by the
    // closing boundary.
    QTest::newRow("empty file") << DeviceOperation([](Provider &p, QIODevice *d) {
        return p.setDownloadFile(u"1001"_s, u"dusk-lantern.tar.gz"_s, d);
    }) << QByteArray("/ocs/v1/content/uploaddownload/1001")
                                << QList<Part>{{"contentid", "1001"}} << QByteArray("localfile")
                                << QByteArray();
}

// The body is the byte path's, byte for byte, with its length; the file stays open and the
// caller's.
void DeviceUploadTest::deviceBodies()
{
    QFETCH(DeviceOperation, operation);
    QFETCH(QByteArray, path);
    QFETCH(QList<Part>, fields);
    QFETCH(QByteArray, fieldName);
    QFETCH(QByteArray, content);

    // Closing writes out everything buffered before a second QFile opens the same path. The
    // temporary file stays on disk until this object is destroyed, which is after the upload.
    QTemporaryFile written;
    QVERIFY(written.open());
    QCOMPARE(written.write(content), content.size());
    written.close();
    auto *file = new QFile(written.fileName());
    // Turns null if anything deletes the file, so the check after the upload can tell without
    // touching a dangling pointer.
    QPointer<QFile> guard(file);
    QVERIFY(file->open(QIODevice::ReadOnly));

    const HttpRequest request = send(service, operation(service.provider, file));
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.path, path);
    QList<Part> parts = fields;
    // The file part comes after the plain fields. The comparison is byte for byte, so the order of
    // the parts counts as much as their content.
    parts.append({fieldName, content, "dusk-lantern.tar.gz"});
    // The expected body is built with the boundary found in the request itself, so the comparison
    // covers all the rest of the framing without knowing the boundary beforehand.
    const QByteArray boundary = multipartBoundary(request);
    QCOMPARE(boundary.size(), 65);
    QVERIFY(request.body == multipart(boundary, parts));
    QCOMPARE(request.header("Content-Length"), QByteArray::number(request.body.size()));
    QCOMPARE(request.header("User-Agent"), userAgent());

    // The guard is checked first; only then may file be used. The test deletes the file itself, as
    // its owner.
    QVERIFY(guard);
    QVERIFY(file->isOpen());
    delete file;
}

// A device already read into sends the rest, as the caller positioned it.
void DeviceUploadTest::startsAtDevicePosition()
{
    QBuffer buffer;
    buffer.setData("skipped|sent");
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    // "skipped|" takes positions 0 to 7, so the upload starts at the s of "sent" and its file part
    // holds those four bytes.
    QVERIFY(buffer.seek(8));
    const HttpRequest request =
        send(service, service.provider.setDownloadFile(u"7"_s, u"a.txt"_s, &buffer));
    QCOMPARE(request.body, multipart(multipartBoundary(request),
                                     {{"contentid", "7"}, {"localfile", "sent", "a.txt"}}));
}

void DeviceUploadTest::unusableDevices_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    // The reason is the end of the expected warning. A closed device and one open for writing only
    // share a reason, because neither can be read.
    QTest::newRow("null") << u"null"_s << u"no device"_s;
    QTest::newRow("not open") << u"closed"_s << u"not open for reading"_s;
    QTest::newRow("write only") << u"writeonly"_s << u"not open for reading"_s;
    QTest::newRow("sequential") << u"sequential"_s << u"cannot seek"_s;
}

// A device that cannot be streamed gives no job and says why; nothing is sent.
void DeviceUploadTest::unusableDevices()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QTemporaryFile created;
    QVERIFY(created.open());
    QFile file(created.fileName());
    SequentialDevice sequential;
    // Stays null for the kind "null", which has no branch below.
    QIODevice *device = nullptr;
    if (kind == u"closed"_s) {
        device = &file;
    } else if (kind == u"writeonly"_s) {
        QVERIFY(file.open(QIODevice::WriteOnly));
        device = &file;
    } else if (kind == u"sequential"_s) {
        device = &sequential;
    }
    // The pattern leaves the description of the target open and pins the file name and the reason.
    // The reason is escaped so that it is matched as plain text.
    const QRegularExpression warning(u"^Provider: cannot upload a\\.tar to .*: .*"_s +
                                     QRegularExpression::escape(reason));
    const QList<std::function<PostJob *()>> operations = {
        [&] { return service.provider.setDownloadFile(u"1"_s, u"a.tar"_s, device); },
        [&] { return service.provider.setPreviewImage(u"1"_s, u"1"_s, u"a.tar"_s, device); },
        [&] { return service.provider.uploadTarballToBuildService(u"1"_s, u"a.tar"_s, device); },
    };
    // The expected message is registered before each call, since ignoreMessage() covers one
    // message and the test fails if it never comes. Each of the three operations therefore has to
    // warn for itself.
    for (const auto &operation : operations) {
        QTest::ignoreMessage(QtWarningMsg, warning);
        QVERIFY(!operation());
    }
    // Pending events run before the count is read, so that a request queued in spite of the
    // refusal gets its chance to show.
    QCoreApplication::processEvents();
    QCOMPARE(service.server.requestCount(), 0);
}

// A device that fails halfway ends the job with a transport error, not a short body taken for
// success.
void DeviceUploadTest::readFailure()
{
    // Claims 4194304 bytes, the number the expected message names, and delivers the first quarter
    // of them.
    FailingDevice device(4 * 1024 * 1024, 1024 * 1024);
    // The server would answer any request with success, so the error can only come from the
    // reading side.
    service.server.routePrefix("/",
                               [](const HttpRequest &) { return HttpResponse::ocs(QByteArray()); });
    const JobOutcome outcome =
        runJob(service.provider.setDownloadFile(u"1"_s, u"broken.bin"_s, &device));
    QVERIFY(outcome.finishedOnce());
    QCOMPARE(outcome.metadata.error(), Metadata::TransportError);
    // The count of bytes read is left open and only the text on both sides of it is checked. The
    // end of the message is the error string that the device set in readData().
    QVERIFY2(
        outcome.metadata.statusString().startsWith(
            u"The content to upload could not be read after "_s) &&
            outcome.metadata.statusString().endsWith(u"of its 4194304 bytes: Input/output error"_s),
        qPrintable(outcome.metadata.statusString()));
    QVERIFY(device.isOpen());
}

void DeviceUploadTest::shortenedFileFails_data()
{
    // The two rows differ in when the file shrinks: before the job runs, or once bytes are already
    // on their way.
    QTest::addColumn<bool>("whileSending");
    QTest::newRow("after the job was made") << false;
    QTest::newRow("while it is sent") << true;
}

// A file that ends before the length the request announced fails the upload and says why; a
// body cut short never reaches the server as a whole one.
void DeviceUploadTest::shortenedFileFails()
{
    QFETCH(bool, whileSending);
    // The file shrinks from 33554432 to 1048576 bytes, and the expected message names both
    // numbers.
    const qint64 size = 32 * 1024 * 1024;
    const qint64 shortened = 1024 * 1024;
    QTemporaryFile written;
    QVERIFY(written.open());
    QCOMPARE(written.write(pattern(size)), size);
    written.close();
    QFile file(written.fileName());
    QVERIFY(file.open(QIODevice::ReadOnly));
    service.server.routePrefix("/",
                               [](const HttpRequest &) { return HttpResponse::ocs(QByteArray()); });
    // The job is made while the file still has its full length; that is the length the error
    // message must name later.
    PostJob *job = service.provider.setDownloadFile(u"1"_s, u"cut.bin"_s, &file);
    QVERIFY(job);
    // Outlives the connection, which ends with the job.
    bool cut = false;
    if (whileSending) {
        // Progress is reported many times, so the flag limits the cut to the first report with
        // bytes sent. It has to come that early: the message expects reading to end at 1048576,
        // which fails if more than that was read before the cut.
        connect(job, &BaseJob::uploadProgress, this, [&cut, &written, shortened](qint64 sent) {
            if (!cut && sent > 0) {
                cut = true;
                QVERIFY(QFile::resize(written.fileName(), shortened));
            }
        });
    } else {
        QVERIFY(QFile::resize(written.fileName(), shortened));
    }
    const JobOutcome outcome = runJob(job);
    QVERIFY(outcome.finishedOnce());
    QCOMPARE(outcome.metadata.error(), Metadata::TransportError);
    QCOMPARE(outcome.metadata.statusString(),
             u"The content to upload ended after %1 of its %2 bytes: it was shortened while being "
             u"sent"_s.arg(shortened)
                 .arg(size));
    // Whatever the server recorded must be shorter than the content alone. No recorded request at
    // all is fine too, and then the loop checks nothing.
    for (const HttpRequest &request : service.server.requests()) {
        QVERIFY(request.body.size() < size);
    }
}

// Bytes added to the file after the job was made stay out of the body: the request announced a
// length, and the body is exactly that long.
void DeviceUploadTest::grownFileSendsTheAnnouncedLength()
{
    const QByteArray content = pattern(100 * 1024);
    QTemporaryFile written;
    QVERIFY(written.open());
    QCOMPARE(written.write(content), content.size());
    // Flushed and not closed, because the same handle appends more after the job is made.
    written.flush();
    QFile file(written.fileName());
    QVERIFY(file.open(QIODevice::ReadOnly));
    PostJob *job = service.provider.setDownloadFile(u"1001"_s, u"grows.bin"_s, &file);
    QVERIFY(job);
    // The write continues behind the first 102400 bytes, so the file now holds 1 MiB more than it
    // did when the job was made. The expected body below contains the first part only.
    QCOMPARE(written.write(pattern(1024 * 1024)), 1024 * 1024);
    written.flush();

    const HttpRequest request = send(service, job);
    const QByteArray boundary = multipartBoundary(request);
    QVERIFY(request.body ==
            multipart(boundary, {{"contentid", "1001"}, {"localfile", content, "grows.bin"}}));
    QCOMPARE(request.header("Content-Length"), QByteArray::number(request.body.size()));
}

// Upload progress rises to the body's whole length, which the last report carries.
void DeviceUploadTest::uploadProgress()
{
    QBuffer buffer;
    buffer.setData(pattern(8 * 1024 * 1024));
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    QList<std::pair<qint64, qint64>> reports;
    service.server.routePrefix("/",
                               [](const HttpRequest &) { return HttpResponse::ocs(QByteArray()); });
    PostJob *job = service.provider.uploadTarballToBuildService(u"41"_s, u"big.tar"_s, &buffer);
    QVERIFY(job);
    // Connected before the job runs, so that no report is missed.
    connect(job, &BaseJob::uploadProgress, this, [&reports](qint64 sent, qint64 total) {
        reports.append({sent, total});
    });
    QVERIFY(runJob(job).finishedOnce());

    const qint64 length = service.server.lastRequest().body.size();
    // Progress counts the multipart body, framing included, and so ends above the 8388608 bytes of
    // the file.
    QVERIFY(length > buffer.size());
    // Checked before constLast(), which must not be called on an empty list.
    QVERIFY(!reports.isEmpty());
    QCOMPARE(reports.constLast(), std::make_pair(length, length));
    // Equal neighbours are allowed; only a step back would fail, as when a count started over.
    for (qsizetype i = 1; i < reports.size(); ++i) {
        QVERIFY(reports.at(i).first >= reports.at(i - 1).first);
    }
    // The byte path reports its progress too.
    QList<std::pair<qint64, qint64>> byteReports;
    PostJob *bytes =
        service.provider.uploadTarballToBuildService(u"41"_s, u"small.tar"_s, "archive");
    connect(bytes, &BaseJob::uploadProgress, this, [&byteReports](qint64 sent, qint64 total) {
        byteReports.append({sent, total});
    });
    QVERIFY(runJob(bytes).finishedOnce());
    // The last request is now that of the second job, so this length belongs to the small body.
    const qint64 smallLength = service.server.lastRequest().body.size();
    QVERIFY(!byteReports.isEmpty());
    QCOMPARE(byteReports.constLast(), std::make_pair(smallLength, smallLength));
}

// Download progress of an answer that arrives in pieces ends at its length.
void DeviceUploadTest::downloadProgress()
{
    // 4000 records make the answer large enough to be delivered in several pieces.
    QByteArray padding;
    for (int i = 0; i < 4000; ++i) {
        padding += "<content details=\"summary\"><id>" + QByteArray::number(i) + "</id></content>";
    }
    const HttpResponse answer = slowOcsAnswer(padding);
    service.server.routePrefix("/", [answer](const HttpRequest &) { return answer; });
    // The expected total is that of the complete document, not of the records alone.
    const qint64 length = answer.body.size();

    QList<std::pair<qint64, qint64>> reports;
    auto *job = service.provider.searchContents({}, u"lantern"_s, Provider::SortNewest, 0, 10);
    QVERIFY(job);
    connect(job, &BaseJob::downloadProgress, this, [&reports](qint64 received, qint64 total) {
        reports.append({received, total});
    });
    QVERIFY(runJob(job).finishedOnce());
    // A single report would also end at the full length, so at least two are required to show
    // progress on the way.
    QVERIFY2(reports.size() > 1, QByteArray::number(reports.size()).constData());
    QCOMPARE(reports.constLast(), std::make_pair(length, length));
}

// A server that asks for credentials first gets the whole body again with them.
void DeviceUploadTest::answersChallengeWithWholeBody()
{
    service.server.requireBasicAuth("/ocs/v1/content/", "mara", "quill-pass");
    service.server.routePrefix("/",
                               [](const HttpRequest &) { return HttpResponse::ocs(QByteArray()); });
    QVERIFY(service.provider.saveCredentials(u"mara"_s, u"quill-pass"_s));
    QBuffer buffer;
    buffer.setData(pattern(256 * 1024));
    QVERIFY(buffer.open(QIODevice::ReadOnly));

    const JobOutcome outcome =
        runJob(service.provider.setDownloadFile(u"1001"_s, u"a.bin"_s, &buffer));
    QVERIFY(outcome.finishedOnce());
    QCOMPARE(outcome.metadata.error(), Metadata::Success);
    // The last request is the one sent after the challenge. Its body must hold all 262144 bytes
    // again, which takes a device that can be moved back to its start; this is why a sequential
    // device is refused.
    const HttpRequest request = service.server.lastRequest();
    // Basic authentication sends the user name, a colon and the password as one base64 text.
    QCOMPARE(request.header("Authorization"),
             "Basic " + QByteArrayLiteral("mara:quill-pass").toBase64());
    QVERIFY(request.body ==
            multipart(multipartBoundary(request),
                      {{"contentid", "1001"}, {"localfile", buffer.data(), "a.bin"}}));
}

QTEST_GUILESS_MAIN(DeviceUploadTest)
#include "tst_deviceupload.moc"
