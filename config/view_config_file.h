#pragma once

#include <QString>
#include <QVector>

#include "config/config_file_problem.h"
#include "config/site_choices.h"

// One "view_cfg" section of the view configuration file: grid, origin marker
// and floor-plan placement, already converted to the values the view
// settings take.
struct ViewConfigSection
{
    double gridWidth = 0.0;
    double gridHeight = 0.0;
    bool showGrid = false;
    bool showOrigin = false;
    bool saveFP = false;
    // The floor-plan values below are written only when saveFP is set.
    // The flips are the view settings' ("Flip X" mirrors the plan
    // left-right, "Flip Y" top-bottom); the file stores them in its older
    // meaning, and the reader and writer map between the two.
    bool flipX = false;
    bool flipY = false;
    double scaleX = 0.0;
    double scaleY = 0.0;
    double offsetX = 0.0;
    double offsetY = 0.0;
    QString floorplanPath;
};

// What the reader found: whether the file could be opened at all, every
// "view_cfg" section of a well-formed file with the root "config", in
// document order (the caller applies them one after the other, so the last
// one wins), and why a file that is there could not be read.
struct ViewConfigContent
{
    bool opened = false;
    QVector<ViewConfigSection> sections;
    // The last "site_cfg" element's choices (none saved without one).
    SiteChoices site;
    ConfigFileProblem problem;
};

// The name of the only section the view configuration file knows.
QString viewConfigSectionName();

// Reads the view configuration file; reading never creates or changes a
// file. A missing file, and an empty one (as earlier versions left behind on
// a first start), give no sections and no problem. An existing file that
// cannot be opened gives the line "Error: Cannot read file <path> <error>";
// one that is not XML, or whose root is not "config", gives no sections;
// both set `problem`. A missing or unparsable attribute reads as 0 (numbers
// and flags) or the empty text (the floor-plan path).
ViewConfigContent readViewConfigFile(const QString &path);

// Writes the view configuration file: the root "config" holding one
// "view_cfg" element when `section` is "view_cfg", or nothing else
// otherwise. Returns false, leaving any earlier file untouched, when the file
// cannot be written; the failure is reported with the same error line as
// the reader's.
// The site's choices follow as a "site_cfg" element when any is saved.
bool writeViewConfigFile(const QString &path, const QString &section,
                         const ViewConfigSection &values, const SiteChoices &site = SiteChoices());

// The text written for a number: the shortest decimal text that reads back
// as exactly the same double.
QString viewConfigNumberText(double value);
