#ifndef CHECKCASES_H
#define CHECKCASES_H

// One table of parameter sets and templates with the problems the checks
// must find, driven through spiralCheck, through volutor-batch and through
// the window's Create. The expected texts always come from spiralCheck, so
// the front ends are held to showing exactly its texts.

#include "sontemplate.h"
#include "spiralchecks.h"

#include <QList>
#include <QMetaType>
#include <QStringList>
#include <limits>
#include <memory>

struct cCheckCase
{
    QString name;
    QString templateFile;  // a path
    cSpiralParameters parameters;
    QStringList functions; // empty: the template's own
    QString lengthUnit;    // empty: the template's own
    QStringList errors;    // expected ids, in order
    QStringList warnings;
    bool onCommandLine = true; // volutor-batch can say it
    bool inWindow = true;      // the window's widgets can hold it
};

inline QString checkExampleTemplate()
{
    return QStringLiteral(VOLUTOR_EXAMPLES "/rfic-2metal-um.son");
}

// The example template with 0.5 um cells.
inline QString checkHalfCellTemplate()
{
    return QStringLiteral(VOLUTOR_TEST_DATA "/halfcell-um.son");
}

// A template in mil with a ground strip and its port drawn by the user.
inline QString checkStripTemplate()
{
    return QStringLiteral(VOLUTOR_TEST_DATA "/mil-strip.son");
}

inline cSpiralParameters checkShape(int shape)
{
    cSpiralParameters p;
    p.shape = shape;
    p.radius = spiralIsDifferential(shape) ? 50 : 25;
    return p;
}

inline QList<cCheckCase> checkCases()
{
    const QString example = checkExampleTemplate();
    QList<cCheckCase> cases;
    auto add = [&cases](cCheckCase c) { cases << c; };

    for (int shape = 0; shape < 4; ++shape)
        add({QStringLiteral("first-start values, shape %1").arg(shape), example, checkShape(shape), {}, {}, {}, {}});

    cSpiralParameters p = checkShape(spiralRound);
    p.turns = 2.3;
    add({"round 2.3 turns", example, p, {}, {}, {"value-turns-step"}, {}});
    p.turns = 99.99;
    add({"round 99.99 turns", example, p, {}, {}, {"value-turns"}, {}});
    p = checkShape(spiralDifferential);
    p.turns = 2.5;
    add({"differential 2.5 turns", example, p, {}, {}, {"value-turns-step"}, {}, true, false});
    p = checkShape(spiralNSidedDifferential);
    p.sides = 7;
    add({"7-sided differential", example, p, {}, {}, {"value-sides-odd"}, {}});
    p = checkShape(spiralNSided);
    p.sides = 17;
    add({"17 sides", example, p, {}, {}, {"value-sides"}, {}, true, false});
    p = checkShape(spiralRound);
    p.spiralWidth = 0;
    add({"zero width", example, p, {}, {}, {"value-width"}, {}});
    p.spiralWidth = std::numeric_limits<double>::quiet_NaN();
    add({"empty width", example, p, {}, {}, {"value-width"}, {}, false, true});
    p = checkShape(spiralRound);
    p.radius = 2e6;
    add({"radius above 1e6", example, p, {}, {}, {"value-radius"}, {}});

    p = checkShape(spiralRound);
    p.radius = 1000;
    add({"round twice the box", example, p, {}, {},
         {"fit-outside", "fit-outside", "fit-outside", "fit-outside", "fit-reference-plane"}, {}});
    p = checkShape(spiralNSidedDifferential);
    p.radius = 41;
    p.spiralWidth = 10;
    p.spacing = 10;
    add({"n-sided differential radius below its minimum", example, p, {}, {}, {"radius-minimum"}, {}});
    // Folded far below its minimum: the radius error alone, no overshoot of
    // the box from lines that meet far off.
    p.sides = 8;
    p.turns = 1;
    p.spiralWidth = 25;
    p.spacing = 5;
    p.radius = 60;
    add({"8-sided differential one turn folded", example, p, {}, {}, {"radius-minimum"}, {}});
    for (int shape : {spiralRound, spiralNSided, spiralDifferential}) {
        p = checkShape(shape);
        p.spiralWidth = 20;
        p.radius = 9.9;
        add({QStringLiteral("shape %1 radius below half the width").arg(shape), example, p, {}, {}, {"radius-width"},
             {}});
    }
    p = checkShape(spiralRound);
    p.spiralWidth = 20;
    p.radius = 10;
    add({"round radius half the width", example, p, {}, {}, {}, {}});

    p = checkShape(spiralDifferential);
    add({"um template, mm chosen", example, p, {}, "mm", {}, {"unit-length"}});
    p = checkShape(spiralRound);
    p.spiralWidth = 0.1;
    add({"width 0.1 in 0.5 um cells", checkHalfCellTemplate(), p, {}, {}, {}, {"grid-width"}});
    p = checkShape(spiralDifferential);
    p.spiralWidth = 1;
    p.spacing = 1;
    p.radius = 20;
    add({"differential width 1 in 0.5 um cells", checkHalfCellTemplate(), p, {}, {}, {"grid-via-width"}, {}});
    p = checkShape(spiralDifferential);
    p.spiralWidth = 1.1;
    p.spacing = 1;
    p.radius = 20;
    add({"differential width 1.1 in 0.5 um cells", checkHalfCellTemplate(), p, {}, {}, {}, {}});
    p = checkShape(spiralDifferential);
    p.feedSpacingAuto = false;
    p.feedSpacing = 0.2;
    p.centerTap = false;
    add({"feed spacing 0.2 in 0.5 um cells", checkHalfCellTemplate(), p, {}, {}, {}, {"grid-feed-spacing"}});

    p = checkShape(spiralRound);
    add({"no spiral level", example, p, {"none", "bridge", "none"}, {}, {"level-no-spiral"}, {"level-via-self"}});
    add({"no bridge level", example, p, {"spiral", "none", "none"}, {}, {}, {"level-no-bridge", "level-via-self"}});

    add({"template with a polygon of its own", checkStripTemplate(), checkShape(spiralRound), {}, {}, {}, {}});

    p = checkShape(spiralDifferential);
    p.spiralWidth = 10;
    p.spacing = 5;
    p.feedSpacingAuto = false;
    p.feedSpacing = 22.1;
    add({"feed spacing above its limit", example, p, {}, {}, {}, {"feed-spacing-limit"}});
    p.feedSpacing = 0;
    add({"feed spacing 0", example, p, {}, {}, {"value-feed-spacing"}, {}});
    p.spacing = 2;
    p.feedSpacingAuto = true;
    p.feedSpacing = 100;
    add({"feed spacing not used with Auto", example, p, {}, {}, {}, {}});
    return cases;
}

