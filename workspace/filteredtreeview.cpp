/*
 * Gives the explorer tree a script button on scene rows and the file-kind tests the explorer uses.
 * The button's square is derived from the row's visual rectangle in the same way for tooltips and
 * for clicks, so the hover text and the click always agree on where the button is. A left release
 * on the button reads the scene's script link: no link asks for a new script, and a link opens
 * that script. Every other release goes through the ordinary tree handling.
 */
#include "workspace/filteredtreeview.h"

#include "scene/scriptpathfield.h"

#include <QFileInfo>
#include <QFileSystemModel>
#include <QMouseEvent>
#include <QToolTip>

FilteredTreeView::FilteredTreeView(QWidget *parent)
    : QTreeView(parent)
{}

// For a row rectangle at x 0..199 and y 40..59, h is 20 and the button spans (181,43) to (194,56):
// it sits flush at the right end, 3 pixels in from the top and bottom and 5 from the right.
QRect FilteredTreeView::scriptButtonRect(const QRect &row)
{
    const int h = row.height();
    return QRect(QPoint(row.right() - h + 2, row.top() + 3),
                 QPoint(row.right() - 5, row.bottom() - 3));
}

bool FilteredTreeView::isSceneFile(const QString &path)
{
    return QFileInfo(path).suffix() == QLatin1String("envscn");
}

bool FilteredTreeView::isScriptFile(const QString &path)
{
    return QFileInfo(path).suffix() == QLatin1String("py");
}

bool FilteredTreeView::isRunFile(const QString &path)
{
    return QFileInfo(path).suffix() == QLatin1String("envrun");
}

// Returns empty when the scene file cannot be read; otherwise the stored link is resolved against
// the scene's own path.
QString FilteredTreeView::readSceneScriptPath(const QString &scenePath)
{
    QString path;
    if (!scriptpathfield::readFile(scenePath, &path))
        return {};
    return scriptpathfield::resolve(scenePath, path);
}

bool FilteredTreeView::sceneHasScript(const QString &scenePath)
{
    return !readSceneScriptPath(scenePath).isEmpty();
}

// Null when the view's model is not a QFileSystemModel, so every caller checks it before use.
QFileSystemModel *FilteredTreeView::fileModel() const
{
    return qobject_cast<QFileSystemModel *>(model());
}

QString FilteredTreeView::scriptButtonToolTip(const QPoint &pos) const
{
    const QModelIndex index = indexAt(pos);
    QFileSystemModel *files = fileModel();
    // Folders, empty space and a foreign model get no tip.
    if (!index.isValid() || !files || files->isDir(index))
        return {};
    const QString path = files->filePath(index);
    if (!isSceneFile(path) || !scriptButtonRect(visualRect(index)).contains(pos))
        return {};
    const QString script = readSceneScriptPath(path);
    return script.isEmpty()
               ? QStringLiteral("Create a script for this scene")
               : QStringLiteral("Open the scene's script, %1").arg(QFileInfo(script).fileName());
}

bool FilteredTreeView::viewportEvent(QEvent *event)
{
    // Tooltip events are consumed even when there is no tip. hideText clears a stale one, and
    // returning true keeps the base view from showing the model's own tooltip.
    if (event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        const QString tip = scriptButtonToolTip(help->pos());
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, viewport());
        return true;
    }
    return QTreeView::viewportEvent(event);
}

void FilteredTreeView::mouseReleaseEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    QFileSystemModel *files = fileModel();
    // Only a left-button release on a file row can hit the button.
    if (event->button() == Qt::LeftButton && index.isValid() && files && !files->isDir(index)) {
        const QString path = files->filePath(index);
        if (isSceneFile(path)
            && scriptButtonRect(visualRect(index)).contains(event->position().toPoint())) {
            const QString script = readSceneScriptPath(path);
            if (script.isEmpty())
                emit addScript(path);
            else
                emit openScript(script);
            // The button is not a click on the row: the scene does not open.
            setState(NoState);
            event->accept();
            return;
        }
    }
    // Right-button releases and clicks beside the button reach the ordinary tree handling.
    QTreeView::mouseReleaseEvent(event);
}
