/*
 * Shows one workspace folder as a tree over a QFileSystemModel rooted at the folder's parent, so
 * the folder is a single top row and its siblings are hidden row by row. filterTopRows does that
 * hiding and runs again whenever that parent loads or gains rows. Clicks and the context menu turn
 * rows into open, rename, delete, new-folder and run-comparison requests. Renames and deletions
 * are made on disk here and reported by signal (fileRenamed, pathDeleted) so open documents can
 * follow. A path waiting to be selected stays in m_selectPath until the model has its row, and
 * edit keys are kept from the window's shortcuts while the tree has the focus.
 */
#include "workspace/explorer.h"

#include "workspace/customiconprovider.h"
#include "workspace/documentprompts.h"
#include "workspace/filteredtreeview.h"
#include "workspace/itemdelegate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>

namespace {

QString cleanPath(const QString &path)
{
    // Resolves to an absolute path without "." or ".." parts or doubled slashes; an empty path
    // stays empty.
    return path.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// Keys that edit whatever has the focus. While the tree has it they go to the tree, never to the
// window's shortcuts for the scene shown beside it.
bool isEditKey(const QKeyEvent *key)
{
    // The standard keys cover each platform's own bindings; the combinations below add fixed ones
    // on top.
    for (QKeySequence::StandardKey standard :
         {QKeySequence::SelectAll, QKeySequence::Copy, QKeySequence::Cut, QKeySequence::Paste,
          QKeySequence::Undo, QKeySequence::Redo, QKeySequence::Delete}) {
        if (key->matches(standard))
            return true;
    }
    const QKeyCombination pressed = key->keyCombination();
    for (QKeyCombination edit :
         {QKeyCombination(Qt::Key_Delete), Qt::SHIFT | Qt::Key_Delete, Qt::CTRL | Qt::Key_D,
          Qt::CTRL | Qt::Key_Y, Qt::CTRL | Qt::SHIFT | Qt::Key_Z, Qt::CTRL | Qt::SHIFT | Qt::Key_C,
          Qt::CTRL | Qt::SHIFT | Qt::Key_X}) {
        if (pressed == edit)
            return true;
    }
    return false;
}

} // namespace

Explorer::Explorer(const QString &title, QWidget *parent)
    : ExpandableWidget(title, parent, Left)
    , m_icons(std::make_unique<CustomIconProvider>())
    , m_model(new QFileSystemModel(this))
    , m_view(new FilteredTreeView(this))
    , m_delegate(new ItemDelegate(this))
{
    setContentMinimumWidth(kNarrowestContent);

    // Writable, so the model's mkdir works in newFolder.
    m_model->setReadOnly(false);
    m_model->setIconProvider(m_icons.get());
    // Hidden entries are left out by not asking for them. A permission flag here would not do
    // for unreadable ones: the model then also drops every entry with a permission not asked for.
    m_model->setFilter(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot);
    // QDir::AllDirs lists folders whatever their names, so the name filters only pick which files
    // show: scenes, scripts and runs.
    m_model->setNameFilters(
        {QStringLiteral("*.envscn"), QStringLiteral("*.py"), QStringLiteral("*.envrun")});
    // Files that do not match are left out rather than shown greyed out.
    m_model->setNameFilterDisables(false);
    connect(m_model, &QFileSystemModel::directoryLoaded, this, &Explorer::onDirectoryLoaded);
    connect(m_model, &QFileSystemModel::rowsInserted, this,
            [this](const QModelIndex &parent) { onRowsInserted(parent); });
    connect(m_model, &QFileSystemModel::fileRenamed, this, &Explorer::fileRenamed);

    // The delegate calls back here to decide whether a scene's script exists and to rename, so an
    // edit in the tree passes the checks in rename.
    m_delegate->scriptExists = [this](const QString &scenePath) { return scriptExists(scenePath); };
    m_delegate->rename = [this](const QModelIndex &index, const QString &name) {
        rename(index, name);
    };

    // The model is set at once: it reports rows as soon as it has a root path.
    m_view->setModel(m_model);
    // Sorted by the model, which keeps new files in their place; hidden rows follow their items.
    m_view->setSortingEnabled(true);
    m_view->sortByColumn(0, Qt::AscendingOrder);
    m_view->setItemDelegate(m_delegate);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_view->installEventFilter(this);
    // A double click does not toggle a folder twice: the click handler's activate already toggles
    // it.
    m_view->setExpandsOnDoubleClick(false);
    // Editing starts only from the edit key, or from an explicit edit call in Rename and
    // newFolder.
    m_view->setEditTriggers(QAbstractItemView::EditKeyPressed);
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    m_view->setHeaderHidden(true);
    m_view->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::MinimumExpanding);
    m_view->setMouseTracking(true);
    m_view->setObjectName(QStringLiteral("ExplorerTree"));
    // Hidden until showFolder makes it the child widget.
    m_view->hide();
    connect(m_view, &QWidget::customContextMenuRequested, this, &Explorer::onMenu);
    // A click with Ctrl or Shift adds to the selection, as in file managers; it opens nothing.
    connect(m_view, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        if (!(QGuiApplication::keyboardModifiers() & (Qt::ControlModifier | Qt::ShiftModifier)))
            activate(index);
    });
    connect(m_view, &FilteredTreeView::addScript, this, &Explorer::addScript);
    connect(m_view, &FilteredTreeView::openScript, this, &Explorer::scriptOpened);
}

