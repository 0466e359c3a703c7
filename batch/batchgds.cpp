#include "batchgds.h"

#include "batchnumbers.h"
#include "gdslayermap.h"
#include "layoutexport.h"
#include "sontemplate.h"
#include "spirallayout.h"

#include <QRegularExpression>


QStringList cBatchGds::valuedOptions()
{
    return {QStringLiteral("--gds"), QStringLiteral("--gds-layers"), QStringLiteral("--cell"),
            QStringLiteral("--lead-length"), QStringLiteral("--rules")};
}

QStringList cBatchGds::flags()
{
    return {QStringLiteral("--gds-only"), QStringLiteral("--drc")};
}

QString cBatchGds::help()
{
    return QStringLiteral(
        "layout (GDSII; user unit 1 um, database unit 1 nm, origin at the spiral's centre):\n"
        "  --gds FILE            also write the spiral as a GDSII file, one cell named after FILE\n"
        "  --gds-only            write only the GDSII file (no --output, no project)\n"
        "  --gds-layers L/D,...  layer/datatype of every level, then of every via pair (levels 0-1, 1-2, ...),\n"
        "                        then of the labels, then of the pin shapes (none without); an empty entry keeps\n"
        "                        the template's (default: level k on k+1/0, vias on 100+k/0, labels on 63/0);\n"
        "                        stored in the written project, if any\n"
        "  --cell NAME           the cell's name (default: the --gds file's base name)\n"
        "  --lead-length L       leads reach L beyond the spiral (default: cut at the reference planes)\n"
        "  --rules FILE          design rules of the process: lines 'grid G', 'metal K width W spacing S',\n"
        "                        'via K size C spacing S above E below E' (um); the checks refuse a width or\n"
        "                        gap below them, the layout is snapped to the grid and its vias become arrays\n"
        "                        of cuts; stored in the written project, if any (default: the template's)\n"
        "  --drc                 check the written layout with KLayout against the rules (exit 1 on violations)\n");
}

cBatchGds::cBatchGds(bool requested, const QString& fileName, bool only, bool layersGiven, const QString& layers)
    : isRequested(requested)
    , file(fileName)
    , isOnly(only)
    , layersGiven(layersGiven)
    , layers(layers)
{
}

QString cBatchGds::usageProblem(bool hasOutput) const
{
    if (!isRequested && (isOnly || layersGiven))
        return QStringLiteral("%1 needs --gds FILE").arg(isOnly ? "--gds-only" : "--gds-layers");
    if (!isRequested && (cellArguments.cellGiven || cellArguments.leadGiven || cellArguments.drc)) {
        return QStringLiteral("%1 needs --gds FILE")
            .arg(cellArguments.cellGiven ? "--cell" : cellArguments.leadGiven ? "--lead-length" : "--drc");
    }
    static const QRegularExpression cellName(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_$]{1,32}")));
    if (cellArguments.cellGiven && !cellName.match(cellArguments.cell).hasMatch())
        return QStringLiteral("--cell: '%1' is not a cell name (1 to 32 of A-Z, a-z, 0-9, _ and $)")
            .arg(cellArguments.cell);
    if (isOnly && hasOutput)
        return QStringLiteral("--gds-only writes no project; drop --output or --gds-only");
    if (isRequested && file.isEmpty())
        return QStringLiteral("--gds needs a file name");
    return QString();
}

std::optional<cBatchGds::cError> cBatchGds::applyRules(cSonProject* project)
{
    if (cellArguments.rulesGiven) {
        cDesignRules rules;
        QString problem;
        if (!designRulesReadFile(cellArguments.rulesFile, &rules, &problem))
            return cError {1, QStringLiteral("cannot read %1: %2").arg(cellArguments.rulesFile, problem)};
        designRulesWrite(project, rules);
    }
    // A deck without rules would check nothing and report a clean cell.
    if (cellArguments.drc && designRulesOf(*project).isEmpty())
        return cError {1, QStringLiteral("--drc: no design rules to check against: the template holds none and no "
                                         "--rules FILE was given (store them with Edit Layers, or give --rules)")};
    if (cellArguments.leadGiven) {
        const cBatchNumber n = batchReadNumber(cellArguments.leadLength, batchLength, project->dimensions.lng);
        if (!n.error.isEmpty())
            return cError {2, QStringLiteral("--lead-length: %1").arg(n.error)};
        if (!(n.value >= 0 && n.value <= 1e6))
            return cError {2, QStringLiteral("--lead-length: %1 is outside 0 to 1e6").arg(cellArguments.leadLength)};
        cellOptions.leadLength = n.value;
    }
    cellOptions.cellName = cellArguments.cell;
    return std::nullopt;
}

