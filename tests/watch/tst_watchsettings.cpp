/*
 * Checks the value rules of WatchSettings and the page texts derived from them, without a
 * controller, a seat or a window. Table tests come in pairs: QTest runs the _data slot first, then
 * calls the matching slot once for each row, which fetches inputs and expected results by column
 * name. The tests share no state and can run in any order. Expected texts are compared whole, so a
 * change of wording, unit or rounding shows up here.
 */
#include "watch/watchpagetexts.h"
#include "watch/watchsettings.h"

#include <QTest>

using namespace kavnir;
using namespace std::chrono_literals;

// Makes the enum usable as a QTest data column for addColumn and QFETCH. The macro specialises a
// global template, so it stays outside the namespaces.
Q_DECLARE_METATYPE(kavnir::WatchAspectRatioMode)

namespace {

// Fixes backend and aspect so that a test names just the values it is about. Width and height are
// both int, so swapping them here would compile without a warning.
WatchSettings widescreen(int width, int height, int quality = 45,
                         std::chrono::milliseconds interval = 10s)
{
    return {WatchCaptureBackend::automatic,
            WatchAspectRatioMode::widescreen,
            width,
            height,
            quality,
            interval};
}

} // namespace

class TestWatchSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void valuesAreClampedWhenMade_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("quality");
        QTest::addColumn<int>("intervalMs");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("clampedQuality");
        QTest::addColumn<int>("seconds");
        // Width, quality and interval come down to 1280, 60 and 10 s, while the height of 100 is
        // raised to 360. Each field is limited on its own; the result need not match the aspect
        // ratio.
        QTest::newRow("all above") << 2000 << 100 << 90 << 12700 << QSize(1280, 360) << 60 << 10;
        QTest::newRow("interval below") << 960 << 540 << 45 << 4000 << QSize(960, 540) << 45 << 5;
        // 5999 ms become 5 s, not 6: the part below a second is cut off, not rounded.
        QTest::newRow("fraction dropped first")
            << 960 << 540 << 45 << 5999 << QSize(960, 540) << 45 << 5;
        // Gives the lower ends of the ranges: 640×360, quality 30 and 5 s. An interval of zero is
        // therefore raised and can't lead to polling without a pause.
        QTest::newRow("all below") << 10 << 10 << 1 << 0 << QSize(640, 360) << 30 << 5;
        // Values inside the ranges pass unchanged, even when they match no preset: 800×500 isn't
        // moved to the nearest size.
        QTest::newRow("inside") << 800 << 500 << 38 << 7000 << QSize(800, 500) << 38 << 7;
    }
    void valuesAreClampedWhenMade()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, quality);
        QFETCH(int, intervalMs);
        QFETCH(QSize, size);
        QFETCH(int, clampedQuality);
        QFETCH(int, seconds);
        const WatchSettings settings =
            widescreen(width, height, quality, std::chrono::milliseconds(intervalMs));
        QCOMPARE(QSize(settings.width(), settings.height()), size);
        QCOMPARE(settings.jpegQuality(), clampedQuality);
        // Chrono compares across units, so the check doesn't depend on whether the interval is
        // kept in seconds or milliseconds.
        QCOMPARE(settings.interval(), std::chrono::seconds(seconds));
    }

    void changedCopiesAreClampedAgain()
    {
        // The with-methods return changed copies that obey the same limits as a new object: 95
        // ends at 60 and 30 s at 10 s, so chaining them can't leave the ranges.
        const WatchSettings settings = widescreen(960, 540).withJpegQuality(95).withInterval(30s);
        QCOMPARE(settings.jpegQuality(), 60);
        QCOMPARE(settings.interval(), 10s);
        // Equality works on the clamped values, so a copy asked for 95 equals one made with 60. A
        // difference of one quality point is enough to break it.
        QVERIFY(settings == widescreen(960, 540, 60, 10s));
        QVERIFY(!(settings == widescreen(960, 540, 59, 10s)));
    }

    void aspectSwitchKeepsTheStepOfTheCurrentAspect()
    {
        // 1280×720 is step 2 in widescreen, but classic has a single size, 960×720, which counts
        // as step 1. Switching back starts from that step and gives 960×540, so a round trip
        // doesn't restore the first size.
        const WatchSettings wide = widescreen(1280, 720);
        const WatchSettings classic = wide.withAspectMode(WatchAspectRatioMode::classic);
        QCOMPARE(QSize(classic.width(), classic.height()), QSize(960, 720));
        const WatchSettings back = classic.withAspectMode(WatchAspectRatioMode::widescreen);
        QCOMPARE(QSize(back.width(), back.height()), QSize(960, 540));
        const WatchSettings standard = wide.withAspectMode(WatchAspectRatioMode::standard);
        QCOMPARE(QSize(standard.width(), standard.height()), QSize(960, 600));
    }

    void sizeStepOfASetting_data()
    {
        QTest::addColumn<WatchAspectRatioMode>("aspect");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("step");
        const auto wide = WatchAspectRatioMode::widescreen;
        // Either side can lift a widescreen setting to step 1: here the width of 1000 does it, in
        // the next row the height of 540. With 800×500 neither does, and the step is 0.
        QTest::newRow("1000x500") << wide << 1000 << 500 << 1;
        QTest::newRow("800x540") << wide << 800 << 540 << 1;
        QTest::newRow("800x500") << wide << 800 << 500 << 0;
        // Step 2 depends on the width: 1100 reaches it even at a height of 360, while 1099 stays
        // at step 1 even at 720.
        QTest::newRow("1100x360") << wide << 1100 << 360 << 2;
        QTest::newRow("1099x720") << wide << 1099 << 720 << 1;
        // Classic and standard answer step 1 at both ends of the size range, here 640×360 and
        // below 1280×720.
        QTest::newRow("classic small") << WatchAspectRatioMode::classic << 640 << 360 << 1;
        QTest::newRow("standard large") << WatchAspectRatioMode::standard << 1280 << 720 << 1;
    }
    void sizeStepOfASetting()
    {
        QFETCH(WatchAspectRatioMode, aspect);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, step);
        QCOMPARE(watchSizeStep({WatchCaptureBackend::gdi, aspect, width, height, 45, 10s}), step);
    }

    void presetsByStepAndAspect()
    {
        QCOMPARE(watchSizePreset(0, WatchAspectRatioMode::widescreen), QSize(640, 360));
        QCOMPARE(watchSizePreset(2, WatchAspectRatioMode::widescreen), QSize(1280, 720));
        // Classic and standard give their one size for steps 0 and 2 alike.
        QCOMPARE(watchSizePreset(0, WatchAspectRatioMode::classic), QSize(960, 720));
        QCOMPARE(watchSizePreset(2, WatchAspectRatioMode::standard), QSize(960, 600));
        // A step outside 0 to 2 falls back to 960×540, the middle widescreen size, even when the
        // aspect is classic.
        QCOMPARE(watchSizePreset(3, WatchAspectRatioMode::classic), QSize(960, 540));
        QCOMPARE(watchSizePreset(-1, WatchAspectRatioMode::widescreen), QSize(960, 540));
    }

    void optionBarShowsTheNearestChoiceWhileTheValueStays()
    {
        const WatchSettings fifty = widescreen(960, 540, 50, 7s);
        QCOMPARE(fifty.jpegQuality(), 50);
        // The index only picks which button looks selected. Quality 50 lies 5 from 45 and 10 from
        // 60, so 45 is shown while the setting itself keeps 50.
        QCOMPARE(watchQualityItems().at(watchQualityIndex(fifty)).toMap().value(u"value"_qs), 45);
        // 7 s is shown as the 10 s choice.
        QCOMPARE(watchIntervalItems().at(watchIntervalIndex(fifty)).toMap().value(u"value"_qs), 10);
        QCOMPARE(watchQualityIndex(widescreen(960, 540, 38)), 0);
        QCOMPARE(watchIntervalIndex(widescreen(960, 540, 45, 5s)), 0);
        // Widescreen offers three sizes and classic one, in line with the presets above.
        QCOMPARE(watchSizeItems(WatchAspectRatioMode::widescreen).size(), 3);
        QCOMPARE(watchSizeItems(WatchAspectRatioMode::classic).size(), 1);
        QCOMPARE(watchSizeItems(WatchAspectRatioMode::classic)
                     .at(0)
                     .toMap()
                     .value(u"label"_qs)
                     .toString(),
                 u"960×720 · 균형"_qs);
        QCOMPARE(watchSizeItems(WatchAspectRatioMode::widescreen)
                     .at(0)
                     .toMap()
                     .value(u"label"_qs)
                     .toString(),
                 u"640×360 · 절약"_qs);
    }

    void trafficLine_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<int>("interval");
        QTest::addColumn<bool>("detail");
        QTest::addColumn<int>("left");
        QTest::addColumn<QString>("line");
        // A byte count of -1 marks the case without a frame; the test body turns it into an unset
        // frameBytes.
        QTest::newRow("no frame")
            << qint64(-1) << 10 << false << 0
            << u"NAS 이미지 중계 없음 · 좌석 PC와 암호화 직접 연결 · 기본 10초 간격"_qs;
        // 102400 B every 5 s: 163.84 kbps, 70.3125 MB per hour.
        QTest::newRow("ordinary") << qint64(102400) << 5 << false << 0
                                  << u"최근 100KB · 5초 간격 · 평균 약 163.8kbps · 70.3MB/시간"_qs;
        // Detail mode calculates with 3 s and ignores the interval of 10: 204800 B × 8 / 3 s is
        // about 546.1 kbps. Sizes are divided by 1024, which makes 200KB.
        QTest::newRow("detail, frames left")
            << qint64(204800) << 10 << true << 3
            << u"상세 모드 · 최근 200KB · 3초 간격 · 순간 약 546.1kbps · 15초 후 자동 복귀"_qs;
        // The last frame was a detail frame but none are left, so the line says that detail has
        // ended and a normal frame is awaited.
        QTest::newRow("detail, burst over")
            << qint64(204800) << 10 << true << 0
            << u"상세 모드 · 최근 200KB · 3초 간격 · 순간 약 546.1kbps · 상세 종료 · 일반 화면 갱신 대기"_qs;
    }
    void trafficLine()
    {
        QFETCH(qint64, bytes);
        QFETCH(int, interval);
        QFETCH(bool, detail);
        QFETCH(int, left);
        QFETCH(QString, line);
        WatchTrafficInputs inputs;
        if (bytes >= 0)
            inputs.frameBytes = bytes;
        inputs.intervalSeconds = interval;
        inputs.lastFrameWasDetail = detail;
        inputs.detailFramesLeft = left;
        QCOMPARE(watchTrafficLine(inputs), line);
    }

    void detailCooldownCountsDownToOneThenZero_data()
    {
        QTest::addColumn<int>("msUntilEnd");
        QTest::addColumn<int>("seconds");
        // The rows fit whole seconds cut toward zero, plus one: 30500 ms give 30 + 1 = 31, -999 ms
        // give 0 + 1 = 1, and -1000 ms give -1 + 1 = 0. The count thus stays at 1 for almost a
        // second past the end.
        QTest::newRow("just started") << 59990 << 60;
        QTest::newRow("mid") << 30500 << 31;
        QTest::newRow("last second") << 400 << 1;
        QTest::newRow("first second past the end") << -999 << 1;
        QTest::newRow("a full second past the end") << -1000 << 0;
    }
    void detailCooldownCountsDownToOneThenZero()
    {
        QFETCH(int, msUntilEnd);
        QFETCH(int, seconds);
        // A fixed moment keeps the result independent of the real clock.
        const QDateTime now = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000);
        QCOMPARE(watchDetailCooldownSeconds(now.addMSecs(msUntilEnd), now), seconds);
        QCOMPARE(watchDetailCooldownSeconds(std::nullopt, now), 0);
    }

    void detailButtonTexts()
    {
        QCOMPARE(watchDetailButtonText(false, 0, 0), u"15초간 큰 화면으로 자세히 보기"_qs);
        // Without a running burst the cooldown decides the text, whatever the frame count. During
        // a burst the progress, 2 of 5, wins over the 58 s of cooldown.
        QCOMPARE(watchDetailButtonText(false, 5, 42), u"상세 보기 재사용 42초"_qs);
        QCOMPARE(watchDetailButtonText(true, 2, 58), u"상세 보기 중 · 2/5"_qs);
    }

    void staleLimitFollowsTheInterval_data()
    {
        QTest::addColumn<int>("interval");
        QTest::addColumn<qint64>("ageMs");
        QTest::addColumn<bool>("stale");
        // The limit itself still counts as fresh; one millisecond more makes the frame stale.
        QTest::newRow("5 s at 20 s") << 5 << qint64(20000) << false;
        QTest::newRow("5 s past 20 s") << 5 << qint64(20001) << true;
        QTest::newRow("10 s at 30 s") << 10 << qint64(30000) << false;
        QTest::newRow("10 s past 30 s") << 10 << qint64(30001) << true;
        // WatchSettings would cut 20 s to 10 s, but this function takes a plain number, so the
        // upper bound is checked here directly.
        QTest::newRow("never above 45 s") << 20 << qint64(45001) << true;
    }
    void staleLimitFollowsTheInterval()
    {
        QFETCH(int, interval);
        QFETCH(qint64, ageMs);
        QFETCH(bool, stale);
        QCOMPARE(isWatchFrameStale(ageMs, interval), stale);
    }

    void frameChip()
    {
        // The chip prints local time, so the moment is built in local time too. Single digits
        // check the padding to 07:05:09, and 51200 / 1024 gives 50KB.
        const QDateTime captured(QDate(2026, 3, 4), QTime(7, 5, 9), Qt::LocalTime);
        QCOMPARE(watchFrameChipText(captured, 51200, false), u"07:05:09 촬영 · 50KB"_qs);
        QCOMPARE(watchFrameChipText(captured, 51200, true),
                 u"07:05:09 촬영 · 50KB · 오래된 화면"_qs);
    }

    void captureNoteWarnsOnlyForGdi()
    {
        QCOMPARE(watchCaptureNote(WatchCaptureBackend::gdi),
                 u"호환용 GDI는 일부 게임·전체화면이 검게 보일 수 있습니다."_qs);
        // The automatic backend has a note as well, which tells the order of capture methods
        // instead of the black picture warning.
        QCOMPARE(watchCaptureNote(WatchCaptureBackend::automatic),
                 u"자동 캡처는 DXGI를 우선하고 WGC를 사용하며, GDI로 자동 전환하지 않습니다."_qs);
    }
};

QTEST_GUILESS_MAIN(TestWatchSettings)
#include "tst_watchsettings.moc"
