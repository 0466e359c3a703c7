#include "sonnetstream.h"

#include <limits>

namespace {

bool parseDouble(const QString& word, double* value)
{
    bool ok = false;
    const double v = word.toDouble(&ok);
    if (ok && value)
        *value = v;
    return ok;
}

// Integers in decimal only; values beyond int are clamped, so a huge count in
// a damaged file stays a large positive or negative number.
qint64 readInteger(QTextStream& in)
{
    const QString word = sonnetPeekWord(in);
    bool ok = false;
    const qint64 v = word.toLongLong(&ok, 10);
    if (!ok)
        return 0;
    sonnetReadWord(in);
    return v;
}

} // namespace

QString sonnetReadWord(QTextStream& in)
{
    QString word;
    in >> word;
    in.resetStatus();
    return word;
}

QString sonnetPeekWord(QTextStream& in)
{
    in.skipWhiteSpace();
    const qint64 pos = in.pos();
    const QString word = sonnetReadWord(in);
    in.seek(pos);
    return word;
}

double sonnetReadDouble(QTextStream& in)
{
    double v = 0;
    if (!parseDouble(sonnetPeekWord(in), &v))
        return 0;
    sonnetReadWord(in);
    return v;
}

int sonnetReadInt(QTextStream& in)
{
    const qint64 v = readInteger(in);
    if (v > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (v < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return int(v);
}

unsigned int sonnetReadUInt(QTextStream& in)
{
    // A negative value wraps as an unsigned conversion does (-1 reads as 4294967295).
    return static_cast<unsigned int>(readInteger(in));
}

QString sonnetReadLine(QTextStream& in)
{
    QString line;
    if (!in.readLineInto(&line))
        line.clear();
    in.resetStatus();
    return line;
}

void sonnetSkipLine(QTextStream& in)
{
    sonnetReadLine(in);
}

QString sonnetPeekLine(QTextStream& in)
{
    const qint64 pos = in.pos();
    const QString line = sonnetReadLine(in);
    in.seek(pos);
    return line;
}

bool sonnetAtEnd(QTextStream& in)
{
    const qint64 pos = in.pos();
    in.skipWhiteSpace();
    const bool atEnd = in.atEnd();
    in.seek(pos);
    return atEnd;
}

bool sonnetIsNumber(const QString& word)
{
    return parseDouble(word, nullptr);
}

QString sonnetNumberText(double value)
{
    QString text;
    QTextStream out(&text);
    out << value;
    out.flush();
    return text;
}
