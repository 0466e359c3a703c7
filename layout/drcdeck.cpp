#include "drcdeck.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

QString um(double value)
{
    return QString::number(value, 'g', 12) + QStringLiteral(".um");
}

QString text(double value)
{
    return QString::number(value, 'g', 12);
}

QString input(const cGdsLayer& layer)
{
    return QStringLiteral("input(%1, %2)").arg(layer.layer).arg(layer.datatype);
}

} // namespace

QString drcDeckText(const cDesignRules& rules, const cGdsLayerMap& layers)
{
    QString deck;
    QTextStream s(&deck);
    s << "# Design-rule deck written by Volutor from the process's rules.\n"
         "# klayout -b -r deck.drc -rd input=cell.gds -rd report=report.lyrdb\n"
         "source($input)\n"
         "report(\"Volutor design rules\", $report)\n"
         "deep\n\n";
    const int levels = int(layers.levels.size());
    for (int k = 0; k < levels; ++k)
        s << "m" << k << " = " << input(layers.level(k)) << "\n";
    for (int k = 0; k + 1 < levels; ++k)
        s << "v" << k << " = " << input(layers.via(k)) << "\n";
    s << "\n";
    for (int k = 0; k < levels; ++k) {
        const cMetalRule m = rules.metal(k);
        if (m.width > 0)
            s << "m" << k << ".width(" << um(m.width) << ").output(\"M" << k << ".width\", \"level " << k
              << ": width below " << text(m.width) << " um\")\n";
        if (m.spacing > 0)
            s << "m" << k << ".space(" << um(m.spacing) << ").output(\"M" << k << ".spacing\", \"level " << k
              << ": spacing below " << text(m.spacing) << " um\")\n";
    }
    for (int k = 0; k + 1 < levels; ++k) {
        const cViaRule v = rules.via(k);
        const QString name = QStringLiteral("V%1").arg(k);
        const QString cut = QStringLiteral("v%1").arg(k);
        if (v.size > 0) {
            s << cut << ".non_squares.output(\"" << name << ".square\", \"via " << k << "-" << k + 1
              << ": cut not a square\")\n";
            s << cut << ".without_bbox_width(" << um(v.size) << ").output(\"" << name << ".size\", \"via " << k
              << "-" << k + 1 << ": cut not " << text(v.size) << " um\")\n";
        }
        if (v.spacing > 0)
            s << cut << ".space(" << um(v.spacing) << ").output(\"" << name << ".spacing\", \"via " << k << "-"
              << k + 1 << ": cut spacing below " << text(v.spacing) << " um\")\n";
        const double enclosures[2] = {v.enclosureAbove, v.enclosureBelow};
        for (int side = 0; side < 2; ++side) {
            const int level = k + side;
            const char* where = side == 0 ? "above" : "below";
            // A cut must lie inside the metal, and that far inside.
            if (v.size > 0 || enclosures[side] > 0)
                s << cut << ".not_inside(m" << level << ").output(\"" << name << ".inside_" << where << "\", \"via "
                  << k << "-" << k + 1 << ": cut outside level " << level << "\")\n";
            if (enclosures[side] > 0)
                s << cut << ".enclosed(m" << level << ", " << um(enclosures[side]) << ").output(\"" << name
                  << ".enclosure_" << where << "\", \"via " << k << "-" << k + 1 << ": enclosure by level " << level
                  << " below " << text(enclosures[side]) << " um\")\n";
        }
    }
    if (rules.grid > 0) {
        QList<cGdsLayer> all;
        for (int k = 0; k < levels; ++k)
            all << layers.level(k);
        for (int k = 0; k + 1 < levels; ++k)
            all << layers.via(k);
        if (layers.hasPins)
            all << layers.pins;
        QStringList seen;
        for (const cGdsLayer& layer : all) {
            const QString id = gdsLayerText(layer);
            if (seen.contains(id))
                continue;
            seen << id;
            // The drawn vertices (raw): where two shapes of a layer overlap,
            // their merged outline has corners no one drew.
            s << input(layer) << ".raw.ongrid(" << um(rules.grid) << ").output(\"grid." << layer.layer << "_"
              << layer.datatype << "\", \"layer " << id << ": vertex off the " << text(rules.grid)
              << " um grid\")\n";
        }
    }
    return deck;
}

