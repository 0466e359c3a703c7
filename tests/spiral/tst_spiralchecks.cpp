// The checks before writing: the shared table of cases with the ids they
// must give, and the texts, points and order of the problems.

#include "checkcases.h"
#include "spiralchecks.h"

#include <QTest>

class TestSpiralChecks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void table_data();
    void table();
    void texts();
    void fitPointsLieOutside();
    void notesOfTheShapes_data();
    void notesOfTheShapes();
    void withoutTemplate();
    void unitFactors_data();
    void unitFactors();
};

void TestSpiralChecks::table_data()
{
    QTest::addColumn<cCheckCase>("c");
    for (const cCheckCase& c : checkCases())
        QTest::newRow(qPrintable(c.name)) << c;
}

// Errors and warnings by id; every problem has a text; errors come first,
// then warnings, then notes.
void TestSpiralChecks::table()
{
    QFETCH(cCheckCase, c);
    const QVector<cSpiralProblem> problems = checkCaseProblems(c);
    QCOMPARE(checkIds(problems, cSpiralProblem::Error), c.errors);
    QCOMPARE(checkIds(problems, cSpiralProblem::Warning), c.warnings);
    for (int i = 0; i < problems.size(); ++i) {
        QVERIFY(!problems.at(i).text.isEmpty());
        if (i > 0)
            QVERIFY(problems.at(i - 1).severity <= problems.at(i).severity);
    }
}

QString textOf(const QString& name, const QString& id)
{
    for (const cCheckCase& c : checkCases()) {
        if (c.name != name)
            continue;
        for (const cSpiralProblem& problem : checkCaseProblems(c)) {
            if (problem.id == id)
                return problem.text;
        }
    }
    return QString();
}

// The texts name the field or level and give the numbers and limits.
void TestSpiralChecks::texts()
{
    QCOMPARE(textOf("round 2.3 turns", "value-turns-step"), QStringLiteral("Turns 2.3 is not a quarter step: take 2.25 or 2.5."));
    QCOMPARE(textOf("round 99.99 turns", "value-turns"), QStringLiteral("Turns 99.99 is outside 1 to 99.75."));
    QCOMPARE(textOf("differential 2.5 turns", "value-turns-step"),
             QStringLiteral("Turns 2.5 is not a whole number (the differential shapes take whole turns): take 2 or 3."));
    QCOMPARE(textOf("7-sided differential", "value-sides-odd"),
             QStringLiteral("Sides 7 is odd (the n-sided differential spiral takes an even number): take 6 or 8."));
    QCOMPARE(textOf("zero width", "value-width"), QStringLiteral("Width 0 um is outside 0.001 to 1e+06 um."));
    QCOMPARE(textOf("empty width", "value-width"), QStringLiteral("Width is empty or not a number."));
    QCOMPARE(textOf("n-sided differential radius below its minimum", "radius-minimum"),
             QStringLiteral("Inner radius must exceed 41.2132 um."));
    QCOMPARE(textOf("round twice the box", "fit-reference-plane"),
             QStringLiteral("The reference plane at the RIGHT wall would be -545 um long: it must be longer than 0, so "
                            "the spiral is too large for the 1000 by 1000 um box."));
    QVERIFY(textOf("round twice the box", "fit-outside").startsWith("The spiral reaches 535 um beyond the LEFT wall"));
    QCOMPARE(textOf("um template, mm chosen", "unit-length"),
             QStringLiteral("Length unit mm differs from the template's um: its box, layers and metal thicknesses "
                            "would be read in mm, 1000 times larger."));
    QCOMPARE(textOf("width 0.1 in 0.5 um cells", "grid-width"),
             QStringLiteral("Width 0.1 um is narrower than one cell of the template (0.5 um): the simulator snaps it "
                            "to the cell grid and simulates another geometry than the one drawn."));
    QCOMPARE(textOf("feed spacing above its limit", "feed-spacing-limit"),
             QStringLiteral("Feed spacing to large! 22.1 um is more than the 22.0711 um the crossings leave (width / "
                            "sqrt 2 + width + spacing)."));
    QCOMPARE(textOf("template with a polygon of its own", "template-circuit"),
             QStringLiteral("The template's 1 polygon is not kept: the written project holds the spiral only."));
    QCOMPARE(textOf("no spiral level", "level-no-spiral"),
             QStringLiteral("No layer for spiral selected: give one level the function spiral (Edit Layers)."));
    QCOMPARE(textOf("differential width 1 in 0.5 um cells", "grid-via-width"),
             QStringLiteral("Width 1 um leaves the crossing vias no width: they are the width less twice the crossing "
                            "offset (0.5 um, one cell in y) wide, so the width must exceed 1 um."));
    QCOMPARE(textOf("no bridge level", "level-via-self"),
             QStringLiteral("1 via would join level 0 to itself: only one level has a function; give another level "
                            "the function bridge."));
}

