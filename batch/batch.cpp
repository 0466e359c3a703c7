#include "batch.h"

#include "batchgds.h"
#include "estimatereport.h"
#include "spicemodel.h"
#include "nsideddifferentialspiral.h"
#include "picturecommand.h"
#include "sonfile.h"
#include "sontemplate.h"
#include "spiralcreation.h"
#include "spiralestimate.h"
#include "volutorconfig.h"

#include <QFile>
#include <QMap>
#include <cmath>
#include <memory>
#include <optional>

namespace {

enum cStatus { statusOk = 0, statusFailed = 1, statusUsage = 2 };

const char* const createUsage =
    "volutor-batch create   --template FILE --shape SHAPE --output FILE [geometry] [levels] [units] [--staircase] "
    "[--force]";
const char* const estimateUsage = "volutor-batch estimate --shape SHAPE [geometry] [--template FILE] [units]";
const char* const layersUsage = "volutor-batch layers   --template FILE [levels] [--output FILE]";
const char* const pictureUsage =
    "volutor-batch picture  --shape SHAPE --output FILE.svg|FILE.png [--size WxH] [geometry] [--template FILE] [levels] "
    "[units]";

const char* const geometryHelp =
    "geometry (omitted values take the window's first-start defaults):\n"
    "  --turns N          quarter steps from 1 to 99.99 (round, nsided); whole turns from 1 to 99 (diff, nsided-diff)\n"
    "  --sides N          4 to 16 (nsided); even, 4 to 16 (nsided-diff)\n"
    "  --width W          track width\n"
    "  --spacing S        gap between turns\n"
    "  --radius R         inner radius\n"
    "  --bridge-width W   bridge width; for diff and nsided-diff the centre-tap width\n"
    "  --feed-spacing F   gap between the feed lines (diff, nsided-diff; sets \"Auto\" off)\n"
    "  --feed-auto        the feed gap equals the spacing (default)\n"
    "  --center-tap, --no-center-tap   with or without centre tap (default: with)\n"
    "  lengths from 0.001 to 1000000, in the project's length unit\n";
const char* const levelsHelp =
    "levels (one entry per metal level of the template; omitted, the template's annotations or defaults hold):\n"
    "  --metals A,B,...      metal type of every level (\"Lossless\" or a metal of the template)\n"
    "  --functions F,G,...   spiral, bridge or none for every level\n";
const char* const unitsHelp =
    "units (rename the template's units, numbers are not rescaled; omitted, the template's own units hold):\n"
    "  --length-unit U       mil, in, um, mm, cm, m\n"
    "  --inductance-unit U   H, mH, uH, nH, pH, fH\n";

QString mainHelp()
{
    return QStringLiteral("Creates Sonnet spiral-inductor projects the way Volutor's window does.\n\n    %1\n    %2\n    %3\n    %4\n\n"
                          "SHAPE: round, nsided, diff, nsided-diff. 'volutor-batch COMMAND --help' explains a command.\n"
                          "Exit status: 0 success, 1 a file cannot be read or written or a check refuses, 2 a usage error.\n"
                          "'volutor-batch --version' prints the version.\n")
        .arg(QLatin1String(createUsage), QLatin1String(estimateUsage), QLatin1String(layersUsage),
             QLatin1String(pictureUsage));
}

QString commandHelp(const QString& command)
{
    if (command == QLatin1String("create"))
        return QStringLiteral("%1\n\nWrites the spiral into a copy of the template and prepares sondata/<name> beside "
                              "the output; prints the written path.\nRefused (unless --force): no level with the "
                              "function spiral, a feed spacing above w/sqrt2 + w + s.\nAlways refused: an n-sided "
                              "differential radius below its minimum, a geometry that is not finite.\n"
                              "  --staircase   enforce staircase fill on every polygon\n  --force       create "
                              "despite the refusable checks\n  --spice FILE  also write the pi model as a SPICE "
                              "subcircuit (ngspice reads it)\n  --frequency F the frequency of its resistance, in Hz with k, M or G "
                              "(default 1G)\n\n%2\n%3\n%4\n%5")
            .arg(QLatin1String(createUsage), QLatin1String(geometryHelp), QLatin1String(levelsHelp),
                 QLatin1String(unitsHelp), cBatchGds::help());
    if (command == QLatin1String("estimate"))
        return QStringLiteral("%1\n\nPrints the inductance and its unit (\"n/a\" without a template), the size x / y "
                              "and the length unit,\nand for nsided-diff the minimum inner radius, as the window "
                              "shows them,\nthen the electrical model of the drawn spiral (with --template): inductance from the "
                              "geometry, DC resistance,\nresistance, Q at the frequency, self-resonance, extent, "
                              "problems and what the model leaves out.\n"
                              "  --frequency F   in Hz, with k, M or G (default 1G)\n"
                              "  --format FMT    text (default), csv (header and one line) or json (one object)\n\n%2\n%3")
            .arg(QLatin1String(estimateUsage), QLatin1String(geometryHelp), QLatin1String(unitsHelp));
    if (command == QLatin1String("picture"))
        return QStringLiteral("%1\n\nDraws the spiral as the window's layout view shows it, fitted into the picture: "
                              "box, cell grid, polygons by level,\nvias, ports, reference planes and legend. Without "
                              "a template the box and the levels are assumed.\n  --size WxH   picture size in "
                              "pixels (default 800x800)\n\n%2\n%3\n%4")
            .arg(QLatin1String(pictureUsage), QLatin1String(geometryHelp), QLatin1String(levelsHelp),
                 QLatin1String(unitsHelp));
    return QStringLiteral("%1\n\nPrints every metal level of the template: index, metal and function, separated by "
                          "tabs.\nWith --output, writes the template with that level setup (and no circuit), as "
                          "\"Save Template As\" does.\n\n%2")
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
                    if (i + 1 >= arguments.size())
                        return cFailure {statusUsage, QStringLiteral("option %1 needs a value").arg(name)};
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
    QString value(const QString& name) const { return values.value(name); }
    // The later of two options that set the same thing wins.
    bool later(const QString& a, const QString& b) const { return order.lastIndexOf(a) > order.lastIndexOf(b); }

private:
    QMap<QString, QString> values;
    QStringList order;
};

std::optional<cFailure> readNumber(const cArguments& args, const QString& name, double low, double high,
                                   double* value)
{
    if (!args.has(name))
        return std::nullopt;
    bool ok = false;
    const double v = args.value(name).toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return cFailure {statusUsage, QStringLiteral("%1: '%2' is not a number").arg(name, args.value(name))};
    if (v < low || v > high)
        return cFailure {statusUsage, QStringLiteral("%1: %2 is outside %3 to %4")
                                          .arg(name, args.value(name), estimateNumberText(low), estimateNumberText(high))};
    *value = v;
    return std::nullopt;
}

std::optional<cFailure> readWhole(const cArguments& args, const QString& name, int low, int high, int* value)
{
    if (!args.has(name))
        return std::nullopt;
    bool ok = false;
    const int v = args.value(name).toInt(&ok, 10);
    if (!ok)
        return cFailure {statusUsage, QStringLiteral("%1: '%2' is not a whole number").arg(name, args.value(name))};
    if (v < low || v > high)
        return cFailure {statusUsage, QStringLiteral("%1: %2 is outside %3 to %4").arg(name).arg(v).arg(low).arg(high)};
    *value = v;
    return std::nullopt;
}

// The window's first-start values of the shape's tab.
cSpiralParameters defaults(int shape)
{
    cSpiralParameters p;
    p.shape = shape;
    p.radius = spiralIsDifferential(shape) ? 50 : 25;
    return p;
}

std::optional<cFailure> readGeometry(const cArguments& args, cSpiralParameters* p)
{
    static const QStringList shapes = {"round", "nsided", "diff", "nsided-diff"};
    const int shape = int(shapes.indexOf(args.value("--shape")));
    if (!args.has("--shape"))
        return cFailure {statusUsage, QStringLiteral("--shape is missing (round, nsided, diff, nsided-diff)")};
    if (shape < 0)
        return cFailure {statusUsage, QStringLiteral("--shape: '%1' is not one of round, nsided, diff, nsided-diff")
                                          .arg(args.value("--shape"))};
    *p = defaults(shape);
    const bool differential = spiralIsDifferential(shape);
    const bool polygonal = shape == spiralNSided || shape == spiralNSidedDifferential;

    for (const char* option : {"--feed-spacing", "--feed-auto", "--center-tap", "--no-center-tap"}) {
        if (!differential && args.has(option))
            return cFailure {statusUsage, QStringLiteral("%1 applies to diff and nsided-diff only").arg(option)};
    }
    if (!polygonal && args.has("--sides"))
        return cFailure {statusUsage, QStringLiteral("--sides applies to nsided and nsided-diff only")};

    std::optional<cFailure> failure;
    if (differential) {
        int turns = 2;
        failure = readWhole(args, "--turns", 1, 99, &turns);
        p->turns = turns;
    } else {
        failure = readNumber(args, "--turns", 1, 99.99, &p->turns);
        if (!failure && std::fabs(p->turns * 4 - std::round(p->turns * 4)) > 1e-9)
            failure = cFailure {statusUsage, QStringLiteral("--turns: %1 is not a whole number of quarter turns")
                                                 .arg(args.value("--turns"))};
    }
    if (!failure)
        failure = readWhole(args, "--sides", 4, 16, &p->sides);
    if (!failure && shape == spiralNSidedDifferential && p->sides % 2)
        failure = cFailure {statusUsage, QStringLiteral("--sides: %1 is not even").arg(p->sides)};
    const std::pair<const char*, double*> lengths[] = {{"--width", &p->spiralWidth},       {"--spacing", &p->spacing},
                                                       {"--radius", &p->radius},           {"--bridge-width", &p->bridgeWidth},
                                                       {"--feed-spacing", &p->feedSpacing}};
    for (const auto& [option, field] : lengths) {
        if (!failure)
            failure = readNumber(args, option, 0.001, 1000000, field);
    }
    if (failure)
        return failure;

    if (args.has("--feed-spacing") || args.has("--feed-auto"))
        p->feedSpacingAuto = args.has("--feed-auto") && args.later("--feed-auto", "--feed-spacing");
    if (args.has("--center-tap") || args.has("--no-center-tap"))
        p->centerTap = args.has("--center-tap") && args.later("--center-tap", "--no-center-tap");
    return std::nullopt;
}

struct cTemplate
{
    QString fileName;
    std::unique_ptr<cSonProject> project;
    QStringList metalNames;
    QStringList layerFunctions;
};

std::optional<cFailure> readTemplate(const QString& fileName, cTemplate* t)
{
    cSonProject* project = nullptr;
    QString reason;
    if (sonnetFileRead(fileName, &project, &reason) != 0)
        return cFailure {statusFailed, QStringLiteral("cannot read template %1: %2").arg(fileName, reason)};
    t->fileName = fileName;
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
        QStringList allowed = {"spiral", "bridge", "none"};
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
    if (args.has("--frequency") && !parseFrequency(args.value("--frequency"), frequency))
        return cFailure {statusUsage, QStringLiteral("--frequency: '%1' is not a positive frequency in Hz (k, M, G "
                                                     "allowed)").arg(args.value("--frequency"))};
    return std::nullopt;
}

const QStringList geometryOptions = {"--turns",   "--sides",        "--width",       "--spacing",
                                     "--radius",  "--bridge-width", "--feed-spacing"};
const QStringList geometryFlags = {"--feed-auto", "--center-tap", "--no-center-tap"};

std::optional<cFailure> create(const cArguments& args, QTextStream& out)
{
    cBatchGds gds(args.has("--gds"), args.value("--gds"), args.has("--gds-only"), args.has("--gds-layers"),
                  args.value("--gds-layers"));
    if (const QString problem = gds.usageProblem(args.has("--output"), args.value("--output")); !problem.isEmpty())
        return cFailure {statusUsage, problem};
    for (const char* option : {"--template", "--output"}) {
        if (!args.has(option) && !(gds.only() && QLatin1String(option) == QLatin1String("--output")))
            return cFailure {statusUsage, QStringLiteral("%1 is missing").arg(option)};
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
    const QString lengthUnit = t.project->dimensions.lng;

    const bool force = args.has("--force");
    if (!force && !spiralHasSpiralLevel(t.layerFunctions))
        return cFailure {statusFailed, QStringLiteral("no metal level has the function spiral (set one with "
                                                      "--functions, or create anyway with --force)")};
    if (spiralRadiusTooSmall(p, t.project.get()))
        return cFailure {statusFailed, QStringLiteral("Inner radius must exceed %1 %2. Cannot create spiral.")
                                           .arg(estimateNumberText(spiralMinimumRadius(p, t.project.get())),
                                                lengthUnit)};
    if (!force && spiralFeedSpacingTooLarge(p))
        return cFailure {statusFailed, QStringLiteral("feed spacing %1 exceeds %2 %3, the most the crossings leave "
                                                      "(create anyway with --force)")
                                           .arg(estimateNumberText(p.feedSpacing),
                                                estimateNumberText(spiralFeedSpacingLimit(p)), lengthUnit)};

    // The SPICE model first, so that nothing is written when it cannot be.
    QString spice;
    if (args.has("--spice")) {
        cEstimateFormat unused = estimateText;
        double frequency = 1e9;
        if (auto failure = readElectricalOptions(args, &unused, &frequency))
            return failure;
        const cElectricalModel model = spiralElectricalModel(*t.project, p, t.metalNames, t.layerFunctions);
        QString why;
        spice = spiceSubcircuit(model, frequency, args.value("--output"), &why);
        if (spice.isEmpty())
            return cFailure {statusFailed, QStringLiteral("no SPICE model: %1").arg(why)};
    }

    if (gds.requested()) {
        if (auto failure = gds.prepare(t.project.get(), p, t.metalNames, t.layerFunctions))
            return cFailure {cStatus(failure->status), failure->message};
        if (gds.only()) {
            if (!gds.commit())
                return cFailure {statusFailed, QStringLiteral("cannot write %1").arg(gds.fileName())};
            out << gds.fileName() << Qt::endl;
            return std::nullopt;
        }
    }

    const QString output = args.value("--output");
    const QString refused = sonnetOutputTemplateProblem(output, t.fileName);
    if (!refused.isEmpty())
        return cFailure {statusFailed, QStringLiteral("cannot write %1: %2").arg(output, refused)};
    QString problem;
    switch (spiralCreateProject(t.project.get(), p, &t.metalNames, &t.layerFunctions, args.has("--staircase"), output,
                                &problem)) {
    case spiralCreated:
        out << output << Qt::endl;
        if (gds.requested() && !gds.commit())
            return cFailure {statusFailed, QStringLiteral("cannot write %1").arg(gds.fileName())};
        if (gds.requested())
            out << gds.fileName() << Qt::endl;
        if (!spice.isEmpty()) {
            QFile file(args.value("--spice"));
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)
                || file.write(spice.toUtf8()) < 0)
                return cFailure {statusFailed, QStringLiteral("cannot write %1").arg(args.value("--spice"))};
            out << args.value("--spice") << Qt::endl;
        }
        return std::nullopt;
    case spiralGeometryNotFinite:
        return cFailure {statusFailed, QStringLiteral("Cannot create spiral: %1").arg(problem)};
    default:
        return cFailure {statusFailed, QStringLiteral("cannot write %1: %2").arg(output, problem)};
    }
}

