// The whole station driven as a user drives it, across a restart.
//
// First run, in an empty working folder: connect to the simulated device
// through the settings panel, move the anchors in the anchor table and see
// the tags follow, rename a tag, log for a while, try geo-fencing and come
// back, open a floor plan through the file dialog, set its origin and scale
// with the view tools, open the minimap, then disconnect, leave geo-fencing
// on and quit.
//
// Second run, in the same folder: what the user set is back (anchor
// coordinates in the table and the engine, the floor plan with its placement,
// the tag label, the dock layout) and the station starts in navigation mode,
// which is not stored.
//
// Every step is done with the real widgets: mouse clicks on the panel's
// buttons and boxes, typed cell edits in the tables, clicks in the view, and
// modal dialogs answered by typing into them.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QGraphicsEllipseItem>
#include <QGraphicsSimpleTextItem>
#include <QImage>
#include <QInputDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cmath>
#include <functional>
#include <map>
#include <memory>

#include "app/main_window.h"
#include "support/table_cells.h"
#include "app/rtls_display_application.h"
#include "display/graphics_view.h"
#include "display/graphics_widget.h"
#include "display/scene_values.h"
#include "link/extra_serial_ports.h"
#include "location/location_engine.h"
#include "config/view_settings.h"
#include "settings/elided_label.h"
#include "settings/view_settings_widget.h"
#include "support/station_panel.h"
#include "support/station_phases.h"
#include "support/tool_processes.h"

namespace {

constexpr int kWait = 20000;
constexpr int kTags = 3;
// Reports per second per tag.
constexpr int kRate = 20;
// Positions the engine keeps per tag.
constexpr int kHistory = 50;
// The user moves anchors 0 to 3 (the ones the four-range reports use) this
// far along x.
constexpr double kAnchorShift = 2.0;
constexpr int kMovedAnchors = 4;
// Anchor x before the move: the station's defaults, which the simulator uses too.
constexpr double kDefaultAnchorX[kMovedAnchors] = {0.0, 5.0, 0.0, 5.0};
constexpr double kDefaultAnchorY[kMovedAnchors] = {0.0, 0.0, 5.0, 5.0};
constexpr double kAnchorZ = 3.0;
const QString kRenamedTag = QStringLiteral("Forklift");
constexpr quint64 kRenamedTagId = 1;
// The scale the user gives the plan with the scale tool: pixels per metre.
constexpr double kWantedXScale = 50.0;

// Tag table columns.
constexpr int kTagLabelColumn = 0;
constexpr int kTagXColumn = 1;
constexpr int kTagYColumn = 2;
constexpr int kAnchor0RangeColumn = 6;
// Columns geo-fencing hides: X, Y, Z, Ranging Circle, R95, ranges to anchors 1-3.
const QList<int> kGeoFencingHiddenColumns = {1, 2, 3, 4, 5, 7, 8, 9};

// The floor plan: four quadrants of clearly different colours.
constexpr int kPlanWidth = 400;
constexpr int kPlanHeight = 300;
const QColor kQuadrantColours[4]
    = {QColor(230, 40, 40), QColor(40, 190, 40), QColor(40, 40, 230), QColor(230, 200, 40)};

QString stationFile(const QString &name)
{
    return QDir(StationPhases::folder()).filePath(name);
}

QString planPath()
{
    return stationFile(QStringLiteral("floor_plan.png"));
}

// What the first run leaves for the second to check, like a user's notes.
QString notesPath()
{
    return stationFile(QStringLiteral("user_flow_notes.json"));
}

MainWindow *window()
{
    return RTLSDisplayApplication::instance()->mainWindow();
}

GraphicsWidget *scene()
{
    return RTLSDisplayApplication::instance()->graphicsWidget();
}

GraphicsView *view()
{
    return RTLSDisplayApplication::instance()->graphicsView();
}

ViewSettings *viewSettings()
{
    return RTLSDisplayApplication::instance()->viewSettings();
}

LocationEngine *engine()
{
    return RTLSDisplayApplication::instance()->client();
}

QDockWidget *dock(const char *name)
{
    return window()->findChild<QDockWidget *>(QLatin1String(name));
}

// Opens a table cell's editor with a double click, replaces its text by
// typing and commits it with Enter.
bool typeIntoCell(QTableView *table, int row, int column, const QString &text)
{
    const QModelIndex item = cellIndex(table, row, column);
    if (!(cellFlags(table, row, column) & Qt::ItemIsEditable))
        return false;
    table->scrollTo(item);
    const QRect cell = table->visualRect(item);
    // Right of centre: column 0 of the tag table starts with a check box.
    const QPoint at(cell.center().x() + cell.width() / 4, cell.center().y());
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    // The cell's editor opens on the viewport, holding the cell's text.
    QLineEdit *editor = nullptr;
    for (QLineEdit *candidate : table->viewport()->findChildren<QLineEdit *>()) {
        if (candidate->isVisible())
            editor = candidate;
    }
    if (!editor || editor->text() != item.data().toString())
        return false;
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, text);
    // The delegate commits and closes the editor from the event loop.
    QPointer<QLineEdit> open = editor;
    QTest::keyClick(editor, Qt::Key_Return);
    return QTest::qWaitFor([&] { return !open || !open->isVisible(); }, kWait);
}

// Table position of a tag, or nothing yet.
bool tablePosition(quint64 tagId, QPointF *position)
{
    const TagRecord *tag = scene()->tagRecord(tagId);
    if (!tag || tag->row < 0)
        return false;
    bool okX = false;
    bool okY = false;
    const double x = cellText(scene()->tagTable(), tag->row, kTagXColumn).toDouble(&okX);
    const double y = cellText(scene()->tagTable(), tag->row, kTagYColumn).toDouble(&okY);
    if (!okX || !okY)
        return false;
    *position = QPointF(x, y);
    return true;
}

