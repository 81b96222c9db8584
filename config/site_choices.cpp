/*
 * Converts the operator's site choices to and from the attributes of one XML element. Reading
 * judges the anchors, the zones and the filter separately, so a bad zone entry does not cost the
 * anchor list. Writing leaves out the parts not chosen, and reading takes a missing attribute as
 * not chosen, so that state survives a round trip.
 */
#include "config/site_choices.h"

#include <QDomDocument>
#include <QDomElement>
#include <QStringList>
#include <QVector>

#include <algorithm>
#include <cmath>

#include "config/view_config_file.h"

namespace {
const char kElement[] = "site_cfg";
const char kAnchors[] = "anchors";
const char kZone1[] = "zone1";
const char kZone2[] = "zone2";
const char kAlarm[] = "alarm";
const char kFilter[] = "filter";
const char kOutside[] = "outside";
const char kInside[] = "inside";
constexpr int kAnchorSlots = 8;

// A missing attribute is empty text, which fails to parse; "inf" and "nan" do parse, hence the
// isfinite() test. *radius is overwritten even on failure, so callers pass a scratch variable.
bool readRadius(const QDomElement &element, const char *name, double *radius)
{
    bool ok = false;
    *radius = element.attribute(QLatin1String(name)).toDouble(&ok);
    return ok && std::isfinite(*radius) && *radius >= 0.0;
}
} // namespace

QString siteChoicesElementName()
{
    return QLatin1String(kElement);
}

SiteChoices siteChoicesFromElement(const QDomElement &element)
{
    SiteChoices choices;
    if (element.hasAttribute(QLatin1String(kAnchors))) {
        // Set before the words are read: anchors="" means the operator hid all anchors.
        choices.anchorsSaved = true;
        const QStringList words = element.attribute(QLatin1String(kAnchors))
                                      .split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (const QString &word : words) {
            bool ok = false;
            const int slot = word.toInt(&ok);
            // Bad words are skipped singly: "0 3 9 x" gives slots 0 and 3.
            if (ok && slot >= 0 && slot < kAnchorSlots)
                choices.shownAnchors.insert(slot);
        }
    }

    const QString alarm = element.attribute(QLatin1String(kAlarm));
    double zone1 = 0.0;
    double zone2 = 0.0;
    // Radii and alarm rule are taken together or not at all. Equal radii, such as 5 and 5, are
    // refused too.
    if (readRadius(element, kZone1, &zone1) && readRadius(element, kZone2, &zone2) && zone1 < zone2
        && (alarm == QLatin1String(kOutside) || alarm == QLatin1String(kInside))) {
        choices.zonesSaved = true;
        choices.zone1 = zone1;
        choices.zone2 = zone2;
        choices.alarmOutside = alarm == QLatin1String(kOutside);
    }

    choices.filter = element.attribute(QLatin1String(kFilter)).trimmed();
    return choices;
}

QDomElement siteChoicesElement(QDomDocument &document, const SiteChoices &choices)
{
    QDomElement element = document.createElement(QLatin1String(kElement));
    if (choices.anchorsSaved) {
        QVector<int> shown(choices.shownAnchors.begin(), choices.shownAnchors.end());
        // QSet has no fixed order; sorting makes equal choices give equal text.
        std::sort(shown.begin(), shown.end());
        QStringList words;
        for (int slot : shown)
            words << QString::number(slot);
        element.setAttribute(QLatin1String(kAnchors), words.join(QLatin1Char(' ')));
    }
    if (choices.zonesSaved) {
        element.setAttribute(QLatin1String(kZone1), viewConfigNumberText(choices.zone1));
        element.setAttribute(QLatin1String(kZone2), viewConfigNumberText(choices.zone2));
        element.setAttribute(QLatin1String(kAlarm),
                             QLatin1String(choices.alarmOutside ? kOutside : kInside));
    }
    if (!choices.filter.isEmpty())
        element.setAttribute(QLatin1String(kFilter), choices.filter);
    return element;
}