Explorer::~Explorer()
{
    // The model asks the icon provider for icons until it is gone.
    delete m_view;
    // The view goes first so it does not outlive the model it shows; m_icons is destroyed after
    // this body, once both are gone.
    delete m_model;
}

void Explorer::setPrompts(DocumentPrompts *prompts)
{
    m_prompts = prompts;
}

void Explorer::openDir()
{
    // An empty answer, as from a cancelled dialog, changes nothing.
    const QString path = m_prompts->askFolder(window(), QStringLiteral("Open"), m_startFolder);
    if (!path.isEmpty())
        openFolder(path);
}

void Explorer::openFolder(const QString &folder)
{
    const QString clean = cleanPath(folder);
    // dirOpened carries the cleaned path and is emitted before the tree changes.
    emit dirOpened(clean);
    showFolder(clean);
}

void Explorer::showFolder(const QString &folder)
{
    m_rootPath = cleanPath(folder);
    // The file system's root has no parent folder: it is its own.
    m_parentPath = QFileInfo(m_rootPath).dir().path();
    // A pending selection belongs to the previous folder.
    m_selectPath.clear();

    // Rooting the model at the parent makes the workspace folder a row the tree can show and
    // expand.
    m_model->setRootPath(m_parentPath);
    // Filters what the model already knows; onDirectoryLoaded calls it again once the parent has
    // been read.
    filterTopRows();
    // Columns 1 to 3, QFileSystemModel's size, type and date, are hidden and given no width,
    // leaving only names.
    for (int column = 1; column < 4; ++column) {
        m_view->setColumnHidden(column, true);
        m_view->setColumnWidth(column, 0);
    }
    m_view->setHeaderHidden(true);
    // The view is installed once; later folders reuse it.
    if (childWidget() != m_view) {
        setChildWidget(m_view, false);
        m_view->show();
    }
}

