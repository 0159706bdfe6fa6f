#pragma once

#include <QString>
#include <QWidget>

class QGridLayout;
class QLabel;
class QSplitter;
class QToolButton;
class QVBoxLayout;

// Collapsible side panel docked at one edge of the main window: a title with one child widget
// under it, and a toggle button on the outer edge that folds the content to zero width.
class ExpandableWidget : public QWidget
{
    Q_OBJECT

public:
    enum Side
    {
        Right = 0,
        Left = 1
    };

    // The narrowest the explorer and the properties may be: a window of 800 pixels keeps most
    // of its width for the scene.
    static constexpr int kNarrowestContent = 170;

    // side 0 docks at the right edge of the window, 1 at the left edge.
    explicit ExpandableWidget(const QString &title, QWidget *parent = nullptr, int side = Right);

    int side() const { return m_side; }
    bool isExpanded() const { return m_expanded; }
    QWidget *childWidget() const { return m_childWidget; }
    QWidget *content() const { return m_content; }
    QToolButton *toggleButton() const { return m_toggleButton; }
    // The content width restored on expanding; 0 until measured.
    int rememberedWidth() const { return m_rememberedWidth; }
    // The content's width now, or the one it comes back with when folded.
    int contentWidth() const;
    // The width to come back with, e.g. from the last launch, and in a splitter the width now
    // when open; the content never goes below the minimum.
    void setRememberedWidth(int width);
    // The narrowest the open content may be.
    void setContentMinimumWidth(int width);

    // Replaces the widget under the title (null leaves the area empty). The new widget becomes
    // owned by the panel; the old one is deleted later when deleteOld, else handed back
    // parentless to the caller.
    void setChildWidget(QWidget *widget, bool deleteOld);

public slots:
    void setExpanded(bool expanded);

signals:
    void expandedChanged(bool expanded);

private:
    int measuredContentWidth() const;
    // In a splitter the user sizes the panel: the content only has a floor, and on expanding the
    // splitter gives the panel the width it had, taken from its widest neighbour.
    void reopenInSplitter(QSplitter *splitter);
    // Gives this panel width pixels in the splitter, from or to its widest neighbour.
    void resizeInSplitter(QSplitter *splitter, int width);

    int m_side;
    bool m_expanded = true;
    int m_rememberedWidth = 0;
    int m_minimumContentWidth = 0;
    QGridLayout *m_grid;
    QToolButton *m_toggleButton;
    QWidget *m_content;
    QVBoxLayout *m_contentLayout;
    QLabel *m_titleLabel;
    QWidget *m_childWidget = nullptr;
};
