/*
 * Constructs a bare QObject that holds no drawing settings yet.
 */
#include "settings/view_settings.h"

ViewSettings::ViewSettings(QObject *parent)
    : QObject(parent)
{
}
