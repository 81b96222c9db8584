#include "display/scene_values.h"

QString tagIdString(quint64 id)
{
    return QStringLiteral("0x") + QString::number(id, 16);
}
