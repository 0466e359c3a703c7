// The design rules: a rule file read line by line (with the reason for each
// bad line), the template annotation round trip, and the via arrays the
// rules allow.

#include "designrules.h"
#include "layoutcell.h"
#include "sontemplate.h"

#include <QRect>
#include <QTest>

class TestDesignRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parse_data();
    void parse();
    void annotation();
    void viaCuts_data();
    void viaCuts();
    void snapDropsRepeats();
};

void TestDesignRules::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("entries"); // the annotation entries read, joined; "" when refused
    QTest::addColumn<QString>("error");

    QTest::newRow("full") << "grid 0.005\nmetal 0 width 2 spacing 2.5\nmetal 2 width 3\n"
                             "via 1 size 0.36 spacing 0.38 above 0.1 below 0.06\n"
                          << "grid=0.005,M0=2/2.5,M2=3/0,V1=0.36/0.38/0.1/0.06" << "";
    QTest::newRow("comments, blanks, any order of names") << "# process X\n\n  metal 1 spacing 4 width 3 # thick\n"
                                                          << "M1=3/4" << "";
    QTest::newRow("unknown word") << "grid 0.005\nlayer 1 width 2" << ""
                                  << "line 2: 'layer' is not \"grid\", \"metal\" or \"via\"";
    QTest::newRow("unknown rule") << "metal 0 widht 2" << "" << "line 1: 'widht' is not one of width, spacing";
    QTest::newRow("negative") << "via 0 size -0.5" << ""
                              << "line 1: size '-0.5' is not a length in um, 0 or more";
    QTest::newRow("twice") << "metal 0 width 2\nmetal 0 spacing 2" << "" << "line 2: metal 0 is given twice";
    QTest::newRow("no level") << "metal width 2" << ""
                              << "line 1: \"metal\" needs a level number from 0 to 63 first";
    QTest::newRow("name without length") << "via 0 size" << "" << "line 1: every rule is a name and a length";
}

void TestDesignRules::parse()
{
    QFETCH(QString, text);
    QFETCH(QString, entries);
    QFETCH(QString, error);
    cDesignRules rules;
    QString message;
    QCOMPARE(designRulesParse(text, &rules, &message), error.isEmpty());
    QCOMPARE(message, error);
    if (error.isEmpty()) {
        QCOMPARE(rules.entries().join(','), entries);
        // The file text says the same.
        cDesignRules again;
        QVERIFY(designRulesParse(rules.fileText(), &again, &message));
        QVERIFY(again == rules);
    }
}

// Stored in the header as the layer map is, read back the same, removed
// when empty; a bad entry is dropped, the rest kept.
void TestDesignRules::annotation()
{
    cSonProject project;
    cDesignRules rules;
    QString error;
    QVERIFY(designRulesParse("grid 0.001\nmetal 1 width 2.5 spacing 3\nvia 0 size 0.4 spacing 0.4 above 0.1 below 0.2",
                             &rules, &error));
    designRulesWrite(&project, rules);
    QCOMPARE(project.header.lines.filter("Vlt_DesignRules"),
             QStringList {"ANN #Vlt_DesignRules#,grid=0.001,M1=2.5/3,V0=0.4/0.4/0.1/0.2"});
    QVERIFY(designRulesOf(project) == rules);

    project.header.lines.last() = "ANN #Vlt_DesignRules#,grid=x,M1=2.5/3,V0=1/2";
    QCOMPARE(designRulesOf(project).entries(), QStringList {"M1=2.5/3"});

    designRulesWrite(&project, cDesignRules());
    QVERIFY(project.header.lines.filter("Vlt_DesignRules").isEmpty());
}

void TestDesignRules::viaCuts_data()
{
    QTest::addColumn<QRect>("area"); // nm, corners inclusive as QRect(QPoint, QPoint)
    QTest::addColumn<int>("count");
    QTest::addColumn<QRect>("first"); // the first cut

    // 500 nm cuts, 500 nm apart, 200 nm enclosure, 5 nm grid.
    QTest::newRow("exactly one") << QRect(QPoint(0, 0), QPoint(900, 900)) << 1 << QRect(QPoint(200, 200), QPoint(700, 700));
    QTest::newRow("just too small") << QRect(QPoint(0, 0), QPoint(895, 2000)) << 0 << QRect();
    QTest::newRow("two by one, centred") << QRect(QPoint(0, 0), QPoint(1900, 1000)) << 2
                                         << QRect(QPoint(200, 250), QPoint(700, 750));
    QTest::newRow("10 um pad: 10 by 10") << QRect(QPoint(-5000, -5000), QPoint(5000, 5000)) << 100
                                         << QRect(QPoint(-4750, -4750), QPoint(-4250, -4250));
    QTest::newRow("margin kept on the grid") << QRect(QPoint(0, 0), QPoint(913, 913)) << 1
                                             << QRect(QPoint(205, 205), QPoint(705, 705));
}

// Every cut inside the area by the enclosure, on the grid, apart by the spacing.
void TestDesignRules::viaCuts()
{
    QFETCH(QRect, area);
    QFETCH(int, count);
    QFETCH(QRect, first);
    const QList<QRect> cuts = layoutViaCuts(area, 500, 500, 200, 5);
    QCOMPARE(cuts.size(), count);
    if (count == 0)
        return;
    QCOMPARE(cuts.first(), first);
    for (const QRect& cut : cuts) {
        QCOMPARE(cut.right() - cut.left(), 500);
        QVERIFY(cut.left() - area.left() >= 200 && area.right() - cut.right() >= 200);
        QVERIFY(cut.top() - area.top() >= 200 && area.bottom() - cut.bottom() >= 200);
        QCOMPARE(cut.left() % 5, 0);
        QCOMPARE(cut.top() % 5, 0);
    }
}

void TestDesignRules::snapDropsRepeats()
{
    const QList<QPoint> ring {{0, 0}, {1001, 2}, {1002, 1001}, {999, 1002}, {3, 998}, {0, 0}};
    QCOMPARE(layoutSnapRing(ring, 5), (QList<QPoint> {{0, 0}, {1000, 0}, {1000, 1000}, {5, 1000}, {0, 0}}));
    QCOMPARE(layoutSnapRing({{0, 0}, {2, 0}, {1, 1}, {0, 0}}, 5), QList<QPoint>());
}

QTEST_APPLESS_MAIN(TestDesignRules)
#include "tst_designrules.moc"
