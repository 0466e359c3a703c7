#ifndef SWEEPPLAN_H
#define SWEEPPLAN_H

// The plan of a sweep: the values each geometry option takes, every
// combination of them, and the file name each combination gets from a
// pattern such as "lib/oct_N{turns}_r{radius}.son".

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

// One swept option: its placeholder name ("turns", "width", ...) and values.
struct cSweepAxis
{
    QString key;
    QVector<double> values;
};

// One combination: a value for every axis, by key.
using cSweepPoint = QMap<QString, double>;

// The placeholders a pattern may use: the geometry keys and "shape".
QStringList sweepKeys();

// Every combination, the first axis varying slowest.
QVector<cSweepPoint> sweepPoints(const QVector<cSweepAxis>& axes);

// The number as a file name shows it: the shortest text that reads back as
// the same value ("0.1", "2.25", "60").
QString sweepNumberText(double value);

// Why the pattern cannot name the sweep's files apart (an unknown or
// unclosed placeholder, an axis with several values the pattern leaves out),
// or an empty text.
QString sweepPatternProblem(const QString& pattern, const QVector<cSweepAxis>& axes);

// The file name of one combination; shape is the --shape word.
QString sweepFileName(const QString& pattern, const cSweepPoint& point, const QString& shape);

// The files of a sweep: for every combination, in the order of
// sweepPoints, the project and the files made beside it (one per suffix,
// ".gds" say, replacing ".son"); or why they cannot be written apart: the
// pattern (as sweepPatternProblem, or not ending in .son), more
// combinations than limit, or two combinations that reach one file, by
// text, through "..", or through a link (sonnetOutputKey).
struct cSweepFiles
{
    QVector<QStringList> files; // per combination: the project, then one per suffix
    QString problem;            // empty when the files are all apart
};
cSweepFiles sweepFiles(const QString& pattern, const QVector<cSweepAxis>& axes, const QString& shape,
                       const QStringList& suffixes, double limit);

// One text field of a sweep's summary CSV: control characters escaped
// (sonnetPrintable), a leading =, +, - or @ led by a quote so that no
// spreadsheet takes it for a formula, quoted when it holds a comma, a quote
// or a space at either end.
QString sweepCsvField(const QString& text);

#endif
