#include "designrules.h"

#include "sontemplate.h"

#include <QFile>
#include <QRegularExpression>
#include <cmath>

const QString designRulesTag = QStringLiteral("ANN #Vlt_DesignRules#");

namespace {

QString number(double value)
{
    return QString::number(value, 'g', 12);
}

// A length of a rule: a finite number, 0 or more.
bool readLength(const QString& text, double* value)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok || !std::isfinite(v) || v < 0)
        return false;
    *value = v;
    return true;
}

bool readIndex(const QString& text, int* index)
{
    bool ok = false;
    const int k = text.toInt(&ok);
    if (!ok || k < 0 || k > 63)
        return false;
    *index = k;
    return true;
}

template <typename T> void setAt(QList<T>* list, int k, const T& value)
{
    while (list->size() <= k)
        list->append(T());
    (*list)[k] = value;
}

// Reads "a/b/c..." into values; false unless exactly count lengths.
bool readSlashed(const QString& text, int count, QList<double>* values)
{
    const QStringList parts = text.split(QLatin1Char('/'));
    if (parts.size() != count)
        return false;
    values->clear();
    for (const QString& part : parts) {
        double v = 0;
        if (!readLength(part.trimmed(), &v))
            return false;
        values->append(v);
    }
    return true;
}

} // namespace

bool cDesignRules::isEmpty() const
{
    return grid == 0 && std::all_of(metals.begin(), metals.end(), [](const cMetalRule& m) { return m == cMetalRule(); })
           && std::all_of(vias.begin(), vias.end(), [](const cViaRule& v) { return v == cViaRule(); });
}

QStringList cDesignRules::entries() const
{
    QStringList list;
    if (grid > 0)
        list << QStringLiteral("grid=") + number(grid);
    for (int k = 0; k < metals.size(); ++k) {
        if (metals.at(k) == cMetalRule())
            continue;
        list << QStringLiteral("M%1=%2/%3").arg(k).arg(number(metals.at(k).width), number(metals.at(k).spacing));
    }
    for (int k = 0; k < vias.size(); ++k) {
        const cViaRule& v = vias.at(k);
        if (v == cViaRule())
            continue;
        list << QStringLiteral("V%1=%2/%3/%4/%5")
                    .arg(k)
                    .arg(number(v.size), number(v.spacing), number(v.enclosureAbove), number(v.enclosureBelow));
    }
    return list;
}

QString cDesignRules::fileText() const
{
    QString text;
    if (grid > 0)
        text += QStringLiteral("grid %1\n").arg(number(grid));
    for (int k = 0; k < metals.size(); ++k) {
        if (!(metals.at(k) == cMetalRule()))
            text += QStringLiteral("metal %1 width %2 spacing %3\n")
                        .arg(k)
                        .arg(number(metals.at(k).width), number(metals.at(k).spacing));
    }
    for (int k = 0; k < vias.size(); ++k) {
        const cViaRule& v = vias.at(k);
        if (!(v == cViaRule()))
            text += QStringLiteral("via %1 size %2 spacing %3 above %4 below %5\n")
                        .arg(k)
                        .arg(number(v.size), number(v.spacing), number(v.enclosureAbove), number(v.enclosureBelow));
    }
    return text;
}

