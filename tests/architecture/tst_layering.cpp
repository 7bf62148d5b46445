/*
 * Scans source text for includes and friend declarations that break the layering, without
 * compiling anything. The rules say what each folder may not include, and two scanners walk a
 * source root and return what offends. Each scanner is used twice: on the real src tree, where its
 * list must be empty, and on a temporary tree of one file, where a known sample must or must not
 * be found. The second use backs the first, since a scanner that found nothing would also pass on
 * the real tree.
 */
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// The layers of the launcher, top to bottom: app/ and the QML, controller/, ui/, the
// subsystems (seat/, engine/, account/, service/, continuity/, ledger/, watch/,
// system/, common/), platform/. An include that points up this picture, or Qt inside
// the platform layer, fails here. The flows live in the subsystems and reach the
// controller only through their ports: no subsystem includes controller/, and nothing
// in controller/ lets another class into its private state with a friend declaration.

namespace {

// A rule covers one folder under the root with all its subfolders. A header breaks it when the
// path as written in the include starts with a forbidden prefix, or when it is a Qt header and
// qtForbidden is set.
struct Rule
{
    QString area;
    // Each prefix ends in a slash, so "ui/" catches ui/viewformat.h but would leave a header named
    // uikit.h alone.
    QStringList forbiddenPrefixes;
    bool qtForbidden = false;
};

// Subsystems may include each other and the platform layer, so neither is listed here. The engine
// gets one more prefix in layerRules.
const QStringList subsystemsUp{u"controller/"_qs, u"ui/"_qs, u"app/"_qs};

QList<Rule> layerRules()
{
    // platform/ itself is absent from this list, because platform headers may include one another.
    const QStringList notBelowPlatform{u"common/"_qs,     u"system/"_qs, u"service/"_qs,
                                       u"account/"_qs,    u"engine/"_qs, u"seat/"_qs,
                                       u"continuity/"_qs, u"ledger/"_qs, u"watch/"_qs,
                                       u"controller/"_qs, u"ui/"_qs,     u"app/"_qs};
    // The engine has its own entry because seat/ builds on it and the reverse is forbidden. app/
    // has no entry: it is the top layer, so nothing lies above it.
    QList<Rule> rules{
        {u"platform"_qs, notBelowPlatform, true},
        {u"engine"_qs, subsystemsUp + QStringList{u"seat/"_qs}, false},
        {u"ui"_qs, {u"controller/"_qs, u"app/"_qs}, false},
        {u"controller"_qs, {u"app/"_qs}, false},
    };
    // A folder is scanned only if a rule names it, so a new subsystem has to be added to this list
    // to be checked.
    for (const QString &area : {u"seat"_qs, u"service"_qs, u"account"_qs, u"continuity"_qs,
                                u"ledger"_qs, u"watch"_qs, u"system"_qs, u"common"_qs})
        rules.append({area, subsystemsUp, false});
    return rules;
}

bool isQtHeader(const QString &header)
{
    // QString matches by its capital after the Q, QtCore/QString and lower-case folders such as
    // qtfoo/ by the slash. A standard header such as queue matches no branch.
    static const QRegularExpression qt(u"^(Q[A-Z]|Qt[A-Za-z]*/|QCoro|qcoro|qt[a-z]*/)"_qs);
    return qt.match(header).hasMatch();
}

// Every include in `root` that breaks a rule, as "file: header".
QStringList layerViolations(const QString &root)
{
    // With MultilineOption the caret matches at each line start. Only white space may stand before
    // the hash, so an include behind // is not counted. Group 1 is the path without its quotes or
    // angle brackets.
    static const QRegularExpression include(u"^\\s*#\\s*include\\s*[<\"]([^>\"]+)[>\"]"_qs,
                                            QRegularExpression::MultilineOption);
    QStringList violations;
    for (const Rule &rule : layerRules()) {
        // A folder that does not exist yields no files, which is what lets the sample tests work
        // with a tree that holds a single file.
        QDirIterator files(root + u'/' + rule.area, {u"*.h"_qs, u"*.cpp"_qs}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QString text = QString::fromUtf8(file.readAll());
            auto matches = include.globalMatch(text);
            while (matches.hasNext()) {
                const QString header = matches.next().captured(1);
                const bool up = std::any_of(
                    rule.forbiddenPrefixes.cbegin(), rule.forbiddenPrefixes.cend(),
                    [&header](const QString &prefix) { return header.startsWith(prefix); });
                // One violation is added per header, even if both conditions hold. The cut drops
                // the root and its slash, so /t/seat/flow.cpp under /t is reported as
                // seat/flow.cpp; the root must therefore come without a trailing slash.
                if (up || (rule.qtForbidden && isQtHeader(header)))
                    violations.append(path.mid(root.size() + 1) + u": "_qs + header);
            }
        }
    }
    return violations;
}

// Every friend declaration in the controller's folder, as "file: line".
QStringList controllerFriends(const QString &root)
{
    // The text before the word may hold no slash, so a friend behind // does not count, and no
    // line break, so a match stays on one line. The word boundaries keep out longer words such as
    // friendly.
    static const QRegularExpression friendDeclaration(u"^[^/\\n]*\\bfriend\\b"_qs,
                                                      QRegularExpression::MultilineOption);
    QStringList found;
    QDirIterator files(root + u"/controller"_qs, {u"*.h"_qs, u"*.cpp"_qs}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        auto matches = friendDeclaration.globalMatch(QString::fromUtf8(file.readAll()));
        while (matches.hasNext())
            found.append(path.mid(root.size() + 1) + u": "_qs +
                         matches.next().captured(0).trimmed());
    }
    return found;
}

// Folders are made first, because opening a QFile does not create them. The file closes when the
// function returns, so the text is on disk before a scanner reads it.
void writeFile(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

} // namespace

class TestLayering : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sourceTreeKeepsItsLayers();
    void forbiddenIncludeIsFound_data();
    void forbiddenIncludeIsFound();
    void controllerHasNoFriends();
    void friendDeclarationIsFound_data();
    void friendDeclarationIsFound();
};

