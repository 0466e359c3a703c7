#include "sweepplan.h"
#include "sweeprunner.h"

#include <mutex>

#include <QtTest>

class tst_SweepPlan : public QObject
{
    Q_OBJECT
private slots:
    void points();
    void names();
    void patternProblems_data();
    void patternProblems();
    void runEveryJob_data();
    void runEveryJob();
    void stopFinishesStartedJobs();
};

void tst_SweepPlan::points()
{
    const QVector<cSweepPoint> points =
        sweepPoints({{QStringLiteral("turns"), {1, 2}}, {QStringLiteral("radius"), {40, 60, 80}}});
    QCOMPARE(points.size(), 6);
    QCOMPARE(points.first().value("turns"), 1.0);
    QCOMPARE(points.first().value("radius"), 40.0);
    QCOMPARE(points.at(1).value("radius"), 60.0); // the last axis varies fastest
    QCOMPARE(points.last().value("turns"), 2.0);
    QCOMPARE(points.last().value("radius"), 80.0);
    QCOMPARE(sweepPoints({}).size(), 1);
}

void tst_SweepPlan::names()
{
    cSweepPoint point;
    point.insert(QStringLiteral("turns"), 2.25);
    point.insert(QStringLiteral("radius"), 0.1 + 0.2); // not exactly 0.3: shows as it is
    point.insert(QStringLiteral("width"), 10);
    QCOMPARE(sweepFileName(QStringLiteral("lib/{shape}_N{turns}_w{width}.son"), point, QStringLiteral("nsided")),
             QStringLiteral("lib/nsided_N2.25_w10.son"));
    QCOMPARE(sweepFileName(QStringLiteral("r{radius}.son"), point, QString()),
             QStringLiteral("r0.30000000000000004.son"));
    QCOMPARE(sweepNumberText(0.3), QStringLiteral("0.3"));
    QCOMPARE(sweepNumberText(1e-3), QStringLiteral("0.001"));
}

void tst_SweepPlan::patternProblems_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("problem");
    QTest::newRow("names every varying axis") << "lib/N{turns}_r{radius}.son" << "";
    QTest::newRow("constant axis may be left out") << "lib/N{turns}_r{radius}_x.son" << "";
    QTest::newRow("missing axis") << "lib/N{turns}.son"
                                  << "the output pattern does not contain {radius}, which takes 3 values, so file "
                                     "names would repeat";
    QTest::newRow("unknown placeholder") << "lib/{turn}_{radius}.son"
                                         << "the output pattern uses {turn}; it can use {shape}, {turns}, {sides}, "
                                            "{width}, {spacing}, {radius}, {bridge_width}, {feed_spacing}, "
                                            "{secondary_turns}";
    QTest::newRow("unclosed") << "lib/{turns}_{radius.son"
                              << "the output pattern 'lib/{turns}_{radius.son' has a brace that does not close a "
                                 "placeholder";
    QTest::newRow("empty") << "" << "the output pattern is empty";
}

void tst_SweepPlan::patternProblems()
{
    QFETCH(QString, pattern);
    QFETCH(QString, problem);
    const QVector<cSweepAxis> axes = {{QStringLiteral("turns"), {1, 2}},
                                      {QStringLiteral("radius"), {40, 60, 80}},
                                      {QStringLiteral("width"), {10}}};
    QCOMPARE(sweepPatternProblem(pattern, axes), problem);
}

void tst_SweepPlan::runEveryJob_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("threads");
    QTest::newRow("one thread") << 50 << 1;
    QTest::newRow("three threads") << 50 << 3;
    QTest::newRow("more threads than jobs") << 2 << 8;
    QTest::newRow("no jobs") << 0 << 2;
}

void tst_SweepPlan::runEveryJob()
{
    QFETCH(int, count);
    QFETCH(int, threads);
    std::vector<std::atomic<int>> runs(count);
    int lastProgress = 0;
    cSweepRun run;
    run.count = count;
    run.threads = threads;
    run.job = [&runs](int i) { ++runs[i]; };
    run.progress = [&lastProgress](int done, int) {
        QCOMPARE(done, lastProgress + 1); // one call at a time, in order
        lastProgress = done;
    };
    std::atomic<bool> stop {false};
    QCOMPARE(sweepRun(run, stop), count);
    QCOMPARE(lastProgress, count);
    for (const auto& r : runs)
        QCOMPARE(r.load(), 1);
}

// A stop request lets the jobs in progress end and starts no other.
void tst_SweepPlan::stopFinishesStartedJobs()
{
    std::atomic<bool> stop {false};
    std::atomic<int> started {0};
    std::atomic<int> finished {0};
    cSweepRun run;
    run.count = 1000;
    run.threads = 2;
    run.job = [&](int) {
        if (++started == 10)
            stop = true;
        ++finished;
    };
    const int done = sweepRun(run, stop);
    QCOMPARE(done, finished.load());
    QCOMPARE(started.load(), finished.load());
    QVERIFY(done >= 10 && done <= 12);
}

QTEST_APPLESS_MAIN(tst_SweepPlan)
#include "tst_sweepplan.moc"
