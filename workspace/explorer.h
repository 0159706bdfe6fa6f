#pragma once

#include "inspector/expandablewidget.h"

#include <QModelIndex>
#include <QString>

#include <memory>

class CustomIconProvider;
class DocumentPrompts;
class FilteredTreeView;
class ItemDelegate;
class QFileSystemModel;
class QMenu;

// The "EXPLORER" panel: the workspace folder as the one top row of a tree that lists scenes,
// scripts and folders. It opens nothing itself; it asks by signal.
class Explorer final : public ExpandableWidget
{
    Q_OBJECT

public:
    explicit Explorer(const QString &title, QWidget *parent = nullptr);
    ~Explorer() override;

    // Not owned; the program's dialogs when never set.
    void setPrompts(DocumentPrompts *prompts);
    // Where the folder dialog of openDir() starts.
    void setStartFolder(const QString &folder) { m_startFolder = folder; }

    QString rootPath() const { return m_rootPath; }
    QString parentPath() const { return m_parentPath; }
    QFileSystemModel *model() const { return m_model; }
    FilteredTreeView *view() const { return m_view; }
    ItemDelegate *delegate() const { return m_delegate; }

    // Shows folder as the workspace (cleaned: a trailing "/" names the same folder).
    void showFolder(const QString &folder);
    // Opens folder as the workspace, as choosing it in openDir() does: dirOpened, then shown.
    void openFolder(const QString &folder);
    // Deletes the file or folder at path after asking; a link is removed as a link.
    bool deletePath(const QString &path);
    // Deletes the selected rows after one question naming them; the workspace folder stays.
    bool deleteSelected();
    // Renames the row's file; refuses names that would hide it (another suffix, a leading
    // "."), the workspace folder itself, and reports a failed rename.
    bool rename(const QModelIndex &index, const QString &newName);
    // The menu for the row at index; the workspace folder's own row and empty space (an invalid
    // index) offer New Folder only. Null while no folder is open.
    QMenu *createMenu(const QModelIndex &index);
    // Makes a folder named "New Folder" (or "New Folder 2", ...) in parent and starts its rename;
    // returns its path, empty when it could not be made.
    QString newFolder(const QString &parent);
    // The saved runs among the selected rows and the row at index, in the tree's order.
    QStringList selectedRuns(const QModelIndex &index) const;
    // Acts on a click on the row, as a click in the tree does.
    void activate(const QModelIndex &index);

signals:
    void dirOpened(QString path);
    void sceneOpened(QString path);
    void scriptOpened(QString path);
    // A saved training run, to be replayed.
    void runOpened(QString path);
    // Saved training runs whose evaluations are to be drawn in one chart.
    void compareRequested(QStringList paths);
    void fileRenamed(QString path, QString oldName, QString newName);
    // The file or folder at path (clean and absolute) was deleted here.
    void pathDeleted(QString path);
    void addScript(QString path);
    void setScript(QString path);
    void removeScript(QString path);
    // A scene names a script file that no longer exists.
    void missingScript(QString scenePath);

public slots:
    void openDir();
    void selectFile(const QString &path);
    void setSelectPath(const QString &path);
    void onMenu(const QPoint &pos);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Removes path from the disk, a link as a link; says so by pathDeleted.
    bool removePath(const QString &path);
    void onDirectoryLoaded(const QString &path);
    void onRowsInserted(const QModelIndex &parent);
    // Shows the workspace folder alone under the root index.
    void filterTopRows();
    bool scriptExists(const QString &scenePath);

    std::unique_ptr<CustomIconProvider> m_icons;
    DocumentPrompts *m_prompts = nullptr; // given by the window that owns the documents
    QFileSystemModel *m_model;
    FilteredTreeView *m_view;
    ItemDelegate *m_delegate;
    QString m_rootPath;
    QString m_parentPath;
    QString m_selectPath;
    QString m_startFolder;
};
