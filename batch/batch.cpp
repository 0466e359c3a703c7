#include "batch.h"

#include "batchgds.h"
#include "batchnumbers.h"
#include "batchslurm.h"
#include "batchsweep.h"
#include "designranges.h"
#include "estimatereport.h"
#include "spicemodel.h"
#include "windingsspice.h"
#include "batchchecks.h"
#include "nsideddifferentialspiral.h"
#include "batchpicture.h"
#include "batchresults.h"
#include "batchsimulate.h"
#include "sonfile.h"
#include "sontemplate.h"
#include "spiralchecks.h"
#include "spiralcreation.h"
#include "spiralestimate.h"
#include "volutorconfig.h"

#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QThread>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <type_traits>

namespace {

// The exit status; a sweep stopped by Ctrl-C (or SIGTERM, SIGHUP) ends as a shell
// reports a command SIGINT ended.
enum cStatus { statusOk = 0, statusFailed = 1, statusUsage = 2, statusInterrupted = 130 };

const char* const createUsage =
    "volutor-batch create   --template FILE --shape SHAPE --output FILE [geometry] [levels] [units] [--staircase] "
    "[--force] [--overwrite] [--no-touchstone-request]";
const char* const estimateUsage =
    "volutor-batch estimate --shape SHAPE [geometry] [--template FILE] [levels] [units] [--sheet]\n"
    "                       [--sweep A:B:S | --sweep A:B --points N] [--touchstone FILE.s2p] [--plot FILE.svg|png]";
const char* const layersUsage = "volutor-batch layers   --template FILE [levels] [--output FILE] [--overwrite]";
const char* const pictureUsage =
    "volutor-batch picture  --shape SHAPE --output FILE.svg|FILE.png [--size WxH] [geometry] [--template FILE] [levels] "
    "[units]";
const char* const designUsage =
    "volutor-batch design   --target L --template FILE --shape SHAPE [geometry lists] [--tolerance T] [--max-extent X] "
    "[--min-radius R] [--max-fill F] [--frequency F] [--sort area|q] [--top K] [--format text|csv|json] [--limit N] "
    "[--min-coupling K] [--create --output FILE]";
const char* const sweepUsage =
    "volutor-batch sweep    --template FILE --shape SHAPE --output PATTERN [geometry ranges] [levels] [units] [--gds] "
    "[--spice] [--summary FILE.csv] [-j N] [--strict] [--limit N] [--simulate]\n"
    "                       [--slurm DIR [--slurm-option OPT]... [--submit]]\n"
    "volutor-batch sweep    --run-task DIR K | --collect DIR | --status DIR";

const char* const geometryHelp =
    "geometry (omitted values take the window's first-start defaults):\n"
    "  --turns N          quarter steps from 1 to 99.75 (round, nsided); whole turns from 1 to 99 (diff, nsided-diff);\n"
    "                     k + 1/4 or k + 3/4 turns on each level (stacked); whole turns per winding (transformer);\n"
    "                     1 or 2 per winding (balun)\n"
    "  --sides N          4 to 16 (nsided, stacked); even, 4 to 16 (nsided-diff, transformer, balun)\n"
    "  --width W          track width\n"
    "  --spacing S        gap between turns\n"
    "  --radius R         inner radius\n"
    "  --bridge-width W   bridge width; for diff and nsided-diff the centre-tap width (not for stacked: its lower\n"
    "                     spiral on the bridge level is as wide as the upper)\n"
    "  --feed-spacing F   gap between the feed lines (diff, nsided-diff; sets \"Auto\" off)\n"
    "  --feed-auto        the feed gap equals the spacing (default)\n"
    "  --center-tap, --no-center-tap   with or without centre tap (diff, nsided-diff: default with; transformer:\n"
    "                     a tap on each winding, ports 5 and 6, default without)\n"
    "  --round            round turns instead of --sides (transformer, stacked-transformer, balun)\n"
    "  --secondary-turns N   the secondary's whole turns (transformer, stacked-transformer, balun; default the\n"
    "                     primary's)\n"
    "  --single-ended     balun: the secondary's lower end on the RIGHT wall grounded, no port 4\n"
    "  --45-degree        nsided and nsided-diff with 4 or 8 sides: every edge at a multiple of 45 degrees (the\n"
    "                     crossings and centre tap included), every vertex on the manufacturing grid of the\n"
    "                     design rules (1 nm without), track and gaps rounded up to whole grid steps; in the\n"
    "                     project and the layout\n"
    "  --shield LEVEL[,W,S]   patterned ground shield on LEVEL below the spiral: strips W wide (default the track\n"
    "                     width) across the tracks above them, slots S between them (default the spacing)\n"
    "  --guard-ring LEVELS[,D,W]   guard ring on LEVELS (joined by +, as 1+2) at D from the spiral's extent\n"
    "                     (default twice the track width), W wide (default the track width); shield and ring\n"
    "                     go into the project and the layout, on levels that carry no spiral metal\n"
    "  lengths from 0.001 to 1000000, in the project's length unit, or with a unit of their own (8um, 0.5mm)\n";
const char* const levelsHelp =
    "levels (one entry per metal level of the template; omitted, the template's annotations or defaults hold):\n"
    "  --metals A,B,...      metal type of every level (\"Lossless\" or a metal of the template)\n"
    "  --functions F,G,...   spiral, bridge, secondary (the stacked transformer's secondary, the balun's third\n"
    "                        level) or none for every level\n";
const char* const unitsHelp =
    "units (rename the template's units, numbers are not rescaled; omitted, the template's own units hold):\n"
    "  --length-unit U       mil, in, um, mm, cm, m\n"
    "  --inductance-unit U   H, mH, uH, nH, pH, fH\n";

QString mainHelp()
{
    return QStringLiteral("Creates Sonnet spiral-inductor projects the way Volutor's window does.\n\n    %1\n    %2\n    %3\n    %4\n    %5\n    %6\n    %7\n    %8\n\n"
                          "SHAPE: round, nsided, diff, nsided-diff, stacked, transformer, stacked-transformer, balun. 'volutor-batch COMMAND --help' explains a command.\n"
                          "Exit status: 0 success, 1 a file cannot be read or written or a check refuses, 2 a usage error,\n"
                          "130 a sweep stopped by Ctrl-C, SIGTERM or SIGHUP.\n"
                          "A project's name is its file name less .son: every project --output ends in .son, and its\n"
                          "results are in sondata/<name> beside it. A project --output that exists, or whose sondata/<name>\n"
                          "holds results, is replaced only with --overwrite (the results are deleted); so is a --gds or\n"
                          "--spice file that is not a layout or model volutor-batch wrote. A file to write (--output, --gds,\n"
                          "--spice, --summary) that is the --template is always refused, and so are two that are one file\n"
                          "(by path, \"..\" or a link). Missing folders of a file to write are made.\n"
                          "Numbers: frequencies in Hz with k, M or MEG, G, T and Hz in either case (2.4GHz, 900K; m is\n"
                          "refused as ambiguous); inductances with f, p, n, u, m and H (2.5n, 2.5nH); lengths with mil, in,\n"
                          "um, mm, cm or m. Standard output holds data only (files written, estimates); messages go to\n"
                          "standard error.\n"
                          "'volutor-batch --version' prints the version.\n")
        .arg(QLatin1String(createUsage), QLatin1String(estimateUsage), QLatin1String(layersUsage),
             QLatin1String(pictureUsage), QLatin1String(designUsage), QLatin1String(sweepUsage),
             QLatin1String(resultsUsage), QLatin1String(simulateUsage));
}

QString commandHelp(const QString& command)
{
    if (command == QLatin1String("create"))
        return QStringLiteral("%1\n\nWrites the spiral into a copy of the template and prepares sondata/<name> beside "
                              "the output; prints the written paths.\nThe checks the window makes come first, one line "
                              "each on standard error: an error (a value out\nof range, a spiral that does not fit the "
                              "box, no spiral level, ...) is always refused; a warning\n(no bridge level, a width below "
                              "one cell, a length unit other than the template's, ...) is refused\nunless --force; a "
                              "note (the template's own polygons, which are not kept, ...) never refuses.\n"
                              "  --staircase   enforce staircase fill on every polygon\n"
                              "  --via-arrays  the project's vias as the layout's arrays of cuts (the design rules' "
                              "cut size,\n                spacing and enclosure; the crossings' vias lengthened as in "
                              "the layout)\n"
                              "  --no-touchstone-request   no FILEOUT block: by default a template without one gets a "
                              "request for\n                a Touchstone file beside the project ($BASENAME.s2p; .s3p "
                              "with a centre tap)\n  --force       create "
                              "despite warnings\n  --overwrite   replace an existing --output and empty its "
                              "sondata/ folder, or an existing --gds or --spice\n                that volutor-batch did "
                              "not write\n  --spice FILE  also write the electrical model as a SPICE subcircuit named after "
                              "FILE\n                (ngspice reads it): two pi sections, the series branch an "
                              "R-L ladder\n                fitted to the filament solve from 0.1 GHz to the "
                              "self-resonance\n  --frequency F  its band reaches at least twice F (and a decade "
                              "below F); the\n                resistance at F where the metals allow no filament "
                              "solve; in Hz (2.4G,\n                2.4GHz, 900MEG; default 1G)\n"
                              "  --solve       a transformer's --spice: L1, L2, K and R from the filament solve of its "
                              "windings at F\n\n%2\n%3\n%4\n%5")
            .arg(QLatin1String(createUsage), QLatin1String(geometryHelp), QLatin1String(levelsHelp),
                 QLatin1String(unitsHelp), cBatchGds::help());
    if (command == QLatin1String("design"))
        return QStringLiteral(
                   "%1\n\nSearches the turns (in the shape's steps) and the inner radius (solved, not stepped) at "
                   "which the\nelectrical model's inductance meets the target, for every width, spacing and number of "
                   "sides given,\nkeeps the geometries the checks accept and prints the best by footprint or by Q.\n"
                   "  --target L        the inductance: a number in the template's inductance unit, or with a unit "
                   "(2nH, 2.5n, 500pH)\n"
                   "  --width, --spacing, --sides   a value, a list a,b,c or a range start:stop:step\n"
                   "  --tolerance T     relative (0.02) or in per cent (2%); default 2%\n"
                   "  --max-extent X    largest drawn x or y, in the length unit; default the box\n"
                   "  --min-radius R    smallest inner radius; default the shape's own\n"
                   "  --max-fill F      largest fill (d_out - d_in) / (d_out + d_in), 0 to 1; default 0.8, so that no\n"
                   "                    spiral filled to its centre is offered\n"
                   "  --frequency F     for R and Q, in Hz (2.4G, 2.4GHz; default 1G)\n"
                   "  --sort area|q     smallest footprint first (default) or highest Q first\n"
                   "  --top K           how many to print (default 10)\n"
                   "  --format F        text (default), csv or json\n"
                   "  --limit N         the most widths x spacings x sides searched (default 10000)\n"
                   "  --min-coupling K  transformers: keep the geometries whose windings couple at least K (0 to 1);\n"
                   "                    the target is the primary's inductance L1, the secondary open, and k is printed\n"
                   "  --create --output FILE   write the best one as create would (checked before the search; the\n"
                   "                    written path is said on standard error, standard output keeps the candidates);\n"
                   "                    --force, --staircase, --no-touchstone-request as for create\n"
                   "A long search shows its progress and the time left on standard error.\n"
                   "No candidate: exit status 1, with the nearest geometry and what limits it.\n\n%2\n%3")
            .arg(QLatin1String(designUsage), QLatin1String(levelsHelp), QLatin1String(unitsHelp));
    if (command == QLatin1String("sweep"))
        return QStringLiteral(
                   "%1\n\nWrites one project per combination of the geometry values, in one process. Every "
                   "geometry option\ntakes a value, a list a,b,c or a range start:stop:step (both ends included, "
                   "exact decimal steps).\nPATTERN names each file from its values: {turns} {sides} {width} "
                   "{spacing} {radius} {bridge_width}\n{feed_spacing} {secondary_turns} {shape}; it ends in .son, every option with more "
                   "than one value must appear in it,\nand only options that are given may; no two combinations may "
                   "reach one file.\n"
                   "  --gds, --spice        also write FILE.gds and FILE.cir beside each project\n"
                   "  --summary FILE.csv    one row per combination: values, file, status, problem and the estimate "
                   "fields;\n                        an existing one is replaced only with --overwrite, and it may "
                   "not be one of the\n                        files the sweep writes; with the simulator's "
                   "Touchstone file beside a project,\n                        also what results reads from it "
                   "(data_... fields, fit_residual)\n"
                   "  --overwrite           replace existing projects and an existing --summary\n"
                   "  -j N, --jobs N        worker threads (default: the number of cores)\n"
                   "  --strict              stop at the first invalid combination instead of skipping it\n"
                   "  --limit N             the most combinations (default 10000), counted before anything is made\n"
                   "  --simulate            each written project through openEMS as simulate does (one at a time\n"
                   "                        unless -j), its Touchstone file beside it, so the summary gains its data_ fields;\n"
                   "                        --fmax, --mesh, --end-criterion, --threads as for simulate\n"
                   "  --force, --staircase, --frequency, --no-touchstone-request as for create\n"
                   "Progress goes to standard error. Ctrl-C (or SIGTERM, or the terminal closing) stops after the files in\n"
                   "progress; every file is complete or absent, the summary is written with the rows never run as\n"
                   "\"not run\", and the exit status is 130. A file that cannot be written is listed as failed with the\n"
                   "system's reason; a project that exists without --overwrite is left alone and said so.\n"
                   "In the summary, control characters in names are escaped and a field that begins with =, +, - or @\n"
                   "is led by a quote, so that no spreadsheet takes it for a formula.\n%5"
                   "Exit status 1 when a file cannot be written or was left alone, when an estimate of the summary "
                   "fails,\nor with --strict an invalid combination; 2 for a usage error in every combination.\n\n%2\n%3\n%4")
            .arg(QLatin1String(sweepUsage), QLatin1String(geometryHelp), QLatin1String(levelsHelp),
                 QLatin1String(unitsHelp), batchSweepFolderHelp());
    if (command == QLatin1String("estimate"))
        return QStringLiteral("%1\n\nPrints the inductance and its unit (\"n/a\" without a template), the size x / y "
                              "and the length unit,\nand for nsided-diff the minimum inner radius, as the window "
                              "shows them,\nthen the electrical model of the drawn spiral (with --template): inductance from the "
                              "geometry (the low-frequency L), DC resistance,\nresistance (from a filament solve: skin and proximity "
                              "effect), Q at the frequency and self-resonance in the shape's own mode,\nthen both "
                              "modes named (single-ended: port 2 grounded; differential: between the ports, centre "
                              "tap open),\nthe effective L and port resistance, the Q peak, extent, "
                              "problems and what the model leaves out.\n"
                              "  --frequency F   in Hz (2.4G, 2.4GHz, 900MEG; default 1G)\n"
                              "  --format FMT    text (default), csv (header and one line) or json (one object)\n"
                              "  --sheet         R(f) from the metal's skin depth under one face, the DC model's L (quick;\n"
                              "                  by default R(f) and L(f) come from the filament solve, as the window shows\n"
                              "                  them)\n"
                              "  --solve         the default for a spiral; for a transformer, each winding's R and Q and L1,\n"
                              "                  L2, M and k at the frequency from the filament solve (slower)\n"
                              "  --sweep A:B:S   the solved model from A to B in steps of S (Hz, k, M, G): one row a "
                              "frequency\n"
                              "  --points N      with --sweep A:B, N log-spaced frequencies instead\n"
                              "  --touchstone F  also write the solved model's two-port S-parameters to F (Touchstone 1.0, "
                              "# Hz S RI R 50;\n                  without --sweep 100M:20G at 100 points)\n"
                              "  --plot F        also draw L_eff(f), R(f) and Q(f) over the band into F (.svg or .png), both "
                              "modes\n                  for differential shapes, the self-resonance and the Q peak marked "
                              "(drawn by\n                  volutor-batch-picture)\n\n%2\n%3\n%4")
            .arg(QLatin1String(estimateUsage), QLatin1String(geometryHelp), QLatin1String(levelsHelp),
                 QLatin1String(unitsHelp));
    if (command == QLatin1String("picture"))
        return QStringLiteral("%1\n\nDraws the spiral as the window's layout view shows it, fitted into the picture: "
                              "box, cell grid, polygons by level,\nvias, ports, reference planes and legend. Without "
                              "a template the box and the levels are assumed.\n  --size WxH   picture size in "
                              "pixels (default 800x800, at most 8000 each way)\n\n%2\n%3\n%4")
            .arg(QLatin1String(pictureUsage), QLatin1String(geometryHelp), QLatin1String(levelsHelp),
                 QLatin1String(unitsHelp));
    return QStringLiteral("%1\n\nPrints every metal level of the template: index, metal and function, separated by "
                          "tabs.\nWith --output (a name ending in .son), writes the template with that level setup (and no "
                          "circuit), as \"Save Template As\" does;\na template is no project: no sondata/ is made "
                          "beside it. An existing --output only with --overwrite.\n\n%2")
        .arg(QLatin1String(layersUsage), QLatin1String(levelsHelp));
}

struct cFailure
{
    cStatus status;
    QString message;
};

// The options of one command line: "--name value", "--name=value" or a flag.
class cArguments
{
public:
    std::optional<cFailure> parse(const QStringList& arguments, const QStringList& valued, const QStringList& flags)
    {
        for (int i = 0; i < arguments.size(); ++i) {
            QString name = arguments.at(i);
            if (!name.startsWith(QLatin1String("--")))
                return cFailure {statusUsage, QStringLiteral("unexpected argument '%1'").arg(name)};
            QString value;
            bool hasValue = false;
            const int equals = name.indexOf(QLatin1Char('='));
            if (equals > 0) {
                value = name.mid(equals + 1);
                name = name.left(equals);
                hasValue = true;
            }
            if (flags.contains(name) && !hasValue) {
                order << name;
                values.insert(name, QString());
            } else if (valued.contains(name)) {
                if (!hasValue) {
                    if (i + 1 >= arguments.size() || arguments.at(i + 1).startsWith(QLatin1String("--")))
                        return cFailure {statusUsage, QStringLiteral("%1 needs a value").arg(name)};
                    value = arguments.at(++i);
                }
                order << name;
                values.insert(name, value);
            } else {
                return cFailure {statusUsage, QStringLiteral("unknown option %1").arg(arguments.at(i))};
            }
        }
        return std::nullopt;
    }

