#pragma once

#include <QString>

class QLineEdit;

// Sizes a line edit for the values it shows instead of the toolkit's
// seventeen characters, which would make a panel of short values needlessly
// wide: at least as wide as `widest` needs at the edit's own font and style,
// and wider when its layout has room. The width follows later changes of
// the font and the style (the application's style sheet is set after the
// panel is built).
void fitLineEditTo(QLineEdit *edit, const QString &widest);
