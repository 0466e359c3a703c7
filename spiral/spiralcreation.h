#ifndef SPIRALCREATION_H
#define SPIRALCREATION_H

// Creating a spiral project from a technology template: the parameters of
// one shape, the checks the user is asked about, and the one function that
// replaces the template's circuit by the spiral and writes the project. The
// window and volutor-batch both go through here, so they write the same file.

#include "roundspiral.h"
#include "shieldring.h"
#include "sonproject.h"

#include <QString>
#include <QStringList>
#include <memory>

// Shape index: the window's tab index and the "SpiralType" setting.
enum cSpiralShape {
    spiralRound = 0,
    spiralNSided = 1,
    spiralDifferential = 2,
    spiralNSidedDifferential = 3,
    spiralStacked = 4,    // series-stacked: spiral level and bridge level in series (stackedspiral.h)
    spiralTransformer = 5,       // interleaved transformer, 4 ports (interleavedtransformer.h)
    spiralStackedTransformer = 6, // secondary on the "secondary" level, 4 ports (interleavedtransformer.h)
    spiralBalun = 7               // centre-tapped primary and a secondary, 5 ports (symmetricbalun.h)
};

// What one tab of the form holds; lengths in the project's length unit.
struct cSpiralParameters
{
    int shape = spiralRound;
    double turns = 2;
    int sides = 8;
    double spiralWidth = 10;
    double spacing = 10;
    double radius = 25;
    double bridgeWidth = 10; // centre-tap width for the differential shapes
    bool feedSpacingAuto = true;
    double feedSpacing = 10;
    bool centerTap = true;
    // n-sided and n-sided differential with 4 or 8 sides: every edge at a
    // multiple of 45 degrees and every vertex on the manufacturing grid, in
    // the project and the layout (cNSidedSpiral::angles45,
    // cNSidedDifferentialSpiral::angles45); off by default.
    bool angles45 = false;
    bool round = false; // transformers: round turns instead of `sides` sides
    double secondaryTurns = 0; // transformers: the secondary's turns, 0 for the primary's
    bool singleEnded = false;  // balun: the secondary's lower end grounded on the wall instead of port 4
    bool windingTaps = false;  // interleaved transformer: a centre tap on each winding, ports 5 and 6
    cShieldOptions shield;       // patterned ground shield under the spiral (shieldring.h); off by default
    cGuardRingOptions guardRing; // guard ring around it; off by default
};

// Round differential and n-sided differential: feeds on the LEFT wall,
// crossings, an optional centre tap.
bool spiralIsDifferential(int shape);

// The names volutor-batch's --shape takes, by shape index.
const QStringList& spiralShapeNames();

// The shapes of two windings: the two transformers (4 ports) and the
// balun (5 ports, the primary centre-tapped).
bool spiralIsTransformer(int shape);

// The shapes drawn as regular polygons of `sides` sides.
bool spiralIsPolygonal(int shape);

// The generator of the shape, built with the lists by pointer.
std::unique_ptr<cRoundSpiral> spiralGenerator(const cSpiralParameters& parameters, QStringList* metalNames,
                                              QStringList* layerFunctions);

// "x / y" as the window shows the size; the round spiral shows its diameter twice.
QString spiralSizeText(const cSpiralParameters& parameters, cRoundSpiral& generator);

// Whether any level has the function "spiral" (exactly, case-sensitive).
bool spiralHasSpiralLevel(const QStringList& layerFunctions);

// Cell size in y of the template's box, 0 without a template.
double spiralCellSize(const cSonProject* project);

// n-sided differential: the smallest inner radius (shown by the window) and
// whether the radius is below it (never for the other shapes). A radius
// exactly at the bound passes.
double spiralMinimumRadius(const cSpiralParameters& parameters, const cSonProject* project);
bool spiralRadiusTooSmall(const cSpiralParameters& parameters, const cSonProject* project);

