/*
 * Fills a FloorPlanInput from two files: the placement numbers from the last section of a view
 * configuration file, and the image bytes from an image file. The placement file is read first
 * because it may also supply the image's path. Each check that fails writes its reason to error
 * and returns false at once.
 */
#include "tools/vela-locate/floor_plan_input.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

#include "config/view_config_file.h"

bool loadFloorPlanInput(const QString &imagePath, const QString &placementPath,
                        FloorPlanInput *input, QString *error)
{
    // The reader creates a missing file; a name given by the user that is not
    // there is a mistake to report instead.
    const QFileInfo placementInfo(placementPath);
    if (!placementInfo.isFile() || !placementInfo.isReadable()) {
        *error = QStringLiteral("cannot read the floor-plan placement %1").arg(placementPath);
        return false;
    }
    // The test above and this read are separate steps, so the file can still fail to open here,
    // which is why opened is tested as well.
    const ViewConfigContent content = readViewConfigFile(placementPath);
    if (!content.opened) {
        *error = QStringLiteral("cannot read the floor-plan placement %1").arg(placementPath);
        return false;
    }
    // The empty test must come first, as last() needs a list with at least one section.
    if (content.sections.isEmpty() || !content.sections.last().saveFP) {
        *error = QStringLiteral("%1 holds no saved floor-plan placement (the station writes it "
                                "when \"Save Settings\" is ticked)")
                     .arg(placementPath);
        return false;
    }
    // The placement is copied before the image is checked, so input can be partly filled when the
    // function returns false.
    const ViewConfigSection &section = content.sections.last();
    input->placement.xScale = section.scaleX;
    input->placement.yScale = section.scaleY;
    input->placement.xOffset = section.offsetX;
    input->placement.yOffset = section.offsetY;
    input->placement.flipX = section.flipX;
    input->placement.flipY = section.flipY;

    QString path = imagePath;
    if (path.isEmpty()) {
        if (section.floorplanPath.isEmpty()) {
            *error = QStringLiteral("%1 names no floor-plan image; give one with --floor-plan")
                         .arg(placementPath);
            return false;
        }
        // QDir::filePath leaves an absolute path as it is and joins a relative one to the
        // placement file's folder.
        path = placementInfo.dir().filePath(section.floorplanPath);
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read the floor plan %1: %2").arg(path, file.errorString());
        return false;
    }
    const QByteArray bytes = file.readAll();
    // The type comes from the content, so a wrong file extension does not matter.
    const QString type = floorPlanImageType(bytes);
    if (type.isEmpty()) {
        *error = QStringLiteral("the floor plan %1 is not a PNG, JPEG, GIF, BMP or WebP image")
                     .arg(path);
        return false;
    }
    // Checked where Qt can decode the format (WebP needs a plugin that may be
    // missing; the browser decodes it anyway).
    if (QImageReader::supportedMimeTypes().contains(type.toLatin1())
        && QImage::fromData(bytes).isNull()) {
        *error = QStringLiteral("the floor plan %1 is damaged: it does not decode").arg(path);
        return false;
    }
    input->image = bytes;
    input->imagePath = path;
    return true;
}