int trailDiscCount(const TagRecord *tag)
{
    int count = 0;
    for (const QGraphicsEllipseItem *disc : tag->history)
        count += disc ? 1 : 0;
    return count;
}

double distance(QPointF a, QPointF b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

QString pointText(QPointF p)
{
    return QStringLiteral("(%1, %2)").arg(p.x(), 0, 'f', 3).arg(p.y(), 0, 'f', 3);
}

QImage makePlanImage()
{
    QImage image(kPlanWidth, kPlanHeight, QImage::Format_RGB32);
    QPainter painter(&image);
    const int w = kPlanWidth / 2;
    const int h = kPlanHeight / 2;
    painter.fillRect(0, 0, w, h, kQuadrantColours[0]);
    painter.fillRect(w, 0, w, h, kQuadrantColours[1]);
    painter.fillRect(0, h, w, h, kQuadrantColours[2]);
    painter.fillRect(w, h, w, h, kQuadrantColours[3]);
    return image;
}

bool sameColour(QColor a, QColor b)
{
    return qAbs(a.red() - b.red()) < 40 && qAbs(a.green() - b.green()) < 40
        && qAbs(a.blue() - b.blue()) < 40;
}

// How the plan appears in the view: for sample points spread over each
// quadrant of the image, placed through the view settings' transform, how
// many show the quadrant's colour on screen, and how many were on screen.
struct PlanOnScreen
{
    int onScreen = 0;
    int matching = 0;
};

PlanOnScreen planOnScreen()
{
    view()->scene()->update();
    const QImage shown = view()->viewport()->grab().toImage();
    const QTransform toScene = viewSettings()->floorplanTransform();
    PlanOnScreen result;
    for (int quadrant = 0; quadrant < 4; ++quadrant) {
        const double left = (quadrant % 2) * kPlanWidth / 2.0;
        const double top = (quadrant / 2) * kPlanHeight / 2.0;
        for (int i = 1; i <= 4; ++i) {
            for (int j = 1; j <= 4; ++j) {
                const QPointF imagePoint(left + i * kPlanWidth / 10.0,
                                         top + j * kPlanHeight / 10.0);
                const QPoint pixel = view()->mapFromScene(toScene.map(imagePoint));
                // Off screen, or under an anchor or a tag the scene draws
                // over the plan: not a sample of the plan.
                if (!shown.rect().contains(pixel) || !view()->items(pixel).isEmpty())
                    continue;
                ++result.onScreen;
                if (sameColour(shown.pixelColor(pixel), kQuadrantColours[quadrant]))
                    ++result.matching;
            }
        }
    }
    return result;
}

// The true positions the simulator reported last, per tag.
std::map<quint64, QVector<QPointF>> recentTruth(const QString &path, int perTag)
{
    std::map<quint64, QVector<QPointF>> truth;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return truth;
    while (!file.atEnd()) {
        const QJsonObject point = QJsonDocument::fromJson(file.readLine()).object();
        if (point.isEmpty())
            continue;
        QVector<QPointF> &track = truth[quint64(point.value(QStringLiteral("tag")).toDouble(-1))];
        track << QPointF(point.value(QStringLiteral("x")).toDouble(),
                         point.value(QStringLiteral("y")).toDouble());
        if (track.size() > perTag)
            track.removeFirst();
    }
    return truth;
}

double distanceToTrack(QPointF p, const QVector<QPointF> &track)
{
    double nearest = 1e9;
    for (const QPointF &q : track)
        nearest = qMin(nearest, distance(p, q));
    return nearest;
}

// Answers the station's modal dialogs from inside their own event loops, in
// the order the test expects them, the way a user would: by typing and
// clicking. A handler may take several looks at its dialog (typing, then
// waiting for a button to become usable); a dialog nobody expected, or one
// a handler could not finish in time, is closed and noted.
class ModalDesk : public QObject
{
public:
    enum class Step { Working, Done, NotMine };
    using Handler = std::function<Step(QWidget *)>;

    ModalDesk()
    {
        connect(&m_timer, &QTimer::timeout, this, &ModalDesk::look);
        m_timer.start(20);
    }

    void expect(const QString &what, Handler handler)
    {
        m_expected.append({what, std::move(handler)});
    }
    bool allAnswered() const { return m_expected.isEmpty(); }
    QStringList problems() const { return m_problems; }

private:
    struct Expected
    {
        QString what;
        Handler handler;
    };

    void look()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        const auto *box = qobject_cast<QMessageBox *>(modal);
        const QString seen
            = modal->windowTitle() + QLatin1String(" / ") + (box ? box->text() : QString());
        if (m_expected.isEmpty()) {
            m_problems << QStringLiteral("unexpected dialog: ") + seen;
            modal->close();
            return;
        }
        if (modal != m_current) {
            m_current = modal;
            m_since.start();
        }
        const Step step = m_expected.first().handler(modal);
        if (step == Step::NotMine) {
            m_problems << QStringLiteral("expected %1, got: %2").arg(m_expected.first().what, seen);
            modal->close();
            return;
        }
        if (step == Step::Done) {
            m_expected.removeFirst();
            m_current = nullptr;
            return;
        }
        if (m_since.elapsed() > 2 * kWait) {
            m_problems
                << QStringLiteral("could not finish %1: %2").arg(m_expected.takeFirst().what, seen);
            m_current = nullptr;
            modal->close();
        }
    }

    QTimer m_timer;
    QList<Expected> m_expected;
    QStringList m_problems;
    QPointer<QWidget> m_current;
    QElapsedTimer m_since;
};