void Explorer::filterTopRows()
{
    if (m_rootPath.isEmpty())
        return;
    // Rows hidden for the previous layout are shown again first, since row numbers change as
    // entries come and go.
    for (int row : std::as_const(m_view->hiddenRows))
        m_view->setRowHidden(row, m_view->rootIndex(), false);
    m_view->hiddenRows.clear();
    // The root index is the parent of the workspace folder's row: for "/" that is the model's
    // own root, where "/" is the only row, so nothing is hidden away.
    const QModelIndex folder = m_model->index(m_rootPath);
    // Until the model has the folder, the parent's index serves as the root.
    const QModelIndex root = folder.isValid() ? folder.parent() : m_model->index(m_parentPath);
    m_view->setRootIndex(root);
    for (int row = 0; row < m_model->rowCount(root); ++row) {
        const QModelIndex index = m_model->index(row, 0, root);
        // Both sides are cleaned, so the model's spelling of the path does not matter.
        if (cleanPath(m_model->filePath(index)) == m_rootPath) {
            m_view->expand(index);
            // The tree fetches only what it lays out; the folder's rows are wanted at once.
            if (m_model->canFetchMore(index))
                m_model->fetchMore(index);
        } else {
            m_view->setRowHidden(row, root, true);
            m_view->hiddenRows.append(row);
        }
    }
}

void Explorer::onDirectoryLoaded(const QString &path)
{
    if (m_rootPath.isEmpty())
        return;
    // The parent's listing decides which row is the folder, so the top rows are filtered again.
    if (cleanPath(path) == m_parentPath) {
        filterTopRows();
        return;
    }
    // What cannot be read cannot be opened either.
    const QModelIndex folder = m_model->index(path);
    // In any other loaded folder, rows for unreadable entries are hidden.
    for (int row = 0; row < m_model->rowCount(folder); ++row) {
        if (!m_model->fileInfo(m_model->index(row, 0, folder)).isReadable())
            m_view->setRowHidden(row, folder, true);
    }
}

void Explorer::onRowsInserted(const QModelIndex &parent)
{
    // A folder created beside the workspace must not show up as a second top row.
    if (parent == m_view->rootIndex())
        filterTopRows();
    if (m_selectPath.isEmpty())
        return;
    // The pending path is kept until its row exists; each insertion checks again.
    if (m_model->index(m_selectPath).isValid()) {
        const QString path = m_selectPath;
        m_selectPath.clear();
        selectFile(path);
    }
}

void Explorer::selectFile(const QString &path)
{
    // No folder shown, nothing to select.
    if (m_rootPath.isEmpty())
        return;
    QItemSelectionModel *selection = m_view->selectionModel();
    // An empty path clears the selection.
    if (path.isEmpty()) {
        if (selection)
            selection->clearSelection();
        return;
    }
    const QModelIndex index = m_model->index(cleanPath(path));
    if (!index.isValid() || !selection)
        return;
    // Selects the whole row, then moves the current index without changing the selection again.
    selection->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    m_view->scrollTo(index);
}

void Explorer::setSelectPath(const QString &path)
{
    m_selectPath = cleanPath(path);
    // The file may already be in the tree (the model saw it before the signal came).
    if (!m_selectPath.isEmpty() && m_model->index(m_selectPath).isValid()) {
        selectFile(m_selectPath);
        m_selectPath.clear();
    }
}

void Explorer::activate(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    // A folder toggles open or closed instead of opening anything.
    if (m_model->isDir(index)) {
        m_view->setExpanded(index, !m_view->isExpanded(index));
        return;
    }
    const QString path = m_model->filePath(index);
    // Files are told apart by FilteredTreeView's type checks; any other file does nothing.
    if (FilteredTreeView::isSceneFile(path))
        emit sceneOpened(path);
    else if (FilteredTreeView::isScriptFile(path))
        emit scriptOpened(path);
    else if (FilteredTreeView::isRunFile(path))
        emit runOpened(path);
}

bool Explorer::scriptExists(const QString &scenePath)
{
    // False when the scene names no script; when it names one missing on disk, missingScript is
    // emitted as well.
    const QString script = FilteredTreeView::readSceneScriptPath(scenePath);
    if (script.isEmpty())
        return false;
    if (QFileInfo::exists(script))
        return true;
    emit missingScript(scenePath);
    return false;
}

