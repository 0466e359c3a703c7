#ifndef DESIGNRULES_H
#define DESIGNRULES_H

// The design rules of a process, as far as an inductor cell meets them:
// per metal level the minimum width and spacing, per via layer (between
// levels k and k + 1) the cut size, the spacing between cuts and how far
// the metal above (level k) and below (level k + 1) must enclose a cut, and
// the manufacturing grid. Lengths in um (the layout's user unit); 0 means
// "no rule". A template keeps its rules as a header annotation,
//     ANN #Vlt_DesignRules#,grid=0.005,M0=2/2,M1=2/2,V0=0.5/0.5/0.2/0.2
// (metal: width/spacing; via: size/spacing/enclosure above/enclosure below),
// and a rule file says the same in lines:
//     grid 0.005
//     metal 0 width 2 spacing 2
//     via 0 size 0.5 spacing 0.5 above 0.2 below 0.2

#include "sonproject.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <algorithm>

extern const QString designRulesTag; // "ANN #Vlt_DesignRules#"

struct cMetalRule
{
    double width = 0;
    double spacing = 0;
    bool operator==(const cMetalRule& o) const { return width == o.width && spacing == o.spacing; }
};

struct cViaRule
{
    double size = 0;
    double spacing = 0;
    double enclosureAbove = 0; // by level k
    double enclosureBelow = 0; // by level k + 1
    bool operator==(const cViaRule& o) const
    {
        return size == o.size && spacing == o.spacing && enclosureAbove == o.enclosureAbove
               && enclosureBelow == o.enclosureBelow;
    }
    // The larger enclosure: what a cut needs on every side inside a via area.
    double enclosure() const { return std::max(enclosureAbove, enclosureBelow); }
    // The narrowest via area that holds one cut with its enclosure.
    double narrowestArea() const { return size + 2 * enclosure(); }
};

struct cDesignRules
{
    double grid = 0;
    QList<cMetalRule> metals;
    QList<cViaRule> vias;

    // Beyond the lists: no rule.
    cMetalRule metal(int k) const { return k >= 0 && k < metals.size() ? metals.at(k) : cMetalRule(); }
    cViaRule via(int k) const { return k >= 0 && k < vias.size() ? vias.at(k) : cViaRule(); }
    bool isEmpty() const;
    bool operator==(const cDesignRules& o) const { return grid == o.grid && metals == o.metals && vias == o.vias; }

    // The annotation entries ("grid=...", "M0=w/s", "V0=size/spacing/above/below").
    QStringList entries() const;
    // The rule file's lines.
    QString fileText() const;
};

// Reads a rule file's text; false with *error naming the line and why.
// Blank lines and text after '#' are ignored; a level or via named twice,
// a negative or non-numeric value and an unknown word are errors.
bool designRulesParse(const QString& text, cDesignRules* rules, QString* error);
// Reads the file; false with the system's reason or the parse error.
bool designRulesReadFile(const QString& fileName, cDesignRules* rules, QString* error);
// Reads annotation entries; false with *error for an entry that is not one.
bool designRulesFromEntries(const QStringList& entries, cDesignRules* rules, QString* error);

// The template's rules (empty without the annotation; entries that do not
// read are dropped).
cDesignRules designRulesOf(const cSonProject& project);
// Stores the rules in the annotation line (replacing it), or removes the
// line for empty rules.
void designRulesWrite(cSonProject* project, const cDesignRules& rules);

#endif
