/*
 * Checks that QML sees the same ledger object as C++ and that a property bound to its entry count
 * follows a new entry. A component built from a string serves as the probe. The ledger belongs to
 * the process, so its files are redirected to a temporary folder first.
 */
#include "app/qmlengine.h"
#include "ledger/logsessionevent.h"
#include "ledger/sessioneventledger.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "app/staticqmlplugin.h"

using namespace kavnir;

// The LOG page and the controller's mirror reach the process-wide ledger from QML.
class TestLedgerQml : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void qmlSeesTheProcessWideLedger();
};

void TestLedgerQml::qmlSeesTheProcessWideLedger()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    SessionEventLedger::instance()->setLogFolder(dir.path());

    QQmlEngine engine;
    prepareQmlEngine(engine);
    QQmlComponent component(&engine);
    component.setData("import QtQml\nimport Kavnir\nQtObject {\n"
                      "    property var ledger: SessionEventLedger\n"
                      "    property int count: SessionEventLedger.entryCount\n}\n",
                      QUrl(u"qrc:/ledgerprobe.qml"_qs));
    std::unique_ptr<QObject> probe(component.create());
    QVERIFY2(probe, qPrintable(component.errorString()));
    QCOMPARE(probe->property("ledger").value<QObject *>(), SessionEventLedger::instance());

    const int before = probe->property("count").toInt();
    logSessionEvent(u"APP"_qs, u"시작"_qs);
    // No event loop runs between the append and this read, so the binding must update within the
    // call.
    QCOMPARE(probe->property("count").toInt(), before + 1);
    probe.reset();
    // The write has to end before `dir` goes out of scope and deletes the folder.
    QVERIFY(SessionEventLedger::instance()->flushWritesBlocking(std::chrono::seconds(5)));
}

QTEST_MAIN(TestLedgerQml)
#include "tst_ledgerqml.moc"