// Settings that both runs look at.
void checkAnchorTableAndEngineHoldTheMovedAnchors()
{
    QTableView *anchors = scene()->anchorTable();
    for (int slot = 0; slot < kMovedAnchors; ++slot) {
        const double x = kDefaultAnchorX[slot] + kAnchorShift;
        QCOMPARE(cellText(anchors, slot, 1), QString::number(x, 'f', 2));
        QCOMPARE(cellText(anchors, slot, 2), QString::number(kDefaultAnchorY[slot], 'f', 2));
        QCOMPARE(cellText(anchors, slot, 3), QString::number(kAnchorZ, 'f', 2));
        QCOMPARE(engine()->anchor(slot).x, x);
        QCOMPARE(engine()->anchor(slot).y, kDefaultAnchorY[slot]);
        QCOMPARE(engine()->anchor(slot).z, kAnchorZ);
    }
    // The anchors the user did not touch keep their defaults.
    QCOMPARE(engine()->anchor(4).x, 10.0);
    QCOMPARE(engine()->anchor(7).x, 15.0);
    QCOMPARE(cellText(anchors, 4, 1), QStringLiteral("10.00"));
}

void checkNavigationMode()
{
    QVERIFY(!scene()->geoFencing());
    QVERIFY(panelPart<QCheckBox>("showNavigationMode")->isChecked());
    QVERIFY(!panelPart<QCheckBox>("showGeoFencingMode")->isChecked());
    QVERIFY(!panelPart<QDoubleSpinBox>("zone1")->isEnabled());
    QVERIFY(panelPart<QCheckBox>("showTagHistory")->isEnabled());
    QVERIFY(scene()->showHistory());
    for (int column : kGeoFencingHiddenColumns)
        QVERIFY2(!scene()->tagTable()->isColumnHidden(column), qPrintable(QString::number(column)));
}

} // namespace

// ---------------------------------------------------------------------------
// First run: the user's session with the simulated device.
// ---------------------------------------------------------------------------
class FirstRun : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_simFolder;
    QProcess m_sim;
    QString m_simPort;
    // Reports parsed when the anchors had been moved.
    quint64 m_parsedAfterMove = 0;
    ModalDesk *m_desk = nullptr;

    QString truthPath() const { return m_simFolder.filePath(QStringLiteral("truth.jsonl")); }

    // Every tag's table position lies on its recent true path, moved by
    // `shift` along x (within the noise and the filter's lag).
    bool tagsFollowTheirPaths(double shift, QString *why) const
    {
        // The last 2 s of each path: the display may trail the simulator a
        // little on a busy machine, and a tag walks at most 1.5 m in that
        // time, so a position still 2 m off cannot pass for a moved one.
        const auto truth = recentTruth(truthPath(), 2 * kRate);
        for (quint64 tagId = 1; tagId <= kTags; ++tagId) {
            QPointF shown;
            const auto track = truth.find(tagId);
            if (!tablePosition(tagId, &shown) || track == truth.end() || track->second.isEmpty()) {
                *why = QStringLiteral("tag %1 has no position yet").arg(tagId);
                return false;
            }
            const double miss = distanceToTrack(shown - QPointF(shift, 0), track->second);
            if (miss > 0.3) {
                *why = QStringLiteral("tag %1 at %2 is %3 m off its path moved by %4 m")
                           .arg(tagId)
                           .arg(pointText(shown))
                           .arg(miss, 0, 'f', 3)
                           .arg(shift);
                return false;
            }
        }
        return true;
    }

    QPoint viewportPoint(double xFraction, double yFraction) const
    {
        const QWidget *port = view()->viewport();
        // A layout change still pending (a caption of the panel that grew
        // widens the dock) would move the view under the point between
        // reading it and clicking it: the view's size is read once it holds,
        // with every event already posted (a resize among them) handled.
        QSize size;
        do {
            size = port->size();
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        } while (port->size() != size);
        return QPoint(int(port->width() * xFraction), int(port->height() * yFraction));
    }

    // Mouse input to the view goes through the main window, as the platform
    // delivers it.
    void clickView(QPoint inViewport)
    {
        const QPoint inWindow = view()->viewport()->mapTo(window(), inViewport);
        QTest::mouseMove(window()->windowHandle(), inWindow);
        QTest::mousePress(window()->windowHandle(), Qt::LeftButton, Qt::NoModifier, inWindow);
        QTest::mouseRelease(window()->windowHandle(), Qt::LeftButton, Qt::NoModifier, inWindow);
    }