QMenu *Explorer::createMenu(const QModelIndex &index)
{
    if (m_rootPath.isEmpty())
        return nullptr;
    // Empty space maps to an invalid index, which stands for the workspace folder.
    const QString path = index.isValid() ? cleanPath(m_model->filePath(index)) : m_rootPath;
    auto *menu = new QMenu(this);
    const auto addNewFolder = [this, menu](const QString &parent) {
        menu->addAction(QStringLiteral("New Folder"), this, [this, parent] { newFolder(parent); });
    };
    // The workspace folder is not renamed or deleted from under the open documents.
    if (path == m_rootPath) {
        addNewFolder(m_rootPath);
        return menu;
    }
    // A persistent index follows the row if it moves before Rename is chosen, and turns invalid if
    // the row goes away.
    const QPersistentModelIndex row(index);
    menu->addAction(QStringLiteral("Rename"), this, [this, row] {
        if (row.isValid())
            m_view->edit(row);
    });
    menu->addAction(QStringLiteral("Delete"), this, [this, path] { deletePath(path); });
    // A folder also gets New Folder for a folder inside it.
    if (m_model->isDir(index)) {
        menu->addSeparator();
        addNewFolder(path);
    }
    // Offered only when the clicked row is a run file; selectedRuns decides which other rows join
    // it.
    if (const QStringList runs = selectedRuns(index); !runs.isEmpty()) {
        menu->addSeparator();
        // Example: three selected runs give "Compare 3 Runs".
        menu->addAction(runs.size() == 1 ? QStringLiteral("Compare Runs")
                                         : QStringLiteral("Compare %1 Runs").arg(runs.size()),
                        this, [this, runs] { emit compareRequested(runs); });
    }
    if (!m_model->isDir(index) && FilteredTreeView::isSceneFile(path)) {
        // Read once while the menu is built; it enables Go to script and Remove script and
        // disables Create script, or the other way round.
        const bool hasScript = FilteredTreeView::sceneHasScript(path);
        menu->addSeparator();
        menu->addAction(
                QStringLiteral("Go to script"), this,
                [this, path] { emit scriptOpened(FilteredTreeView::readSceneScriptPath(path)); })
            ->setEnabled(hasScript);
        menu->addAction(QStringLiteral("Create script"), this,
                        [this, path] { emit addScript(path); })
            ->setEnabled(!hasScript);
        menu->addAction(QStringLiteral("Set script"), this, [this, path] { emit setScript(path); });
        menu->addAction(QStringLiteral("Remove script"), this,
                        [this, path] { emit removeScript(path); })
            ->setEnabled(hasScript);
    }
    return menu;
}

void Explorer::onMenu(const QPoint &pos)
{
    QMenu *menu = createMenu(m_view->indexAt(pos));
    if (!menu)
        return;
    menu->exec(m_view->viewport()->mapToGlobal(pos));
    // The menu is parented to this object, so it is freed by deleteLater after exec returns
    // instead of piling up.
    menu->deleteLater();
}

bool Explorer::eventFilter(QObject *watched, QEvent *event)
{
    // Only key events on the tree are handled here; everything else goes to the base class.
    if (watched != m_view
        || (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress))
        return ExpandableWidget::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    // Other keys go on to the tree and the window as usual.
    if (!isEditKey(key))
        return false;
    if (event->type() == QEvent::ShortcutOverride) {
        // Accepting the ShortcutOverride makes Qt deliver the key to the tree as a KeyPress
        // instead of firing a window shortcut.
        event->accept();
        return true;
    }
    const QKeyCombination pressed = key->keyCombination();
    // Both Delete and Shift+Delete delete the selection after a question.
    if (pressed == QKeyCombination(Qt::Key_Delete) || pressed == (Qt::SHIFT | Qt::Key_Delete)) {
        deleteSelected();
        return true;
    }
    // Select All and the rest are the tree's own.
    return false;
}

