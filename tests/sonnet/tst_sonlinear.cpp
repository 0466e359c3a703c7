// Reading and the metal lookup of creation take time linear in their input:
// each case runs at n and at 8n inside one run, and 8n may take at most
// twenty-four times as long (a quadratic takes sixty-four). The measure is
// the processor time of this thread, best of five, so a machine busy with
// other work (a parallel build, the other tests) does not count against it.

#include "testclock.h"
#include "sontestutil.h"

#include <functional>

namespace {

qint64 bestOfFive(const std::function<void()>& work)
{
    qint64 best = std::numeric_limits<qint64>::max();
    for (int run = 0; run < 5; ++run) {
        const qint64 start = threadCpuNanoseconds();
        work();
        best = qMin(best, threadCpuNanoseconds() - start);
    }
    return best;
}

void verifyLinear(const std::function<void(int)>& work, int n)
{
    const qint64 small = bestOfFive([&] { work(n); });
    const qint64 large = bestOfFive([&] { work(8 * n); });
    // A few milliseconds for the clock's resolution and the allocator's
    // first growth, far below what a quadratic adds at these sizes.
    const qint64 margin = 5 * 1000 * 1000;
    qInfo("n: %.2f ms, 8n: %.2f ms of processor time", small / 1e6, large / 1e6);
    QVERIFY2(large < 24 * small + margin,
             qPrintable(QStringLiteral("n: %1 ms, 8n: %2 ms").arg(small / 1e6).arg(large / 1e6)));
}

} // namespace

class TestSonLinear : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void unclosedQuoteInMetalLine();
    void metalLookupOverManyLevels();
    void manyPolygons();
};

// A metal name whose quote never closes runs to the end of its line.
void TestSonLinear::unclosedQuoteInMetalLine()
{
    verifyLinear(
        [](int words) {
            QString line = QStringLiteral(" \"open");
            for (int i = 0; i < words; ++i)
                line += QStringLiteral(" word");
            cSonMetal metal(QStringLiteral("MET"));
            readText(line + "\nNEXT", metal);
            QCOMPARE(metal.name.size(), 4 + 5 * words);
        },
        25000);
}

// Creation looks up the metal of every level by name.
void TestSonLinear::metalLookupOverManyLevels()
{
    verifyLinear(
        [](int levels) {
            cSonProject project;
            for (int i = 0; i < levels; ++i) {
                cSonMetal metal(QStringLiteral("MET"));
                metal.name = QStringLiteral("M%1").arg(i);
                project.geo.metals << metal;
            }
            int found = 0;
            for (int i = 0; i < levels; ++i)
                found += project.findMetalIndex(QStringLiteral("M%1").arg(levels - 1 - i)) >= 0;
            QCOMPARE(found, levels);
        },
        5000);
}

void TestSonLinear::manyPolygons()
{
    verifyLinear(
        [](int polygons) {
            cSonProject project;
            for (int i = 0; i < polygons; ++i)
                project.geo.polygons << cSonPolygon(i, i, 0.5);
            const cSonProject back = projectFromText(writeText(project));
            QCOMPARE(back.geo.polygons.size(), polygons);
        },
        5000);
}

QTEST_APPLESS_MAIN(TestSonLinear)
#include "tst_sonlinear.moc"
