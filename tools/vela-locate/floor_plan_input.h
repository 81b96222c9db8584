#pragma once

#include <QByteArray>
#include <QString>

#include "publish/site_message.h"

// The floor plan vela-locate publishes with its site: the image's bytes as
// they are in the file, and its placement from the view configuration file
// the station writes (its last "view_cfg" section, saved with "Save
// Settings").
struct FloorPlanInput
{
    QByteArray image;
    QString imagePath;
    FloorPlanPlacement placement;
};

// Reads the placement from `placementPath` and the image from `imagePath`,
// or, when that is empty, from the image the placement file names (relative
// to the placement file's folder). False with the reason in `error` when a
// file is missing or unreadable, the placement file holds no saved
// placement, or the image is not one a browser shows (PNG, JPEG, GIF, BMP,
// WebP) or does not decode.
bool loadFloorPlanInput(const QString &imagePath, const QString &placementPath,
                        FloorPlanInput *input, QString *error);
