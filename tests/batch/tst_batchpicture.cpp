// volutor-batch picture, run as the built binary: for every shape an SVG
// with one path per polygon of the file `create` writes for the same
// options, a PNG of the asked size that is not blank, a picture without a
// template, and every usage error with nothing written.

#include "batchrun.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

namespace {

int svgPaths(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    QXmlStreamReader xml(&file);
    int paths = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("path"))
            ++paths;
    }
    return xml.hasError() ? -1 : paths;
}

// The polygon count of a written project (its NUM line).
int sonPolygons(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("^NUM (\\d+)$"), QRegularExpression::MultilineOption)
            .match(QString::fromUtf8(file.readAll()));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

} // namespace

class TestBatchPicture : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir files;

private Q_SLOTS:
    void svgHasEveryPolygon_data();
    void svgHasEveryPolygon();
    void png();
    void withoutTemplate();
    void usageErrors_data();
    void usageErrors();
};

void TestBatchPicture::svgHasEveryPolygon_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::newRow("round") << QStringList{"--shape", "round", "--turns", "3.25", "--radius", "60"};
    QTest::newRow("n-sided") << QStringList{"--shape", "nsided", "--sides", "6", "--turns", "2.5", "--width", "8"};
    QTest::newRow("round differential") << QStringList{"--shape", "diff", "--turns", "4", "--no-center-tap"};
    QTest::newRow("n-sided differential") << QStringList{"--shape", "nsided-diff", "--turns", "3", "--radius", "70"};
    QTest::newRow("two spiral levels") << QStringList{"--shape", "round", "--functions", "spiral,bridge,spiral",
                                                      "--length-unit", "mm"};
}

void TestBatchPicture::svgHasEveryPolygon()
{
    QFETCH(QStringList, options);
    const QString svg = files.filePath(QStringLiteral("%1.svg").arg(QTest::currentDataTag()));
    const QString son = files.filePath(QStringLiteral("%1.son").arg(QTest::currentDataTag()));
    const Run picture = batch(QStringList{"picture", "--template", exampleTemplate, "--output", svg} + options);
    QCOMPARE(picture.status, 0);
    QCOMPARE(picture.out, svg + QLatin1Char('\n'));
    QCOMPARE(picture.err, QString());
    // --force: a unit other than the template's is a warning that create asks about.
    const Run create = batch(QStringList{"create", "--template", exampleTemplate, "--output", son, "--force"} + options);
    QCOMPARE(create.status, 0);
    QVERIFY(sonPolygons(son) > 0);
    QCOMPARE(svgPaths(svg), sonPolygons(son));
}

void TestBatchPicture::png()
{
    const QString png = files.filePath(QStringLiteral("octagon.png"));
    const Run run = batch({"picture", "--template", exampleTemplate, "--shape", "nsided", "--turns", "4",
                           "--output", png, "--size", "320x240"});
    QCOMPARE(run.status, 0);
    const QImage image(png);
    QCOMPARE(image.size(), QSize(320, 240));
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); x += 2)
            colours.insert(image.pixel(x, y));
    }
    QVERIFY(colours.size() > 20);
}

void TestBatchPicture::withoutTemplate()
{
    const QString svg = files.filePath(QStringLiteral("assumed.svg"));
    const Run run = batch({"picture", "--shape", "diff", "--output", svg});
    QCOMPARE(run.status, 0);
    QVERIFY(svgPaths(svg) > 5);
}

void TestBatchPicture::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    const QString t = exampleTemplate;
    QTest::newRow("no output") << QStringList{"--template", t, "--shape", "round"} << 2 << "--output is missing";
    QTest::newRow("jpeg") << QStringList{"--shape", "round", "--output", "x.jpg"} << 2 << "does not end in .svg or .png";
    QTest::newRow("bad size") << QStringList{"--shape", "round", "--output", "x.png", "--size", "big"} << 2
                              << "--size: 'big' is not WIDTHxHEIGHT";
    QTest::newRow("levels without template") << QStringList{"--shape", "round", "--output", "x.svg", "--functions",
                                                            "spiral"}
                                             << 2 << "--metals and --functions need --template";
    QTest::newRow("staircase") << QStringList{"--shape", "round", "--output", "x.svg", "--staircase"} << 2
                               << "unknown option --staircase";
    QTest::newRow("no shape") << QStringList{"--output", "x.svg"} << 2 << "--shape is missing";
    QTest::newRow("missing template") << QStringList{"--template", "/no/such.son", "--shape", "round", "--output",
                                                     "x.svg"}
                                      << 1 << "cannot read template";
    QTest::newRow("unwritable") << QStringList{"--shape", "round", "--output", "/proc/no/such/dir/x.svg"} << 1
                                << "cannot write /proc/no/such/dir/x.svg";
}

void TestBatchPicture::usageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, message);
    const Run run = batch(QStringList{"picture"} + arguments);
    QCOMPARE(run.status, status);
    QVERIFY2(run.err.startsWith(QStringLiteral("volutor-batch picture: ")) && run.err.contains(message),
             qPrintable(run.err));
    QCOMPARE(run.out, QString());
    QVERIFY(!QFile::exists(QStringLiteral("x.svg")) && !QFile::exists(QStringLiteral("x.png")));
}

QTEST_GUILESS_MAIN(TestBatchPicture)
#include "tst_batchpicture.moc"