bool Explorer::deletePath(const QString &path)
{
    const QFileInfo info(path);
    // The workspace folder is never deleted; a broken link still counts as present, since exists
    // follows the link and isSymLink does not.
    if (cleanPath(path) == m_rootPath || (!info.exists() && !info.isSymLink()))
        return false;
    QString question;
    // Checked before isDir, which follows links: a link to a folder is asked about as a link.
    if (info.isSymLink())
        question = QStringLiteral("Are you sure you want to delete the link \"%1\"? What it points "
                                  "to is not touched.")
                       .arg(info.fileName());
    else if (info.isDir())
        question = QStringLiteral("Are you sure you want to delete the folder \"%1\" and "
                                  "everything in it?")
                       .arg(info.fileName());
    else
        question =
            QStringLiteral("Are you sure you want to delete the file \"%1\"?").arg(info.fileName());
    if (!m_prompts->confirm(window(), QStringLiteral("Confirm Delete"), question))
        return false;
    if (removePath(path))
        return true;
    m_prompts->warn(window(), QStringLiteral("Error"),
                    QStringLiteral("Failed to delete \"%1\".").arg(info.fileName()));
    return false;
}

QString Explorer::newFolder(const QString &parent)
{
    // The parent must already be in the model.
    const QModelIndex where = m_model->index(parent);
    if (!where.isValid())
        return {};
    QString name = QStringLiteral("New Folder");
    // Example: with "New Folder" and "New Folder 2" taken, the folder is named "New Folder 3".
    for (int n = 2; QFileInfo::exists(QDir(parent).filePath(name)); ++n)
        name = QStringLiteral("New Folder %1").arg(n);
    const QModelIndex made = m_model->mkdir(where, name);
    if (!made.isValid()) {
        m_prompts->warn(window(), QStringLiteral("Error"),
                        QStringLiteral("Could not create the folder \"%1\" in \"%2\".")
                            .arg(name, QDir::toNativeSeparators(parent)));
        return {};
    }
    // The new row is made current and opened for editing so the user names it at once.
    m_view->setExpanded(where, true);
    m_view->setCurrentIndex(made);
    m_view->edit(made);
    // The cleaned path of the new folder, or an empty string on failure.
    return cleanPath(m_model->filePath(made));
}

QStringList Explorer::selectedRuns(const QModelIndex &index) const
{
    const auto isRun = [this](const QModelIndex &row) {
        // The suffix is compared as written, so a run file with a suffix in other letter case does
        // not count.
        return row.isValid() && !m_model->isDir(row)
               && m_model->fileInfo(row).suffix() == QLatin1String("envrun");
    };
    if (!isRun(index))
        return {};
    QStringList runs;
    QItemSelectionModel *selection = m_view->selectionModel();
    // selectedRows gives column 0 of each fully selected row, which is what the check below
    // compares against.
    QModelIndexList rows = selection ? selection->selectedRows() : QModelIndexList();
    // A click on a row outside the selection acts on that row alone, as in file managers.
    if (!rows.contains(index.siblingAtColumn(0)))
        rows = {index.siblingAtColumn(0)};
    for (const QModelIndex &row : std::as_const(rows))
        if (isRun(row))
            runs.append(cleanPath(m_model->filePath(row)));
    // Sorted so the list does not depend on the order of selection.
    runs.sort();
    return runs;
}