std::optional<cFailure> estimate(const cArguments& args, QTextStream& out)
{
    cSpiralParameters p;
    if (auto failure = readGeometry(args, &p))
        return failure;
    cTemplate t;
    if (args.has("--template")) {
        if (auto failure = readTemplate(args.value("--template"), &t))
            return failure;
    }
    // Without a template the units are the window's first-start ones.
    cSonDimensions firstStart;
    firstStart.lng = QStringLiteral("mil");
    firstStart.ind = QStringLiteral("H");
    cSonDimensions& dim = t.project ? t.project->dimensions : firstStart;
    if (auto failure = applyUnits(args, &dim))
        return failure;

    cEstimateFormat format = estimateText;
    double frequency = 1e9;
    if (auto failure = readElectricalOptions(args, &format, &frequency))
        return failure;
    printEstimate(out, format, t.project.get(), dim, p, t.metalNames, t.layerFunctions, frequency);
    return std::nullopt;
}

std::optional<cFailure> layers(const cArguments& args, QTextStream& out)
{
    if (!args.has("--template"))
        return cFailure {statusUsage, QStringLiteral("--template is missing")};
    cTemplate t;
    if (auto failure = readTemplate(args.value("--template"), &t))
        return failure;
    if (auto failure = readLevels(args, &t))
        return failure;
    if (args.has("--output")) {
        const QString output = args.value("--output");
        QString reason = sonnetOutputTemplateProblem(output, t.fileName);
        if (reason.isEmpty()) {
            t.project->clearGeo();
            if (sonnetSaveTemplate(t.project.get(), t.metalNames, t.layerFunctions, false, output, &reason) == 0)
                reason.clear();
        }
        if (!reason.isEmpty())
            return cFailure {statusFailed, QStringLiteral("cannot write %1: %2").arg(output, reason)};
    }
    for (int i = 0; i < t.metalNames.size(); ++i)
        out << i << '\t' << t.metalNames.at(i) << '\t' << t.layerFunctions.value(i) << Qt::endl;
    return std::nullopt;
}