bool designRulesParse(const QString& text, cDesignRules* rules, QString* error)
{
    cDesignRules result;
    QList<bool> metalSeen;
    QList<bool> viaSeen;
    bool gridSeen = false;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i);
        const int hash = line.indexOf(QLatin1Char('#'));
        if (hash >= 0)
            line.truncate(hash);
        const QStringList words = line.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.isEmpty())
            continue;
        auto fail = [&](const QString& why) {
            *error = QStringLiteral("line %1: %2").arg(i + 1).arg(why);
            return false;
        };
        const QString& kind = words.first();
        if (kind == QLatin1String("grid")) {
            if (gridSeen)
                return fail(QStringLiteral("the grid is given twice"));
            if (words.size() != 2 || !readLength(words.at(1), &result.grid))
                return fail(QStringLiteral("\"grid\" takes one length in um, 0 or more"));
            gridSeen = true;
            continue;
        }
        if (kind != QLatin1String("metal") && kind != QLatin1String("via"))
            return fail(QStringLiteral("'%1' is not \"grid\", \"metal\" or \"via\"").arg(kind));
        const bool metal = kind == QLatin1String("metal");
        int k = 0;
        if (words.size() < 2 || !readIndex(words.at(1), &k))
            return fail(QStringLiteral("\"%1\" needs a level number from 0 to 63 first").arg(kind));
        QList<bool>& seen = metal ? metalSeen : viaSeen;
        if (k < seen.size() && seen.at(k))
            return fail(QStringLiteral("%1 %2 is given twice").arg(kind).arg(k));
        setAt(&seen, k, true);
        const QStringList names = metal ? QStringList {"width", "spacing"}
                                        : QStringList {"size", "spacing", "above", "below"};
        QList<double> values(names.size(), 0.0);
        if ((words.size() - 2) % 2 != 0)
            return fail(QStringLiteral("every rule is a name and a length"));
        for (int w = 2; w + 1 < words.size(); w += 2) {
            const int which = int(names.indexOf(words.at(w)));
            if (which < 0)
                return fail(QStringLiteral("'%1' is not one of %2").arg(words.at(w), names.join(QStringLiteral(", "))));
            if (!readLength(words.at(w + 1), &values[which]))
                return fail(QStringLiteral("%1 '%2' is not a length in um, 0 or more").arg(words.at(w), words.at(w + 1)));
        }
        if (metal)
            setAt(&result.metals, k, cMetalRule {values.at(0), values.at(1)});
        else
            setAt(&result.vias, k, cViaRule {values.at(0), values.at(1), values.at(2), values.at(3)});
    }
    *rules = result;
    return true;
}

bool designRulesReadFile(const QString& fileName, cDesignRules* rules, QString* error)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *error = file.errorString();
        return false;
    }
    return designRulesParse(QString::fromUtf8(file.readAll()), rules, error);
}

bool designRulesFromEntries(const QStringList& entries, cDesignRules* rules, QString* error)
{
    static const QRegularExpression form(QRegularExpression::anchoredPattern(QStringLiteral("(grid|M|V)(\\d{0,2})=(.*)")));
    cDesignRules result;
    for (const QString& raw : entries) {
        const QString entry = raw.trimmed();
        if (entry.isEmpty())
            continue;
        const QRegularExpressionMatch match = form.match(entry);
        QList<double> values;
        bool ok = match.hasMatch();
        if (ok) {
            const QString kind = match.captured(1);
            const int k = match.captured(2).toInt();
            if (kind == QLatin1String("grid"))
                ok = match.captured(2).isEmpty() && readLength(match.captured(3), &result.grid);
            else if (kind == QLatin1String("M"))
                ok = !match.captured(2).isEmpty() && readSlashed(match.captured(3), 2, &values);
            else
                ok = !match.captured(2).isEmpty() && readSlashed(match.captured(3), 4, &values);
            if (ok && kind == QLatin1String("M"))
                setAt(&result.metals, k, cMetalRule {values.at(0), values.at(1)});
            else if (ok && kind == QLatin1String("V"))
                setAt(&result.vias, k, cViaRule {values.at(0), values.at(1), values.at(2), values.at(3)});
        }
        if (!ok) {
            *error = QStringLiteral("'%1' is not grid=G, Mk=width/spacing or Vk=size/spacing/above/below").arg(entry);
            return false;
        }
    }
    *rules = result;
    return true;
}

cDesignRules designRulesOf(const cSonProject& project)
{
    const int index = sonnetFindAnnotation(project, designRulesTag);
    if (index < 0)
        return cDesignRules();
    QStringList pieces = project.header.lines.at(index).split(QLatin1Char(','), Qt::SkipEmptyParts);
    pieces.removeFirst();
    // Tolerant, entry by entry.
    cDesignRules rules;
    for (const QString& piece : pieces) {
        cDesignRules one;
        QString ignored;
        if (!designRulesFromEntries({piece}, &one, &ignored))
            continue;
        if (piece.trimmed().startsWith(QLatin1String("grid")))
            rules.grid = one.grid;
        for (int k = 0; k < one.metals.size(); ++k) {
            if (!(one.metals.at(k) == cMetalRule()))
                setAt(&rules.metals, k, one.metals.at(k));
        }
        for (int k = 0; k < one.vias.size(); ++k) {
            if (!(one.vias.at(k) == cViaRule()))
                setAt(&rules.vias, k, one.vias.at(k));
        }
    }
    return rules;
}

void designRulesWrite(cSonProject* project, const cDesignRules& rules)
{
    const int index = sonnetFindAnnotation(*project, designRulesTag);
    if (rules.isEmpty()) {
        if (index >= 0)
            project->header.lines.removeAt(index);
        return;
    }
    sonnetWriteAnnotation(project, designRulesTag, rules.entries());
}