bool Explorer::deleteSelected()
{
    QItemSelectionModel *selection = m_view->selectionModel();
    if (m_rootPath.isEmpty() || !selection)
        return false;
    // Only what lies inside the workspace folder, and a folder's contents go with the folder.
    const QString inside = m_rootPath.endsWith(u'/') ? m_rootPath : m_rootPath + u'/';
    QStringList paths;
    for (const QModelIndex &row : selection->selectedRows()) {
        const QString path = cleanPath(m_model->filePath(row));
        if (path.startsWith(inside))
            paths.append(path);
    }
    // Example: with "/w/a" and "/w/a/b" selected, only "/w/a" is kept, and the folder's removal
    // takes the file with it.
    paths.sort();
    QStringList chosen;
    for (const QString &path : std::as_const(paths)) {
        if (chosen.isEmpty() || !path.startsWith(chosen.last() + u'/'))
            chosen.append(path);
    }
    if (chosen.isEmpty())
        return false;
    // A single item gets deletePath's own question, worded for a file, folder or link.
    if (chosen.size() == 1)
        return deletePath(chosen.first());

    QStringList names;
    for (const QString &path : std::as_const(chosen))
        names.append(QDir::toNativeSeparators(path.mid(inside.size())));
    const QString question =
        QStringLiteral("Are you sure you want to delete these %1 items? Folders go with "
                       "everything in them; links go as links.\n\n%2")
            .arg(chosen.size())
            .arg(names.join(u'\n'));
    if (!m_prompts->confirm(window(), QStringLiteral("Confirm Delete"), question))
        return false;
    QStringList failed;
    // Every path is tried even after a failure; names and chosen share indexes, so failures are
    // listed by their shown names.
    for (qsizetype i = 0; i < chosen.size(); ++i) {
        if (!removePath(chosen.at(i)))
            failed.append(names.at(i));
    }
    if (!failed.isEmpty())
        m_prompts->warn(window(), QStringLiteral("Error"),
                        QStringLiteral("Failed to delete:\n%1").arg(failed.join(u'\n')));
    return failed.isEmpty();
}

bool Explorer::removePath(const QString &path)
{
    const QFileInfo info(path);
    // A link goes as a link: following it would empty a folder outside the workspace.
    const bool removed =
        info.isSymLink() || !info.isDir() ? QFile::remove(path) : QDir(path).removeRecursively();
    if (removed)
        emit pathDeleted(cleanPath(path));
    return removed;
}

bool Explorer::rename(const QModelIndex &index, const QString &newName)
{
    if (!index.isValid())
        return false;
    const QFileInfo info(m_model->filePath(index));
    // An unchanged name is no error; nothing happens.
    if (newName == info.fileName())
        return false;
    // The checks run in order and the first problem found is the one shown; for example, a file
    // "a.py" renamed to "b.txt" is refused and "b.py" is accepted, while folders may take any
    // suffix.
    QString problem;
    if (cleanPath(info.filePath()) == m_rootPath)
        problem = QStringLiteral("The workspace folder cannot be renamed here.");
    else if (newName.trimmed().isEmpty() || newName.contains(u'/'))
        problem = QStringLiteral("\"%1\" is not a valid name.").arg(newName);
    else if (newName.startsWith(u'.'))
        problem =
            QStringLiteral("A name starting with \".\" would hide \"%1\".").arg(info.fileName());
    else if (!info.isDir() && QFileInfo(newName).suffix() != info.suffix())
        problem = QStringLiteral("\"%1\" must keep its extension \".%2\".")
                      .arg(info.fileName(), info.suffix());
    else if (QFileInfo::exists(info.dir().filePath(newName)))
        problem = QStringLiteral("\"%1\" already exists.").arg(newName);
    // On disk, not through the model: the model renames a row where it stands and keeps sorting
    // it by its old name, while a file it sees come in takes its place in the order.
    const QString parent = info.absolutePath();
    // The rename is tried only when every check passed.
    if (problem.isEmpty() && !QDir(parent).rename(info.fileName(), newName))
        problem = QStringLiteral("Could not rename \"%1\".").arg(info.fileName());
    if (!problem.isEmpty()) {
        m_prompts->warn(window(), QStringLiteral("Error"), problem);
        return false;
    }
    // The same signal the model's own fileRenamed is connected to, carrying the folder and both
    // names.
    emit fileRenamed(parent, info.fileName(), newName);
    // The renamed row is selected once the model sees the new name, or at once if it already has.
    setSelectPath(QDir(parent).filePath(newName));
    return true;
}