private slots:
    void initTestCase()
    {
        // The phase starts in an empty working folder: no configuration
        // files, no logs yet.
        QCOMPARE(QDir::current().canonicalPath(), QDir(StationPhases::folder()).canonicalPath());
        QVERIFY(QDir(QStringLiteral("Logs")).entryList(QDir::Files).isEmpty());
        QVERIFY(!QFile::exists(QStringLiteral("VELAanc_config.xml")));

        QVERIFY(m_simFolder.isValid());
        // Four-range reports: anchors 0 to 3 span the simulated area.
        m_simPort = startSimulatedDevice(m_sim,
                                         {"--seed", "11", "--tags", QString::number(kTags),
                                          "--rate", QString::number(kRate), "--format", "4",
                                          "--truth", truthPath()});
        QVERIFY2(QFile::exists(m_simPort), qPrintable(m_simPort));

        QVERIFY(QTest::qWaitForWindowExposed(window()));
        // The smallest screen the station is made for (the offscreen
        // platform's own screen is smaller).
        window()->showNormal();
        window()->resize(1024, 700);
        QTRY_COMPARE(window()->size(), QSize(1024, 700));
        QTRY_VERIFY(view()->viewport()->width() > 200 && view()->viewport()->height() > 150);
        m_desk = new ModalDesk;
    }

    void cleanupTestCase()
    {
        if (m_desk) {
            QVERIFY2(m_desk->problems().isEmpty(),
                     qPrintable(m_desk->problems().join(QLatin1String("; "))));
            QVERIFY(m_desk->allAnswered());
        }
        delete m_desk;
        m_desk = nullptr;
        if (m_sim.state() != QProcess::NotRunning) {
            m_sim.terminate();
            m_sim.waitForFinished(kWait);
        }
    }

    // The simulator's port is picked in the panel and connected by a click;
    // the tags show up in the tag table and the scene.
    void connectsAndTagsAppear()
    {
        setExtraSerialPorts({m_simPort});
        auto *ports = panelPart<QComboBox>("comPort");
        QTRY_VERIFY_WITH_TIMEOUT(ports->findText(m_simPort) >= 0, kWait);
        ports->setCurrentIndex(ports->findText(m_simPort));
        clickWithMouse(panelPart<QPushButton>("connect_pb"));
        QTRY_COMPARE_WITH_TIMEOUT(panelPart<QPushButton>("connect_pb")->text(),
                                  QStringLiteral("Disconnect"), kWait);

        QTRY_COMPARE_WITH_TIMEOUT(scene()->tagRecordCount(), kTags, kWait);
        QCOMPARE(tableRows(scene()->tagTable()), kTags);
        QString why;
        QTRY_VERIFY2_WITH_TIMEOUT(tagsFollowTheirPaths(0.0, &why), qPrintable(why), kWait);
    }

    // Moving anchors 0 to 3 by +2 m along x in the anchor table, by typing
    // into the cells, moves every located tag by the same 2 m.
    void anchorEditsMoveTheTags()
    {
        QTableView *anchors = scene()->anchorTable();
        for (int slot = 0; slot < kMovedAnchors; ++slot) {
            const QString typed = QString::number(kDefaultAnchorX[slot] + kAnchorShift, 'f', 1);
            QVERIFY2(typeIntoCell(anchors, slot, 1, typed),
                     qPrintable(QStringLiteral("anchor %1").arg(slot)));
        }
        checkAnchorTableAndEngineHoldTheMovedAnchors();
        // The anchors' discs followed the edits.
        for (int slot = 0; slot < kMovedAnchors; ++slot) {
            const AnchorRecord *anchor = scene()->anchorRecord(quint64(slot));
            QVERIFY(anchor && anchor->disc);
            QCOMPARE(anchor->disc->pos().x(), kDefaultAnchorX[slot] + kAnchorShift);
        }

        QString why;
        QTRY_VERIFY2_WITH_TIMEOUT(tagsFollowTheirPaths(kAnchorShift, &why), qPrintable(why), kWait);
        m_parsedAfterMove = engine()->reportsParsed();
        // And the tags no longer sit on their unmoved paths (the last half
        // second of them: a longer stretch could pass 2 m to the side).
        const auto truth = recentTruth(truthPath(), kRate / 2);
        for (quint64 tagId = 1; tagId <= kTags; ++tagId) {
            QPointF shown;
            QVERIFY(tablePosition(tagId, &shown));
            QVERIFY2(distanceToTrack(shown, truth.at(tagId)) > 1.0, qPrintable(pointText(shown)));
        }
    }

    // The user renames a tag in the tag table's first column.
    void renamesATag()
    {
        const TagRecord *tag = scene()->tagRecord(kRenamedTagId);
        QVERIFY(tag && tag->row >= 0);
        QVERIFY(typeIntoCell(scene()->tagTable(), tag->row, kTagLabelColumn, kRenamedTag));

        QCOMPARE(cellText(scene()->tagTable(), tag->row, kTagLabelColumn), kRenamedTag);
        QCOMPARE(tag->label, kRenamedTag);
        QCOMPARE(tag->labelItem->text(), kRenamedTag);
        QCOMPARE(scene()->tagLabels().value(kRenamedTagId), kRenamedTag);
        // The other tags keep their names.
        QCOMPARE(scene()->tagRecord(2)->labelItem->text(), QStringLiteral("Tag 2"));
    }

    // Logging from the panel: the state text follows the button, and the
    // file under Logs/ holds the header, the moved anchors and one line per
    // range and position of the reports that arrived meanwhile.
    void logsTheReports()
    {
        auto *button = panelPart<QPushButton>("logging_pb");
        auto *status = panelPart<QLabel>("label_logingstatus");
        auto *fileLabel = panelPart<ElidedLabel>("label_logfile");
        QCOMPARE(button->text(), QStringLiteral("Start"));
        QCOMPARE(status->text(), QStringLiteral("Logging disabled."));

        // Every tag's 50-position history holds only positions from after the
        // anchor move, so the mean positions in the log are in the new frame too.
        QTRY_VERIFY_WITH_TIMEOUT(
            engine()->reportsParsed() >= m_parsedAfterMove + (kHistory + 5) * kTags, 2 * kWait);

        clickWithMouse(button);
        const quint64 parsedAtStart = engine()->reportsParsed();
        QCOMPARE(button->text(), QStringLiteral("Stop"));
        QCOMPARE(status->text(), QStringLiteral("Logging enabled."));
        const QString logName = fileLabel->fullText();
        QCOMPARE(logName, engine()->logFileName());
        QVERIFY2(QFileInfo(logName).absolutePath() == QDir(QStringLiteral("Logs")).absolutePath(),
                 qPrintable(logName));
        QVERIFY(QFileInfo(logName).fileName().endsWith(QLatin1String("LOCS1_log.txt")));

        QTRY_VERIFY_WITH_TIMEOUT(engine()->reportsParsed() >= parsedAtStart + 10 * kTags, kWait);
        clickWithMouse(button);
        const quint64 reportsLogged = engine()->reportsParsed() - parsedAtStart;
        QCOMPARE(button->text(), QStringLiteral("Start"));
        QCOMPARE(status->text(), QStringLiteral("Logging disabled."));
        QCOMPARE(fileLabel->text(), QString());

        const QStringList logs = QDir(QStringLiteral("Logs")).entryList(QDir::Files);
        QCOMPARE(logs, QStringList{QFileInfo(logName).fileName()});
        QFile file(logName);
        QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
        const QStringList lines
            = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY(lines.size() > 9);

        static const QRegularExpression header(
            QStringLiteral("^\\d{4}-\\d\\d-\\d\\d_\\d\\d:\\d\\d:\\d\\d:\\d{3} KV-LOCS1 LogFile$"));
        static const QRegularExpression timed(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d:\\d{3} (.*)$"));
        static const QRegularExpression rangeLine(
            QStringLiteral("^TAG(\\d+)-ANC([0-7])=(-?\\d+)$"));
        static const QRegularExpression positionLine(
            QStringLiteral("^TAG(\\d+)\\[([^,]+),([^,]+),([^\\]]+)\\]$"));
        static const QRegularExpression receptionLine(
            QStringLiteral("^RS:\\d+(:\\d+\\.\\d\\d){8}:\\d+$"));

        QVERIFY2(header.match(lines.first()).hasMatch(), qPrintable(lines.first()));
        // The eight anchors come first, in slot order, where the user put them.
        const QStringList expectedAnchors
            = {"Anchor0(2,0,3)",  "Anchor1(7,0,3)",  "Anchor2(2,5,3)",  "Anchor3(7,5,3)",
               "Anchor4(10,0,3)", "Anchor5(10,5,3)", "Anchor6(15,0,3)", "Anchor7(15,5,3)"};
        for (int i = 0; i < expectedAnchors.size(); ++i) {
            const QRegularExpressionMatch m = timed.match(lines.at(1 + i));
            QVERIFY2(m.hasMatch(), qPrintable(lines.at(1 + i)));
            QCOMPARE(m.captured(1), expectedAnchors.at(i));
        }

        std::map<quint64, int> rangesPerTag;
        std::map<quint64, int> positionsPerTag;
        int rangeLines = 0;
        for (int i = 1 + expectedAnchors.size(); i < lines.size(); ++i) {
            const QRegularExpressionMatch m = timed.match(lines.at(i));
            QVERIFY2(m.hasMatch(), qPrintable(lines.at(i)));
            const QString text = m.captured(1);
            if (const QRegularExpressionMatch range = rangeLine.match(text); range.hasMatch()) {
                // Four-range reports: anchors 0 to 3, a few metres each.
                QVERIFY2(range.captured(2).toInt() < kMovedAnchors, qPrintable(text));
                const int millimetres = range.captured(3).toInt();
                QVERIFY2(millimetres > 1000 && millimetres < 9000, qPrintable(text));
                ++rangesPerTag[range.captured(1).toULongLong()];
                ++rangeLines;
            } else if (const QRegularExpressionMatch position = positionLine.match(text);
                       position.hasMatch()) {
                if (position.captured(2) != QLatin1String("nan")) {
                    // Positions in the moved frame: the simulated area, 2 m along x.
                    const double x = position.captured(2).toDouble();
                    const double y = position.captured(3).toDouble();
                    QVERIFY2(x > 2.0 && x < 7.0 && y > 0.0 && y < 5.0, qPrintable(text));
                }
                ++positionsPerTag[position.captured(1).toULongLong()];
            } else {
                QVERIFY2(receptionLine.match(text).hasMatch(),
                         qPrintable(QStringLiteral("unknown line: ") + text));
            }
        }
        // Every report of the logging time gave its four ranges.
        QCOMPARE(quint64(rangeLines), 4 * reportsLogged);
        for (quint64 tagId = 1; tagId <= kTags; ++tagId) {
            QVERIFY2(rangesPerTag[tagId] >= 4, qPrintable(QString::number(tagId)));
            QVERIFY2(positionsPerTag[tagId] >= 1, qPrintable(QString::number(tagId)));
        }
        QCOMPARE(rangesPerTag.size(), std::size_t(kTags));
    }

    // Geo-fencing on: zones around anchor 0, each tag a ring at its range,
    // no trails, and the tag table down to the columns that still mean
    // something. Navigation again: zones gone, trails and columns back.
    void geoFencingAndBack()
    {
        QVERIFY(scene()->showHistory());
        clickWithMouse(panelPart<QCheckBox>("showGeoFencingMode"));

        QVERIFY(scene()->geoFencing());
        QVERIFY(!panelPart<QCheckBox>("showNavigationMode")->isChecked());
        QVERIFY(panelPart<QDoubleSpinBox>("zone1")->isEnabled());
        QVERIFY(!panelPart<QCheckBox>("showTagHistory")->isEnabled());
        QVERIFY(!scene()->showHistory());
        for (int zone = 0; zone < 2; ++zone) {
            const QGraphicsEllipseItem *item = scene()->zoneItem(zone);
            QVERIFY(item && item->scene() == scene()->scene());
            QCOMPARE(item->opacity(), 1.0);
            QCOMPARE(item->rect().width() / 2, zone == 0 ? 2.0 : 4.0);
        }
        for (int column : kGeoFencingHiddenColumns)
            QVERIFY2(scene()->tagTable()->isColumnHidden(column),
                     qPrintable(QString::number(column)));
        QVERIFY(!scene()->tagTable()->isColumnHidden(kAnchor0RangeColumn));

        // The tags come back as rings around the origin, as wide as the
        // range the table shows, and without trail discs.
        for (quint64 tagId = 1; tagId <= kTags; ++tagId) {
            QTRY_VERIFY_WITH_TIMEOUT(
                scene()->tagRecord(tagId) && scene()->tagRecord(tagId)->geoFenceRing, kWait);
            const TagRecord *tag = scene()->tagRecord(tagId);
            QCOMPARE(tag->geoFenceRing->scene(), scene()->scene());
            QCOMPARE(tag->geoFenceRing->rect().center(), QPointF(0, 0));
            QCOMPARE(trailDiscCount(tag), 0);
            // A tag's first report only gives it its row; the next fills the cells.
            bool ok = false;
            QTRY_VERIFY_WITH_TIMEOUT(
                (cellText(scene()->tagTable(), tag->row, kAnchor0RangeColumn).toDouble(&ok), ok),
                kWait);
            const double range
                = cellText(scene()->tagTable(), tag->row, kAnchor0RangeColumn).toDouble();
            QVERIFY2(qAbs(tag->geoFenceRing->rect().width() / 2 - range) < 0.006,
                     qPrintable(QStringLiteral("ring %1, range %2")
                                    .arg(tag->geoFenceRing->rect().width() / 2)
                                    .arg(range)));
        }

        clickWithMouse(panelPart<QCheckBox>("showNavigationMode"));
        checkNavigationMode();
        // Anchor 0, drawn at the origin in the mode, is back where the user
        // moved it.
        const AnchorRecord *anchor0 = scene()->anchorRecord(0);
        QVERIFY(anchor0 && anchor0->disc);
        QCOMPARE(anchor0->disc->pos(),
                 QPointF(kDefaultAnchorX[0] + kAnchorShift, kDefaultAnchorY[0]));
        QCOMPARE(scene()->zoneItem(0), nullptr);
        QCOMPARE(scene()->zoneItem(1), nullptr);
        for (quint64 tagId = 1; tagId <= kTags; ++tagId) {
            QTRY_VERIFY_WITH_TIMEOUT(
                scene()->tagRecord(tagId) && trailDiscCount(scene()->tagRecord(tagId)) > 1, kWait);
            QCOMPARE(scene()->tagRecord(tagId)->geoFenceRing, nullptr);
        }
        QString why;
        QTRY_VERIFY2_WITH_TIMEOUT(tagsFollowTheirPaths(kAnchorShift, &why), qPrintable(why), kWait);
    }

    // "Open" on the Floor Plan tab raises the file dialog; the user types
    // the image's path and presses the dialog's Open button. The plan is
    // then drawn in the view, and "Save Settings" keeps it for next time.
    void opensAFloorPlan()
    {
        QVERIFY(makePlanImage().save(planPath()));
        QVERIFY(viewSettings()->floorplanPath().isEmpty());

        struct Seen
        {
            QString caption;
            QStringList filters;
            bool typed = false;
        };
        const auto seen = std::make_shared<Seen>();
        const QString path = planPath();
        m_desk->expect(QStringLiteral("the file dialog"), [seen, path](QWidget *modal) {
            auto *dialog = qobject_cast<QFileDialog *>(modal);
            if (!dialog)
                return ModalDesk::Step::NotMine;
            auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
            QPushButton *open = buttons ? buttons->button(QDialogButtonBox::Open) : nullptr;
            if (!edit || !open)
                return ModalDesk::Step::Working; // the desk gives up in time and notes it
            if (!seen->typed) {
                seen->caption = dialog->windowTitle();
                seen->filters = dialog->nameFilters();
                QTest::keyClicks(edit, path);
                seen->typed = true;
                return ModalDesk::Step::Working;
            }
            if (!open->isEnabled())
                return ModalDesk::Step::Working;
            QTest::mouseClick(open, Qt::LeftButton);
            return ModalDesk::Step::Done;
        });
        auto *openButton = panelPart<QPushButton>("floorplanOpen_pb");
        QCOMPARE(openButton->text(), QStringLiteral("Open"));
        clickWithMouse(openButton);

        QVERIFY2(m_desk->allAnswered(), qPrintable(m_desk->problems().join(QLatin1String("; "))));
        QCOMPARE(seen->caption, QStringLiteral("Open Bitmap"));
        QCOMPARE(seen->filters, QStringList{QStringLiteral("Image (*.png *.jpg *.jpeg *.bmp)")});
        QCOMPARE(openButton->text(), QStringLiteral("Clear"));
        QCOMPARE(panelPart<QLabel>("floorplanPath_lb")->text(), QStringLiteral("floor_plan.png"));
        QCOMPARE(viewSettings()->floorplanPath(), planPath());
        QVERIFY(viewSettings()->showFloorplan());
        QCOMPARE(viewSettings()->floorplanPixmap().size(), QSize(kPlanWidth, kPlanHeight));

        // Shown in the view: the quadrants' colours where the placement puts
        // them. The user first frames the plan, small beside the anchors a
        // first start frames.
        view()->centerRect(
            viewSettings()->floorplanTransform().mapRect(QRectF(0, 0, kPlanWidth, kPlanHeight)));
        const PlanOnScreen shown = planOnScreen();
        QVERIFY2(shown.onScreen >= 32, qPrintable(QString::number(shown.onScreen)));
        QVERIFY2(shown.matching >= shown.onScreen * 8 / 10,
                 qPrintable(QStringLiteral("%1 of %2").arg(shown.matching).arg(shown.onScreen)));

        // Keep the plan and its placement in the view configuration.
        auto *save = panelPart<QCheckBox>("saveFP");
        QVERIFY(!save->isChecked());
        clickWithMouse(save);
        QVERIFY(save->isChecked());
        QVERIFY(viewSettings()->saveFP());
        QFile config(QStringLiteral("VELAview_config.xml"));
        QVERIFY(config.open(QIODevice::ReadOnly));
        QVERIFY(config.readAll().contains("fplan=\"" + planPath().toUtf8() + "\""));
    }

    // The origin tool: the image point under the click becomes the origin
    // and the view moves so the plan stays put. The scale tool: two clicks
    // along x and the distance typed into the "Distance" dialog give the
    // new pixels-per-metre.
    void setsOriginAndScaleWithTheTools()
    {
        const double xScaleBefore = viewSettings()->floorplanXScale();
        const double yScaleBefore = viewSettings()->floorplanYScale();
        QCOMPARE(xScaleBefore, 100.0);

        // Origin.
        clickWithMouse(panelPart<QPushButton>("origin_pb"));
        QVERIFY(view()->tool());
        const QPoint originAt = viewportPoint(0.35, 0.6);
        const QPointF originScene = view()->mapToScene(originAt);
        const QPointF imagePoint = viewSettings()->floorplanTransform().inverted().map(originScene);
        const QRectF rectBefore = view()->visibleRect();
        clickView(originAt);

        QCOMPARE(view()->tool(), nullptr);
        QVERIFY2(distance(QPointF(viewSettings()->floorplanXOffset(),
                                  viewSettings()->floorplanYOffset()),
                          imagePoint)
                     < 1e-6,
                 qPrintable(pointText(imagePoint)));
        QVERIFY(distance(viewSettings()->floorplanTransform().map(imagePoint), QPointF(0, 0))
                < 1e-9);
        QVERIFY(distance(view()->visibleRect().topLeft(), rectBefore.topLeft() - originScene)
                < 1e-9);
        // The panel's offset boxes follow (whole pixels).
        QCOMPARE(panelPart<QSpinBox>("floorplanXOff_sb")->value(), qRound(imagePoint.x()));
        QCOMPARE(panelPart<QSpinBox>("floorplanYOff_sb")->value(), qRound(imagePoint.y()));

        // Scale along x: two clicks, then the true distance typed in.
        clickWithMouse(panelPart<QPushButton>("scaleX_pb"));
        QVERIFY(view()->tool());
        const QPoint first = viewportPoint(0.2, 0.5);
        const QPoint second = viewportPoint(0.7, 0.4);
        const double measured
            = std::abs(view()->mapToScene(second).x() - view()->mapToScene(first).x());
        QVERIFY(measured > 0.5);
        // The user says the two points are twice as far apart as the plan
        // claims: the plan has half as many pixels per metre.
        const double typed = std::round(measured * xScaleBefore / kWantedXScale * 1000) / 1000;
        struct Seen
        {
            QString title;
            QString label;
            double offered = 0;
        };
        const auto seen = std::make_shared<Seen>();
        m_desk->expect(QStringLiteral("the Distance dialog"), [seen, typed](QWidget *modal) {
            auto *dialog = qobject_cast<QInputDialog *>(modal);
            auto *box = modal->findChild<QDoubleSpinBox *>();
            if (!dialog || !box)
                return ModalDesk::Step::NotMine;
            seen->title = dialog->windowTitle();
            seen->label = dialog->labelText();
            seen->offered = dialog->doubleValue();
            QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(box, QLocale().toString(typed, 'f', 3));
            QTest::keyClick(box, Qt::Key_Return);
            return ModalDesk::Step::Done;
        });
        clickView(first);
        QVERIFY(m_desk->problems().isEmpty());
        clickView(second);

        QVERIFY2(m_desk->allAnswered(), qPrintable(m_desk->problems().join(QLatin1String("; "))));
        QCOMPARE(seen->title, QStringLiteral("Distance"));
        QCOMPARE(seen->label, QStringLiteral("Distance between the two points"));
        QVERIFY2(qAbs(seen->offered - measured) < 0.0006,
                 qPrintable(QStringLiteral("%1 vs %2").arg(seen->offered).arg(measured)));
        QCOMPARE(view()->tool(), nullptr);
        const double expectedScale = xScaleBefore * measured / typed;
        QVERIFY2(qAbs(viewSettings()->floorplanXScale() - expectedScale) < 1e-9,
                 qPrintable(QString::number(viewSettings()->floorplanXScale())));
        QVERIFY(qAbs(viewSettings()->floorplanXScale() - kWantedXScale) < 0.05);
        QCOMPARE(viewSettings()->floorplanYScale(), yScaleBefore);
        QCOMPARE(panelPart<QDoubleSpinBox>("floorplanXScale_sb")->value(),
                 std::round(viewSettings()->floorplanXScale() * 100) / 100);
        // The origin stays where it was set.
        QVERIFY(distance(viewSettings()->floorplanTransform().map(imagePoint), QPointF(0, 0))
                < 1e-9);

        // The user notes what to expect after a restart.
        QJsonObject notes;
        notes.insert(QStringLiteral("xOffset"), viewSettings()->floorplanXOffset());
        notes.insert(QStringLiteral("yOffset"), viewSettings()->floorplanYOffset());
        notes.insert(QStringLiteral("xScale"), viewSettings()->floorplanXScale());
        notes.insert(QStringLiteral("yScale"), viewSettings()->floorplanYScale());
        QFile file(notesPath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QJsonDocument(notes).toJson());
    }

    // With a floor plan the minimap opens from the "Display" menu.
    void opensTheMinimap()
    {
        QDockWidget *minimap = dock("minimap_dw");
        QVERIFY(minimap && !minimap->isVisible());
        minimap->toggleViewAction()->trigger();
        QTRY_VERIFY(minimap->isVisible());
        QVERIFY(dock("viewSettings_dw")->isVisible());
    }

    // The user disconnects, turns geo-fencing on once more and quits (the
    // phase ends by closing the main window).
    void disconnectsAndLeavesGeoFencingOn()
    {
        clickWithMouse(panelPart<QPushButton>("connect_pb"));
        QCOMPARE(panelPart<QPushButton>("connect_pb")->text(), QStringLiteral("Connect"));
        clickWithMouse(panelPart<QCheckBox>("showGeoFencingMode"));
        QVERIFY(scene()->geoFencing());
        // Geo-fencing draws anchor 0 at the origin, but the engine keeps the
        // coordinates the user set.
        QCOMPARE(engine()->anchor(0).x, kAnchorShift);
    }
};

