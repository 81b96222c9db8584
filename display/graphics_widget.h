#pragma once

#include <QMap>
#include <QRectF>
#include <QSet>
#include <QWidget>
#include <map>

#include "config/config_file_problem.h"
#include "display/graphics_widget_form.h"
#include "display/scene_records.h"
#include "display/scene_values.h"
#include "location/position_fix.h"
#include "location/tag_update.h"

class QAction;
class QGraphicsItem;
class QGraphicsScene;
class QTableView;
class AnchorTableModel;
class TagTableModel;
class GraphicsView;
class LocationEngine;

// The station's central widget: the scene of anchors and tags, the view that
// shows it, and the anchor and tag tables above it. It turns the location
// engine's reports into scene items (fading tag trails, labels, R95 and range
// circles, anchor discs) and table cells, and passes the user's anchor edits
// back to the engine.
class GraphicsWidget : public QWidget
{
    Q_OBJECT
public:
    explicit GraphicsWidget(QWidget *parent = nullptr);
    ~GraphicsWidget() override;

    // The engine whose anchor table (coordinates and corrections) the
    // anchor table shows where the scene has no value of its own; the scene
    // only reads it. Without one, those cells stay as they are.
    void setEngine(const LocationEngine *engine);

    GraphicsView *graphicsView() const { return m_ui.graphicsView; }
    QGraphicsScene *scene() const { return m_scene; }
    // The tables above the scene: views over models keyed by tag id and
    // anchor id.
    QTableView *tagTable() const { return m_ui.tagTable; }
    QTableView *anchorTable() const { return m_ui.anchorTable; }
    TagTableModel *tagTableModel() const { return m_tagModel; }
    AnchorTableModel *anchorTableModel() const { return m_anchorModel; }

    // Read access to the display records; null when the id has none.
    const TagRecord *tagRecord(quint64 tagId) const;
    const AnchorRecord *anchorRecord(quint64 anchorId) const;
    int tagRecordCount() const { return int(m_tags.size()); }
    const QMap<quint64, QString> &tagLabels() const { return m_tagLabels; }
    int historyLength() const { return m_historyLength; }
    bool showHistory() const { return m_showHistory; }
    bool savedShowHistory() const { return m_savedShowHistory; }

    // A tag not heard for longer than this on the input's clock is drawn
    // faded and its row greyed; the check runs at each tick of that clock
    // (followInputClock()).
    static constexpr qint64 kStaleAfterMs = 2000;
    static constexpr double kStaleOpacity = 0.3;
    // Minutes a tag may stay unheard before it is forgotten (0: never),
    // kept in the tag configuration file; the engine forgets it and the
    // scene removes it (removeTag()).
    static constexpr int kDefaultForgetAfterMinutes = 10;
    int forgetAfterMinutes() const { return m_forgetAfterMinutes; }
    void setForgetAfterMinutes(int minutes);
    // The tags drawn as not heard now.
    QList<quint64> staleTags() const;
    // "Remove stale tags" of the tag table's context menu.
    QAction *removeStaleTagsAction() const { return m_removeStaleTags; }
    // Tooltip of a stale tag's row: how long it has not been heard.
    static QString lastHeardText(qint64 ageMs);

    // Geo-fencing state; zone 0 is zone 1, any other value zone 2.
    bool geoFencing() const { return m_geoFencing; }
    bool alarmOut() const { return m_alarmOut; }
    QGraphicsEllipseItem *zoneItem(int zone) const { return zoneOf(zone).item; }
    double zoneRadius(int zone) const { return zoneOf(zone).radius; }
    bool zoneRed(int zone) const { return zoneOf(zone).red; }
    double outerRadius() const { return m_outerRadius; }
    double innerRadius() const { return m_innerRadius; }

