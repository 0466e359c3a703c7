// The openEMS model of created spirals: ports at the walls, mesh lines on
// the polygon edges, the finest cell the track over the cells asked for,
// the metals as conducting sheets, and the staircase warning for outlines
// the grid cannot follow.

#include "openemsmodel.h"
#include "openemsports.h"
#include "openemsrun.h"
#include "sonfile.h"
#include "sontemplate.h"
#include "spiralcreation.h"
#include "spiralrefplanes.h"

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
        for (int a = 0; a < 2; ++a) {
            QCOMPARE(m.lines[a].first(), 0.0);
            QCOMPARE(m.lines[a].last(), m.box[a]);
        }
        // The free-space cover: air as tall as the top layer again, then
        // the absorbing layer's eight cells.
        QVERIFY(m.absorbingTop && !m.absorbingBottom);
        QCOMPARE(m.lines[2].first(), 0.0);
        const qsizetype cover = m.lines[2].indexOf(m.box[2]);
        QVERIFY(cover > 0);
        QVERIFY(m.lines[2].size() - 1 - cover >= 10);
        QVERIFY(m.lines[2].at(m.lines[2].size() - 9) - m.box[2] >= m.slabs.first().z1 - m.slabs.first().z0);
        for (int a = 0; a < 3; ++a) {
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
        // Each port lies between its wall and the cut feed, at a metal level;
        // its feed, wall to reference plane, has a standard twice as long.
        const QList<cSpiralRefPlane> planes = spiralRefPlanes(project);
        for (const cOpenEmsPort& port : m.ports) {
            const int d = port.direction;
            QVERIFY(port.start[d] == 0 || port.start[d] == m.box[d]);
            QCOMPARE(std::abs(port.stop[d] - port.start[d]), m.finestCell);
            QVERIFY(m.levelZ.contains(port.start[2]));
            bool planed = false;
            for (const cSpiralRefPlane& plane : planes)
                planed = planed || (plane.length == port.feed);
            QVERIFY2(planed, qPrintable(QString::number(port.feed)));
            QVERIFY(port.standard >= 0 && port.standard < m.standards.size());
            const cOpenEmsFeedStandard& standard = m.standards.at(port.standard);
            QCOMPARE(standard.length, 2 * port.feed);
            QCOMPARE(standard.direction, d);
            QCOMPARE(standard.along1 - standard.along0, std::abs(port.stop[1 - d] - port.start[1 - d]));
            // The standard: the line from wall to wall with a port at each.
            const cOpenEmsModel line = m.standardModel(port.standard);
            QCOMPARE(line.box[d], standard.length);
            QCOMPARE(line.box[1 - d], m.box[1 - d]);
            QCOMPARE(line.ports.size(), 2);
            QVERIFY(line.standards.isEmpty());
            QCOMPARE(line.finestCell, m.finestCell);
            QCOMPARE(line.ports.at(1).start[d], standard.length);
        }
        // Created spirals feed their ports with straight lines.
        QVERIFY2(!m.notes.join('\n').contains("not a straight line"), qPrintable(m.notes.join('\n')));
        // Feeds on one level, 2.5 um apart across, share a standard; the
        // square's second feed runs on the bridge level and has its own.
        if (ports == 2 && !staircased)
            QCOMPARE(m.standards.size(), 2);
        const QByteArray xml = m.xml(settings, m.ports.first().number);
        QVERIFY(xml.contains("<ConductingSheet Name=\"metal0\" Conductivity=\"58000000\" Thickness=\"3e-06\">"));
        QVERIFY(xml.contains("<Excitation Name=\"port_excite_1\""));
        QCOMPARE(xml.count("<Excitation Name="), 1);
        QCOMPARE(xml.count("<LumpedElement "), ports);
        QVERIFY(xml.contains("endCriteria=\"0.0001\""));
        QVERIFY(xml.contains("zmin=\"PEC\" zmax=\"PML_8\""));
    }

    // A device between two pieces of line comes back from the data of the
    // whole and of the line twice as long: a series R-L (what a spiral is at
    // low frequency) and a shunt capacitor, behind lossy lines of 30 and 70 ohm.
    void deembed_data()
    {
        QTest::addColumn<double>("impedance");
        QTest::addColumn<double>("electricalLength"); // radians of the feed at f
        QTest::newRow("30 ohm, 0.1 rad") << 30.0 << 0.1;
        QTest::newRow("70 ohm, 1 rad") << 70.0 << 1.0;
    }

    void deembed()
    {
        QFETCH(double, impedance);
        QFETCH(double, electricalLength);
        using c = std::complex<double>;
        const double f = 2e9;
        const double omega = 2 * 3.141592653589793 * f;
        auto toS = [](c a, c b, c cc, c d) {
            const c den = a + b / 50.0 + cc * 50.0 + d;
            cNetworkMatrix s;
            s.ports = 2;
            s.at(0, 0) = (a + b / 50.0 - cc * 50.0 - d) / den;
            s.at(0, 1) = 2.0 * (a * d - b * cc) / den;
            s.at(1, 0) = 2.0 / den;
            s.at(1, 1) = (-a + b / 50.0 - cc * 50.0 + d) / den;
            return s;
        };
        struct cAbcd { c a, b, c_, d; };
        auto times = [](const cAbcd& x, const cAbcd& y) {
            return cAbcd {x.a * y.a + x.b * y.c_, x.a * y.b + x.b * y.d, x.c_ * y.a + x.d * y.c_, x.c_ * y.b + x.d * y.d};
        };
        auto line = [&](double length) {
            const c gl = c(0.05, 1.0) * electricalLength * length; // a lossy line, length in feeds
            return cAbcd {std::cosh(gl), impedance * std::sinh(gl), std::sinh(gl) / impedance, std::cosh(gl)};
        };
        const c series = c(1.5, omega * 1e-9);
        const cAbcd device = times({1.0, series, 0.0, 1.0}, {1.0, 0.0, c(0, omega * 50e-15), 1.0});
        const cAbcd whole = times(times(line(1), device), line(1));
        cTouchstoneData data, doubled;
        data.ports = doubled.ports = 2;
        data.frequencies = doubled.frequencies = {f};
        data.matrices << toS(whole.a, whole.b, whole.c_, whole.d);
        const cAbcd twice = line(2);
        doubled.matrices << toS(twice.a, twice.b, twice.c_, twice.d);
        QString error;
        QVERIFY2(openEmsDeembed(&data, {&doubled, &doubled}, &error), qPrintable(error));
        const cNetworkMatrix expected = toS(device.a, device.b, device.c_, device.d);
        for (int i = 0; i < 2; ++i) {
            for (int j = 0; j < 2; ++j)
                QVERIFY2(std::abs(data.matrices.first().at(i, j) - expected.at(i, j)) < 1e-9,
                         qPrintable(QStringLiteral("S%1%2").arg(i + 1).arg(j + 1)));
        }
        // No standard: the port keeps its data.
        cTouchstoneData same = data;
        QVERIFY(openEmsDeembed(&same, {nullptr, nullptr}, &error));
        QVERIFY(std::abs(same.matrices.first().at(0, 1) - data.matrices.first().at(0, 1)) < 1e-12);
    }

    // A run cut where its signal has settled is the same run whatever the
    // time openEMS went on for: a decaying pulse on a small constant.
    void settledLength_data()
    {
        QTest::addColumn<int>("samples");
        QTest::newRow("stopped soon after") << 60;
        QTest::newRow("stopped long after") << 400;
    }

    void settledLength()
    {
        QFETCH(int, samples);
        cProbeSignal signal;
        for (int k = 0; k < samples; ++k) {
            signal.time << k * 1e-12;
            signal.value << std::exp(-k / 4.0) * std::cos(k) + 1e-4;
        }
        // |exp(-k/4) cos k| > 1e-3 last at k = 25: 26 samples and one more.
        QCOMPARE(openEmsSettledLength(signal, 1e-3), 27);
        // A signal that has not settled keeps all its samples.
        signal.value.last() += 1;
        QCOMPARE(openEmsSettledLength(signal, 1e-3), samples);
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