// The overshoot is measured on the generated polygons: every marked point
// lies beyond a wall, by at most the overshoot named.
void TestSpiralChecks::fitPointsLieOutside()
{
    cCheckCase big;
    for (const cCheckCase& c : checkCases()) {
        if (c.name == QLatin1String("round twice the box"))
            big = c;
    }
    int marked = 0;
    for (const cSpiralProblem& problem : checkCaseProblems(big)) {
        if (problem.id != QLatin1String("fit-outside"))
            continue;
        QVERIFY(!problem.where.isEmpty());
        for (const QPointF& at : problem.where) {
            QVERIFY2(at.x() < 0 || at.x() > 1000 || at.y() < 0 || at.y() > 1000, qPrintable(problem.text));
            ++marked;
        }
    }
    QVERIFY(marked >= 4);

    // One step smaller than the box: it fits, and nothing touches a wall
    // but the feed and the bridge at their ports.
    big.parameters.radius = 300;
    const QVector<cSpiralProblem> fits = checkCaseProblems(big);
    QCOMPARE(checkIds(fits, cSpiralProblem::Error), QStringList());
}

void TestSpiralChecks::notesOfTheShapes_data()
{
    QTest::addColumn<int>("shape");
    QTest::addColumn<QStringList>("notes");
    QTest::addColumn<QString>("templateFile");

    // Round and polygonal outlines leave the 1 um grid; the crossing vias of
    // the differential shapes are a tenth of a cell long.
    const QString example = checkExampleTemplate();
    QTest::newRow("round") << 0 << QStringList{"grid-vertices"} << example;
    QTest::newRow("n-sided") << 1 << QStringList{"grid-vertices"} << example;
    QTest::newRow("round differential") << 2 << QStringList{"grid-vertices", "grid-narrow"} << example;
    QTest::newRow("n-sided differential") << 3 << QStringList{"grid-vertices", "grid-narrow"} << example;
    // A strip the user drew in the template is not kept, and said so where it lay.
    QTest::newRow("round on a template with a strip") << 0 << QStringList{"template-circuit", "grid-vertices"}
                                                      << checkStripTemplate();
}

// What fires for every spiral of a shape is a note, never a warning.
void TestSpiralChecks::notesOfTheShapes()
{
    QFETCH(int, shape);
    QFETCH(QStringList, notes);
    QFETCH(QString, templateFile);
    cCheckCase c;
    c.templateFile = templateFile;
    c.parameters = checkShape(shape);
    const QVector<cSpiralProblem> problems = checkCaseProblems(c);
    QCOMPARE(checkIds(problems, cSpiralProblem::Note), notes);
    QCOMPARE(checkIds(problems, cSpiralProblem::Warning), QStringList());
    for (const cSpiralProblem& problem : problems)
        QVERIFY2(!problem.where.isEmpty(), qPrintable(problem.id));
    if (shape >= 2) {
        const QString narrow = problems.last().text;
        QVERIFY2(narrow.contains("vias") && narrow.contains("the narrowest 0.1 um"), qPrintable(narrow));
    }
}

// Without a template only the values count.
void TestSpiralChecks::withoutTemplate()
{
    cSpiralParameters p = checkShape(spiralRound);
    QVERIFY(spiralCheck(nullptr, p, {}, {}, "mil", QString()).isEmpty());
    p.radius = 0;
    const QVector<cSpiralProblem> problems = spiralCheck(nullptr, p, {}, {}, "mil", QString());
    QCOMPARE(checkIds(problems, cSpiralProblem::Error), QStringList{"value-radius"});
    QCOMPARE(problems.first().text, QStringLiteral("Inner radius 0 mil is outside 0.001 to 1e+06 mil."));
    QVERIFY(spiralHasValueProblem(problems));
}

void TestSpiralChecks::unitFactors_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("text");

    QTest::newRow("um to mm") << "um" << "mm" << "1000 times larger";
    QTest::newRow("UM to um") << "UM" << "um" << "";
    QTest::newRow("mil to um") << "mil" << "um" << "25.4 times smaller";
    QTest::newRow("m to in") << "m" << "in" << "39.3701 times smaller";
    QTest::newRow("unknown unit") << "FT" << "um" << "";
    QTest::newRow("no unit") << "" << "um" << "";
}

void TestSpiralChecks::unitFactors()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, text);
    QCOMPARE(spiralUnitFactorText(from, to), text);
}

QTEST_APPLESS_MAIN(TestSpiralChecks)
#include "tst_spiralchecks.moc"
