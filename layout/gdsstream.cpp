#include "gdsstream.h"

#include <cmath>

QByteArray gdsReal8(double value)
{
    QByteArray bytes(8, '\0');
    if (value == 0 || std::isnan(value))
        return bytes;
    const quint8 sign = value < 0 ? 0x80 : 0x00;
    int e16 = 63;
    quint64 mantissa = (quint64(1) << 56) - 1; // the largest magnitude
    if (!std::isinf(value)) {
        int e2 = 0;
        const double f = std::frexp(std::fabs(value), &e2); // |value| = f * 2^e2, 0.5 <= f < 1
        // 2^e2 = 16^e16 * 2^-r with 0 <= r <= 3; f * 2^-r then lies in [1/16, 1).
        e16 = e2 >= 0 ? (e2 + 3) / 4 : -((-e2) / 4);
        const int r = 4 * e16 - e2;
        if (e16 < -64)
            return bytes;
        if (e16 > 63) {
            e16 = 63;
        } else {
            // f has 53 significant bits and 56 - r >= 53: the shift is exact.
            mantissa = static_cast<quint64>(std::ldexp(f, 56 - r));
        }
    }
    bytes[0] = char(sign | quint8(e16 + 64));
    for (int i = 7; i >= 1; --i) {
        bytes[i] = char(mantissa & 0xff);
        mantissa >>= 8;
    }
    return bytes;
}

double gdsReal8Value(const QByteArray& bytes)
{
    if (bytes.size() != 8)
        return 0;
    quint64 mantissa = 0;
    for (int i = 1; i < 8; ++i)
        mantissa = (mantissa << 8) | quint8(bytes.at(i));
    const int exponent = (quint8(bytes.at(0)) & 0x7f) - 64;
    const double magnitude = std::ldexp(double(mantissa), 4 * exponent - 56);
    return (quint8(bytes.at(0)) & 0x80) ? -magnitude : magnitude;
}

cGdsStream::cGdsStream(QByteArray* out)
    : out(out)
{
}

void cGdsStream::put16(quint16 value)
{
    out->append(char(value >> 8));
    out->append(char(value & 0xff));
}

void cGdsStream::put32(quint32 value)
{
    put16(quint16(value >> 16));
    put16(quint16(value & 0xffff));
}

void cGdsStream::begin(cGdsRecord type, cGdsDataType dataType, int dataBytes)
{
    put16(quint16(4 + dataBytes));
    out->append(char(type));
    out->append(char(dataType));
}

void cGdsStream::noData(cGdsRecord type)
{
    begin(type, cGdsDataType::NoData, 0);
}

void cGdsStream::int2(cGdsRecord type, const QList<int>& values)
{
    begin(type, cGdsDataType::Int2, 2 * int(values.size()));
    for (int v : values)
        put16(quint16(qint16(v)));
}

void cGdsStream::int4(cGdsRecord type, const QList<qint32>& values)
{
    begin(type, cGdsDataType::Int4, 4 * int(values.size()));
    for (qint32 v : values)
        put32(quint32(v));
}

void cGdsStream::real8(cGdsRecord type, const QList<double>& values)
{
    begin(type, cGdsDataType::Real8, 8 * int(values.size()));
    for (double v : values)
        out->append(gdsReal8(v));
}

void cGdsStream::ascii(cGdsRecord type, const QByteArray& text)
{
    const bool pad = text.size() % 2 != 0;
    begin(type, cGdsDataType::Ascii, int(text.size()) + (pad ? 1 : 0));
    out->append(text);
    if (pad)
        out->append('\0');
}

void cGdsStream::bitArray(cGdsRecord type, quint16 bits)
{
    begin(type, cGdsDataType::BitArray, 2);
    put16(bits);
}
