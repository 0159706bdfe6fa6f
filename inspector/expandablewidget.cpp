#include "inspector/expandablewidget.h"

#include <QGridLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

ExpandableWidget::ExpandableWidget(const QString &title, QWidget *parent, int side)
    : QWidget(parent)
    , m_side(side == Left ? Left : Right)
    , m_grid(new QGridLayout(this))
    , m_toggleButton(new QToolButton(this))
    , m_content(new QWidget(this))
    , m_contentLayout(new QVBoxLayout(m_content))
    , m_titleLabel(new QLabel(title, m_content))
{
    setObjectName(QStringLiteral("ExpandableWidget"));
    setAttribute(Qt::WA_StyledBackground, true);
    setProperty("borderVisible", true);

    // The style sheet draws the border on the edge that faces the canvas.
    setProperty("side", m_side == Right ? "right" : "left");

    m_toggleButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_toggleButton->setCheckable(true);
    m_toggleButton->setChecked(true);
    m_toggleButton->setIconSize(QSize(18, 18));
    m_toggleButton->setCursor(Qt::PointingHandCursor);
    // A fixed strip: in a splitter the width the user gives the panel goes to the content.
    m_toggleButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    m_toggleButton->setArrowType(m_side == Left ? Qt::LeftArrow : Qt::RightArrow);
    m_toggleButton->setObjectName(QStringLiteral("PanelToggle"));

    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    m_contentLayout->setAlignment(Qt::AlignTop);
    m_titleLabel->setContentsMargins(14, 10, 0, 0);
    m_titleLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    m_titleLabel->setObjectName(QStringLiteral("PanelTitle"));
    m_contentLayout->addWidget(m_titleLabel);

    m_grid->setSpacing(0);
    if (m_side == Right)
        m_grid->setContentsMargins(1, 0, 0, 0);
    else
        m_grid->setContentsMargins(0, 0, 1, 0);
    const int buttonColumn = m_side == Right ? 1 : 0;
    m_grid->addWidget(m_toggleButton, 0, buttonColumn);
    m_grid->addWidget(m_content, 0, 1 - buttonColumn);

    connect(m_toggleButton, &QToolButton::toggled, this, &ExpandableWidget::setExpanded);
}

void ExpandableWidget::setChildWidget(QWidget *widget, bool deleteOld)
{
    if (widget == m_childWidget)
        return;
    if (QWidget *old = m_childWidget) {
        m_contentLayout->removeWidget(old);
        if (deleteOld) {
            old->hide();
            old->deleteLater();
        } else {
            old->setParent(nullptr);
        }
    }
    m_childWidget = widget;
    if (widget)
        m_contentLayout->addWidget(widget);
}

void ExpandableWidget::setExpanded(bool expanded)
{
    const int innerMargin = expanded ? 1 : 0;
    if (m_side == Right)
        m_grid->setContentsMargins(innerMargin, 0, 0, 0);
    else
        m_grid->setContentsMargins(0, 0, innerMargin, 0);

    setProperty("borderVisible", expanded);
    style()->unpolish(this);
    style()->polish(this);

    {
        const QSignalBlocker blocker(m_toggleButton);
        m_toggleButton->setChecked(expanded);
    }
    const bool pointsLeft = (m_side == Left) == expanded;
    m_toggleButton->setArrowType(pointsLeft ? Qt::LeftArrow : Qt::RightArrow);

    // Measure only while open: a folded content is 0 wide and must not overwrite the width to
    // come back to.
    if (m_expanded) {
        const int width = measuredContentWidth();
        if (width >= 1)
            m_rememberedWidth = width;
    }
    const bool changed = m_expanded != expanded;
    m_expanded = expanded;

    // With nothing measured yet an expanding panel keeps the width limits it has.
    auto *splitter = qobject_cast<QSplitter *>(parentWidget());
    if (!expanded) {
        m_content->setFixedWidth(0);
        // The splitter sizes a panel by its own limits, not its layout's: folded, it may be no
        // wider than the strip with the button.
        if (splitter) {
            const int strip = m_toggleButton->sizeHint().width() + 1;
            setMaximumWidth(strip);
            resizeInSplitter(splitter, strip);
        }
    } else if (splitter) {
        setMaximumWidth(QWIDGETSIZE_MAX);
        reopenInSplitter(splitter);
    } else if (m_rememberedWidth > 0)
        m_content->setFixedWidth(m_rememberedWidth);
    if (changed)
        emit expandedChanged(expanded);
}

int ExpandableWidget::contentWidth() const
{
    return m_expanded ? measuredContentWidth() : m_rememberedWidth;
}

void ExpandableWidget::setRememberedWidth(int width)
{
    m_rememberedWidth = qMax(width, m_minimumContentWidth);
    if (auto *splitter = qobject_cast<QSplitter *>(parentWidget()); splitter && m_expanded)
        reopenInSplitter(splitter);
}

void ExpandableWidget::setContentMinimumWidth(int width)
{
    m_minimumContentWidth = width;
    if (m_expanded)
        m_content->setMinimumWidth(width);
}

void ExpandableWidget::reopenInSplitter(QSplitter *splitter)
{
    m_content->setMinimumWidth(m_minimumContentWidth);
    m_content->setMaximumWidth(QWIDGETSIZE_MAX);
    const int content = qMax(m_rememberedWidth, m_minimumContentWidth);
    if (content > 0)
        resizeInSplitter(splitter, content + m_toggleButton->sizeHint().width() + 1);
}

void ExpandableWidget::resizeInSplitter(QSplitter *splitter, int width)
{
    QList<int> sizes = splitter->sizes();
    const int self = splitter->indexOf(this);
    int widest = -1;
    for (int i = 0; i < sizes.size(); ++i) {
        if (i != self && (widest < 0 || sizes[i] > sizes[widest]))
            widest = i;
    }
    if (self < 0 || widest < 0)
        return;
    const int grow = width - sizes[self];
    sizes[self] += grow;
    sizes[widest] -= grow;
    splitter->setSizes(sizes);
}

int ExpandableWidget::measuredContentWidth() const
{
    // Before the window is shown the content has no real geometry yet; it will get at least its
    // minimum width, or what its contents ask for.
    if (!m_content->isVisible())
        return qMax(m_content->minimumWidth(), m_content->sizeHint().width());
    return m_content->width();
}
