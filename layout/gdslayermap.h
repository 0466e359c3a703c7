#ifndef GDSLAYERMAP_H
#define GDSLAYERMAP_H

// Which GDSII layer and data type every part of a spiral goes to: one per
// metal level, one per pair of neighbouring levels for the vias between
// them, one for the port labels and, optionally, one for pin shapes. A
// template stores its map as a header annotation beside the level setup:
//     ANN #Vlt_GdsLayers#,1/0,2/0,3/0,101/0,102/0,63/0[,64/0]
// (levels 0..n-1, via pairs 0..n-2, labels, pins if any; each entry
// "layer/datatype").

#include "gdslibrary.h"
#include "sonproject.h"

#include <QList>
#include <QString>
#include <QStringList>

extern const QString gdsLayersTag; // "ANN #Vlt_GdsLayers#"

class cGdsLayerMap
{
public:
    // Level k on layer k + 1, the vias between levels k and k + 1 on layer
    // 100 + k, labels on 63; data type 0 throughout.
    static cGdsLayerMap defaults(int levelCount);

    // Entries beyond the lists give the defaults.
    cGdsLayer level(int k) const;
    cGdsLayer via(int k) const;

    // "layer/datatype" for every level, via pair and the labels, in that
    // order, then the pins when the map names a pin layer.
    QStringList entries() const;
    // Sets entries in the order of entries(); an empty entry keeps the one
    // there. The entry after the labels is the pin layer. False, with *error
    // saying why, for more entries than the map has or one that is not
    // "layer" or "layer/datatype"; the map is then unchanged.
    bool setEntries(const QStringList& entries, QString* error);

    bool operator==(const cGdsLayerMap& other) const;
    bool operator!=(const cGdsLayerMap& other) const { return !(*this == other); }

    QList<cGdsLayer> levels;
    QList<cGdsLayer> vias;
    cGdsLayer labels {63, 0};
    bool hasPins = false; // pin shapes are drawn only on a named layer
    cGdsLayer pins;
};

// "31/0"; "31" alone means data type 0. Numbers 0 to 32767.
bool gdsParseLayer(const QString& text, cGdsLayer* layer);
QString gdsLayerText(const cGdsLayer& layer);

// The map a template brings: the defaults for its levels, replaced entry by
// entry by its annotation where that holds a valid one.
cGdsLayerMap gdsTemplateLayers(const cSonProject& project);
// Stores the map in the annotation line (replacing the first, or appended).
void gdsWriteLayerAnnotation(cSonProject* project, const cGdsLayerMap& map);

#endif
