#include "gdslibrary.h"

#include "gdsstream.h"

namespace {

// Year, month, day, hour, minute, second, for modification and last access.
const QList<int> fixedDates = {2000, 1, 1, 0, 0, 0, 2000, 1, 1, 0, 0, 0};

QList<qint32> coordinates(const QList<QPoint>& points)
{
    QList<qint32> values;
    values.reserve(2 * points.size());
    for (const QPoint& p : points)
        values << p.x() << p.y();
    return values;
}

} // namespace

QByteArray gdsLibraryBytes(const cGdsLibrary& library)
{
    QByteArray bytes;
    cGdsStream gds(&bytes);
    gds.int2(cGdsRecord::HEADER, {600});
    gds.int2(cGdsRecord::BGNLIB, fixedDates);
    gds.ascii(cGdsRecord::LIBNAME, library.libraryName.toLatin1());
    gds.real8(cGdsRecord::UNITS, {library.userUnitsPerDatabaseUnit, library.metresPerDatabaseUnit});

    gds.int2(cGdsRecord::BGNSTR, fixedDates);
    gds.ascii(cGdsRecord::STRNAME, library.cellName.toLatin1());
    for (const cGdsBoundary& boundary : library.boundaries) {
        gds.noData(cGdsRecord::BOUNDARY);
        gds.int2(cGdsRecord::LAYER, {boundary.layer.layer});
        gds.int2(cGdsRecord::DATATYPE, {boundary.layer.datatype});
        gds.int4(cGdsRecord::XY, coordinates(boundary.points));
        gds.noData(cGdsRecord::ENDEL);
    }
    for (const cGdsText& text : library.texts) {
        gds.noData(cGdsRecord::TEXT);
        gds.int2(cGdsRecord::LAYER, {text.layer.layer});
        gds.int2(cGdsRecord::TEXTTYPE, {text.layer.datatype});
        // Font 0, centred both ways on the point.
        gds.bitArray(cGdsRecord::PRESENTATION, 0x0005);
        gds.int4(cGdsRecord::XY, coordinates({text.position}));
        gds.ascii(cGdsRecord::STRING, text.text.toLatin1());
        gds.noData(cGdsRecord::ENDEL);
    }
    gds.noData(cGdsRecord::ENDSTR);
    gds.noData(cGdsRecord::ENDLIB);
    return bytes;
}
