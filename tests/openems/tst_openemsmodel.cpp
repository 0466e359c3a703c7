// The openEMS model of created spirals: ports at the walls, mesh lines on
// the polygon edges, the finest cell the track over the cells asked for,
// the metals as conducting sheets, and the staircase warning for outlines
// the grid cannot follow.

#include "openemsmodel.h"
#include "openemsrun.h"
#include "sonfile.h"
#include "sontemplate.h"
#include "spiralcreation.h"

#include <QtTest>
#include <memory>

namespace {

const QString smallTemplate = QStringLiteral(VOLUTOR_TEST_DATA "/openems-small.son");

cSonProject built(const cSpiralParameters& parameters)
{
    cSonProject* read = nullptr;
    if (sonnetFileRead(smallTemplate, &read) != 0)
        return cSonProject();
    const std::unique_ptr<cSonProject> project(read);
    QStringList metals, functions;
    sonnetTemplateLevels(*project, &metals, &functions);
    return spiralBuildProject(*project, parameters, metals, functions);
}

// Lines closer than a quarter of the finest cell are merged into one.
bool onLine(const QList<double>& lines, double v, double tolerance)
{
    for (double l : lines) {
        if (std::abs(l - v) <= tolerance)
            return true;
    }
    return false;
}

} // namespace

Q_DECLARE_METATYPE(cSpiralParameters)

class TestOpenEmsModel : public QObject
{
    Q_OBJECT

private slots:
    void model_data()
    {
        QTest::addColumn<cSpiralParameters>("parameters");
        QTest::addColumn<int>("ports");
        QTest::addColumn<bool>("staircased");
        auto p = [](int shape, double turns, int sides) {
            cSpiralParameters s;
            s.shape = shape;
            s.turns = turns;
            s.sides = sides;
            s.spiralWidth = 10;
            s.spacing = 5;
            s.radius = shape == spiralNSidedDifferential || shape == spiralDifferential ? 45 : 40;
            return s;
        };
        QTest::newRow("square 1.5 turns") << p(spiralNSided, 1.5, 4) << 2 << false;
        QTest::newRow("octagon 1.5 turns") << p(spiralNSided, 1.5, 8) << 2 << true;
        QTest::newRow("round 1.5 turns") << p(spiralRound, 1.5, 8) << 2 << true;
        QTest::newRow("square differential with centre tap") << p(spiralNSidedDifferential, 1, 4) << 3 << false;
    }

    void model()
    {
        QFETCH(cSpiralParameters, parameters);
        QFETCH(int, ports);
        QFETCH(bool, staircased);
        const cSonProject project = built(parameters);
        QVERIFY(!project.geo.polygons.isEmpty());
        cOpenEmsSettings settings;
        settings.cellsAcrossTrack = 2;
        const cOpenEmsModel m = openEmsModel(project, settings);
        QVERIFY2(m.problem.isEmpty(), qPrintable(m.problem));
        QCOMPARE(m.ports.size(), ports);
        QCOMPARE(m.staircased, staircased);
        QCOMPARE(m.untrustworthy.isEmpty(), !staircased);
        QVERIFY(m.finestCell <= 5 + 1e-9);
        // Lines increase from wall to wall; no cell far below the finest.
        for (int a = 0; a < 3; ++a) {
            QCOMPARE(m.lines[a].first(), 0.0);
            QCOMPARE(m.lines[a].last(), m.box[a]);
            for (int i = 1; i < m.lines[a].size(); ++i)
                QVERIFY2(m.lines[a].at(i) - m.lines[a].at(i - 1) > m.finestCell / 4 - 1e-9,
                         qPrintable(QStringLiteral("axis %1 line %2").arg(a).arg(i)));
        }
        // Every edge of a Manhattan outline lies on a mesh line (the many
        // vertices of a staircased one may share lines).
        for (const cOpenEmsModel::cSheet& s : staircased ? QList<cOpenEmsModel::cSheet>() : m.sheets) {
            for (int i = 0; i < s.x.size(); ++i) {
                const int j = (i + 1) % int(s.x.size());
                if (s.x.at(i) == s.x.at(j))
                    QVERIFY2(onLine(m.lines[0], s.x.at(i), m.finestCell / 4), qPrintable(QString::number(s.x.at(i))));
                if (s.y.at(i) == s.y.at(j))
                    QVERIFY2(onLine(m.lines[1], s.y.at(i), m.finestCell / 4), qPrintable(QString::number(s.y.at(i))));
            }
        }
        // Each port lies between its wall and the cut feed, at a metal level.
        for (const cOpenEmsPort& port : m.ports) {
            const int d = port.direction;
            QVERIFY(port.start[d] == 0 || port.start[d] == m.box[d]);
            QCOMPARE(std::abs(port.stop[d] - port.start[d]), m.finestCell);
            QVERIFY(m.levelZ.contains(port.start[2]));
        }
        const QByteArray xml = m.xml(settings, m.ports.first().number);
        QVERIFY(xml.contains("<ConductingSheet Name=\"metal0\" Conductivity=\"58000000\" Thickness=\"3e-06\">"));
        QVERIFY(xml.contains("<Excitation Name=\"port_excite_1\""));
        QCOMPARE(xml.count("<Excitation Name="), 1);
        QCOMPARE(xml.count("<LumpedElement "), ports);
        QVERIFY(xml.contains("endCriteria=\"0.0001\""));
    }

    void meshNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("known");
        QTest::addColumn<double>("cells");
        QTest::newRow("coarse") << "coarse" << true << 2.0;
        QTest::newRow("normal") << "normal" << true << 4.0;
        QTest::newRow("fine") << "fine" << true << 6.0;
        QTest::newRow("unknown") << "medium" << false << 0.0;
    }

    void meshNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, known);
        QFETCH(double, cells);
        double got = 0;
        QCOMPARE(openEmsMeshCells(name, &got), known);
        QCOMPARE(got, cells);
    }

    void energyLines_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("energy");
        QTest::addColumn<double>("decibels");
        QTest::newRow("running")
            << "[@        4s] Timestep:        36640 || Speed:   98.7 MC/s (1.093e-04 s/TS) || Energy: ~1.26e-26 (-76.93dB)"
            << true << -76.93;
        QTest::newRow("at the peak") << "[@ 8s] Timestep: 23816 || Speed: 31.2 MC/s || Energy: ~2.56e-16 (- 0.00dB)"
                                     << true << 0.0;
        QTest::newRow("other line") << "Excitation signal length is: 21036 timesteps" << false << 0.0;
    }

    void energyLines()
    {
        QFETCH(QString, line);
        QFETCH(bool, energy);
        QFETCH(double, decibels);
        double got = 0;
        QCOMPARE(openEmsEnergyLine(line, &got), energy);
        QCOMPARE(got, decibels);
    }
};

QTEST_GUILESS_MAIN(TestOpenEmsModel)
#include "tst_openemsmodel.moc"
