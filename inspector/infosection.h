#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

class QParallelAnimationGroup;
class QPropertyAnimation;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

// Titled group of rows in a property panel; its header folds the rows open and shut with a
// short height animation. Sections may nest.
class InfoSection : public QWidget
{
    Q_OBJECT

public:
    explicit InfoSection(const QString &title, QWidget *parent = nullptr);

    // Appends any widget, also a nested InfoSection, under the header.
    void addWidget(QWidget *widget);
    // Appends "label editor" as one indented row; an empty label is left out.
    void addRow(const QString &label, QWidget *editor);
    // Appends several label/editor pairs on one indented line, e.g. "x:" and "y:".
    void addRowGroup(const QStringList &labels, const QList<QWidget *> &editors);

    // The height the open body needs.
    int contentHeight() const;

    bool isOpen() const;
    QToolButton *header() const { return m_header; }
    QScrollArea *body() const { return m_body; }

private:
    void onToggled(bool open);
    void updateArrow(bool open);
    static QWidget *makePair(const QString &label, QWidget *editor);

    QToolButton *m_header;
    QScrollArea *m_body;
    QVBoxLayout *m_bodyLayout;
    QParallelAnimationGroup *m_animation;
    QPropertyAnimation *m_maxHeightAnimation;
    QPropertyAnimation *m_minHeightAnimation;
};
