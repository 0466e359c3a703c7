// The request for a Touchstone file in created projects: one FILEOUT block
// after VARSWP naming $BASENAME.s2p (s3p with a centre tap) when the
// template has none, the template's own block kept as it is, none when it
// is turned off; the written project reads back and writes the same bytes.

#include "spiraltestutil.h"
#include "sontemplate.h"
#include "spiralcreation.h"

#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

const QString exampleTemplate = QStringLiteral(VOLUTOR_EXAMPLES "/rfic-2metal-um.son");
const QString sonnet16Template = QStringLiteral(VOLUTOR_TEST_DATA "/sonnet16-template.son");

// Creates the shape from the template into the folder; the written bytes.
QByteArray create(const QString& templatePath, int shape, bool centerTap, bool request, const QString& output)
{
    cSonProject* read = nullptr;
    if (sonnetFileRead(templatePath, &read) != 0)
        return QByteArray();
    std::unique_ptr<cSonProject> project(read);
    QStringList metals;
    QStringList functions;
    sonnetTemplateLevels(*project, &metals, &functions);
    cSpiralParameters p;
    p.shape = shape;
    p.radius = spiralIsDifferential(shape) ? 50 : 25;
    p.centerTap = centerTap;
    if (spiralCreateProject(project.get(), p, &metals, &functions, false, output, nullptr, request) != spiralCreated)
        return QByteArray();
    return readFile(output).toUtf8();
}

} // namespace

class TestTouchstoneRequest : public QObject
{
    Q_OBJECT

private slots:
    void request_data();
    void request();

private:
    QTemporaryDir dir;
};

void TestTouchstoneRequest::request_data()
{
    QTest::addColumn<QString>("templatePath");
    QTest::addColumn<int>("shape");
    QTest::addColumn<bool>("centerTap");
    QTest::addColumn<bool>("requested");
    QTest::addColumn<QStringList>("block"); // the FILEOUT block's lines after its keyword; empty: none
    const QStringList s2p = {"TS D Y $BASENAME.s2p IC 8 S MA R 50", "END FILEOUT"};
    const QStringList s3p = {"TS D Y $BASENAME.s3p IC 8 S MA R 50", "END FILEOUT"};
    QTest::newRow("round") << exampleTemplate << int(spiralRound) << true << true << s2p;
    QTest::newRow("nsided") << exampleTemplate << int(spiralNSided) << true << true << s2p;
    QTest::newRow("diff with centre tap") << exampleTemplate << int(spiralDifferential) << true << true << s3p;
    QTest::newRow("diff without centre tap") << exampleTemplate << int(spiralDifferential) << false << true << s2p;
    QTest::newRow("nsided-diff with centre tap") << exampleTemplate << int(spiralNSidedDifferential) << true << true
                                                 << s3p;
    QTest::newRow("turned off") << exampleTemplate << int(spiralRound) << true << false << QStringList();
    const QStringList own = {"TS D Y $BASENAME.s2p NC N 8 Y 15 S MA R 50.00000", "FOLDER", "END FILEOUT"};
    QTest::newRow("template's own block kept") << sonnet16Template << int(spiralDifferential) << true << true << own;
    QTest::newRow("template's own block kept when off") << sonnet16Template << int(spiralRound) << true << false
                                                        << own;
}

void TestTouchstoneRequest::request()
{
    QFETCH(QString, templatePath);
    QFETCH(int, shape);
    QFETCH(bool, centerTap);
    QFETCH(bool, requested);
    QFETCH(QStringList, block);
    QVERIFY(dir.isValid());
    const QString output = dir.filePath(QStringLiteral("%1.son").arg(QTest::currentDataTag()).replace(' ', '-'));
    const QByteArray written = create(templatePath, shape, centerTap, requested, output);
    QVERIFY(!written.isEmpty());

    cSonProject project = projectFromText(QString::fromUtf8(written));
    QCOMPARE(project.fileOut.lines, block);
    if (!block.isEmpty()) {
        // After VARSWP (where the template has one) and before QSG.
        const qsizetype at = written.indexOf("\nFILEOUT\n");
        QVERIFY(at > 0);
        QCOMPARE(written.count("\nFILEOUT\n"), 1);
        if (written.contains("END VARSWP\n"))
            QVERIFY(written.indexOf("END VARSWP\n") < at);
        if (written.contains("\nQSG\n"))
            QVERIFY(written.indexOf("\nQSG\n") > at);
    } else {
        QVERIFY(!written.contains("FILEOUT"));
    }
    // The project reads back and round-trips as every project does: what
    // it is written as reads back to the same bytes. (A created file itself
    // may differ from its rewrite in the sign of a zero coordinate.)
    const QByteArray again = sonnetProjectBytes(project);
    QVERIFY(again.contains(block.isEmpty() ? QByteArray("QSG") : "FILEOUT\n" + block.join('\n').toUtf8() + "\n"));
    QCOMPARE(sonnetProjectBytes(projectFromText(QString::fromUtf8(again))), again);

    // Without the request the file is the same less the block.
    if (requested && templatePath == exampleTemplate) {
        const QByteArray without = create(templatePath, shape, centerTap, false, dir.filePath("without.son"));
        QCOMPARE(QByteArray(written).replace("FILEOUT\n" + block.join('\n').toUtf8() + "\n", ""), without);
    }
}

QTEST_APPLESS_MAIN(TestTouchstoneRequest)
#include "tst_touchstonerequest.moc"
