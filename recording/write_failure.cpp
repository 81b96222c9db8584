/*
 * Picks the most specific explanation available, in order: full disk, the device's own error, a
 * generic text.
 */
#include "recording/write_failure.h"

#include <QCoreApplication>
#include <QFileDevice>
#include <QFileInfo>
#include <QStorageInfo>

QString writeFailure(const QFileDevice &file)
{
    // The file system first: a full one explains any failed write.
    if (!file.fileName().isEmpty()) {
        const QStorageInfo storage(QFileInfo(file.fileName()).absolutePath());
        if (storage.isValid() && storage.isReady() && storage.bytesAvailable() <= 0)
            return QCoreApplication::translate("WriteFailure", "no space left on the device");
    }
    const QString reason = file.errorString();
    // errorString() is translated, so the placeholder is compared in translation too; an
    // untranslated comparison would let it through as a reason in other languages.
    if (file.error() != QFileDevice::NoError && !reason.isEmpty()
        && reason != QCoreApplication::translate("QIODevice", "Unknown error"))
        return reason;
    return QCoreApplication::translate("WriteFailure", "the write was cut short");
}