// ---------------------------------------------------------------------------
// Second run: the station started again in the same folder.
// ---------------------------------------------------------------------------
class SecondRun : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QCOMPARE(QDir::current().canonicalPath(), QDir(StationPhases::folder()).canonicalPath());
        QVERIFY(QTest::qWaitForWindowExposed(window()));
        QTRY_VERIFY(view()->viewport()->width() > 200 && view()->viewport()->height() > 150);
    }

    void anchorCoordinatesAreBack() { checkAnchorTableAndEngineHoldTheMovedAnchors(); }

    void floorPlanAndItsPlacementAreBack()
    {
        QFile file(notesPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject notes = QJsonDocument::fromJson(file.readAll()).object();
        QVERIFY(!notes.isEmpty());

        QCOMPARE(viewSettings()->floorplanPath(), planPath());
        QVERIFY(viewSettings()->showFloorplan());
        QVERIFY(viewSettings()->saveFP());
        QCOMPARE(viewSettings()->floorplanPixmap().size(), QSize(kPlanWidth, kPlanHeight));
        // The view configuration keeps the placement at full precision, so
        // the plan lies exactly where the user put it.
        QCOMPARE(viewSettings()->floorplanXOffset(),
                 notes.value(QStringLiteral("xOffset")).toDouble());
        QCOMPARE(viewSettings()->floorplanYOffset(),
                 notes.value(QStringLiteral("yOffset")).toDouble());
        QCOMPARE(viewSettings()->floorplanXScale(),
                 notes.value(QStringLiteral("xScale")).toDouble());
        QCOMPARE(viewSettings()->floorplanYScale(),
                 notes.value(QStringLiteral("yScale")).toDouble());
        QVERIFY(qAbs(viewSettings()->floorplanXScale() - kWantedXScale) < 0.05);
        QVERIFY(!viewSettings()->floorplanFlipX() && !viewSettings()->floorplanFlipY());

        // The panel shows it: file name, placement, "Save Settings" ticked,
        // and the open button ready to clear the loaded plan.
        QCOMPARE(panelPart<QLabel>("floorplanPath_lb")->text(), QStringLiteral("floor_plan.png"));
        QCOMPARE(panelPart<QPushButton>("floorplanOpen_pb")->text(), QStringLiteral("Clear"));
        QVERIFY(panelPart<QCheckBox>("saveFP")->isChecked());
        QCOMPARE(panelPart<QSpinBox>("floorplanXOff_sb")->value(),
                 qRound(viewSettings()->floorplanXOffset()));
        QCOMPARE(panelPart<QDoubleSpinBox>("floorplanXScale_sb")->value(),
                 std::round(viewSettings()->floorplanXScale() * 100) / 100);

        // And the view draws it where the placement says.
        view()->setVisibleRect(
            viewSettings()->floorplanTransform().mapRect(QRectF(0, 0, kPlanWidth, kPlanHeight)));
        const PlanOnScreen shown = planOnScreen();
        QVERIFY2(shown.onScreen >= 48, qPrintable(QString::number(shown.onScreen)));
        QVERIFY2(shown.matching >= shown.onScreen * 8 / 10,
                 qPrintable(QStringLiteral("%1 of %2").arg(shown.matching).arg(shown.onScreen)));
    }

    // The renamed tag's label is kept in the tag configuration.
    void tagLabelIsKept()
    {
        QCOMPARE(scene()->tagLabels().value(kRenamedTagId), kRenamedTag);
        QCOMPARE(scene()->tagLabels().size(), 1);
    }

    // The docks are where the user left them; the display mode is not
    // stored, so the station starts in navigation mode again.
    void windowLayoutAndModeAreAsStored()
    {
        QVERIFY(dock("minimap_dw")->isVisible());
        QVERIFY(dock("viewSettings_dw")->isVisible());
        checkNavigationMode();
        QVERIFY(!panelPart<QDoubleSpinBox>("zone1")->isEnabled());
    }

    // Nothing was logged in this run; the first run's log is still there.
    void logOfTheFirstRunStays()
    {
        QCOMPARE(QDir(QStringLiteral("Logs")).entryList(QDir::Files).size(), 1);
        QCOMPARE(panelPart<QPushButton>("logging_pb")->text(), QStringLiteral("Start"));
    }
};

VELA_STATION_PHASES_MAIN(FirstRun, SecondRun)
#include "test_station_user_flow.moc"
