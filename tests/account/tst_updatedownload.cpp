/*
 * Runs the version check and the installer download against a local update site whose answers the
 * tests shape through its config. One service lives for the whole run, while init() resets the
 * config and makes a fresh home folder for each test or row. A test sets up the answer, waits for
 * the fetch to finish, then examines the result, the recorded requests and the files on disk.
 * Besides success, the tests cover redirects, size limits, timeouts and refused addresses, and
 * that failed downloads leave no files behind.
 */
#include "account/installerdownload.h"
#include "account/publishedversioncheck.h"
#include "account/versioncheck.h"
#include "common/timings.h"
#include "standinfixture.h"
#include "standinservice.h"
#include "standinupdatesite.h"
#include "taskwait.h"
#include "testenvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Lets a whole config be a column of the failedDownloadLeavesNoFile() table. The macro has to
// stand at global scope, hence the full type name.
Q_DECLARE_METATYPE(kavnir::standin::StandinUpdateConfig)

using namespace kavnir;
using namespace kavnir::standin;
using namespace std::chrono_literals;

namespace {

// One progress call appends to both lists, so entries with the same index belong together.
struct ProgressLog
{
    QList<qint64> received;
    QList<std::optional<qint64>> totals;
};

InstallerDownloadLimits quickLimits()
{
    // The second value is the idle limit and the third the limit for the whole download. With 400
    // ms the stalled row fails soon instead of waiting out 20 seconds.
    return {3000ms, 400ms, 20000ms};
}

} // namespace

