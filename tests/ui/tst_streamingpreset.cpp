/*
 * Checks the table of streaming presets, the lookup by id, the label text and the short list
 * offered in the lobby. Ids run from 1 without gaps in table order, and the lookup gives back an
 * optional-like value that has to be tested before it is read. The label and unknown-id tests take
 * their rows from the functions with the _data suffix.
 */
#include "ui/streamingpreset.h"

#include <QTest>

using namespace kavnir;

class TestStreamingPreset : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tableHoldsThirteenPresetsInOrder();
    void presetLabel_data();
    void presetLabel();
    void unknownIdsAreNotFound_data();
    void unknownIdsAreNotFound();
    void lobbyOffersOnlySevenAndTen();
};

void TestStreamingPreset::tableHoldsThirteenPresetsInOrder()
{
    const auto presets = streamingPresets();
    QCOMPARE(presets.size(), std::size_t(13));
    for (std::size_t i = 0; i < presets.size(); ++i)
        QCOMPARE(presets[i].id, int(i) + 1);
    const StreamingPreset nine = *findStreamingPreset(9);
    QCOMPARE(nine.sizeName, u"보통"_qs);
    QCOMPARE(nine.resolutionWidth, 1600);
    QCOMPARE(nine.resolutionHeight, 900);
    QCOMPARE(nine.fps, 30);
    QCOMPARE(nine.kbps, 8000);
}

void TestStreamingPreset::presetLabel_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("label");
    // The label is built from a two-digit id, size name, width×height, frame rate and bit rate, so
    // id 1 appears as "01" while 10 stays as it is.
    QTest::newRow("1 smallest") << 1 << u"01)미니◆480×270==30F(1M)"_qs;
    QTest::newRow("5 mini 60 fps") << 5 << u"05)미니◆1024×576==60F(5M)"_qs;
    QTest::newRow("7 first recommended") << 7 << u"07)작은◆1280×720==60F(10M★★★권장1)"_qs;
    // Same size and frame rate as preset 7; the stars and rank belong to single presets, not to a
    // resolution.
    QTest::newRow("8 not recommended") << 8 << u"08)작은◆1280×720==60F(12M)"_qs;
    QTest::newRow("10 second recommended") << 10 << u"10)보통◆1600×900==60F(12M★★★권장2)"_qs;
    QTest::newRow("11 kbps fraction dropped") << 11 << u"11)보통◆1600×900==60F(15M)"_qs;
    QTest::newRow("12 third recommended") << 12 << u"12)큰창◆1920×1080==30F(10M★★★권장3)"_qs;
    QTest::newRow("13 largest") << 13 << u"13)큰창◆1920×1080==60F(20M)"_qs;
}

void TestStreamingPreset::presetLabel()
{
    QFETCH(int, id);
    QFETCH(QString, label);
    const auto preset = findStreamingPreset(id);
    // Must come before the dereference below: a failed check returns from the test.
    QVERIFY(preset);
    QCOMPARE(formatPresetLabel(*preset), label);
}

void TestStreamingPreset::unknownIdsAreNotFound_data()
{
    QTest::addColumn<int>("id");
    QTest::newRow("zero") << 0;
    QTest::newRow("negative") << -7;
    // The table ends at 13, so 14 is the first id beyond it.
    QTest::newRow("past the table") << 14;
}

void TestStreamingPreset::unknownIdsAreNotFound()
{
    QFETCH(int, id);
    QVERIFY(!findStreamingPreset(id));
}

void TestStreamingPreset::lobbyOffersOnlySevenAndTen()
{
    const QList<StreamingPreset> lobby = lobbyStreamingPresets();
    QCOMPARE(lobby.size(), 2);
    QCOMPARE(lobby.at(0).id, 7);
    QCOMPARE(lobby.at(1).id, 10);
    // The default has to be one of the two presets the lobby offers.
    QCOMPARE(defaultStreamingPresetId, 7);
}

QTEST_GUILESS_MAIN(TestStreamingPreset)
#include "tst_streamingpreset.moc"
