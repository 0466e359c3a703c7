#ifndef DRCDECK_H
#define DRCDECK_H

// A design-rule deck for KLayout written from the rules and the layer map,
// and KLayout run on a GDSII file in batch mode with it: per metal level
// width and spacing, per via layer cut size (square cuts of the rule's
// size), cut spacing and enclosure by the levels above and below, and the
// manufacturing grid on every layer. The report (KLayout's report database)
// is read back into a count per rule.

#include "designrules.h"
#include "gdslayermap.h"

#include <QList>
#include <QString>

// The deck as a KLayout DRC script; the file to check and the report to
// write come in as $input and $report (klayout -rd input=... -rd report=...).
QString drcDeckText(const cDesignRules& rules, const cGdsLayerMap& layers);

struct cDrcViolation
{
    QString rule;        // "M0.width"
    QString description; // "level 0: width below 2 um"
    int count = 0;
};

// The rules broken in a report database text, in the deck's order, each with
// how many markers it has; none for a clean report.
QList<cDrcViolation> drcReadReport(const QString& reportText);

// The klayout program on the PATH, empty when it is not installed.
QString drcKlayoutProgram();

// Runs klayout -b with the deck on gdsFile. False, with *error saying why,
// when KLayout is missing, fails or writes no report; otherwise the
// violations (none when clean).
bool drcRun(const QString& gdsFile, const cDesignRules& rules, const cGdsLayerMap& layers,
            QList<cDrcViolation>* violations, QString* error);

#endif