std::optional<cBatchGds::cError> cBatchGds::prepare(cSonProject* project, const cSpiralParameters& parameters,
                                                    const QStringList& metalNames, const QStringList& layerFunctions)
{
    cGdsLayerMap map = gdsTemplateLayers(*project);
    if (layersGiven) {
        QString problem;
        if (!map.setEntries(layers.split(QLatin1Char(',')), &problem))
            return cError {2, QStringLiteral("--gds-layers: %1").arg(problem)};
        gdsWriteLayerAnnotation(project, map);
    }
    cGdsLibrary library;
    QString problem;
    usedLayers = map;
    cellOptions.rules = designRulesOf(*project);
    if (!spiralLayoutLibrary(*project, parameters, metalNames, layerFunctions, map, file, &library, &problem,
                             cellOptions))
        return cError {1, QStringLiteral("Cannot export layout: %1").arg(problem)};
    staged = std::make_unique<cSonSaveFile>(file);
    if (!staged->stage(gdsLibraryBytes(library), &problem)) {
        staged.reset();
        return cError {1, QStringLiteral("cannot write %1: %2").arg(file, problem)};
    }
    return std::nullopt;
}

bool cBatchGds::commit(QString* error)
{
    return staged && staged->commit(error);
}

bool cBatchGds::runDrc(QStringList* lines, QString* error) const
{
    QList<cDrcViolation> violations;
    if (!drcRun(file, cellOptions.rules, usedLayers, &violations, error))
        return false;
    for (const cDrcViolation& v : violations)
        *lines << QStringLiteral("%1: %2 (%3 %4)").arg(v.rule, v.description).arg(v.count).arg(v.count == 1 ? "marker" : "markers");
    return true;
}

namespace {

// "a,b,c" as up to `count` entries after the first; empty entries stay 0.
QString readLengths(const QString& option, const QStringList& entries, const QString& lengthUnit,
                    const QList<double*>& fields)
{
    if (entries.size() > fields.size() + 1)
        return QStringLiteral("%1: '%2' has more than %3 entries").arg(option, entries.join(QLatin1Char(','))).arg(fields.size() + 1);
    for (int i = 1; i < entries.size(); ++i) {
        if (entries.at(i).trimmed().isEmpty())
            continue;
        const cBatchNumber n = batchReadNumber(entries.at(i).trimmed(), batchLength, lengthUnit);
        if (!n.error.isEmpty())
            return QStringLiteral("%1: %2").arg(option, n.error);
        if (!(n.value > 0 && n.value <= 1e6))
            return QStringLiteral("%1: %2 is not a length above 0 and up to 1e6").arg(option, entries.at(i));
        *fields.at(i - 1) = n.value;
    }
    return QString();
}

bool readLevel(const QString& text, int* level)
{
    bool ok = false;
    *level = text.trimmed().toInt(&ok, 10);
    return ok && *level >= 0;
}

} // namespace

QString batchReadShield(const QString& text, const QString& lengthUnit, cShieldOptions* shield)
{
    const QStringList entries = text.split(QLatin1Char(','));
    cShieldOptions result;
    if (!readLevel(entries.first(), &result.level))
        return QStringLiteral("--shield: '%1' is not a level number").arg(entries.first());
    if (const QString problem = readLengths(QStringLiteral("--shield"), entries, lengthUnit, {&result.width, &result.slot});
        !problem.isEmpty())
        return problem;
    *shield = result;
    return QString();
}

QString batchReadGuardRing(const QString& text, const QString& lengthUnit, cGuardRingOptions* ring)
{
    const QStringList entries = text.split(QLatin1Char(','));
    cGuardRingOptions result;
    for (const QString& entry : entries.first().split(QLatin1Char('+'))) {
        int level = 0;
        if (!readLevel(entry, &level))
            return QStringLiteral("--guard-ring: '%1' is not a level number").arg(entry);
        if (result.levels.contains(level))
            return QStringLiteral("--guard-ring: level %1 is named twice").arg(level);
        result.levels << level;
    }
    if (const QString problem =
            readLengths(QStringLiteral("--guard-ring"), entries, lengthUnit, {&result.distance, &result.width});
        !problem.isEmpty())
        return problem;
    *ring = result;
    return QString();
}
