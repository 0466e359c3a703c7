#ifndef INSTALLATION_H
#define INSTALLATION_H

// What the window takes from its installation: the example templates
// installed with it and the program's icon.

#include <QIcon>
#include <QString>

// The folder of the example templates for a program in programFolder: the
// one installed beside it (share/volutor/examples under the same prefix),
// else one in the system's data folders; empty when there is none.
QString installedExamplesFolder(const QString& programFolder);

// The spiral of the menu entry, drawn from its SVG at the usual icon sizes.
QIcon programIcon();

#endif