QList<cDrcViolation> drcReadReport(const QString& reportText)
{
    // Categories in their order, with descriptions; then one <category> per item.
    QList<cDrcViolation> rules;
    static const QRegularExpression category(
        QStringLiteral("<category>\\s*<name>([^<]*)</name>\\s*<description>([^<]*)</description>"));
    for (auto it = category.globalMatch(reportText); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        rules.append(cDrcViolation {m.captured(1), m.captured(2), 0});
    }
    const int items = int(reportText.indexOf(QLatin1String("<items>")));
    static const QRegularExpression itemCategory(QStringLiteral("<item>\\s*<tags/>\\s*<category>'?([^<']*)'?</category>"));
    for (auto it = itemCategory.globalMatch(reportText, std::max(items, 0)); it.hasNext();) {
        const QString name = it.next().captured(1);
        for (cDrcViolation& rule : rules) {
            if (rule.rule == name)
                ++rule.count;
        }
    }
    QList<cDrcViolation> broken;
    for (const cDrcViolation& rule : rules) {
        if (rule.count > 0)
            broken << rule;
    }
    return broken;
}

QString drcKlayoutProgram()
{
    return QStandardPaths::findExecutable(QStringLiteral("klayout"));
}

bool drcRun(const QString& gdsFile, const cDesignRules& rules, const cGdsLayerMap& layers,
            QList<cDrcViolation>* violations, QString* error)
{
    const QString program = drcKlayoutProgram();
    if (program.isEmpty()) {
        *error = QStringLiteral("KLayout is not installed (no klayout on the PATH)");
        return false;
    }
    QTemporaryDir dir;
    if (!dir.isValid()) {
        *error = QStringLiteral("no temporary folder: %1").arg(dir.errorString());
        return false;
    }
    const QString deckFile = dir.filePath(QStringLiteral("rules.drc"));
    const QString reportFile = dir.filePath(QStringLiteral("report.lyrdb"));
    QFile deck(deckFile);
    if (!deck.open(QIODevice::WriteOnly) || deck.write(drcDeckText(rules, layers).toUtf8()) < 0) {
        *error = QStringLiteral("cannot write the deck: %1").arg(deck.errorString());
        return false;
    }
    deck.close();
    QProcess klayout;
    klayout.setProcessChannelMode(QProcess::MergedChannels);
    // A home of its own: KLayout keeps settings there, never the user's.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KLAYOUT_HOME"), dir.filePath(QStringLiteral("home")));
    klayout.setProcessEnvironment(environment);
    klayout.start(program, {QStringLiteral("-b"), QStringLiteral("-r"), deckFile, QStringLiteral("-rd"),
                            QStringLiteral("input=") + gdsFile, QStringLiteral("-rd"),
                            QStringLiteral("report=") + reportFile});
    if (!klayout.waitForStarted(-1)) {
        *error = QStringLiteral("cannot start %1: %2").arg(program, klayout.errorString());
        return false;
    }
    klayout.waitForFinished(-1);
    const QString output = QString::fromLocal8Bit(klayout.readAll()).trimmed();
    QFile report(reportFile);
    if (klayout.exitStatus() != QProcess::NormalExit || klayout.exitCode() != 0
        || !report.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("KLayout failed (exit %1)%2")
                     .arg(klayout.exitCode())
                     .arg(output.isEmpty() ? QString() : QStringLiteral(": ") + output.section(QLatin1Char('\n'), -3));
        return false;
    }
    *violations = drcReadReport(QString::fromUtf8(report.readAll()));
    return true;
}
