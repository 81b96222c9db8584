#pragma once

#include <QSet>
#include <QString>

class QDomDocument;
class QDomElement;

// What the operator chose for the site that the view configuration file
// keeps beside the view: which anchors the scene shows, the geo-fencing
// zones with their alarm rule, and the position filter. Each part is kept
// only once chosen; a file without it leaves the station's start value.
struct SiteChoices
{
    // The anchor slots whose "show" box is ticked; meaningful only when
    // anchorsSaved (an empty set then means "none shown").
    bool anchorsSaved = false;
    QSet<int> shownAnchors;

    // The two zone radii in metres and the alarm rule; meaningful only when
    // zonesSaved.
    bool zonesSaved = false;
    double zone1 = 0.0;
    double zone2 = 0.0;
    bool alarmOutside = false;

    // The position filter by its key (see location_choices), empty while
    // the engine's own choice stands.
    QString filter;

    bool isEmpty() const { return !anchorsSaved && !zonesSaved && filter.isEmpty(); }
};

// The name of the element that holds the choices in the view configuration
// file.
QString siteChoicesElementName();

// Reads the element; attributes it lacks, or cannot read, leave that part
// unsaved (a zone radius must be a finite number of at least 0).
SiteChoices siteChoicesFromElement(const QDomElement &element);

// The element for `choices`, with only the parts that are saved.
QDomElement siteChoicesElement(QDomDocument &document, const SiteChoices &choices);
