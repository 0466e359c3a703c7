#ifndef DESIGNSOLVER_H
#define DESIGNSOLVER_H

// Designing for a target inductance: for every width, spacing and number of
// sides asked for, walk the turns in the shape's steps and solve the inner
// radius (continuous) at which the model's inductance meets the target;
// keep the geometries within the tolerance that the checks accept.
//
// The solver knows nothing of the model: the caller passes the inductance
// (henries), the drawn extent and the quality factor as functions of the
// parameters, so the same search runs on any model. Lengths in the
// project's length unit.

#include "spiralcreation.h"

#include <QString>
#include <QVector>
#include <functional>

struct cDesignRequest
{
    double target = 0;       // H
    double tolerance = 0.02; // relative
    cSpiralParameters base;  // shape, bridge width, feeds, centre tap
    QVector<double> widths;
    QVector<double> spacings;
    QVector<int> sides;      // ignored by the round shapes
    double maxExtent = 0;    // largest drawn x or y; 0: no limit besides the checks
    double minRadius = 0.001;
    QString unit;            // the length unit, for the messages
    double maxRadius = 1000000;
    // Largest fill (d_out - d_in) / (d_out + d_in), d_out the larger drawn
    // extent and d_in twice the inner radius; 1: no bound.
    double maxFill = 0.8;
    // Called after each width, spacing and number of sides searched.
    std::function<void(int done, int total)> progress;
};

struct cDesignEvaluation
{
    double inductance = 0; // H
    double extentX = 0;
    double extentY = 0;
};

struct cDesignModel
{
    // Inductance (H) of one geometry, and its drawn extent (x, y).
    std::function<double(const cSpiralParameters&)> inductance;
    std::function<std::pair<double, double>(const cSpiralParameters&)> extent;
    // Empty when the checks accept the geometry; otherwise the first reason.
    std::function<QString(const cSpiralParameters&)> problem;
    // Smallest inner radius the shape allows for these parameters (0: none).
    std::function<double(const cSpiralParameters&)> minimumRadius;
};

struct cDesignCandidate
{
    cSpiralParameters parameters;
    cDesignEvaluation evaluation;
    double area() const { return evaluation.extentX * evaluation.extentY; }
};

struct cDesignResult
{
    QVector<cDesignCandidate> candidates; // every accepted geometry, in search order
    // With no candidate: the geometry that came nearest and what limits it.
    bool hasNearest = false;
    cDesignCandidate nearest;
    QString limit;
    int evaluations = 0;
};

// The turns the shape allows: quarter turns 1 to 99.75 (round, n-sided),
// whole turns 1 to 99 (differential shapes).
QVector<double> designTurns(int shape);

// How many widths, spacings and numbers of sides the search walks, each
// over every number of turns.
double designCombinations(const cDesignRequest& request);

cDesignResult designSearch(const cDesignRequest& request, const cDesignModel& model);

#endif