std::optional<cFailure> picture(const cArguments& args, QTextStream& out)
{
    if (!args.has("--output"))
        return cFailure {statusUsage, QStringLiteral("--output is missing")};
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
    } else if (args.has("--metals") || args.has("--functions")) {
        return cFailure {statusUsage, QStringLiteral("--metals and --functions need --template")};
    }
    cSonDimensions& dim = t.project ? t.project->dimensions : firstStart;
    if (auto failure = applyUnits(args, &dim))
        return failure;
    const cBatchPictureResult result = batchWritePicture(t.project.get(), p, t.metalNames, t.layerFunctions, dim.lng,
                                                         args.value("--output"), args.value("--size"));
    if (result.status != 0)
        return cFailure {cStatus(result.status), result.message};
    out << args.value("--output") << Qt::endl;
    return std::nullopt;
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

    QStringList valued = {"--template", "--output"};
    QStringList flags = {"--help"};
    std::optional<cFailure> (*run)(const cArguments&, QTextStream&) = nullptr;
    if (command == QLatin1String("create")) {
        valued << "--shape" << geometryOptions << "--metals" << "--functions" << "--length-unit" << "--inductance-unit"
               << "--spice" << "--frequency";
        valued << cBatchGds::valuedOptions();
        flags << geometryFlags << "--staircase" << "--force" << cBatchGds::flags();
        run = create;
    } else if (command == QLatin1String("estimate")) {
        valued.removeAll("--output");
        valued << "--shape" << geometryOptions << "--length-unit" << "--inductance-unit" << "--frequency" << "--format";
        flags << geometryFlags;
        run = estimate;
    } else if (command == QLatin1String("layers")) {
        valued << "--metals" << "--functions";
        run = layers;
    } else if (command == QLatin1String("picture")) {
        valued << "--shape" << geometryOptions << "--metals" << "--functions" << "--length-unit" << "--inductance-unit"
               << "--size";
        flags << geometryFlags;
        run = picture;
    } else {
        err << "volutor-batch: unknown command '" << command << "' (create, estimate, layers, picture; see --help)"
            << Qt::endl;
        return statusUsage;
    }

    cArguments args;
    std::optional<cFailure> failure = args.parse(arguments.mid(1), valued, flags);
    if (!failure && args.has("--help")) {
        out << commandHelp(command);
        return statusOk;
    }
    if (!failure)
        failure = run(args, out);
    if (!failure)
        return statusOk;
    err << "volutor-batch " << command << ": " << failure->message << Qt::endl;
    return failure->status;
}
