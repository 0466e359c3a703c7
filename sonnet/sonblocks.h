#ifndef SONBLOCKS_H
#define SONBLOCKS_H

// The non-geometric blocks of a Sonnet project: the HEADER (which holds the
// template annotations), the DIM block naming the units, and the analysis
// blocks, which are carried as raw lines.

#include "sonnetstream.h"

#include <QStringList>
#include <QTextStream>

class cSonHeader
{
public:
    QStringList lines; // between HEADER and END HEADER, verbatim
};

class cSonDimensions
{
public:
    double lengthFactor(); // metres per length unit (LNG); mil when unknown
    double inductanceFactor(); // henries per inductance unit (IND); nH when unknown

    QString freq;
    QString ind;
    QString lng;
    QString ang;
    QString con;
    QString cap;
    QString res;
};

// An analysis block kept as its lines, from the line after its keyword up to
// and including its closing "END <keyword>" line.
template <const char* Keyword>
class cSonRawBlock
{
public:
    static QString keyword() { return QString::fromLatin1(Keyword); }
    QStringList lines;
};

extern const char sonControlKeyword[];
extern const char sonFrequencyKeyword[];
extern const char sonOptimizationKeyword[];
extern const char sonVarSwpKeyword[];
extern const char sonQsgKeyword[];
extern const char sonFileOutKeyword[];

using cSonControl = cSonRawBlock<sonControlKeyword>;
using cSonFrequency = cSonRawBlock<sonFrequencyKeyword>;
using cSonOptimization = cSonRawBlock<sonOptimizationKeyword>;
using cSonVarSwp = cSonRawBlock<sonVarSwpKeyword>;
using cSonQsg = cSonRawBlock<sonQsgKeyword>;
// The output files the simulator writes beside the project (Touchstone and
// others), one request per line.
using cSonFileOut = cSonRawBlock<sonFileOutKeyword>;

// Readers start right after the block's keyword; writers write the whole block.
cSonReader& operator>>(cSonReader& in, cSonHeader& header);
cSonWriter& operator<<(cSonWriter& out, const cSonHeader& header);
cSonReader& operator>>(cSonReader& in, cSonDimensions& dimensions);
cSonWriter& operator<<(cSonWriter& out, const cSonDimensions& dimensions);
QTextStream& operator>>(QTextStream& in, cSonHeader& header);
QTextStream& operator<<(QTextStream& out, cSonHeader header);
QTextStream& operator>>(QTextStream& in, cSonDimensions& dimensions);
QTextStream& operator<<(QTextStream& out, cSonDimensions dimensions);

QStringList sonnetReadRawBlock(cSonReader& in, const char* keyword);
void sonnetWriteRawBlock(cSonWriter& out, const char* keyword, const QStringList& lines);

template <const char* Keyword>
cSonReader& operator>>(cSonReader& in, cSonRawBlock<Keyword>& block)
{
    block.lines = sonnetReadRawBlock(in, Keyword);
    return in;
}

template <const char* Keyword>
cSonWriter& operator<<(cSonWriter& out, const cSonRawBlock<Keyword>& block)
{
    sonnetWriteRawBlock(out, Keyword, block.lines);
    return out;
}

template <const char* Keyword>
QTextStream& operator>>(QTextStream& in, cSonRawBlock<Keyword>& block)
{
    return sonnetStreamRead(in, block);
}

template <const char* Keyword>
QTextStream& operator<<(QTextStream& out, cSonRawBlock<Keyword> block)
{
    return sonnetStreamWrite(out, block);
}

#endif