// Differential shapes: the feed spacing above which the feeds no longer fit
// the crossings, w / sqrt 2 + w + s, and whether it is exceeded (never for
// the single-ended shapes).
double spiralFeedSpacingLimit(const cSpiralParameters& parameters);
bool spiralFeedSpacingTooLarge(const cSpiralParameters& parameters);

// The spiral's footprint on a project it was built into (spiralBuildProject):
// the bounding box of the conductor path without the feeds to the walls,
// widened by half a track; false when nothing is drawn.
bool spiralFootprint(const cSonProject& built, const cSpiralParameters& parameters, const QStringList& metalNames,
                     const QStringList& layerFunctions, double* x, double* y);

// The spiral's drawn extent in project coordinates (the conductor path
// without the feeds, widened by half a track) on a project it was built
// into; false when nothing is drawn.
bool spiralFootprintRect(const cSonProject& built, const cSpiralParameters& parameters, const QStringList& metalNames,
                         const QStringList& layerFunctions, QRectF* footprint);

// A copy of the template whose circuit is replaced by the spiral, as Create
// writes it before staircase fill: what the checks, the layout view, layout
// export and the electrical model all work on. The template is not changed.
// Its reference planes are the ones written, already stopped at the spiral
// (spiralRefPlanes in spiralrefplanes.h lists them). A shield and a guard
// ring asked for in the parameters are drawn into it (shieldring.h).
cSonProject spiralBuildProject(const cSonProject& project, const cSpiralParameters& parameters,
                               const QStringList& metalNames, const QStringList& layerFunctions);

// How often this process has built a spiral (spiralBuildProject) and run the
// checks (spiralCheck), on any thread: the window builds once and checks once
// per keystroke, and its tests count that.
struct cSpiralWorkCount
{
    long long builds = 0;
    long long checks = 0;
};
cSpiralWorkCount spiralWorkCount();

// Why the spiral would have coordinates that are not finite numbers, or an
// empty text when its geometry is sound. The template is not changed.
QString spiralGeometryProblem(const cSonProject& project, const cSpiralParameters& parameters,
                              const QStringList& metalNames, const QStringList& layerFunctions);
// The same for a spiral already built (spiralBuildProject) with these parameters.
QString spiralBuiltGeometryProblem(const cSonProject& built, const cSpiralParameters& parameters);

enum cSpiralCreateResult { spiralCreated = 0, spiralCannotWrite = 1, spiralGeometryNotFinite = 2 };

// Clears the template's circuit, adds the spiral, applies staircase fill if
// asked, stores the level setup in the header annotations and writes the
// project with its data directory. With a non-finite geometry nothing is
// written (the template keeps its old circuit) and *problem, if given,
// says why; so it does when the project cannot be written.
// The checks of spiralchecks.h come before this.
// With touchstoneRequest, a project without a FILEOUT block gets one
// (spiralRequestTouchstone).
cSpiralCreateResult spiralCreateProject(cSonProject* project, const cSpiralParameters& parameters,
                                        QStringList* metalNames, QStringList* layerFunctions, bool staircase,
                                        const QString& fileName, QString* problem = nullptr,
                                        bool touchstoneRequest = true);

// The same with the spiral already built from *project with these
// parameters and lists (spiralBuildProject; spiralCheck hands back the one
// it checked), so that it is not built a second time.
cSpiralCreateResult spiralCreateBuiltProject(cSonProject* project, cSonProject built,
                                             const cSpiralParameters& parameters, const QStringList& metalNames,
                                             const QStringList& layerFunctions, bool staircase,
                                             const QString& fileName, QString* problem = nullptr,
                                             bool touchstoneRequest = true);

// Asks the simulator for the results as a Touchstone file beside the
// project, de-embedded, with the adaptive data: a FILEOUT block with
// "TS D Y $BASENAME.sNp IC 8 S MA R 50", N the number of ports of the
// circuit (3 for a differential spiral with centre tap). A project that has
// a FILEOUT block of its own keeps it unchanged, as does one without ports.
void spiralRequestTouchstone(cSonProject* project);

#endif
