/*
 * Draws the explorer rows through the style. Folder rows lose their icon, and file rows are
 * widened 21 pixels to the left. On a hovered or selected scene row it then paints the plus or
 * script icon in the same square that FilteredTreeView hit-tests. The owner sets two hooks:
 * scriptExists replaces the script check while painting, and rename takes over committing an
 * inline edit. Each hook falls back to the default when it is unset.
 */
#include "workspace/itemdelegate.h"

#include "workspace/filteredtreeview.h"

#include <QFileSystemModel>
#include <QLineEdit>
#include <QPainter>

ItemDelegate::ItemDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
    , plusIcon(QStringLiteral(":/assets/plus.svg"))
    , scriptIcon(QStringLiteral(":/assets/script.svg"))
{}

void ItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                         const QModelIndex &index) const
{
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    opt.font.setPixelSize(13);
    const auto *files = qobject_cast<const QFileSystemModel *>(index.model());
    const bool isDir = files && files->isDir(index);
    // Folders drop the decoration entirely, so the style reserves no icon space for them.
    if (isDir) {
        opt.icon = QIcon();
        opt.features &= ~QStyleOptionViewItem::HasDecoration;
        opt.decorationSize = QSize(0, 0);
    } else {
        // Shifts the file text into the branch column: a row starting at x 40 paints from x 19.
        opt.rect.adjust(-21, 0, 0, 0);
    }
    const QWidget *widget = opt.widget;
    // Without a widget there is no style to draw with, so the base delegate paints instead.
    QStyle *style = widget ? widget->style() : nullptr;
    if (style)
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    else
        QStyledItemDelegate::paint(painter, opt, index);

    if (isDir || !files)
        return;
    const QString path = files->filePath(index);
    // The unmodified option is used here, both for its state and its rect, so the icon lands where
    // FilteredTreeView looks for the button and not in the widened area.
    const bool shown = option.state & (QStyle::State_MouseOver | QStyle::State_Selected);
    if (!shown || !FilteredTreeView::isSceneFile(path))
        return;
    // Without the hook, the scene file is read on every paint of a hovered or selected row.
    const bool hasScript =
        scriptExists ? scriptExists(path) : FilteredTreeView::sceneHasScript(path);
    const QRect button = FilteredTreeView::scriptButtonRect(option.rect);
    (hasScript ? scriptIcon : plusIcon).paint(painter, button, Qt::AlignCenter);
}

void ItemDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                        const QModelIndex &index) const
{
    Q_UNUSED(index);
    // The editor covers the whole row rect, with none of the 21 pixel shift used when painting.
    editor->setGeometry(option.rect);
}

void ItemDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                const QModelIndex &index) const
{
    auto *line = qobject_cast<QLineEdit *>(editor);
    // Editors other than a line edit, or an unset hook, fall back to the default, which writes
    // straight to the model.
    if (!line || !rename) {
        QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    // Nothing is written to the model here; the hook decides whether and how the file is renamed.
    rename(index, line->text());
}
