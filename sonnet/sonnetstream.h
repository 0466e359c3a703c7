#ifndef SONNETSTREAM_H
#define SONNETSTREAM_H

// The reading model of the .son text format, on top of QTextStream.
//
// A word skips blanks and line ends and takes characters up to the next blank
// or line end. A number is a word that converts completely (C locale, integers
// in decimal); when the next word is not a number the read yields 0 and leaves
// the word in the stream, so reading goes on with it. A line read takes the
// rest of the current line without its line end. At the end of the input words
// are empty, numbers 0 and lines empty; no read ever blocks or throws.
//
// QTextStream's own number extraction differs from this (octal "010", hex
// "0x10", "1.5abc" read as 1.5, status stuck on ReadCorruptData), hence these
// helpers. Looking ahead needs a seekable stream: the project reader reads
// files from memory.

#include <QString>
#include <QIODevice>
#include <QTextStream>

QString sonnetReadWord(QTextStream& in);
QString sonnetPeekWord(QTextStream& in);
double sonnetReadDouble(QTextStream& in);
int sonnetReadInt(QTextStream& in);
unsigned int sonnetReadUInt(QTextStream& in);

// The rest of the current line, without its line end; empty at the end.
QString sonnetReadLine(QTextStream& in);
void sonnetSkipLine(QTextStream& in);
// The next whole line, left in the stream.
QString sonnetPeekLine(QTextStream& in);

// True when nothing but blanks and line ends is left.
bool sonnetAtEnd(QTextStream& in);

// A number as a text stream writes it by default: 6 significant digits,
// trailing zeros dropped, exponent form below 1e-4 and from 1e6.
QString sonnetNumberText(double value);

// Whether a word is a number in the sense above.
bool sonnetIsNumber(const QString& word);

#endif