// What spiralCheck says for a case, with the template read, its levels and
// units taken as the window takes them on opening.
inline QVector<cSpiralProblem> checkCaseProblems(const cCheckCase& c)
{
    cSonProject* read = nullptr;
    if (sonnetTemplateRead(c.templateFile, &read) != 0)
        return {};
    std::unique_ptr<cSonProject> project(read);
    QStringList metals;
    QStringList functions;
    sonnetTemplateLevels(*project, &metals, &functions);
    if (!c.functions.isEmpty())
        functions = c.functions;
    const QString own = sonnetLengthUnits().at(sonnetMatchUnit(sonnetLengthUnits(), project->dimensions.lng));
    const QString unit = c.lengthUnit.isEmpty() ? own : c.lengthUnit;
    project->dimensions.lng = unit;
    return spiralCheck(project.get(), c.parameters, metals, functions, unit, own);
}

inline QStringList checkIds(const QVector<cSpiralProblem>& problems, cSpiralProblem::Severity severity)
{
    QStringList ids;
    for (const cSpiralProblem& problem : problems) {
        if (problem.severity == severity)
            ids << problem.id;
    }
    return ids;
}

// The command line of a case after "create --template T --output O".
inline QStringList checkCaseArguments(const cCheckCase& c)
{
    static const QStringList shapes = {"round", "nsided", "diff", "nsided-diff"};
    const cSpiralParameters& p = c.parameters;
    auto number = [](double v) { return QString::number(v, 'g', 17); };
    QStringList args = {"--shape", shapes.at(p.shape), "--turns", number(p.turns), "--width", number(p.spiralWidth),
                        "--spacing", number(p.spacing), "--radius", number(p.radius), "--bridge-width",
                        number(p.bridgeWidth)};
    if (p.shape == spiralNSided || p.shape == spiralNSidedDifferential)
        args << "--sides" << QString::number(p.sides);
    if (spiralIsDifferential(p.shape)) {
        args << (p.centerTap ? "--center-tap" : "--no-center-tap");
        if (p.feedSpacingAuto)
            args << "--feed-auto";
        else
            args << "--feed-spacing" << number(p.feedSpacing);
    }
    if (!c.functions.isEmpty())
        args << "--functions" << c.functions.join(',');
    if (!c.lengthUnit.isEmpty())
        args << "--length-unit" << c.lengthUnit;
    return args;
}

Q_DECLARE_METATYPE(cCheckCase)

#endif
