// Fuzz target: the sweep's output pattern with its summary. The input is a
// pattern, then lines "key=values" for the swept options, then a text for
// the summary's problem column. Whenever the sweep would start, no two of
// its files are one file (checked by the path with "." and ".." taken
// apart from the code under test; the fuzzer's paths stay under a folder
// with no links), every file is a project or beside one; and each summary
// line parses back, as a spreadsheet reads CSV, to the fields written, on
// one line, with no field a formula.

#include "designranges.h"
#include "sonfile.h"
#include "sweepplan.h"

#include <QDir>
#include <QSet>
#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char* what, const QString& detail)
{
    std::fprintf(stderr, "sweep: %s: %s\n", what, qPrintable(detail));
    std::abort();
}

// RFC 4180 fields of one line; false when the line does not parse.
bool parseCsv(const QString& line, QStringList* fields)
{
    QString field;
    bool quoted = false;
    bool wasQuoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (quoted) {
            if (c == QLatin1Char('"') && i + 1 < line.size() && line.at(i + 1) == QLatin1Char('"')) {
                field += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"') && field.isEmpty() && !wasQuoted) {
            quoted = wasQuoted = true;
        } else if (c == QLatin1Char(',')) {
            *fields << field;
            field.clear();
            wasQuoted = false;
        } else if (c == QLatin1Char('"')) {
            return false;
        } else {
            field += c;
        }
    }
    if (quoted)
        return false;
    *fields << field;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString input = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    QStringList lines = input.split(QLatin1Char('\n'));
    // Under a folder that does not exist: nothing on disk takes part.
    const QString root = QStringLiteral("/nonexistent-volutor-fuzz/");
    const QString pattern = root + lines.takeFirst();
    const QString problem = lines.isEmpty() ? QString() : lines.takeLast();
    QVector<cSweepAxis> axes;
    QSet<QString> keys;
    for (const QString& line : lines) {
        const QString key = line.section(QLatin1Char('='), 0, 0);
        if (!sweepKeys().contains(key) || key == QLatin1String("shape") || keys.contains(key))
            continue;
        const cDesignRange range = designParseRange(line.section(QLatin1Char('='), 1));
        if (!range.error.isEmpty())
            continue;
        keys.insert(key);
        axes << cSweepAxis {key, range.values};
    }

    const cSweepFiles files = sweepFiles(pattern, axes, QStringLiteral("round"), {QStringLiteral(".gds")}, 2000);
    if (files.problem.isEmpty()) {
        QSet<QString> seen;
        for (const QStringList& combination : files.files) {
            if (!combination.first().endsWith(QLatin1String(".son"), Qt::CaseInsensitive))
                fail("a project without .son", combination.first());
            for (const QString& file : combination) {
                const QString clean = QDir::cleanPath(file);
                if (seen.contains(clean))
                    fail("two combinations write one file", clean);
                seen.insert(clean);
            }
        }
    }

    // The summary: the file name and the problem text as fields.
    const QStringList fields = {files.files.isEmpty() ? pattern : files.files.first().first(), problem,
                                QStringLiteral("written")};
    QStringList written;
    for (const QString& field : fields)
        written << sweepCsvField(field);
    const QString line = written.join(QLatin1Char(','));
    if (line.contains(QLatin1Char('\n')) || line.contains(QLatin1Char('\r')))
        fail("a summary row on more than one line", line);
    QStringList read;
    if (!parseCsv(line, &read))
        fail("a summary row that does not parse", line);
    if (read.size() != fields.size())
        fail("a summary row with another number of fields", line);
    for (int i = 0; i < fields.size(); ++i) {
        QString expected = sonnetPrintable(fields.at(i));
        if (!expected.isEmpty() && QStringLiteral("=+-@").contains(expected.at(0)))
            expected.prepend(QLatin1Char('\''));
        if (read.at(i) != expected)
            fail("a field that reads back otherwise", read.at(i) + QLatin1String(" / ") + expected);
        if (!read.at(i).isEmpty() && QStringLiteral("=+-@").contains(read.at(i).at(0)))
            fail("a field a spreadsheet takes for a formula", read.at(i));
    }
    return 0;
}
