#ifndef GDSSTREAM_H
#define GDSSTREAM_H

// The GDSII stream format at the level of its records: every record is a
// two-byte length (header included), a record type and a data type, then its
// data, all big-endian. Record types carry the names of the format's
// documentation. Reals are the format's own 8-byte excess-64 numbers.

#include <QByteArray>
#include <QList>
#include <QtGlobal>

enum class cGdsRecord : quint8 {
    HEADER = 0x00,
    BGNLIB = 0x01,
    LIBNAME = 0x02,
    UNITS = 0x03,
    ENDLIB = 0x04,
    BGNSTR = 0x05,
    STRNAME = 0x06,
    ENDSTR = 0x07,
    BOUNDARY = 0x08,
    PATH = 0x09,
    SREF = 0x0A,
    AREF = 0x0B,
    TEXT = 0x0C,
    LAYER = 0x0D,
    DATATYPE = 0x0E,
    WIDTH = 0x0F,
    XY = 0x10,
    ENDEL = 0x11,
    SNAME = 0x12,
    TEXTTYPE = 0x16,
    PRESENTATION = 0x17,
    STRING = 0x19,
    STRANS = 0x1A,
};

enum class cGdsDataType : quint8 {
    NoData = 0x00,
    BitArray = 0x01,
    Int2 = 0x02,
    Int4 = 0x03,
    Real4 = 0x04,
    Real8 = 0x05,
    Ascii = 0x06,
};

// The 8-byte real: sign bit, exponent of 16 in excess 64 (7 bits), 56-bit
// mantissa m with 1/16 <= m < 1: value = m * 16^(exponent - 64). Every double
// in the format's range converts exactly; 0 is eight zero bytes. Magnitudes
// below the range give 0, above it the largest number of that sign.
QByteArray gdsReal8(double value);
double gdsReal8Value(const QByteArray& bytes);

// The most points (closing point included) that one XY record of a
// BOUNDARY may hold here.
constexpr int gdsMaxBoundaryPoints = 8190;

// Appends records to a byte array.
class cGdsStream
{
public:
    explicit cGdsStream(QByteArray* out);

    void noData(cGdsRecord type);
    void int2(cGdsRecord type, const QList<int>& values);
    void int4(cGdsRecord type, const QList<qint32>& values);
    void real8(cGdsRecord type, const QList<double>& values);
    // ASCII text, padded with one NUL to an even length.
    void ascii(cGdsRecord type, const QByteArray& text);
    void bitArray(cGdsRecord type, quint16 bits);

private:
    void begin(cGdsRecord type, cGdsDataType dataType, int dataBytes);
    void put16(quint16 value);
    void put32(quint32 value);

    QByteArray* out;
};

#endif
