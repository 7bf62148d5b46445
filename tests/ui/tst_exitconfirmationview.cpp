/*
 * Checks how an exit question becomes the data that the confirmation dialog draws.
 * splitQuestionBullets cuts the question text into items at the ◇ marks, and
 * buildExitConfirmationView combines a dialog variant with a question into title, width, colours,
 * button keys and bullets. The ready-made questions from exitquestion.h serve as input, some of
 * them with one field changed to reach an edge case. Everything is a plain value, so no dialog is
 * opened.
 */
#include "ui/exitconfirmationview.h"
#include "ui/exitquestion.h"
#include "ui/questionbullets.h"

#include <QTest>

using namespace kavnir;

// The two declarations let these types be stored in a QVariant, which is how the data tables carry
// them as columns.
Q_DECLARE_METATYPE(kavnir::ExitQuestion)
Q_DECLARE_METATYPE(kavnir::ExitDialogVariant)

class TestExitConfirmationView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void splitsBullets_data()
    {
        QTest::addColumn<QString>("question");
        QTest::addColumn<QStringList>("items");

        QTest::newRow("plain question is one item")
            << u"프로그램을 정말로 종료할까요?"_qs
            << QStringList{u"프로그램을 정말로 종료할까요?"_qs};
        // Text before the first mark is kept as an item of its own, so a heading line is not lost.
        QTest::newRow("first line without a mark starts the first item")
            << u"안내\n◇ 하나\n◇ 둘"_qs << QStringList{u"안내"_qs, u"하나"_qs, u"둘"_qs};
        // A line without a mark belongs to the item above it. It is trimmed and joined with a line
        // break, so "  이어서  " becomes the second line of the first item.
        QTest::newRow("continuation joins the item before it")
            << u"◇ 하나\n  이어서  \n◇ 둘"_qs << QStringList{u"하나\n이어서"_qs, u"둘"_qs};
        // A mark needs no space after it: "◇둘" gives the same item as "◇ 둘" would.
        QTest::newRow("blank lines are dropped and marks trimmed")
            << u"\n   ◇   하나  \n\n \t\n◇둘\n"_qs << QStringList{u"하나"_qs, u"둘"_qs};
        // A question of nothing but white space gives an empty list, not a list with one empty
        // item.
        QTest::newRow("nothing") << u" \n "_qs << QStringList{};
        QTest::newRow("full exit")
            << fullExitQuestion().question
            << QStringList{u"접속된 세션을 완전히 종료하고"_qs, u"지금 프로그램을 종료할까요?"_qs};
        // Four items come from five lines, because the third item keeps its line break. The park
        // variant is later checked for the same four.
        QTest::newRow("park exit")
            << parkExitQuestion().question
            << QStringList{u"원격지 PC를 계속 켜 둔 채 접속기만 종료합니다."_qs,
                           u"프로그램 종료 후 내 PC를 꺼도 괜찮습니다."_qs,
                           u"이후 다시 접속하면 사용하던 원격 PC에\n"
                           u"그대로 연결되어 게임을 이어서 할 수 있습니다."_qs,
                           u"지금 [원격 PC 계속 가동] 모드로 종료할까요?"_qs};
    }

    void splitsBullets()
    {
        QFETCH(QString, question);
        QFETCH(QStringList, items);
        QCOMPARE(splitQuestionBullets(question), items);
    }

    // Bullets only when some line starts with the mark once trimmed; otherwise the
    // question stays one plain text.
    void drawsBulletsOnlyForMarkedQuestions_data()
    {
        QTest::addColumn<QString>("question");
        QTest::addColumn<bool>("bulleted");
        QTest::newRow("plain") << plainExitQuestion().question << false;
        QTest::newRow("parked, no marks") << parkedExitQuestion().question << false;
        QTest::newRow("mark on a later indented line") << u"안내\n   ◇ 하나"_qs << true;
        QTest::newRow("mark inside a line") << u"안내 ◇ 하나"_qs << false;
    }

    void drawsBulletsOnlyForMarkedQuestions()
    {
        QFETCH(QString, question);
        QFETCH(bool, bulleted);
        // Only the text is replaced, so the rest of the question stays valid and the text alone
        // decides the outcome.
        ExitQuestion asked = plainExitQuestion();
        asked.question = question;
        const ExitConfirmationView view =
            buildExitConfirmationView(ExitDialogVariant::endConnection, asked);
        QCOMPARE(view.bulleted, bulleted);
        // The flag and the list have to agree: an unmarked question leaves bullets empty, although
        // splitQuestionBullets alone would return it as one item.
        QCOMPARE(view.bullets.isEmpty(), !bulleted);
        // The full text is passed on unchanged, marks included, even when bullets were made from
        // it.
        QCOMPARE(view.question, question);
    }

    void fillsEachVariant_data()
    {
        QTest::addColumn<ExitDialogVariant>("variant");
        QTest::addColumn<ExitQuestion>("asked");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("yesWidth");
        QTest::addColumn<bool>("showSummary");
        QTest::addColumn<QString>("yesKey");

        const auto end = ExitDialogVariant::endConnection;
        const auto park = ExitDialogVariant::parkExit;
        QTest::newRow("plain") << end << plainExitQuestion() << u"프로그램 종료"_qs << 230 << false
                               << u"connection-end-yes-button"_qs;
        QTest::newRow("parked") << end << parkedExitQuestion() << u"프로그램 종료②"_qs << 390
                                << true << u"connection-end-yes-button"_qs;
        QTest::newRow("full") << end << fullExitQuestion() << u"프로그램 종료①"_qs << 230 << true
                              << u"connection-end-yes-button"_qs;
        // A width of 0 means that none was given, and the view falls back to 230.
        ExitQuestion noWidth = fullExitQuestion();
        noWidth.yesWidth = 0;
        QTest::newRow("no width given") << end << noWidth << u"프로그램 종료①"_qs << 230 << true
                                        << u"connection-end-yes-button"_qs;
        // A summary of spaces, tabs and line breaks counts as empty, so its area is hidden. The
        // untouched full question in the row above shows it.
        ExitQuestion blanks = fullExitQuestion();
        blanks.summary = u"  \n\t "_qs;
        QTest::newRow("summary of blanks") << end << blanks << u"프로그램 종료①"_qs << 230 << false
                                           << u"connection-end-yes-button"_qs;
        // The park dialog always asks its own question, whatever the caller passed.
        QTest::newRow("park") << park << plainExitQuestion() << u"프로그램 종료②"_qs << 390 << true
                              << u"park-exit-yes-button"_qs;
    }

    void fillsEachVariant()
    {
        QFETCH(ExitDialogVariant, variant);
        QFETCH(ExitQuestion, asked);
        QFETCH(QString, title);
        QFETCH(int, yesWidth);
        QFETCH(bool, showSummary);
        QFETCH(QString, yesKey);
        const ExitConfirmationView view = buildExitConfirmationView(variant, asked);
        QCOMPARE(view.title, title);
        QCOMPARE(view.yesWidth, yesWidth);
        QCOMPARE(view.showSummary, showSummary);
        QCOMPARE(view.yesKey, yesKey);
        if (variant == ExitDialogVariant::parkExit) {
            // Four bullets prove that the park text was used, since the plain question passed in
            // has no marks.
            QCOMPARE(view.bullets.size(), 4);
            // QColor compares 16-bit channels, so the expected value is built from the same
            // fractions. A hex colour would not match: 0.62 is stored as 40632, while 8-bit 158
            // widens to 40606.
            QCOMPARE(view.accent, QColor::fromRgbF(1.0f, 0.62f, 0.21f));
            QCOMPARE(view.noKey, u"park-exit-no-button"_qs);
        } else {
            QCOMPARE(view.accent, QColor::fromRgbF(1.0f, 0.33f, 0.33f));
            QCOMPARE(view.noKey, u"connection-end-no-button"_qs);
            // The label is compared with the caller's question only here, because the park variant
            // does not take its content from that question.
            QCOMPARE(view.yesLabel, asked.yesLabel);
        }
    }
};

// No QGuiApplication is needed: QColor is a plain value class and works without one.
QTEST_GUILESS_MAIN(TestExitConfirmationView)
#include "tst_exitconfirmationview.moc"