    // Diameter in metres of every tag disc and anchor disc; the tag
    // configuration file and the panel's "Disc size" set it. A new size
    // applies at once to the discs on the scene and to every disc made
    // later.
    float tagSize() const { return m_tagSize; }
    void setTagSize(float size);
    // Hue of the newest tag's colour; each new tag advances it.
    double tagHue() const { return m_tagHue; }
    void setTagHue(double hue) { m_tagHue = hue; }

    // Tag configuration file: disc size, trail length, tag labels.
    // Reads the tag configuration file; a file that is there but cannot be
    // read leaves the values as they are and is described in the result. A
    // disc size in the file that is none (see parseTagSize()) is not taken:
    // the default size is used, and `sizeNote` (when given) says so with
    // the file's name and the value; it is emptied otherwise.
    ConfigFileProblem loadConfigFile(const QString &path, QString *sizeNote = nullptr);
    void saveConfigFile(const QString &path);

    void setCorrectionColumnsHidden(bool hidden);

    // Which anchors are shown when the engine first announces them: those
    // of `shown` (the site's saved choice), or with showEveryAnchor() every
    // placed one (a first start). Without either, anchors 0 to 2 that the
    // anchor file named. Call before the anchors are announced.
    void setShownAnchorSlots(const QSet<int> &shown);
    void showEveryAnchor();
    // The anchors whose "show" box is ticked now, for the site's choices.
    QSet<int> shownAnchorSlots() const;

signals:
    void centerRect(QRectF visibleRect);
    void setTagHistory(int h);
    // The disc size in use, as the tag configuration file writes it; sent
    // whenever the file has been read (the settings panel shows it).
    void tagSizeTextChanged(const QString &text);
    void updateAnchorXYZ(int id, int x, double value);
    void updateTagCorrection(int aid, int tid, int value);
    // The forget-after time changed (the file was read, the user chose).
    void forgetAfterChanged(int minutes);
    // The user asked to forget the tags not heard for longer than
    // `silentMs` on the input's clock; the engine forgets them and each
    // comes back through removeTag().
    void forgetTagsRequested(qint64 silentMs);

public slots:
    // The scene's one entry for the engine's reports: one report of a tag,
    // its ranges (every anchor slot), then its fix, its statistics and its
    // position when it has them, in the order the engine makes them.
    void applyTagUpdate(const TagUpdate &update);
    void anchPos(quint64 anchId, double x, double y, double z, bool show, bool updatetable);
    // A slot of the engine's anchor table was set: the scene decides from
    // that what to show (anchors 0 to 2 the anchor file named and placed).
    void anchorChanged(quint64 anchId, double x, double y, double z, bool configured);
    void centerOnAnchors();
    // Frames every anchor shown in the scene (the "Centre on anchors"
    // menu entry): a view lost to a far-off anchor can always be found.
    void centreOnShownAnchors();
    void clearTags();
    // Takes a tag (forgotten by the engine) out of the scene and the tag
    // table; a later report makes it anew.
    void removeTag(quint64 tagId);
    // The input's clock reads `now`: tags not heard for kStaleAfterMs fade.
    void followInputClock(const InputTime &now);
    void setShowTagHistory(bool on);
    void tagHistoryNumber(int value);

    void setShowTagAncTable(bool anchorTable, bool tagTable, bool ancTagCorr);

    // Geo-fencing mode, driven by the settings panel.
    void showGeoFencingMode(bool set);
    void zone1Value(double value);
    void zone2Value(double value);
    void setAlarm(bool in, bool out);
    void zone(int zone, double radius, bool red);

private:
    // The user's edits and ticks in the tables.
    void tagLabelEdited(quint64 tagId, const QString &label);
    void tagBoxToggled(quint64 tagId, int column, bool ticked);
    void anchorEdited(int anchor, int column);
    void anchorShownToggled(int anchor, bool shown);
    // A table cell text that may become an anchor coordinate.
    static bool isDecimalNumber(const QString &text);
    // Puts the value in force back into an anchor-table cell after a
    // refused edit.
    void restoreAnchorCell(int row, int column);

private:
    // The parts of one report, as applyTagUpdate takes them in turn.
    void showRange(quint64 tagId, quint64 aId, double range, double rxPower);
    // The figures of a tag's latest fix: its accuracy radius goes to the
    // table and to the tag's accuracy circle.
    void showFix(quint64 tagId, const PositionFix &fix);
    void showStats(quint64 tagId, double x, double y, double r95);
    void showPosition(quint64 tagId, double x, double y, double z);

