#include "gdslayermap.h"

#include "sontemplate.h"

#include <QRegularExpression>
#include <algorithm>

const QString gdsLayersTag = QStringLiteral("ANN #Vlt_GdsLayers#");

namespace {

constexpr int maxNumber = 32767;

// The entries of the annotation line, tag dropped; none without the line.
QStringList annotationEntries(const cSonProject& project)
{
    const int index = sonnetFindAnnotation(project, gdsLayersTag);
    if (index < 0)
        return {};
    QStringList pieces = project.header.lines.at(index).split(QLatin1Char(','), Qt::SkipEmptyParts);
    pieces.removeFirst();
    return pieces;
}

// Entry i in the order of entries(); false beyond the map.
bool assign(cGdsLayerMap* map, int i, const cGdsLayer& layer)
{
    const int levels = int(map->levels.size());
    const int vias = int(map->vias.size());
    if (i < 0 || i > levels + vias + 1)
        return false;
    if (i < levels) {
        map->levels[i] = layer;
    } else if (i < levels + vias) {
        map->vias[i - levels] = layer;
    } else if (i == levels + vias) {
        map->labels = layer;
    } else {
        map->pins = layer;
        map->hasPins = true;
    }
    return true;
}

} // namespace

cGdsLayerMap cGdsLayerMap::defaults(int levelCount)
{
    cGdsLayerMap map;
    for (int k = 0; k < levelCount; ++k)
        map.levels << cGdsLayer {k + 1, 0};
    for (int k = 0; k + 1 < levelCount; ++k)
        map.vias << cGdsLayer {100 + k, 0};
    return map;
}

cGdsLayer cGdsLayerMap::level(int k) const
{
    k = std::max(k, 0);
    return k < levels.size() ? levels.at(k) : cGdsLayer {k + 1, 0};
}

cGdsLayer cGdsLayerMap::via(int k) const
{
    k = std::max(k, 0);
    return k < vias.size() ? vias.at(k) : cGdsLayer {100 + k, 0};
}

QStringList cGdsLayerMap::entries() const
{
    QStringList list;
    for (const cGdsLayer& layer : levels)
        list << gdsLayerText(layer);
    for (const cGdsLayer& layer : vias)
        list << gdsLayerText(layer);
    list << gdsLayerText(labels);
    if (hasPins)
        list << gdsLayerText(pins);
    return list;
}

bool cGdsLayerMap::setEntries(const QStringList& entries, QString* error)
{
    const int count = int(levels.size() + vias.size()) + 2;
    if (entries.size() > count) {
        *error = QStringLiteral("%1 entries, but the map has %2 (%3 levels, %4 via pairs, labels, pins)")
                     .arg(entries.size())
                     .arg(count)
                     .arg(levels.size())
                     .arg(vias.size());
        return false;
    }
    cGdsLayerMap changed = *this;
    for (int i = 0; i < entries.size(); ++i) {
        const QString entry = entries.at(i).trimmed();
        if (entry.isEmpty())
            continue;
        cGdsLayer layer;
        if (!gdsParseLayer(entry, &layer)) {
            *error = QStringLiteral("'%1' is not layer/datatype with numbers from 0 to %2").arg(entry).arg(maxNumber);
            return false;
        }
        assign(&changed, i, layer);
    }
    *this = changed;
    return true;
}

bool cGdsLayerMap::operator==(const cGdsLayerMap& other) const
{
    return levels == other.levels && vias == other.vias && labels == other.labels && hasPins == other.hasPins
           && (!hasPins || pins == other.pins);
}

bool gdsParseLayer(const QString& text, cGdsLayer* layer)
{
    static const QRegularExpression form(QRegularExpression::anchoredPattern(QStringLiteral("(\\d{1,5})(?:/(\\d{1,5}))?")));
    const QRegularExpressionMatch match = form.match(text.trimmed());
    if (!match.hasMatch())
        return false;
    const int number = match.captured(1).toInt();
    const int datatype = match.captured(2).isEmpty() ? 0 : match.captured(2).toInt();
    if (number > maxNumber || datatype > maxNumber)
        return false;
    *layer = cGdsLayer {number, datatype};
    return true;
}

QString gdsLayerText(const cGdsLayer& layer)
{
    return QString::number(layer.layer) + QLatin1Char('/') + QString::number(layer.datatype);
}

cGdsLayerMap gdsTemplateLayers(const cSonProject& project)
{
    cGdsLayerMap map = cGdsLayerMap::defaults(sonnetLevelCount(project));
    const QStringList entries = annotationEntries(project);
    // Tolerant: entries beyond the map and entries that do not read as a
    // layer are dropped, one by one.
    for (int i = 0; i < entries.size(); ++i) {
        cGdsLayer layer;
        if (gdsParseLayer(entries.at(i), &layer))
            assign(&map, i, layer);
    }
    return map;
}

void gdsWriteLayerAnnotation(cSonProject* project, const cGdsLayerMap& map)
{
    sonnetWriteAnnotation(project, gdsLayersTag, map.entries());
}