class TestUpdateDownload : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::StandinFixture> m_service;
    // Points into the service held by m_service, which owns the site, so it must not be deleted
    // here or used after the service is gone.
    StandinUpdateSite *m_site = nullptr;
    std::unique_ptr<QTemporaryDir> m_home;

    QUrl versionUrl() const
    {
        QUrl url = m_service->baseUrl();
        url.setPath(u"/client/kavnirv4/version.txt"_qs);
        return url;
    }

    // init() makes only the home folder. The download has to create this subfolder itself, and
    // tests that plant files in it call mkpath() first.
    QString folder() const { return m_home->filePath(u"launcher/temp"_qs); }

    InstallerDownload download(ProgressLog *log = nullptr,
                               InstallerDownloadLimits limits = quickLimits())
    {
        // The callback keeps a bare pointer to the log. That holds because waitForTask() finishes
        // the download before the caller's log goes out of scope.
        InstallerProgress progress = [log](qint64 received, std::optional<qint64> total) {
            if (log) {
                log->received.append(received);
                log->totals.append(total);
            }
        };
        return test::waitForTask(
            downloadInstaller(m_site->installerUrl(), std::move(progress), folder(), limits));
    }

    void checkNothingLeft() const
    {
        // Lists finished and partial files alike. A folder that was never created gives an empty
        // list and passes too.
        const QStringList left = QDir(folder()).entryList(QDir::Files);
        QVERIFY2(left.isEmpty(), qPrintable(left.join(u", "_qs)));
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_service = std::make_unique<test::StandinFixture>(test::demoState(),
                                                           test::StandinPart::updateSite);
        m_site = m_service->updateSite();
    }

    void init()
    {
        // The site is shared, so without this reset redirects, cuts or small bodies set by one
        // test would carry over into the next.
        m_site->config() = StandinUpdateConfig{};
        // Replacing the pointer destroys the previous QTemporaryDir, which removes its folder and
        // the files in it.
        m_home = std::make_unique<QTemporaryDir>();
        QVERIFY(m_home->isValid());
    }

    void newerVersionIsRead()
    {
        m_site->publishNewerVersion();
        const auto info = test::waitForTask(fetchVersionInfo(versionUrl(), 5s));
        QVERIFY(info.has_value());
        QCOMPARE(info->newver, u"v260916a"_qs);
        QCOMPARE(QUrl(info->newlink), m_site->installerUrl());
    }

    // A service that moved its files answers with redirects: up to five https hops are
    // followed to the file, a sixth or one to another scheme is not.
    void redirectsAreFollowedOverHttpsOnly_data()
    {
        QTest::addColumn<int>("hops");
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<bool>("read");
        QTest::newRow("one https hop") << 1 << u"https"_qs << true;
        QTest::newRow("five https hops") << 5 << u"https"_qs << true;
        QTest::newRow("six https hops") << 6 << u"https"_qs << false;
        QTest::newRow("a hop to plain http") << 1 << u"http"_qs << false;
    }

    void redirectsAreFollowedOverHttpsOnly()
    {
        QFETCH(int, hops);
        QFETCH(QString, scheme);
        QFETCH(bool, read);
        m_site->publishNewerVersion();
        m_site->config().redirectHops = hops;
        m_site->config().redirectScheme = scheme;
        const auto info = test::waitForTask(fetchVersionInfo(versionUrl(), 5s));
        QCOMPARE(info.has_value(), read);
        if (read)
            QCOMPARE(info->newver, u"v260916a"_qs);

        // The redirect settings apply to the installer address as well, so both fetches are held
        // to the same rule within one row.
        const InstallerDownload result = download();
        QCOMPARE(result.file.has_value(), read);
        if (read) {
            QCOMPARE(QFileInfo(*result.file).fileName(), u"kavnir_setup.exe"_qs);
            QCOMPARE(QFileInfo(*result.file).size(), qint64(m_site->installerBytes().size()));
        }
    }

    void versionRequestDefeatsCaches()
    {
        const auto before = test::waitForTask(fetchVersionInfo(versionUrl(), 5s));
        QVERIFY(before.has_value());
        const StandinGet &get = m_site->gets().constLast();
        QCOMPARE(get.file, u"version.txt"_qs);
        bool isNumber = false;
        // A missing or non-numeric value converts to 0 and leaves isNumber false, which tells a
        // bad stamp from a real one.
        const qint64 stamp = get.query.queryItemValue(u"_kavnir_nocache"_qs).toLongLong(&isNumber);
        QVERIFY(isNumber);
        // Microseconds since the epoch: within a minute of now.
        QVERIFY(std::abs(stamp / 1000 - QDateTime::currentMSecsSinceEpoch()) < 60000);
        QCOMPARE(get.headers.value("cache-control"),
                 QByteArray("no-cache, no-store, max-age=0, must-revalidate"));
        QCOMPARE(get.headers.value("pragma"), QByteArray("no-cache"));
        QCOMPARE(get.headers.value("expires"), QByteArray("0"));
    }

    void versionFileSizeLimit_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("read");
        // The limit includes its own value: 4096 bytes are read, and one more makes the whole
        // answer count as no version.
        QTest::newRow("4096 bytes") << 4096 << true;
        QTest::newRow("4097 bytes") << 4097 << false;
    }

    void versionFileSizeLimit()
    {
        QFETCH(int, size);
        QFETCH(bool, read);
        QByteArray body = "newver === v260916a\nnewlink === https://h.example/a.exe\n";
        // The two lines take 56 bytes, so 4040 or 4041 spaces are added. They follow the last
        // newline and leave both values intact, so only the size can decide the outcome.
        body.append(QByteArray(size - body.size(), ' '));
        m_site->config().versionBody = body;
        const auto info = test::waitForTask(fetchVersionInfo(versionUrl(), 5s));
        for (const StandinGet &get : m_site->gets())
            qDebug() << "DEBUG" << get.file << get.query.toString();
        QCOMPARE(info.has_value(), read);
    }

    void unreachableServiceIsNoVersion()
    {
        QUrl url = versionUrl();
        // Keeps the valid address but swaps the port, so the connection fails and the result must
        // be an empty optional.
        url.setPort(1);
        const auto info = test::waitForTask(fetchVersionInfo(url, 5s));
        QVERIFY(!info.has_value());
    }

    void checksShareOneFetchInFlight()
    {
        m_site->publishNewerVersion();
        // init() does not clear the recorded requests, so the test compares against this starting
        // count instead of a fixed number.
        const int before = m_site->count(u"version.txt"_qs);
        const QUrl url = versionUrl();
        PublishedVersionCheck check([url]() -> QCoro::Task<std::optional<VersionInfo>> {
            return fetchVersionInfo(url, 5s);
        });
        QCoro::Task<std::optional<VersionInfo>> first = check.checkPublishedVersion();
        QVERIFY(check.isInFlight());
        // The first task has started but has not been awaited, so this call must join its fetch.
        // Awaiting the first one earlier would leave nothing in flight to share.
        QCoro::Task<std::optional<VersionInfo>> second = check.checkPublishedVersion();
        const auto firstInfo = test::waitForTask(std::move(first));
        const auto secondInfo = test::waitForTask(std::move(second));
        QVERIFY(firstInfo && secondInfo);
        QCOMPARE(secondInfo->newver, firstInfo->newver);
        QCOMPARE(m_site->count(u"version.txt"_qs), before + 1);
        QVERIFY(!check.isInFlight());
        // Sharing ends with the fetch: a check made after it has finished sends a new request and
        // is not served from the earlier result.
        QVERIFY(test::waitForTask(check.checkPublishedVersion()).has_value());
        QCOMPARE(m_site->count(u"version.txt"_qs), before + 2);
    }

    void installerArrivesWithProgress()
    {
        ProgressLog log;
        const QByteArray expected = m_site->installerBytes();
        // A partial file from an interrupted run must be overwritten, not continued. If the new
        // bytes were appended to it, the content comparison below would fail.
        QFile stale(QDir(folder()).filePath(u"kavnir_setup.exe.part"_qs));
        QVERIFY(QDir().mkpath(folder()));
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write("left over from a crash");
        stale.close();
        const InstallerDownload result = download(&log);
        QVERIFY2(result.file.has_value(), qPrintable(result.errorMessage));
        QCOMPARE(*result.file, QDir(folder()).filePath(u"kavnir_setup.exe"_qs));
        QFile file(*result.file);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), expected);
        QVERIFY(!QFile::exists(*result.file + u".part"_qs));
        // A single call at the end would satisfy the other checks on the log, so at least three
        // are demanded to prove that progress is reported on the way.
        QVERIFY2(log.received.size() >= 3, "the body came in one piece");
        QCOMPARE(log.received.constLast(), qint64(expected.size()));
        QVERIFY(std::is_sorted(log.received.cbegin(), log.received.cend()));
        for (const auto &total : log.totals)
            QCOMPARE(total, std::optional<qint64>(expected.size()));
        const StandinGet &get = m_site->gets().constLast();
        QVERIFY(get.query.hasQueryItem(u"_kavnir_nocache"_qs));
        QCOMPARE(get.headers.value("accept"), QByteArray("application/octet-stream"));
        // Without content coding the stated length counts the bytes of the file itself, so it can
        // serve as the total for progress.
        QCOMPARE(get.headers.value("accept-encoding"), QByteArray("identity"));
    }

    void completeInstallerReplacesAnOlderOne()
    {
        QVERIFY(QDir().mkpath(folder()));
        QFile older(QDir(folder()).filePath(u"kavnir_setup.exe"_qs));
        QVERIFY(older.open(QIODevice::WriteOnly));
        // These 15 bytes differ in size from the new installer, so the size check below shows that
        // the old file was really replaced.
        older.write("older installer");
        older.close();
        const InstallerDownload result = download();
        QVERIFY(result.file.has_value());
        QCOMPARE(QFileInfo(*result.file).size(), qint64(m_site->installerBytes().size()));
    }

    void failedDownloadLeavesNoFile_data()
    {
        QTest::addColumn<StandinUpdateConfig>("config");
        QTest::addColumn<QString>("message");
        const QString generic = u"설치파일을 다운로드하지 못했습니다."_qs;
        StandinUpdateConfig stated100k;
        // 102,400 is 100 * 1024, the largest size still refused;
        // statedLengthJustAboveTheMinimumIsAccepted() shows that one byte more passes.
        stated100k.installerBody = QByteArray(102400, 'x');
        QTest::newRow("stated 102,400 bytes")
            << stated100k << u"설치파일 크기가 정상 범위가 아닙니다."_qs;
        StandinUpdateConfig unstated100k;
        unstated100k.installerBody = QByteArray(102400, 'x');
        // With no length stated the size is known only once the body has ended, so the same body
        // is refused later and with a different message.
        unstated100k.statesLength = false;
        QTest::newRow("no length, stops at 100 KB")
            << unstated100k << u"다운로드된 설치파일이 100KB 이하입니다."_qs;
        StandinUpdateConfig notFound;
        notFound.installerStatus = 404;
        QTest::newRow("status 404")
            << notFound << u"설치파일 서버 응답이 정상이 아닙니다. (404)"_qs;
        // A redirect that is not followed is the answer, and its status tells why.
        const QString redirected = u"설치파일 서버 응답이 정상이 아닙니다. (302)"_qs;
        StandinUpdateConfig tooManyHops;
        tooManyHops.redirectHops = 6;
        QTest::newRow("six redirects") << tooManyHops << redirected;
        StandinUpdateConfig toPlainHttp;
        toPlainHttp.redirectHops = 1;
        toPlainHttp.redirectScheme = u"http"_qs;
        QTest::newRow("redirect to plain http") << toPlainHttp << redirected;
        StandinUpdateConfig cut;
        // The cut comes well above the 102,400 byte minimum, as does the stall below at 150,000,
        // so the expected generic message cannot be mixed up with a size refusal.
        cut.cutAfter = 200000;
        QTest::newRow("connection cut mid-way") << cut << generic;
        StandinUpdateConfig stalled;
        stalled.stallAfter = 150000;
        QTest::newRow("stalls mid-way") << stalled << generic;
    }

    void failedDownloadLeavesNoFile()
    {
        QFETCH(StandinUpdateConfig, config);
        QFETCH(QString, message);
        m_site->config() = config;
        const InstallerDownload result = download();
        QVERIFY(!result.file.has_value());
        QCOMPARE(result.errorMessage, message);
        checkNothingLeft();
    }

    void statedLengthJustAboveTheMinimumIsAccepted()
    {
        m_site->config().installerBody = QByteArray(102401, 'x');
        const InstallerDownload result = download();
        QVERIFY2(result.file.has_value(), qPrintable(result.errorMessage));
        QCOMPARE(QFileInfo(*result.file).size(), qint64(102401));
    }

    void unstatedLengthIsIndeterminate()
    {
        // Without a stated length every progress call must carry an empty total, not zero or a
        // guess.
        m_site->config().statesLength = false;
        ProgressLog log;
        const InstallerDownload result = download(&log);
        QVERIFY2(result.file.has_value(), qPrintable(result.errorMessage));
        QVERIFY(!log.totals.isEmpty());
        for (const auto &total : log.totals)
            QVERIFY(!total.has_value());
    }

    void slowButSteadyDownloadPassesTheIdleLimit()
    {
        m_site->config().sliceSize = 48 * 1024;
        m_site->config().sliceInterval = 150ms;
        // Gaps of 150 ms stay far below the idle limit of 1000 ms, which measures the time without
        // data and not the length of the transfer.
        const InstallerDownload result = download(nullptr, {3000ms, 1000ms, 20000ms});
        QVERIFY2(result.file.has_value(), qPrintable(result.errorMessage));
    }

    void totalLimitEndsAnEndlessTrickle()
    {
        m_site->config().sliceSize = 4096;
        m_site->config().sliceInterval = 20ms;
        // Data arrives every 20 ms, so the idle limit cannot step in. In 600 ms about 30 slices of
        // 4096 bytes fit, roughly 123,000 bytes, and the total limit ends the download before the
        // file is complete.
        const InstallerDownload result = download(nullptr, {3000ms, 1000ms, 600ms});
        QVERIFY(!result.file.has_value());
        QCOMPARE(result.errorMessage, u"설치파일을 다운로드하지 못했습니다."_qs);
        checkNothingLeft();
    }

    void onlySecureAddressesAreFetched_data()
    {
        QTest::addColumn<QString>("address");
        // Nothing needs to answer at these addresses. A failed connection would give the generic
        // message, so the HTTPS message expected below shows that the address itself was refused.
        QTest::newRow("plain http") << u"http://127.0.0.1:1/a.exe"_qs;
        QTest::newRow("user information") << u"https://u@127.0.0.1:1/a.exe"_qs;
        QTest::newRow("no host") << u"https:///a.exe"_qs;
    }

    void onlySecureAddressesAreFetched()
    {
        QFETCH(QString, address);
        // The empty braces pass no progress callback.
        const InstallerDownload result =
            test::waitForTask(downloadInstaller(QUrl(address), {}, folder(), quickLimits()));
        QVERIFY(!result.file.has_value());
        QCOMPARE(result.errorMessage, u"안전한 HTTPS 다운로드 주소가 아닙니다."_qs);
    }
};

QTEST_GUILESS_MAIN(TestUpdateDownload)
#include "tst_updatedownload.moc"