    bool has(const QString& name) const { return values.contains(name); }
    void set(const QString& name, const QString& value)
    {
        if (!values.contains(name))
            order << name;
        values.insert(name, value);
    }
    QString value(const QString& name) const { return values.value(name); }
    // The later of two options that set the same thing wins.
    bool later(const QString& a, const QString& b) const { return order.lastIndexOf(a) > order.lastIndexOf(b); }

    cArguments without(const QStringList& names) const
    {
        cArguments rest = *this;
        for (const QString& name : names) {
            rest.values.remove(name);
            rest.order.removeAll(name);
        }
        return rest;
    }

    // The given options as they were set, ready for another command line.
    QStringList passOn(const QStringList& valued, const QStringList& flags) const
    {
        QStringList line;
        for (const QString& name : order) {
            if (valued.contains(name))
                line << name << values.value(name);
            else if (flags.contains(name))
                line << name;
        }
        return line;
    }

private:
    QMap<QString, QString> values;
    QStringList order;
};

// The ranges are the checks' business (spiralCheck); here only the syntax
// and the unit. A length is converted to lengthUnit, the project's.
std::optional<cFailure> readNumber(const cArguments& args, const QString& name, double* value,
                                   cBatchQuantity quantity = batchPlain, const QString& lengthUnit = QString())
{
    if (!args.has(name))
        return std::nullopt;
    const cBatchNumber n = batchReadNumber(args.value(name), quantity, lengthUnit);
    if (!n.error.isEmpty())
        return cFailure {statusUsage, QStringLiteral("%1: %2").arg(name, n.error)};
    *value = n.value;
    return std::nullopt;
}

std::optional<cFailure> readWhole(const cArguments& args, const QString& name, int* value)
{
    if (!args.has(name))
        return std::nullopt;
    bool ok = false;
    const int v = args.value(name).toInt(&ok, 10);
    if (!ok)
        return cFailure {statusUsage, QStringLiteral("%1: '%2' is not a whole number").arg(name, args.value(name))};
    *value = v;
    return std::nullopt;
}

// The window's first-start values of the shape's tab.
cSpiralParameters defaults(int shape)
{
    cSpiralParameters p;
    p.shape = shape;
    p.radius = spiralIsDifferential(shape) ? 50 : 25;
    if (shape == spiralStacked)
        p.turns = 2.25; // the ports on opposite walls
    if (shape == spiralBalun)
        p.radius = 90; // above the octagonal balun's least radius at width and spacing 10 (88.3)
    return p;
}

// The geometry options; lengths with a unit are converted to lengthUnit
// (read again once the template's unit is known).
std::optional<cFailure> readGeometry(const cArguments& args, cSpiralParameters* p,
                                     const QString& lengthUnit = QStringLiteral("um"))
{
    const QStringList& shapes = spiralShapeNames();
    const QString shapeList = shapes.join(QLatin1String(", "));
    const int shape = int(shapes.indexOf(args.value("--shape")));
    if (!args.has("--shape"))
        return cFailure {statusUsage, QStringLiteral("--shape is missing (%1)").arg(shapeList)};
    if (shape < 0)
        return cFailure {statusUsage, QStringLiteral("--shape: '%1' is not one of %2").arg(args.value("--shape"), shapeList)};
    *p = defaults(shape);
    const bool differential = spiralIsDifferential(shape);
    const bool polygonal = spiralIsPolygonal(shape);

    for (const char* option : {"--feed-spacing", "--feed-auto"}) {
        if (!differential && args.has(option))
            return cFailure {statusUsage, QStringLiteral("%1 applies to diff and nsided-diff only").arg(option)};
    }
    for (const char* option : {"--center-tap", "--no-center-tap"}) {
        if (!differential && shape != spiralTransformer && args.has(option))
            return cFailure {statusUsage,
                             QStringLiteral("%1 applies to diff, nsided-diff and transformer only").arg(option)};
    }
    if (!polygonal && args.has("--sides"))
        return cFailure {statusUsage, QStringLiteral("--sides applies to nsided, nsided-diff and stacked only")};
    if (shape != spiralNSided && shape != spiralNSidedDifferential && args.has("--45-degree"))
        return cFailure {statusUsage, QStringLiteral("--45-degree applies to nsided and nsided-diff only (4 or 8 sides)")};
    if (!spiralIsTransformer(shape) && args.has("--round"))
        return cFailure {statusUsage,
                         QStringLiteral("--round applies to transformer, stacked-transformer and balun only")};
    if (!spiralIsTransformer(shape) && args.has("--secondary-turns"))
        return cFailure {statusUsage, QStringLiteral("--secondary-turns applies to transformer, stacked-transformer "
                                                     "and balun only")};
    if (shape != spiralBalun && args.has("--single-ended"))
        return cFailure {statusUsage, QStringLiteral("--single-ended applies to balun only")};
    if (spiralIsTransformer(shape) && args.has("--round") && args.has("--sides"))
        return cFailure {statusUsage, QStringLiteral("--round and --sides exclude each other")};
    if (shape == spiralStacked && args.has("--bridge-width"))
        return cFailure {statusUsage, QStringLiteral("--bridge-width does not apply to stacked: its lower spiral is as "
                                                     "wide as the upper")};

    std::optional<cFailure> failure = readNumber(args, "--turns", &p->turns);
    if (!failure)
        failure = readNumber(args, "--secondary-turns", &p->secondaryTurns);
    if (!failure)
        failure = readWhole(args, "--sides", &p->sides);
    const std::pair<const char*, double*> lengths[] = {{"--width", &p->spiralWidth},       {"--spacing", &p->spacing},
                                                       {"--radius", &p->radius},           {"--bridge-width", &p->bridgeWidth},
                                                       {"--feed-spacing", &p->feedSpacing}};
    for (const auto& [option, field] : lengths) {
        if (!failure)
            failure = readNumber(args, option, field, batchLength, lengthUnit);
    }
    if (failure)
        return failure;

    if (args.has("--shield")) {
        if (const QString problem = batchReadShield(args.value("--shield"), lengthUnit, &p->shield); !problem.isEmpty())
            return cFailure {statusUsage, problem};
    }
    if (args.has("--guard-ring")) {
        if (const QString problem = batchReadGuardRing(args.value("--guard-ring"), lengthUnit, &p->guardRing);
            !problem.isEmpty())
            return cFailure {statusUsage, problem};
    }
    if (args.has("--feed-spacing") || args.has("--feed-auto"))
        p->feedSpacingAuto = args.has("--feed-auto") && args.later("--feed-auto", "--feed-spacing");
    if (args.has("--center-tap") || args.has("--no-center-tap")) {
        const bool tap = args.has("--center-tap") && args.later("--center-tap", "--no-center-tap");
        (shape == spiralTransformer ? p->windingTaps : p->centerTap) = tap;
    }
    p->round = args.has("--round");
    p->singleEnded = args.has("--single-ended");
    p->angles45 = args.has("--45-degree");
    return std::nullopt;
}

struct cTemplate
{
    QString fileName;
    QString lengthUnit; // as the file states it, before --length-unit
    std::unique_ptr<cSonProject> project;
    QStringList metalNames;
    QStringList layerFunctions;
};

std::optional<cFailure> readTemplate(const QString& fileName, cTemplate* t)
{
    cSonProject* project = nullptr;
    QString reason;
    if (sonnetTemplateRead(fileName, &project, &reason) != 0)
        return cFailure {statusFailed, QStringLiteral("cannot read template %1: %2").arg(fileName, reason)};
    t->fileName = fileName;
    t->lengthUnit = project->dimensions.lng;
    t->project.reset(project);
    sonnetTemplateLevels(*project, &t->metalNames, &t->layerFunctions);
    return std::nullopt;
}

// --metals and --functions: one entry per level, from what the window offers.
std::optional<cFailure> readLevels(const cArguments& args, cTemplate* t)
{
    const int levels = sonnetLevelCount(*t->project);
    for (const char* option : {"--metals", "--functions"}) {
        if (!args.has(option))
            continue;
        const QStringList entries = args.value(option).split(QLatin1Char(','));
        if (entries.size() != levels)
            return cFailure {statusUsage, QStringLiteral("%1 has %2 entries; the template %3 has %4 metal levels")
                                              .arg(option).arg(entries.size()).arg(t->fileName).arg(levels)};
        QStringList allowed = {"spiral", "bridge", "secondary", "none"};
        if (QLatin1String(option) == QLatin1String("--metals")) {
            allowed = QStringList{"Lossless"};
            for (const cSonMetal& metal : t->project->geo.metals)
                allowed << metal.name;
        }
        for (const QString& entry : entries) {
            if (!allowed.contains(entry))
                return cFailure {statusUsage, QStringLiteral("%1: '%2' is not one of %3")
                                                  .arg(option, entry, allowed.join(QLatin1String(", ")))};
        }
        (QLatin1String(option) == QLatin1String("--metals") ? t->metalNames : t->layerFunctions) = entries;
    }
    return std::nullopt;
}

// Renames the template's units as the window's unit boxes do; omitted, the
// template's own unit is selected as the window selects it.
std::optional<cFailure> applyUnit(const cArguments& args, const char* option, const QStringList& entries,
                                  QString* unit)
{
    if (args.has(option)) {
        if (!entries.contains(args.value(option)))
            return cFailure {statusUsage, QStringLiteral("%1: '%2' is not one of %3")
                                              .arg(option, args.value(option), entries.join(QLatin1String(", ")))};
        *unit = args.value(option);
    } else {
        const int match = sonnetMatchUnit(entries, *unit);
        if (match >= 0)
            *unit = entries.at(match);
    }
    return std::nullopt;
}

std::optional<cFailure> applyUnits(const cArguments& args, cSonDimensions* dim)
{
    if (auto failure = applyUnit(args, "--length-unit", sonnetLengthUnits(), &dim->lng))
        return failure;
    return applyUnit(args, "--inductance-unit", sonnetInductanceUnits(), &dim->ind);
}

// --format and --frequency of the electrical estimate and the SPICE model.
std::optional<cFailure> readElectricalOptions(const cArguments& args, cEstimateFormat* format, double* frequency)
{
    if (args.has("--format") && !parseEstimateFormat(args.value("--format"), format))
        return cFailure {statusUsage, QStringLiteral("--format: '%1' is not one of text, csv, json").arg(args.value("--format"))};
    double hertz = *frequency;
    if (auto failure = readNumber(args, "--frequency", &hertz, batchFrequency))
        return failure;
    if (!(hertz > 0))
        return cFailure {statusUsage, QStringLiteral("--frequency: '%1' is not a positive frequency in Hz")
                                          .arg(args.value("--frequency"))};
    *frequency = hertz;
    return std::nullopt;
}

const QStringList geometryOptions = {"--turns",  "--sides",        "--width",        "--spacing",
                                     "--radius", "--bridge-width", "--feed-spacing", "--secondary-turns"};
const QStringList geometryFlags = {"--feed-auto", "--center-tap", "--no-center-tap", "--round", "--single-ended",
                                   "--45-degree"};
const QStringList shieldOptions = {"--shield", "--guard-ring"};
const QStringList levelOptions = {"--metals", "--functions"};
const QStringList unitOptions = {"--length-unit", "--inductance-unit"};

// The options that say what spiral is drawn, in one table for every
// command that draws one: create, estimate, picture, design and sweep.
QStringList spiralOptions()
{
    return QStringList {"--shape"} + geometryOptions + shieldOptions + levelOptions + unitOptions;
}

// --drc on the written layout: every broken rule one line, exit 1 when any.
std::optional<cFailure> batchGdsCheck(const cBatchGds& gds, QTextStream& err)
{
    if (!gds.drcRequested())
        return std::nullopt;
    QStringList lines;
    QString reason;
    if (!gds.runDrc(&lines, &reason))
        return cFailure {statusFailed, QStringLiteral("--drc: %1").arg(reason)};
    for (const QString& line : lines)
        err << "volutor-batch create: drc: " << line << Qt::endl;
    if (!lines.isEmpty())
        return cFailure {statusFailed, QStringLiteral("%1 breaks %2 design %3").arg(gds.fileName()).arg(lines.size()).arg(lines.size() == 1 ? "rule" : "rules")};
    // A clean run says so, and what it could check.
    err << "volutor-batch create: drc: " << gds.fileName() << ": no violation of the design rules" << Qt::endl;
    return std::nullopt;
}

std::optional<cFailure> create(const cArguments& args, QTextStream& out, QTextStream& err)
{
    cBatchGds gds(args.has("--gds"), args.value("--gds"), args.has("--gds-only"), args.has("--gds-layers"),
                  args.value("--gds-layers"));
    gds.setCellArguments({args.has("--cell"), args.value("--cell"), args.has("--lead-length"), args.value("--lead-length"),
                          args.has("--rules"), args.value("--rules"), args.has("--drc")});
    if (const QString problem = gds.usageProblem(args.has("--output")); !problem.isEmpty())
        return cFailure {statusUsage, problem};
    for (const char* option : {"--template", "--output"}) {
        if (!args.has(option) && !(gds.only() && QLatin1String(option) == QLatin1String("--output")))
            return cFailure {statusUsage, QStringLiteral("%1 is missing").arg(option)};
    }
    QList<QPair<QString, QString>> outputs;
    for (const char* option : {"--gds", "--spice", "--output"}) {
        if (args.has(option))
            outputs.append({QLatin1String(option), args.value(option)});
    }
    if (auto failure = batchSharedOutputRefusal(outputs))
        return cFailure {statusUsage, *failure};
    if (args.has("--output")) {
        if (auto failure = batchProjectNameRefusal(QStringLiteral("--output"), args.value("--output")))
            return cFailure {statusUsage, *failure};
    }
    cSpiralParameters p;
    if (auto failure = readGeometry(args, &p))
        return failure;
    cTemplate t;
    if (auto failure = readTemplate(args.value("--template"), &t))
        return failure;
    if (auto failure = readLevels(args, &t))
        return failure;
    if (auto failure = applyUnits(args, &t.project->dimensions))
        return failure;
    // Lengths with a unit, now that the project's is known.
    if (auto failure = readGeometry(args, &p, t.project->dimensions.lng))
        return failure;
    // Options first (a usage error ends before any check is printed).
    cEstimateFormat unused = estimateText;
    double frequency = 1e9;
    if (args.has("--solve") && !(args.has("--spice") && spiralHasWindings(p.shape)))
        return cFailure {statusUsage, QStringLiteral("--solve applies to the --spice of transformer, "
                                                     "stacked-transformer and balun only (a single spiral's is "
                                                     "always solved)")};
    if (args.has("--spice")) {
        if (auto failure = readElectricalOptions(args, &unused, &frequency))
            return failure;
    }
    if (args.has("--output")) {
        if (auto failure = batchOutputRefusal(args.value("--template"), args.value("--output"), args.has("--overwrite")))
            return cFailure {statusFailed, *failure};
    }
    for (const char* option : {"--gds", "--spice"}) {
        if (!args.has(option))
            continue;
        if (auto failure = batchTemplateRefusal(QLatin1String(option), args.value("--template"), args.value(option)))
            return cFailure {statusFailed, *failure};
        const cBatchOutputKind kind =
            QLatin1String(option) == QLatin1String("--gds") ? batchGdsOutput : batchSpiceOutput;
        if (auto failure = batchKindRefusal(QLatin1String(option), args.value(option), kind, args.has("--overwrite")))
            return cFailure {statusFailed, *failure};
    }
    if (args.has("--via-arrays") && gds.only())
        return cFailure {statusUsage, QStringLiteral("--via-arrays draws the project's vias; --gds-only writes no project")};
    if (auto failure = gds.applyRules(t.project.get()))
        return cFailure {cStatus(failure->status), failure->message};
    std::optional<cSonProject> built;
    const QVector<cSpiralProblem> problems = spiralCheck(t.project.get(), p, t.metalNames, t.layerFunctions,
                                                         t.project->dimensions.lng, t.lengthUnit, &built);
    if (auto refusal = batchReportProblems(problems, args.has("--force"), QStringLiteral("create"), err))
        return cFailure {statusFailed, *refusal};

    // Missing folders are made as a sweep makes them, once the checks have
    // passed; taken back when nothing is written after all.
    cBatchFolders folders;
    struct cUndo
    {
        cBatchFolders& folders;
        bool keep = false;
        ~cUndo()
        {
            if (!keep)
                folders.undo();
        }
    } undo {folders};
    for (const auto& output : outputs) {
        QString reason;
        if (!folders.make(output.second, &reason))
            return cFailure {statusFailed, QStringLiteral("cannot write %1: %2").arg(output.second, reason)};
    }

    // The SPICE model is made and staged first, so that nothing is written
    // when it cannot be.
    const QString spiceName = args.value("--spice");
    cSonSaveFile spice(spiceName);
    QString reason;
    if (args.has("--spice")) {
        // A transformer's two windings as one coupled subcircuit.
        const QString text = spiralHasWindings(p.shape)
            ? spiceWindingsFor(*t.project, p, t.metalNames, t.layerFunctions, frequency,
                               spiceSubcircuitName(spiceName), args.value("--output"), args.has("--solve"), &reason)
            : spiceSubcircuit(spiralElectricalModel(*t.project, p, t.metalNames, t.layerFunctions), frequency,
                              spiceSubcircuitName(spiceName), args.value("--output"), &reason);
        if (text.isEmpty())
            return cFailure {statusFailed, QStringLiteral("no SPICE model: %1").arg(reason)};
        if (!spice.stage(text.toUtf8(), &reason))
            return cFailure {statusFailed, QStringLiteral("cannot write %1: %2").arg(spiceName, reason)};
    }

    if (gds.requested()) {
        // --gds-layers stores the layer map in the template's header: the
        // spiral is then built again from the changed template.
        built.reset();
        if (auto failure = gds.prepare(t.project.get(), p, t.metalNames, t.layerFunctions))
            return cFailure {cStatus(failure->status), failure->message};
        if (gds.only()) {
            if (!gds.commit(&reason))
                return cFailure {statusFailed, QStringLiteral("cannot write %1: %2").arg(gds.fileName(), reason)};
            undo.keep = true;
            out << gds.fileName() << Qt::endl;
            return batchGdsCheck(gds, err);
        }
    }

    const QString output = args.value("--output");
    const QString refused = sonnetOutputTemplateProblem(output, t.fileName);
    if (!refused.isEmpty())
        return cFailure {statusFailed, QStringLiteral("cannot write %1: %2").arg(output, refused)};
    QString problem;
    if (args.has("--via-arrays")) {
        // The project's vias as the layout's cut arrays.
        if (!built)
            built = spiralBuildProject(*t.project, p, t.metalNames, t.layerFunctions);
        if (!spiralViaArrayProject(&*built, p, &problem))
            return cFailure {statusFailed, QStringLiteral("--via-arrays: %1").arg(problem)};
    }
    // The spiral the checks built is the one written.
    const cSpiralCreateResult result =
        built ? spiralCreateBuiltProject(t.project.get(), std::move(*built), p, t.metalNames, t.layerFunctions,
                                         args.has("--staircase"), output, &problem,
                                         !args.has("--no-touchstone-request"))
              : spiralCreateProject(t.project.get(), p, &t.metalNames, &t.layerFunctions, args.has("--staircase"),
                                    output, &problem, !args.has("--no-touchstone-request"));
    switch (result) {
    case spiralCreated:
        undo.keep = true;
        out << output << Qt::endl;
        if (gds.requested() && !gds.commit(&reason))
            return cFailure {statusFailed, QStringLiteral("cannot write %1: %2").arg(gds.fileName(), reason)};
        if (gds.requested())
            out << gds.fileName() << Qt::endl;
        if (args.has("--spice")) {
            if (!spice.commit(&reason))
                return cFailure {statusFailed, QStringLiteral("cannot write %1: %2").arg(spiceName, reason)};
            out << spiceName << Qt::endl;
        }
        return gds.requested() ? batchGdsCheck(gds, err) : std::nullopt;
    case spiralGeometryNotFinite:
        return cFailure {statusFailed, QStringLiteral("Cannot create spiral: %1").arg(problem)};
    default:
        return cFailure {statusFailed, QStringLiteral("cannot write %1: %2").arg(output, problem)};
    }
}

std::optional<cFailure> estimate(const cArguments& args, QTextStream& out, QTextStream& err)
{
    cSpiralParameters p;
    if (auto failure = readGeometry(args, &p))
        return failure;
    cTemplate t;
    if (args.has("--template")) {
        if (auto failure = readTemplate(args.value("--template"), &t))
            return failure;
        if (auto failure = readLevels(args, &t))
            return failure;
    } else if (args.has("--metals") || args.has("--functions")) {
        return cFailure {statusUsage, QStringLiteral("--metals and --functions need --template")};
    }
    // Without a template the units are the window's first-start ones.
    cSonDimensions firstStart;
    firstStart.lng = QStringLiteral("mil");
    firstStart.ind = QStringLiteral("H");
    cSonDimensions& dim = t.project ? t.project->dimensions : firstStart;
    if (auto failure = applyUnits(args, &dim))
        return failure;
    if (auto failure = readGeometry(args, &p, dim.lng))
        return failure;
    // An estimate of a spiral create refuses outright (a value out of range,
    // a shape that cannot be drawn, one outside the box) means nothing; a
    // unit renamed from the template's is said as create says it. Warnings
    // that create writes with --force stay in the estimate's problems.
    QVector<cSpiralProblem> problems = spiralCheck(t.project.get(), p, t.metalNames, t.layerFunctions, dim.lng,
                                                   t.project ? t.lengthUnit : QString());
    problems.erase(std::remove_if(problems.begin(), problems.end(),
                                  [](const cSpiralProblem& problem) {
                                      return problem.severity != cSpiralProblem::Error
                                          && problem.id != "unit-length";
                                  }),
                   problems.end());
    if (auto refusal = batchReportProblems(problems, true, QStringLiteral("estimate"), err))
        return cFailure {statusFailed, *refusal};

    cEstimateFormat format = estimateText;
    double frequency = 1e9;
    if (auto failure = readElectricalOptions(args, &format, &frequency))
        return failure;
    if (args.has("--sweep") || args.has("--touchstone") || args.has("--points") || args.has("--plot")) {
        // The model over a band (default 100 MHz to 20 GHz, 100 points).
        int points = args.has("--sweep") ? 0 : 100;
        if (auto failure = readWhole(args, "--points", &points))
            return failure;
        if (args.has("--points") && points < 1)
            return cFailure {statusUsage, QStringLiteral("--points: at least 1")};
        QList<double> frequencies;
        QString problem;
        if (!parseSweep(args.has("--sweep") ? args.value("--sweep") : QStringLiteral("100M:20G"), points,
                        &frequencies, &problem))
            return cFailure {statusUsage, problem};
        if (!t.project)
            return cFailure {statusUsage, QStringLiteral("--sweep, --touchstone and --plot need --template")};
        if (args.has("--plot")) {
            const QString suffix = QFileInfo(args.value("--plot")).suffix().toLower();
            if (suffix != QLatin1String("svg") && suffix != QLatin1String("png"))
                return cFailure {statusUsage,
                                 QStringLiteral("--plot: '%1' does not end in .svg or .png").arg(args.value("--plot"))};
        }
        if (!printSweep(out, format, *t.project, p, t.metalNames, t.layerFunctions, frequencies,
                        args.value("--touchstone"), &problem, args.value("--plot")))
            return cFailure {statusFailed, problem};
        return std::nullopt;
    }
    printEstimate(out, format, t.project.get(), dim, t.project ? t.lengthUnit : dim.lng, p, t.metalNames,
                  t.layerFunctions, frequency, !args.has("--sheet"), args.has("--solve"));
    return std::nullopt;
}

std::optional<cFailure> layers(const cArguments& args, QTextStream& out, QTextStream&)
{
    if (!args.has("--template"))
        return cFailure {statusUsage, QStringLiteral("--template is missing")};
    cTemplate t;
    if (auto failure = readTemplate(args.value("--template"), &t))
        return failure;
    if (auto failure = readLevels(args, &t))
        return failure;
    if (args.has("--output")) {
        // A template, not a project: named like one, but with no sondata/.
        const QString output = args.value("--output");
        if (auto failure = batchProjectNameRefusal(QStringLiteral("--output"), output))
            return cFailure {statusUsage, *failure};
        if (auto failure = batchTemplateRefusal(QStringLiteral("--output"), args.value("--template"), output))
            return cFailure {statusFailed, *failure};
        if (const QString problem = sonnetOutputFileProblem(output); !problem.isEmpty())
            return cFailure {statusFailed, QStringLiteral("cannot write %1: %2").arg(output, problem)};
        if (QFileInfo::exists(output) && !args.has("--overwrite"))
            return cFailure {statusFailed, QStringLiteral("--output %1 exists: add --overwrite to replace it").arg(output)};
        t.project->clearGeo();
        cBatchFolders folders;
        QString reason;
        if (!folders.make(output, &reason)
            || sonnetWriteTemplateFile(t.project.get(), t.metalNames, t.layerFunctions, output, &reason) != 0) {
            folders.undo();
            return cFailure {statusFailed, QStringLiteral("cannot write %1: %2").arg(output, reason)};
        }
    }
    for (int i = 0; i < t.metalNames.size(); ++i)
        out << i << '\t' << t.metalNames.at(i) << '\t' << t.layerFunctions.value(i) << Qt::endl;
    return std::nullopt;
}

std::optional<cFailure> picture(const cArguments& args, QTextStream& out, QTextStream&)
{
    if (!args.has("--output"))
        return cFailure {statusUsage, QStringLiteral("--output is missing")};
    const QString output = args.value("--output");
    cSpiralParameters p;
    if (auto failure = readGeometry(args, &p))
        return failure;
    cTemplate t;
    cSonDimensions firstStart;
    firstStart.lng = QStringLiteral("mil");
    if (args.has("--template")) {
        if (auto failure = readTemplate(args.value("--template"), &t))
            return failure;
        if (auto failure = readLevels(args, &t))
            return failure;
        if (auto failure = batchTemplateRefusal(QStringLiteral("--output"), args.value("--template"), output))
            return cFailure {statusFailed, *failure};
    } else if (args.has("--metals") || args.has("--functions")) {
        return cFailure {statusUsage, QStringLiteral("--metals and --functions need --template")};
    }
    cSonDimensions& dim = t.project ? t.project->dimensions : firstStart;
    if (auto failure = applyUnits(args, &dim))
        return failure;
    if (auto failure = readGeometry(args, &p, dim.lng))
        return failure;
    const cBatchPictureWriter write = batchPictureWriter();
    if (!write)
        return cFailure {statusFailed, QStringLiteral("pictures are drawn by volutor-batch-picture, not found beside "
                                                      "volutor-batch or where it is installed")};
    cBatchFolders folders;
    QString reason;
    if (!folders.make(output, &reason))
        return cFailure {statusFailed, QStringLiteral("cannot write %1: %2").arg(output, reason)};
    const cBatchPictureResult result =
        write(t.project.get(), p, t.metalNames, t.layerFunctions, dim.lng, output, args.value("--size"));
    if (result.status != 0) {
        folders.undo();
        return cFailure {cStatus(result.status), result.message};
    }
    out << output << Qt::endl;
    return std::nullopt;
}

// A number or whole number option that must lie in [low, high].
// A length (lengthUnit given) may carry a unit of its own.
template <typename T>
std::optional<cFailure> readInRange(const cArguments& args, const QString& name, T low, T high, T* value,
                                    const QString& lengthUnit = QString())
{
    if (!args.has(name))
        return std::nullopt;
    T v = *value;
    std::optional<cFailure> failure;
    if constexpr (std::is_same_v<T, int>)
        failure = readWhole(args, name, &v);
    else
        failure = readNumber(args, name, &v, lengthUnit.isEmpty() ? batchPlain : batchLength, lengthUnit);
    if (failure)
        return failure;
    if (v < low || v > high)
        return cFailure {statusUsage, QStringLiteral("%1: %2 is outside %3 to %4").arg(name).arg(v).arg(low).arg(high)};
    *value = v;
    return std::nullopt;
}

// What every create call of a sweep or a design passes on unchanged.
const QStringList passedValued = {"--template", "--shape", "--metals", "--functions", "--length-unit",
                                  "--inductance-unit", "--frequency", "--shield", "--guard-ring"};
const QStringList passedFlags = {"--feed-auto", "--center-tap", "--no-center-tap", "--staircase", "--force",
                                 "--overwrite", "--no-touchstone-request", "--45-degree", "--via-arrays"};

// An inductance in henries: a number in the template's unit, or with its own (2nH, 2.5n, 1.5e-9H).
std::optional<cFailure> readTarget(const QString& text, double unitFactor, double* henries)
{
    const cBatchNumber n = batchReadNumber(text, batchInductance);
    if (!n.error.isEmpty())
        return cFailure {statusUsage, QStringLiteral("--target: %1").arg(n.error)};
    if (!(n.value > 0))
        return cFailure {statusUsage, QStringLiteral("--target: '%1' is not a positive inductance").arg(text)};
    *henries = n.hasUnit ? n.value : n.value * unitFactor;
    return std::nullopt;
}

// Whether a list of a length option carries a unit anywhere ("8um,10um").
bool listHasUnit(const cArguments& args, const QString& option)
{
    if (!geometryOptions.contains(option) || option == QLatin1String("--turns") || option == QLatin1String("--sides")
        || option == QLatin1String("--secondary-turns"))
        return false;
    static const QRegularExpression unit(QStringLiteral("[a-zA-Z\u00b5]\\s*(?:[,:]|$)"));
    return args.value(option).contains(unit);
}

// A list or range; for a length option, numbers with a unit are converted
// to lengthUnit first ("8um:10um:1um" in a template in um is 8:10:1).
std::optional<cFailure> readList(const cArguments& args, const char* option, QVector<double>* values,
                                 const QString& lengthUnit = QStringLiteral("um"))
{
    if (!args.has(option))
        return std::nullopt;
    QString text = args.value(option);
    if (listHasUnit(args, QLatin1String(option))) {
        QStringList items = text.split(QLatin1Char(','));
        for (QString& item : items) {
            QStringList parts = item.split(QLatin1Char(':'));
            for (QString& part : parts) {
                if (batchReadNumber(part, batchPlain).error.isEmpty())
                    continue;
                const cBatchNumber n = batchReadNumber(part, batchLength, lengthUnit);
                if (!n.error.isEmpty())
                    return cFailure {statusUsage, QStringLiteral("%1: %2").arg(QLatin1String(option), n.error)};
                part = sweepNumberText(n.value);
            }
            item = parts.join(QLatin1Char(':'));
        }
        text = items.join(QLatin1Char(','));
    }
    const cDesignRange range = designParseRange(text);
    if (!range.error.isEmpty())
        return cFailure {statusUsage, QStringLiteral("%1: %2").arg(option, range.error)};
    *values = range.values;
    return std::nullopt;
}

std::optional<cFailure> design(const cArguments& args, QTextStream& out, QTextStream& designErr)
{
    for (const char* option : {"--template", "--target"}) {
        if (!args.has(option))
            return cFailure {statusUsage, QStringLiteral("%1 is missing").arg(option)};
    }
    if (args.has("--create") != args.has("--output"))
        return cFailure {statusUsage, QStringLiteral("--create and --output go together")};
    if (args.has("--output")) {
        if (auto failure = batchProjectNameRefusal(QStringLiteral("--output"), args.value("--output")))
            return cFailure {statusUsage, *failure};
    }
    const QStringList lists = {"--width", "--spacing", "--sides", "--turns", "--radius"};
    if (args.has("--turns") || args.has("--radius"))
        return cFailure {statusUsage, QStringLiteral("design searches the turns and the radius; give neither")};
    cDesignOptions options;
    if (auto failure = readGeometry(args.without(lists), &options.request.base))
        return failure;
    const cSpiralParameters& base = options.request.base;
    options.request.widths = {base.spiralWidth};
    options.request.spacings = {base.spacing};
    QVector<double> sides = {double(base.sides)};
    if (auto failure = readList(args, "--width", &options.request.widths))
        return failure;
    if (auto failure = readList(args, "--spacing", &options.request.spacings))
        return failure;
    if (auto failure = readList(args, "--sides", &sides))
        return failure;
    const bool polygonal = spiralIsPolygonal(base.shape);
    if (!polygonal && args.has("--sides"))
        return cFailure {statusUsage, QStringLiteral("--sides applies to nsided, nsided-diff and stacked only")};
    for (double n : sides) {
        if (n != std::floor(n) || n < 4 || n > 16 || (base.shape == spiralNSidedDifferential && int(n) % 2))
            return cFailure {statusUsage, QStringLiteral("--sides: %1 is not %2 from 4 to 16")
                                              .arg(n)
                                              .arg(base.shape == spiralNSidedDifferential ? "an even number" : "a whole number")};
        options.request.sides << int(n);
    }
    for (const QVector<double>* list : {&options.request.widths, &options.request.spacings}) {
        for (double v : *list) {
            if (v < 0.001 || v > 1000000)
                return cFailure {statusUsage, QStringLiteral("width and spacing: %1 is outside 0.001 to 1000000").arg(v)};
        }
    }

    cTemplate t;
    if (auto failure = readTemplate(args.value("--template"), &t))
        return failure;
    if (auto failure = readLevels(args, &t))
        return failure;
    if (auto failure = applyUnits(args, &t.project->dimensions))
        return failure;
    if (!spiralHasSpiralLevel(t.layerFunctions))
        return cFailure {statusFailed, QStringLiteral("no metal level has the function spiral (set one with --functions)")};
    // Lengths with a unit, now that the project's is known.
    const QString unit = t.project->dimensions.lng;
    if (auto failure = readGeometry(args.without(lists), &options.request.base, unit))
        return failure;
    if (auto failure = readList(args, "--width", &options.request.widths, unit))
        return failure;
    if (auto failure = readList(args, "--spacing", &options.request.spacings, unit))
        return failure;

    if (auto failure = readTarget(args.value("--target"), t.project->dimensions.inductanceFactor(),
                                  &options.request.target))
        return failure;
    if (args.has("--tolerance")) {
        QString text = args.value("--tolerance").trimmed();
        const bool percent = text.endsWith(QLatin1Char('%'));
        bool ok = false;
        double tolerance = (percent ? text.chopped(1) : text).toDouble(&ok) / (percent ? 100 : 1);
        if (!ok || !(tolerance > 0 && tolerance < 1))
            return cFailure {statusUsage, QStringLiteral("--tolerance: '%1' is not between 0 and 100%").arg(text)};
        options.request.tolerance = tolerance;
    }
    if (auto failure = readInRange(args, "--max-extent", 0.001, 1000000.0, &options.request.maxExtent, unit))
        return failure;
    if (auto failure = readInRange(args, "--min-radius", 0.001, 1000000.0, &options.request.minRadius, unit))
        return failure;
    if (auto failure = readInRange(args, "--max-fill", 0.0, 1.0, &options.request.maxFill))
        return failure;
    int limit = batchSearchLimit;
    if (auto failure = readInRange(args, "--limit", 1, 100000000, &limit))
        return failure;
    const double combinations = designCombinations(options.request);
    if (combinations > limit)
        return cFailure {statusUsage, QStringLiteral("the search covers %1 widths, spacings and numbers of sides "
                                                     "(each over every number of turns), more than the limit %2: "
                                                     "narrow the lists or raise --limit")
                                          .arg(QString::number(combinations, 'f', 0))
                                          .arg(limit)};
    // The files to write are checked before the search, which may be long.
    if (args.has("--create")) {
        const QString output = args.value("--output");
        if (auto failure = batchOutputRefusal(args.value("--template"), output, args.has("--overwrite")))
            return cFailure {statusFailed, *failure};
    }
    cSearchProgress progress(designErr, QStringLiteral("design"));
    options.request.progress = [&progress](int done, int total) { progress.show(done, total); };
    cEstimateFormat format = estimateText;
    if (auto failure = readElectricalOptions(args, &format, &options.frequency))
        return failure;
    if (args.has("--sort")) {
        const QString sort = args.value("--sort");
        if (sort != QLatin1String("area") && sort != QLatin1String("q"))
            return cFailure {statusUsage, QStringLiteral("--sort: '%1' is not one of area, q").arg(sort)};
        options.sortByQuality = sort == QLatin1String("q");
    }
    if (auto failure = readInRange(args, "--top", 1, 100000, &options.top))
        return failure;
    if (args.has("--min-coupling") && !spiralHasWindings(base.shape))
        return cFailure {statusUsage, QStringLiteral("--min-coupling applies to transformer, stacked-transformer and balun only")};
    if (auto failure = readInRange(args, "--min-coupling", 0.0, 1.0, &options.minCoupling))
        return failure;

    const cDesignOutcome outcome = designForTarget(*t.project, t.metalNames, t.layerFunctions, options);
    if (outcome.rows.isEmpty())
        return cFailure {statusFailed, QStringLiteral("no geometry within %1% of the target; %2")
                                           .arg(options.request.tolerance * 100)
                                           .arg(outcome.nearestMiss)};
    printDesign(out, format, outcome, t.project->dimensions.lng, options.frequency);
    if (!args.has("--create"))
        return std::nullopt;
    out.flush();

    const cSpiralParameters& best = outcome.rows.first().parameters;
    QStringList line = {QStringLiteral("create")};
    line << args.passOn(passedValued, passedFlags);
    line << "--turns" << sweepNumberText(best.turns) << "--radius" << sweepNumberText(best.radius) << "--width"
         << sweepNumberText(best.spiralWidth) << "--spacing" << sweepNumberText(best.spacing);
    if (polygonal)
        line << "--sides" << QString::number(best.sides);
    for (const char* option : {"--bridge-width", "--feed-spacing", "--secondary-turns"}) {
        if (args.has(option))
            line << option << args.value(option);
    }
    if (args.has("--round"))
        line << "--round";
    if (args.has("--single-ended"))
        line << "--single-ended";
    line << "--output" << args.value("--output");
    QString errors;
    QString written;
    QTextStream err(&errors);
    // Standard output holds the candidates only (JSON or CSV a program
    // reads); the files written are said on standard error.
    QTextStream createOut(&written);
    const int status = volutorBatch(line, createOut, err);
    err.flush();
    createOut.flush();
    for (const QString& file : written.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        designErr << "volutor-batch design: wrote " << file << Qt::endl;
    if (status != statusOk) {
        QStringList messages = batchCreateMessages(errors);
        const QString reason = messages.isEmpty() ? QString() : messages.takeLast();
        for (const QString& message : messages)
            designErr << "volutor-batch design: " << message << Qt::endl;
        return cFailure {cStatus(status), reason};
    }
    return std::nullopt;
}

std::optional<cFailure> readSweep(const cArguments& args, cSweepSetup& setup)
{
    for (const char* option : {"--template", "--shape", "--output"}) {
        if (!args.has(option))
            return cFailure {statusUsage, QStringLiteral("%1 is missing").arg(option)};
    }
    // Lengths with a unit are converted to the project's: read from the
    // template (renamed by --length-unit), only when one is given.
    QString unit = QStringLiteral("um");
    if (std::any_of(geometryOptions.begin(), geometryOptions.end(),
                    [&args](const QString& option) { return listHasUnit(args, option); })) {
        cTemplate t;
        if (auto failure = readTemplate(args.value("--template"), &t))
            return failure;
        if (auto failure = applyUnits(args, &t.project->dimensions))
            return failure;
        unit = t.project->dimensions.lng;
    }
    for (const QString& key : sweepKeys()) {
        if (key == QLatin1String("shape"))
            continue;
        QVector<double> values;
        if (auto failure = readList(args, qPrintable(sweepOption(key)), &values, unit))
            return failure;
        if (!values.isEmpty())
            setup.axes << cSweepAxis {key, values};
    }
    setup.pattern = args.value("--output");
    // The pattern itself is checked with the files it names (sweepFiles).
    // What is wrong for every combination is said once, before anything
    // is written: the shape, an option the shape does not take.
    cArguments first = args;
    for (const cSweepAxis& axis : setup.axes)
        first.set(sweepOption(axis.key), sweepNumberText(axis.values.value(0)));
    cSpiralParameters probe;
    if (auto failure = readGeometry(first, &probe))
        return failure;
    setup.shape = args.value("--shape");
    setup.createOptions = args.passOn(passedValued, passedFlags);
    setup.estimateOptions =
        args.passOn(QStringList {"--template", "--frequency", "--shape"} + shieldOptions + levelOptions + unitOptions,
                    geometryFlags);
    setup.gds = args.has("--gds");
    setup.spice = args.has("--spice");
    setup.simulate = args.has("--simulate");
    QMap<QString, QString> simulation;
    for (const char* option : {"--fmax", "--mesh", "--end-criterion", "--threads"}) {
        if (args.has(option)) {
            simulation.insert(QLatin1String(option), args.value(option));
            setup.simulateOptions << QLatin1String(option) << args.value(option);
        }
    }
    if (!simulation.isEmpty() && !setup.simulate)
        return cFailure {statusUsage, QStringLiteral("%1 needs --simulate").arg(simulation.firstKey())};
    const QString simulationUsage = batchSimulateReadSettings(simulation, &setup.simulation);
    if (!simulationUsage.isEmpty())
        return cFailure {statusUsage, simulationUsage};
    setup.strict = args.has("--strict");
    setup.summary = args.value("--summary");
    setup.overwrite = args.has("--overwrite");
    if (auto failure = batchTemplateRefusal(QStringLiteral("--summary"), args.value("--template"), setup.summary))
        return cFailure {statusFailed, *failure};
    // One openEMS at a time unless -j asks for more: each takes the cores itself.
    setup.jobs = setup.simulate ? 1 : QThread::idealThreadCount();
    if (auto failure = readInRange(args, "--jobs", 1, 256, &setup.jobs))
        return failure;
    if (args.has("--jobs"))
        setup.jobsGiven = setup.jobs;
    if (auto failure = readInRange(args, "--limit", 1, 100000000, &setup.limit))
        return failure;
    return std::nullopt;
}

std::optional<cFailure> sweep(const cArguments& args, QTextStream& out, QTextStream& err)
{
    cSweepSetup setup;
    if (auto failure = readSweep(args, setup))
        return failure;
    batchSweepCatchSignals();
    const int status = batchSweep(setup, out, err);
    if (status != statusOk)
        return cFailure {cStatus(status), QString()};
    return std::nullopt;
}

using cCommand = std::optional<cFailure> (*)(const cArguments&, QTextStream&, QTextStream&);

// The options of the command arguments name (its name first) into args, and
// the command's function into run (null when the name is no command).
std::optional<cFailure> parseCommand(const QStringList& arguments, cArguments& args, cCommand& run)
{
    const QString command = arguments.value(0);
    QStringList valued = {"--template", "--output"};
    QStringList flags = {"--help"};
    if (command == QLatin1String("create")) {
        valued << spiralOptions() << "--spice" << "--frequency" << cBatchGds::valuedOptions();
        flags << geometryFlags << "--staircase" << "--force" << "--overwrite" << "--no-touchstone-request" << "--solve"
              << "--via-arrays" << cBatchGds::flags();
        run = create;
    } else if (command == QLatin1String("estimate")) {
        valued.removeAll("--output");
        valued << spiralOptions() << "--frequency" << "--format" << "--sweep" << "--points" << "--touchstone"
               << "--plot";
        flags << geometryFlags << "--solve" << "--sheet";
        run = estimate;
    } else if (command == QLatin1String("layers")) {
        valued << levelOptions;
        flags << "--overwrite";
        run = layers;
    } else if (command == QLatin1String("picture")) {
        valued << spiralOptions() << "--size";
        flags << geometryFlags;
        run = picture;
    } else if (command == QLatin1String("design")) {
        valued << spiralOptions() << "--target" << "--tolerance" << "--max-extent" << "--min-radius" << "--max-fill"
               << "--frequency" << "--sort" << "--top" << "--format" << "--limit" << "--min-coupling";
        flags << geometryFlags << "--create" << "--staircase" << "--force" << "--overwrite" << "--no-touchstone-request";
        run = design;
    } else if (command == QLatin1String("sweep")) {
        valued << spiralOptions() << "--frequency" << "--summary" << "--jobs" << "--limit" << "--fmax" << "--mesh"
               << "--end-criterion" << "--threads";
        flags << geometryFlags << "--staircase" << "--force" << "--overwrite" << "--gds" << "--spice" << "--strict"
              << "--no-touchstone-request" << "--simulate" << "--via-arrays";
        run = sweep;
    } else {
        run = nullptr;
        return std::nullopt;
    }

    // -j N and -jN are the usual spellings of --jobs, where an option's name
    // stands: the value of another option ("--output -jx.son") is left alone.
    QStringList rest = arguments.mid(1);
    for (qsizetype i = 0; i < rest.size(); ++i) {
        QString& a = rest[i];
        if (valued.contains(a)) {
            ++i; // its value follows
        } else if (a == QLatin1String("-j")) {
            a = QStringLiteral("--jobs");
            ++i;
        } else if (a.startsWith(QLatin1String("-j")) && !a.startsWith(QLatin1String("--"))) {
            a = QLatin1String("--jobs=") + a.mid(2);
        }
    }
    return args.parse(rest, valued, flags);
}

} // namespace

int volutorBatch(const QStringList& arguments, QTextStream& out, QTextStream& err)
{
    const QString command = arguments.value(0);
    if (command.isEmpty() || command == QLatin1String("--help") || command == QLatin1String("-h")) {
        (command.isEmpty() ? err : out) << mainHelp();
        return command.isEmpty() ? statusUsage : statusOk;
    }

    if (command == QLatin1String("--version")) {
        out << "volutor-batch " VOLUTOR_VERSION << Qt::endl;
        return statusOk;
    }

    if (command == QLatin1String("results"))
        return batchResults(arguments.mid(1), out, err);
    if (command == QLatin1String("simulate"))
        return batchSimulate(arguments.mid(1), out, err);
    if (command == QLatin1String("sweep") && batchSweepFolderCommand(arguments.mid(1)))
        return batchSweepFolder(arguments.mid(1), out, err);

    cArguments args;
    cCommand run = nullptr;
    std::optional<cFailure> failure = parseCommand(arguments, args, run);
    if (!run) {
        err << "volutor-batch: unknown command '" << command << "' (create, estimate, layers, picture, design, sweep, results, simulate; see --help)" << Qt::endl;
        return statusUsage;
    }
    if (!failure && args.has("--help")) {
        out << commandHelp(command);
        return statusOk;
    }
    if (!failure)
        failure = run(args, out, err);
    if (!failure)
        return statusOk;
    if (failure->message.isEmpty())
        return failure->status; // already said on err
    err << "volutor-batch " << command << ": " << failure->message << Qt::endl;
    return failure->status;
}

int volutorBatchMain(const QStringList& arguments)
{
    sonnetReportFileSizeLimit();
    QTextStream out(stdout);
    QTextStream err(stderr);
    const int status = volutorBatch(arguments, out, err);
    out.flush();
    err.flush();
    return status;
}

void batchSpiralOptionNames(QStringList* valued, QStringList* flags)
{
    *valued = QStringList {"--shape", "--metals", "--functions", "--length-unit", "--inductance-unit"} + geometryOptions
              + shieldOptions;
    *flags = geometryFlags;
}

int batchReadSpiral(const QStringList& options, const QString& projectFile, cBatchSpiral* spiral, QString* message,
                    QTextStream& err)
{
    QStringList valued, flags;
    batchSpiralOptionNames(&valued, &flags);
    cArguments args;
    cTemplate t;
    std::optional<cFailure> failure = args.parse(options, valued, flags);
    if (!failure)
        failure = readGeometry(args, &spiral->parameters);
    if (!failure)
        failure = readTemplate(projectFile, &t);
    if (!failure)
        failure = readLevels(args, &t);
    if (!failure)
        failure = applyUnits(args, &t.project->dimensions);
    if (!failure) {
        QVector<cSpiralProblem> problems =
            spiralCheck(nullptr, spiral->parameters, {}, {}, t.project->dimensions.lng, QString());
        problems.erase(std::remove_if(problems.begin(), problems.end(),
                                      [](const cSpiralProblem& p) { return !p.id.startsWith("value-"); }),
                       problems.end());
        if (auto refusal = batchReportProblems(problems, false, QStringLiteral("results"), err))
            failure = cFailure {statusFailed, *refusal};
    }
    if (failure) {
        *message = failure->message;
        return failure->status;
    }
    spiral->project = std::move(t.project);
    spiral->metalNames = t.metalNames;
    spiral->layerFunctions = t.layerFunctions;
    return statusOk;
}

int batchReadSweep(const QStringList& words, cSweepSetup* setup, QTextStream& err)
{
    cArguments args;
    cCommand run = nullptr;
    std::optional<cFailure> failure = parseCommand(QStringList {QStringLiteral("sweep")} + words, args, run);
    if (!failure)
        failure = readSweep(args, *setup);
    if (!failure)
        return statusOk;
    if (!failure->message.isEmpty())
        err << "volutor-batch sweep: " << failure->message << Qt::endl;
    return failure->status;
}
