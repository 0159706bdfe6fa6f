#pragma once

#include <QList>
#include <QTreeView>

class QFileSystemModel;

// The explorer's tree. Rows beside the workspace folder are hidden so that the folder is the
// one top row; scene rows carry a script button at their right end.
class FilteredTreeView final : public QTreeView
{
    Q_OBJECT

public:
    explicit FilteredTreeView(QWidget *parent = nullptr);

    // Row numbers under the root index hidden to leave only the workspace folder.
    QList<int> hiddenRows;

    // The script button of a scene row, inside the row rectangle row.
    static QRect scriptButtonRect(const QRect &row);
    // Whether the file is a scene by its exact suffix ("B.ENVSCN" is not one).
    static bool isSceneFile(const QString &path);
    static bool isScriptFile(const QString &path);
    static bool isRunFile(const QString &path);
    // The absolute path of the script a scene file links to; empty when none or unreadable.
    static QString readSceneScriptPath(const QString &scenePath);
    static bool sceneHasScript(const QString &scenePath);
    // What the script button under pos (in the viewport) does; empty where there is none.
    QString scriptButtonToolTip(const QPoint &pos) const;

signals:
    void addScript(QString path);
    void openScript(QString scriptPath);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    QFileSystemModel *fileModel() const;
};