void TestLayering::sourceTreeKeepsItsLayers()
{
    const QString root = QStringLiteral(KAVNIR_SOURCE_DIR) + u"/src"_qs;
    // A wrong source path would give no files and so no violations, and the test would pass
    // without checking anything. This line makes it fail instead.
    QVERIFY(QFileInfo::exists(root + u"/seat"_qs));
    const QStringList violations = layerViolations(root);
    QVERIFY2(violations.isEmpty(), qPrintable(violations.join(u'\n')));
}

void TestLayering::forbiddenIncludeIsFound_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("violates");

    QTest::newRow("seat reaches the controller")
        << u"seat/flow.cpp"_qs << QByteArray("#include \"controller/launchercontroller.h\"\n")
        << true;
    QTest::newRow("seat reaches a view")
        << u"seat/flow.h"_qs << QByteArray("#include \"ui/connectionscreenview.h\"\n") << true;
    // The blanks around the hash are deliberate: the include pattern has to accept them.
    QTest::newRow("engine reaches the seat")
        << u"engine/x.cpp"_qs << QByteArray("  #  include \"seat/seatsession.h\"\n") << true;
    QTest::newRow("continuity reaches the controller")
        << u"continuity/parkingbinding.cpp"_qs
        << QByteArray("#include \"controller/launchercontroller.h\"\n") << true;
    QTest::newRow("account reaches the controller")
        << u"account/updatebinding.h"_qs << QByteArray("#include \"controller/notifier.h\"\n")
        << true;
    QTest::newRow("watch reaches the controller")
        << u"watch/watchbinding.cpp"_qs
        << QByteArray("#include \"controller/mainwindowmanager.h\"\n") << true;
    // The same file as in an earlier row, but the header belongs to a sibling subsystem, which is
    // allowed.
    QTest::newRow("continuity uses the seat session")
        << u"continuity/parkingbinding.cpp"_qs << QByteArray("#include \"seat/seatsession.h\"\n")
        << false;
    QTest::newRow("ui reaches the controller")
        << u"ui/view.cpp"_qs << QByteArray("#include \"controller/notifier.h\"\n") << true;
    QTest::newRow("controller reaches the app")
        << u"controller/c.cpp"_qs << QByteArray("#include \"app/startup.h\"\n") << true;
    // The file lies one folder deeper, so this row also needs the search to enter subfolders.
    QTest::newRow("platform uses Qt")
        << u"platform/posix/x.cpp"_qs << QByteArray("#include <QString>\n") << true;
    QTest::newRow("platform uses a subsystem")
        << u"platform/x.h"_qs << QByteArray("#include \"common/timings.h\"\n") << true;
    QTest::newRow("seat uses the engine")
        << u"seat/flow.cpp"_qs << QByteArray("#include \"engine/enginesupervisor.h\"\n") << false;
    QTest::newRow("controller uses a view")
        << u"controller/c.cpp"_qs << QByteArray("#include \"ui/viewformat.h\"\n") << false;
    // Both includes must pass: the standard header is not taken for Qt, and platform/ may use
    // itself.
    QTest::newRow("platform uses the standard library")
        << u"platform/x.cpp"_qs
        << QByteArray("#include <string>\n#include \"platform/registry.h\"\n") << false;
}

void TestLayering::forbiddenIncludeIsFound()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, text);
    QFETCH(bool, violates);
    // A fresh tree for each row means that a violation can only come from the file written below.
    QTemporaryDir root;
    QVERIFY(root.isValid());
    writeFile(root.filePath(file), text);
    QCOMPARE(!layerViolations(root.path()).isEmpty(), violates);
}

void TestLayering::controllerHasNoFriends()
{
    const QString root = QStringLiteral(KAVNIR_SOURCE_DIR) + u"/src"_qs;
    // As with the layers, a missing folder would look like a folder without friends.
    QVERIFY(QFileInfo::exists(root + u"/controller/launchercontroller.h"_qs));
    const QStringList friends = controllerFriends(root);
    QVERIFY2(friends.isEmpty(), qPrintable(friends.join(u'\n')));
}

void TestLayering::friendDeclarationIsFound_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("found");

    QTest::newRow("a friend class")
        << u"controller/c.h"_qs << QByteArray("class C {\n    friend class ParkingBinding;\n};\n")
        << true;
    // Operators get no exception, not even a defaulted comparison.
    QTest::newRow("a friend operator")
        << u"controller/c.h"_qs
        << QByteArray(
               "struct S {\n    friend bool operator==(const S &, const S &) = default;\n};\n")
        << true;
    QTest::newRow("a friend in a source file")
        << u"controller/c.cpp"_qs << QByteArray("friend void touch(C &);\n") << true;
    QTest::newRow("the word in a comment")
        << u"controller/c.h"_qs << QByteArray("// A friend of the member sees this.\n") << false;
    // Only controller/ is searched, so a friend elsewhere is accepted.
    QTest::newRow("a friend outside the controller")
        << u"ui/v.h"_qs << QByteArray("struct V {\n    friend bool operator==(V, V);\n};\n")
        << false;
}

void TestLayering::friendDeclarationIsFound()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, text);
    QFETCH(bool, found);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    writeFile(root.filePath(file), text);
    QCOMPARE(!controllerFriends(root.path()).isEmpty(), found);
}

QTEST_GUILESS_MAIN(TestLayering)
#include "tst_layering.moc"
