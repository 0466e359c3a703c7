#ifndef SPIRALCHECKS_H
#define SPIRALCHECKS_H

// The checks made before a spiral project is written, shared by the window
// and volutor-batch: the values of the form, the template's levels and unit,
// and the polygons actually generated (do they fit the box, do they keep to
// the simulator's cell grid). Each problem has a severity, an id that tests
// match, a text naming the field or level with its numbers, and points a
// layout view can mark. Lengths are in the project's length unit.

#include "spiralcreation.h"

#include <QPointF>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

struct cSpiralProblem
{
    // Error: never written. Warning: written only when the user confirms
    // (--force in volutor-batch). Note: shown, never blocks.
    enum Severity { Error, Warning, Note };
    Severity severity;
    QString id;
    QString text;
    // Points in project coordinates (x from the LEFT wall, y from the TOP
    // wall) where the problem lies; may be empty.
    QVector<QPointF> where;
};

// The limits of the values, as the window and volutor-batch take them.
constexpr double spiralMinimumLength = 0.001;
constexpr double spiralMaximumLength = 1e6;
constexpr double spiralMaximumQuarterTurns = 99.75;
constexpr int spiralMaximumWholeTurns = 99;
constexpr int spiralMinimumSides = 4;
constexpr int spiralMaximumSides = 16;

// Checks one set of parameters. project is the loaded template (null
// without one: then only the values are checked); lengthUnit is the unit
// the numbers are meant in (the template's dimension block after the unit
// box renamed it); templateLengthUnit the unit the template file itself
// states, empty when unknown. A value that is not a number (an empty or
// unparsable field) is passed as NaN. Errors come first, then warnings,
// then notes. With built given, the spiral the checks built and found
// finite is moved there (spiralCreateBuiltProject writes it without
// building it again); it stays empty when none was.
QVector<cSpiralProblem> spiralCheck(const cSonProject* project, const cSpiralParameters& parameters,
                                    const QStringList& metalNames, const QStringList& layerFunctions,
                                    const QString& lengthUnit, const QString& templateLengthUnit,
                                    std::optional<cSonProject>* built = nullptr);

// Whether any problem has that severity.
bool spiralHasProblem(const QVector<cSpiralProblem>& problems, cSpiralProblem::Severity severity);
// The texts of the problems of one severity, in order.
QStringList spiralProblemTexts(const QVector<cSpiralProblem>& problems, cSpiralProblem::Severity severity);
// Whether a value problem (a field that is empty, not a number or out of
// range) is among them: then no estimate is meaningful.
bool spiralHasValueProblem(const QVector<cSpiralProblem>& problems);

// "1000 times larger" when the numbers of a template read in fromUnit are
// read in toUnit instead; empty when both are the same length or either is
// not a known length unit.
QString spiralUnitFactorText(const QString& fromUnit, const QString& toUnit);

#endif
