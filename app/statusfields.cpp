/*
 * Keeps three permanent status bar labels (pointer position, zoom and selection count) in step
 * with the scene view of the current tab. It also shows brief messages when a scene or script is
 * saved or a scene is exported. follow() switches views: it drops the connections to the old view,
 * clears the fields, and connects to the new view's zoom, its scene's selection and its
 * destruction. It runs on workspace and tab changes and once at construction, and leaves the
 * fields blank while a script tab is current.
 */
#include "app/statusfields.h"

#include "core/workspace.h"
#include "editor/view.h"
#include "scene/scene.h"
#include "scene/units.h"
#include "workspace/editortab.h"
#include "workspace/scenemanager.h"
#include "workspace/scriptmanager.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QStatusBar>

#include <cmath>

namespace {

// Permanent widgets sit at the right of the bar and are not covered by showMessage. The object
// name lets each label be found by name.
QLabel *addField(QStatusBar *bar, const char *name)
{
    auto *label = new QLabel(bar);
    label->setObjectName(QString::fromLatin1(name));
    bar->addPermanentWidget(label);
    return label;
}

// Two decimals, and never "-0.00".
QString metres(double value)
{
    // Rounds to hundredths. For example, -0.004 rounds to -0.0, which compares equal to 0.0 and is
    // replaced by +0.0, so "0.00" shows.
    const double shown = std::round(value * 100.0) / 100.0;
    return QString::number(shown == 0.0 ? 0.0 : shown, 'f', 2);
}

} // namespace

StatusFields::StatusFields(QStatusBar *bar, SceneManager *scenes, ScriptManager *scripts,
                           EditorTab *tabs)
    : QObject(bar)
    , m_bar(bar)
    , m_scenes(scenes)
    , m_tabs(tabs)
    , m_position(addField(bar, "StatusPosition"))
    , m_zoom(addField(bar, "StatusZoom"))
    , m_selection(addField(bar, "StatusSelection"))
{
    // follow itself re-checks the current tab's type, so these signals can pass the scene
    // manager's view unconditionally.
    connect(scenes, &WorkspaceManager::workspaceChanged, this,
            [this] { follow(m_scenes->currentView()); });
    connect(tabs, &QTabWidget::currentChanged, this, [this] { follow(m_scenes->currentView()); });
    connect(scenes, &SceneManager::mouseMoved, this, &StatusFields::showPosition);
    connect(scenes, &WorkspaceManager::workspaceSaved, this, &StatusFields::showSaved);
    connect(scripts, &WorkspaceManager::workspaceSaved, this, &StatusFields::showSaved);
    connect(scenes, &SceneManager::sceneExported, this, [this](const QString &path) {
        m_bar->showMessage(QStringLiteral("Exported to ") + QDir::toNativeSeparators(path),
                           kMessageMs);
    });
    follow(scenes->currentView());
}

QString StatusFields::positionText() const
{
    return m_position->text();
}

QString StatusFields::zoomText() const
{
    return m_zoom->text();
}

QString StatusFields::selectionText() const
{
    return m_selection->text();
}

void StatusFields::follow(View *view)
{
    // The fields belong to the scene in the tab shown; a script tab shows none.
    if (m_tabs->currentTabInfo().type != int(WorkspaceType::Scene))
        view = nullptr;
    // Following the same view again changes nothing, so repeated signals do not blank the fields.
    if (view == m_view)
        return;
    // The old connections go first so that a previous view's signals cannot write into the fields.
    for (const QMetaObject::Connection &link : std::as_const(m_links))
        disconnect(link);
    m_links.clear();
    m_view = view;
    // Position is cleared even for a new view; it fills in at the next mouse move.
    m_position->clear();
    if (!view) {
        m_zoom->clear();
        m_selection->clear();
        return;
    }
    // When the view is destroyed, follow(nullptr) clears m_view and the fields, so showSelection
    // never reaches a deleted view.
    m_links = {
        connect(view, &View::zoomed, this, &StatusFields::showZoom),
        connect(view->sceneDocument(), &QGraphicsScene::selectionChanged, this,
                &StatusFields::showSelection),
        connect(view, &QObject::destroyed, this, [this] { follow(nullptr); }),
    };
    showZoom(view->zoom());
    showSelection();
}

void StatusFields::showPosition(QPointF scenePos)
{
    // Mouse moves are ignored while no scene view is followed.
    if (!m_view)
        return;
    const QPointF world = units::toWorld(scenePos);
    m_position->setText(QStringLiteral("x %1 m, y %2 m").arg(metres(world.x()), metres(world.y())));
}

void StatusFields::showZoom(double zoom)
{
    // The zoom factor is shown as a rounded percentage; for example, 1.255 gives 126%.
    m_zoom->setText(QString::number(qRound(zoom * 100.0)) + QLatin1Char('%'));
}

void StatusFields::showSelection()
{
    if (!m_view)
        return;
    const qsizetype count = m_view->sceneDocument()->selectedObjects().size();
    // Nothing selected leaves the field empty rather than showing "0 selected".
    m_selection->setText(count == 0   ? QString()
                         : count == 1 ? QStringLiteral("1 selected")
                                      : QStringLiteral("%1 selected").arg(count));
}

void StatusFields::showSaved(Workspace *workspace)
{
    // Only workspaces with a file path get a message, and it shows just the file name.
    if (workspace && !workspace->filePath.isEmpty())
        m_bar->showMessage(QStringLiteral("Saved ") + QFileInfo(workspace->filePath).fileName(),
                           kMessageMs);
}
