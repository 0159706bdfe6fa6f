#pragma once

#include <QIcon>
#include <QStyledItemDelegate>

#include <functional>

// Paints the explorer's rows: folders without icons, files pulled into the branch column, and
// the script button on a hovered or selected scene row. Inline renames go through a check.
class ItemDelegate final : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit ItemDelegate(QObject *parent = nullptr);

    // Whether the scene at a path has an existing script (may drop a dangling one).
    std::function<bool(const QString &scenePath)> scriptExists;
    // Carries out a rename typed into the row; the explorer refuses what it must.
    std::function<void(const QModelIndex &index, const QString &newName)> rename;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;

    QIcon plusIcon;
    QIcon scriptIcon;
};
