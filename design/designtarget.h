#ifndef DESIGNTARGET_H
#define DESIGNTARGET_H

// Designing for a target inductance on a technology template: the search of
// designsolver.h run on the electrical model, with the checks as the
// acceptance test, candidates ranked by footprint or by Q. The window's
// "Design for Inductance" dialog and "volutor-batch design" both call this.
// For a transformer the inductance is the primary's, L1 with the secondary
// open, and a least coupling k can be asked.

#include "designsolver.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <limits>

class cSonProject;

struct cDesignOptions
{
    cDesignRequest request;  // lengths in the template's length unit, target in H
    double frequency = 1e9;  // Hz, for R and Q
    bool sortByQuality = false; // false: smallest footprint first
    int top = 10;
    double minCoupling = 0;  // transformers: the least coupling k of the windings accepted (0: any)
};

struct cDesignRow
{
    cSpiralParameters parameters;
    double inductance = 0; // H
    double resistance = 0; // ohm at the frequency
    double quality = 0;    // Q at the frequency
    double coupling = std::numeric_limits<double>::quiet_NaN(); // transformers: k of the windings
    double extentX = 0;    // drawn extent in the length unit
    double extentY = 0;
};

struct cDesignOutcome
{
    QVector<cDesignRow> rows; // the best `top`, best first
    int found = 0;            // candidates before ranking
    QString nearestMiss;      // with no candidate: the nearest geometry and what limits it
};

cDesignOutcome designForTarget(const cSonProject& project, const QStringList& metalNames,
                               const QStringList& layerFunctions, const cDesignOptions& options);

#endif