    TagRecord &addNewTag(quint64 tagId);
    TagRecord &findOrAddTag(quint64 tagId, bool *isNew = nullptr);
    void createTrailDisc(quint64 tagId, TagRecord &tag);
    void checkStaleTags();
    void setTagStale(quint64 tagId, TagRecord &tag, bool stale, qint64 ageMs);
    QColor staleRowColour() const;
    void fadeHistory(TagRecord &tag, int newestSlot);
    void updateRangeCircle(TagRecord &tag, int anchor);
    void drawGeoFenceRing(quint64 tagId, TagRecord &tag, double range);
    void setGeoFencingColumnsHidden(bool hidden);
    // Entering geo-fencing hides a tag's trail, range, R95 and accuracy circles;
    // leaving it drops the tag's ring and shows the circles its ticks ask for.
    void hideNavigationItems(TagRecord &tag);
    void showNavigationItems(TagRecord &tag);
    void showAnchorItems(quint64 anchId, AnchorRecord &anchor);
    void returnAnchorZeroToEngine();
    void dropTrail(TagRecord &tag);
    void dropTagItems(TagRecord &tag);
    void dropItem(QGraphicsItem *item);
    template<typename Item>
    void drop(Item *&item)
    {
        dropItem(item);
        item = nullptr;
    }

    void setUpTables();
    // Reshapes and places the tag's accuracy circle at (x, y).
    void placeAccuracyCircle(TagRecord &tag, double x, double y);
    // A tag's row, made when the tag has none yet.
    int addTagRow(quint64 tagId, TagRecord &tag, bool labelTicked, bool r95Ticked);
    bool anchorRowShown(int row) const;

    GraphicsWidgetForm m_ui;
    QGraphicsScene *m_scene = nullptr;
    std::map<quint64, TagRecord> m_tags;
    std::map<quint64, AnchorRecord> m_anchors;
    QMap<quint64, QString> m_tagLabels;
    float m_tagSize = kDefaultTagSize;
    double m_tagHue = 0.1;
    int m_historyLength = 20;
    bool m_showHistory = true;
    bool m_savedShowHistory = true;
    bool m_busy = false;
    // Read only; set by setEngine(), outlives the widget.
    const LocationEngine *m_engine = nullptr;
    TagTableModel *m_tagModel = nullptr;
    AnchorTableModel *m_anchorModel = nullptr;
    bool m_geoFencing = false;
    bool m_alarmOut = false;
    // The rule of setShownAnchorSlots() / showEveryAnchor().
    enum class AnchorShowing { FileNamedFirstThree, Saved, Every };
    AnchorShowing m_anchorShowing = AnchorShowing::FileNamedFirstThree;
    QSet<int> m_savedShownAnchors;
    // The input's clock as last heard (a tick or a report), ms since 1970.
    qint64 m_nowMs = 0;
    int m_forgetAfterMinutes = kDefaultForgetAfterMinutes;
    QAction *m_removeStaleTags = nullptr;

    // Geo-fencing zones around anchor 0.
    struct Zone
    {
        QGraphicsEllipseItem *item = nullptr;
        double radius = 0.0;
        bool red = false;
    };
    Zone m_zone1;
    Zone m_zone2;
    Zone &zoneOf(int zone) { return zone == 0 ? m_zone1 : m_zone2; }
    const Zone &zoneOf(int zone) const { return zone == 0 ? m_zone1 : m_zone2; }
    double m_outerRadius = 1000.0;
    double m_innerRadius = 0.0;
};
