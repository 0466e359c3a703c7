#include "sweepplan.h"

#include "sonfile.h"

#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <algorithm>

namespace {
const QRegularExpression& placeholder()
{
    static const QRegularExpression re(QStringLiteral("\\{([^{}]*)\\}"));
    return re;
}
} // namespace

QStringList sweepKeys()
{
    return {QStringLiteral("shape"),  QStringLiteral("turns"),        QStringLiteral("sides"),
            QStringLiteral("width"),  QStringLiteral("spacing"),      QStringLiteral("radius"),
            QStringLiteral("bridge_width"), QStringLiteral("feed_spacing"), QStringLiteral("secondary_turns")};
}

QVector<cSweepPoint> sweepPoints(const QVector<cSweepAxis>& axes)
{
    QVector<cSweepPoint> points = {cSweepPoint()};
    for (const cSweepAxis& axis : axes) {
        QVector<cSweepPoint> next;
        next.reserve(points.size() * axis.values.size());
        for (const cSweepPoint& point : points) {
            for (double v : axis.values) {
                cSweepPoint p = point;
                p.insert(axis.key, v);
                next << p;
            }
        }
        points = next;
    }
    return points;
}

QString sweepNumberText(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString sweepPatternProblem(const QString& pattern, const QVector<cSweepAxis>& axes)
{
    if (pattern.isEmpty())
        return QStringLiteral("the output pattern is empty");
    QStringList used;
    QString rest = pattern;
    auto it = placeholder().globalMatch(pattern);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QString key = m.captured(1);
        if (!sweepKeys().contains(key))
            return QStringLiteral("the output pattern uses {%1}; it can use {%2}")
                .arg(key, sweepKeys().join(QLatin1String("}, {")));
        used << key;
    }
    rest.remove(placeholder());
    if (rest.contains(QLatin1Char('{')) || rest.contains(QLatin1Char('}')))
        return QStringLiteral("the output pattern '%1' has a brace that does not close a placeholder").arg(pattern);
    for (const QString& key : used) {
        const bool given = key == QLatin1String("shape")
            || std::any_of(axes.begin(), axes.end(), [&key](const cSweepAxis& axis) { return axis.key == key; });
        if (!given)
            return QStringLiteral("the output pattern uses {%1}, but %2 is not given: give it, or leave {%1} out")
                .arg(key, QLatin1String("--") + QString(key).replace(QLatin1Char('_'), QLatin1Char('-')));
    }
    for (const cSweepAxis& axis : axes) {
        if (axis.values.size() > 1 && !used.contains(axis.key))
            return QStringLiteral("the output pattern does not contain {%1}, which takes %2 values, so file names "
                                  "would repeat")
                .arg(axis.key)
                .arg(axis.values.size());
    }
    return QString();
}

QString sweepFileName(const QString& pattern, const cSweepPoint& point, const QString& shape)
{
    QString name;
    int last = 0;
    auto it = placeholder().globalMatch(pattern);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        name += pattern.mid(last, m.capturedStart() - last);
        const QString key = m.captured(1);
        name += key == QLatin1String("shape") ? shape : sweepNumberText(point.value(key));
        last = m.capturedEnd();
    }
    return name + pattern.mid(last);
}

cSweepFiles sweepFiles(const QString& pattern, const QVector<cSweepAxis>& axes, const QString& shape,
                       const QStringList& suffixes, double limit)
{
    cSweepFiles result;
    result.problem = sweepPatternProblem(pattern, axes);
    if (!result.problem.isEmpty())
        return result;
    if (!sonnetIsProjectName(pattern)) {
        result.problem = QStringLiteral("the output pattern %1 does not end in .son: a project's name is its file "
                                        "name less .son")
                             .arg(pattern);
        return result;
    }
    // Counted before anything is made: a product of long ranges would
    // otherwise take all the memory there is.
    double count = 1;
    for (const cSweepAxis& axis : axes)
        count *= double(axis.values.size());
    if (count > limit) {
        result.problem = QStringLiteral("%1 combinations, more than the limit %2: narrow the ranges or raise --limit")
                             .arg(QString::number(count, 'f', 0), QString::number(limit, 'f', 0));
        return result;
    }
    QHash<QString, QString> seen;
    for (const cSweepPoint& point : sweepPoints(axes)) {
        const QString project = sweepFileName(pattern, point, shape);
        QStringList files = {project};
        for (const QString& suffix : suffixes)
            files << project.chopped(4) + suffix;
        for (const QString& file : files) {
            const QString key = sonnetOutputKey(file);
            if (seen.contains(key)) {
                result.files.clear();
                result.problem = QStringLiteral("%1 and %2 are one file: two combinations would both write it")
                                     .arg(seen.value(key), file);
                return result;
            }
            seen.insert(key, file);
        }
        result.files << files;
    }
    return result;
}

QString sweepCsvField(const QString& text)
{
    QString field = sonnetPrintable(text);
    if (!field.isEmpty() && QStringLiteral("=+-@").contains(field.at(0)))
        field.prepend(QLatin1Char('\''));
    if (!field.contains(QLatin1Char(',')) && !field.contains(QLatin1Char('"')) && field.trimmed() == field)
        return field;
    field.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + field + QLatin1Char('"');
}
